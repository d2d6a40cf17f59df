// A pop-up menu control. Its value is the index of the current entry
// (separators counted). Entries carry a title, flags and optionally a
// submenu (held with a reference). A press with the left button pops the
// menu up through the platform; the choice sets the chosen menu's current
// entry, is remembered (getLastItemMenu, getLastResult) and reported to
// this menu's listener. Every menu gets beforePopup() right before it opens
// (a submenu when it is opened, so it can fill itself then) and afterPopup()
// when the pop-up closes.
#pragma once

#include <string>
#include <vector>

#include "CParamDisplay.h"
#include "IPlatform.h"

namespace VSTGUI {

class COptionMenu;

class CMenuItem {
 public:
  enum Flags { kNoFlags = 0, kDisabled = 1 << 0, kTitle = 1 << 1, kChecked = 1 << 2, kSeparator = 1 << 3 };

  CMenuItem(const char* title, long flags = kNoFlags);
  CMenuItem(const char* title, COptionMenu* submenu);
  CMenuItem(const CMenuItem& other);
  CMenuItem& operator=(const CMenuItem& other);
  ~CMenuItem();

  const std::string& getTitle() const { return title_; }
  void setTitle(const char* title) { title_ = title ? title : ""; }
  bool isChecked() const { return (flags_ & kChecked) != 0; }
  bool isEnabled() const { return (flags_ & kDisabled) == 0; }
  bool isSeparator() const { return (flags_ & kSeparator) != 0; }
  bool isTitle() const { return (flags_ & kTitle) != 0; }
  void setChecked(bool checked) { flags_ = checked ? (flags_ | kChecked) : (flags_ & ~kChecked); }
  void setEnabled(bool enabled) { flags_ = enabled ? (flags_ & ~kDisabled) : (flags_ | kDisabled); }
  long getFlags() const { return flags_; }
  COptionMenu* getSubmenu() const { return submenu_; }

 private:
  std::string title_;
  long flags_;
  COptionMenu* submenu_ = nullptr;
};

class COptionMenu : public CParamDisplay {
 public:
  COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
              CBitmap* bgWhenClick = nullptr, const long style = 0);
  COptionMenu(const COptionMenu& other);
  ~COptionMenu() override;

  // A title "-" makes a separator. index -1 appends.
  virtual CMenuItem* addEntry(const char* title, long index = -1, long itemFlags = CMenuItem::kNoFlags);
  // Adds submenu (the menu takes its own reference).
  virtual CMenuItem* addEntry(COptionMenu* submenu, const char* title);
  virtual CMenuItem* addSeparator(long index = -1);
  virtual bool removeEntry(long index);
  virtual bool removeAllEntry();
  long getNbEntries() const { return static_cast<long>(items_.size()); }
  CMenuItem* getEntry(long index) const;
  COptionMenu* getSubMenu(long index) const;

  virtual bool checkEntry(long index, bool checked);
  // Checks index and unchecks every other entry.
  virtual bool checkEntryAlone(long index);
  bool isCheckEntry(long index) const;

  virtual bool setCurrent(long index, bool countSeparator = true);
  long getCurrentIndex(bool ignoreSeparator = false) const;
  CMenuItem* getCurrent() const { return getEntry(currentIndex_); }
  long getLastResult() const { return lastResult_; }
  COptionMenu* getLastItemMenu(long& indexInMenu) const;
  COptionMenu* getLastItemMenu() const { return lastMenu_; }
  void setValue(float value) override;

  virtual void setPrefixNumbers(long prefixCount) { prefixNumbers_ = prefixCount; }
  long getPrefixNumbers() const { return prefixNumbers_; }
  // A native menu of the owner's own for this (sub)menu; platforms that have
  // native menus may ask for it. The headless back end does not.
  virtual bool hasSpecialPlatformMenu() { return false; }
  virtual void* createSpecialPlatformMenu(void* parent) { (void)parent; return nullptr; }
  virtual void beforePopup() {}
  virtual void afterPopup() {}
  // The menu in which the platform's choice of entry index of this menu
  // counts: this one by default. A menu that stands in for another (the
  // folder submenus of a file menu report their files as choices of the file
  // menu) answers that menu and may change the index; null refuses the
  // choice (nothing is reported).
  virtual COptionMenu* getChoiceMenu(long& index) {
    (void)index;
    return this;
  }

  // Pops the menu up. The choice is reported to the listener (within an
  // edit: a press's edit lasts from the press until the menu closes) when
  // the menu closes: at once on a
  // platform that answers at once, on a later idle on a window system.
  // Answers true when an entry was chosen before the call returned.
  virtual bool popup();
  bool isPoppedUp() const { return inPopup_; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new COptionMenu(*this); }

  // Called by the platform with the entry it chose.
  void setChoice(COptionMenu* menu, long index);

 protected:
  std::vector<CMenuItem> items_;
  CBitmap* bgWhenClick_ = nullptr;
  long currentIndex_ = -1;
  long lastResult_ = -1;
  COptionMenu* lastMenu_ = nullptr;
  long prefixNumbers_ = 0;
  bool inPopup_ = false;

 private:
  void finishPopup(const PlatformMenuResult& result);
  bool popupReturned_ = false;
  bool chosenNow_ = false;
  bool pressEdit_ = false;  // a press began an edit that ends with the menu
};

}  // namespace VSTGUI
