/*
 * Keeps a list of menu entries with a current one, and lets the user choose through a platform
 * pop-up. A press opens an edit and calls popup, which hands the platform a callback to
 * finishPopup; that records the choice, reports the change and ends the edit. The callback may run
 * before popup returns or later, so inPopup_, popupReturned_ and pressEdit_ carry the state
 * between these methods, and extra references keep the menu alive meanwhile. Submenus are shared
 * by reference count between copied items.
 */
#include "COptionMenu.h"

#include <cstring>

#include "CBitmap.h"
#include "CFrame.h"
#include "IPlatform.h"

namespace VSTGUI {

CMenuItem::CMenuItem(const char* title, long flags) : title_(title ? title : ""), flags_(flags) {
  if (title_ == "-") flags_ |= kSeparator;
}

CMenuItem::CMenuItem(const char* title, COptionMenu* submenu)
    : title_(title ? title : ""), flags_(kNoFlags), submenu_(submenu) {
  if (submenu_) submenu_->remember();
}

CMenuItem::CMenuItem(const CMenuItem& other)
    : title_(other.title_), flags_(other.flags_), submenu_(other.submenu_) {
  if (submenu_) submenu_->remember();
}

// The new submenu is remembered before the old one is released, so assigning an item that holds
// the same submenu cannot destroy it in between.
CMenuItem& CMenuItem::operator=(const CMenuItem& other) {
  if (this == &other) return *this;
  if (other.submenu_) other.submenu_->remember();
  if (submenu_) submenu_->forget();
  title_ = other.title_;
  flags_ = other.flags_;
  submenu_ = other.submenu_;
  return *this;
}

CMenuItem::~CMenuItem() {
  if (submenu_) submenu_->forget();
}

// The base constructor takes no listener or tag, so they are set here. The range stays 0 to 0
// until entries are added.
COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* bgWhenClick, const long style)
    : CParamDisplay(size, background, style), bgWhenClick_(bgWhenClick) {
  listener_ = listener;
  tag_ = tag;
  if (bgWhenClick_) bgWhenClick_->remember();
  min_ = 0;
  max_ = 0;
  value_ = 0;
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other),
      items_(other.items_),
      bgWhenClick_(other.bgWhenClick_),
      currentIndex_(other.currentIndex_),
      prefixNumbers_(other.prefixNumbers_) {
  if (bgWhenClick_) bgWhenClick_->remember();
}

COptionMenu::~COptionMenu() {
  if (bgWhenClick_) bgWhenClick_->forget();
}

// An index outside the list, such as a negative one, appends. The returned pointer points into
// items_, so adding or removing entries later can leave it dangling. max_ follows the last index,
// and the first entry added becomes current.
CMenuItem* COptionMenu::addEntry(const char* title, long index, long itemFlags) {
  CMenuItem item(title, itemFlags);
  if (index < 0 || index >= getNbEntries()) {
    items_.push_back(item);
    index = getNbEntries() - 1;
  } else {
    items_.insert(items_.begin() + index, item);
  }
  max_ = static_cast<float>(getNbEntries() - 1);
  if (currentIndex_ < 0) currentIndex_ = 0;
  return &items_[static_cast<size_t>(index)];
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const char* title) {
  items_.emplace_back(title, submenu);
  max_ = static_cast<float>(getNbEntries() - 1);
  if (currentIndex_ < 0) currentIndex_ = 0;
  return &items_.back();
}

CMenuItem* COptionMenu::addSeparator(long index) { return addEntry("-", index, CMenuItem::kSeparator); }

bool COptionMenu::removeEntry(long index) {
  if (index < 0 || index >= getNbEntries()) return false;
  items_.erase(items_.begin() + index);
  max_ = static_cast<float>(getNbEntries() > 0 ? getNbEntries() - 1 : 0);
  // Removing the last remaining entry makes this -1, the mark for no current entry.
  if (currentIndex_ >= getNbEntries()) currentIndex_ = getNbEntries() - 1;
  if (lastMenu_ == this) lastMenu_ = nullptr;
  return true;
}

bool COptionMenu::removeAllEntry() {
  items_.clear();
  max_ = 0;
  currentIndex_ = -1;
  lastMenu_ = nullptr;
  lastResult_ = -1;
  return true;
}

CMenuItem* COptionMenu::getEntry(long index) const {
  if (index < 0 || index >= getNbEntries()) return nullptr;
  return const_cast<CMenuItem*>(&items_[static_cast<size_t>(index)]);
}

COptionMenu* COptionMenu::getSubMenu(long index) const {
  CMenuItem* item = getEntry(index);
  return item ? item->getSubmenu() : nullptr;
}

bool COptionMenu::checkEntry(long index, bool checked) {
  CMenuItem* item = getEntry(index);
  if (!item) return false;
  item->setChecked(checked);
  return true;
}

bool COptionMenu::checkEntryAlone(long index) {
  // Checked before the loop, so a bad index leaves the existing check marks alone.
  if (index < 0 || index >= getNbEntries()) return false;
  for (long i = 0; i < getNbEntries(); ++i) items_[static_cast<size_t>(i)].setChecked(i == index);
  return true;
}

bool COptionMenu::isCheckEntry(long index) const {
  CMenuItem* item = getEntry(index);
  return item && item->isChecked();
}

bool COptionMenu::setCurrent(long index, bool countSeparator) {
  if (!countSeparator) {
    long seen = -1;
    for (long i = 0; i < getNbEntries(); ++i) {
      if (!items_[static_cast<size_t>(i)].isSeparator() && ++seen == index) {
        index = i;
        break;
      }
    }
    if (seen != index) return false;
  }
  if (index < 0 || index >= getNbEntries()) return false;
  // Index and value move together, and in the check styles the mark follows them as the only one.
  currentIndex_ = index;
  value_ = static_cast<float>(index);
  if (style_ & (kCheckStyle | kMultipleCheckStyle)) checkEntryAlone(index);
  setDirty();
  return true;
}

// Ignoring separators, the result is the number of other entries before the current one: for A,
// separator, B with B current, it is 1 instead of 2.
long COptionMenu::getCurrentIndex(bool ignoreSeparator) const {
  if (!ignoreSeparator || currentIndex_ < 0) return currentIndex_;
  long count = 0;
  for (long i = 0; i < currentIndex_ && i < getNbEntries(); ++i)
    if (!items_[static_cast<size_t>(i)].isSeparator()) ++count;
  return count;
}

// The index is read from the chosen menu at the time of the call, so it follows later changes of
// that menu's current entry. Without a choice it is -1 and the menu is null.
COptionMenu* COptionMenu::getLastItemMenu(long& indexInMenu) const {
  indexInMenu = lastMenu_ ? lastMenu_->currentIndex_ : -1;
  return lastMenu_;
}

// An empty menu stores the value as given. Otherwise the fraction is cut off and the index
// clamped: with 4 entries, 2.9 selects 2 and 9 selects 3. Unlike setCurrent, this leaves the check
// marks as they are.
void COptionMenu::setValue(float value) {
  long index = static_cast<long>(value);
  if (getNbEntries() == 0) {
    value_ = value;
    return;
  }
  if (index < 0) index = 0;
  if (index >= getNbEntries()) index = getNbEntries() - 1;
  currentIndex_ = index;
  value_ = static_cast<float>(index);
}

void COptionMenu::setChoice(COptionMenu* menu, long index) {
  lastMenu_ = menu;
  lastResult_ = index;
  if (menu) menu->setCurrent(index);
}

// Returns true only when a choice was made before startPopupMenu returned; a choice delivered
// later reaches the listener through finishPopup alone. The first reference is released by
// finishPopup, the second at the end of this call.
bool COptionMenu::popup() {
  if (inPopup_ || !frame_) return false;
  inPopup_ = true;
  remember();  // held until the pop-up ends
  remember();  // held for this call
  lastMenu_ = nullptr;
  lastResult_ = -1;
  popupReturned_ = false;
  chosenNow_ = false;
  GetPlatform().startPopupMenu(this, frame_, [this](const PlatformMenuResult& result) { finishPopup(result); });
  popupReturned_ = true;
  // Read before forget, which may release the last reference and destroy the menu.
  const bool chosen = chosenNow_;
  forget();
  return chosen;
}

void COptionMenu::finishPopup(const PlatformMenuResult& result) {
  bool chosen = false;
  if (!result.abandoned && result.menu && result.index >= 0 && result.index < result.menu->getNbEntries()) {
    CMenuItem* item = result.menu->getEntry(result.index);
    long index = result.index;
    COptionMenu* target = item && item->isEnabled() && !item->isSeparator() && !item->isTitle()
                              ? result.menu->getChoiceMenu(index)
                              : nullptr;
    // The index is tested against target's own entries, since target need not be the menu the
    // result named.
    if (target && index >= 0 && index < target->getNbEntries()) {
      setChoice(target, index);
      chosen = true;
      invalid();
      // The change is one edit of the menu's parameter: within the press's
      // edit, or one of its own.
      if (!pressEdit_) beginEdit();
      valueChanged();
      if (!pressEdit_) endEdit();
    }
  }
  // Once popup has returned nobody reads chosenNow_, so a late result leaves it alone.
  if (!popupReturned_) chosenNow_ = chosen;
  inPopup_ = false;
  // The press's edit ends with the menu, chosen or not (and when the menu
  // was abandoned with its window, so the host sees the edit end).
  if (pressEdit_) {
    pressEdit_ = false;
    endEdit();
  }
  // Releases the reference popup took for the open menu. It must stay last, because the object may
  // be gone afterwards.
  forget();
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const CButtonState& buttons) {
  if (!getMouseEnabled() || !buttons.isLeftButton()) return kMouseEventNotHandled;
  if (inPopup_) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  // Keeps the menu alive through popup and the listener calls inside it, since pressEdit_ and
  // inPopup_ are read afterwards.
  remember();
  pressEdit_ = true;
  beginEdit();
  popup();
  // If the pop-up is still open, inPopup_ is set and the edit is left for finishPopup to end.
  if (pressEdit_ && !inPopup_) {  // the menu could not open
    pressEdit_ = false;
    endEdit();
  }
  forget();
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::draw(CDrawContext* context) {
  if (style_ & kNoDrawStyle) {
    // Cleared even though nothing is drawn; otherwise the frame would invalidate this view again
    // at each idle.
    setDirty(false);
    return;
  }
  drawBack(context);
  CMenuItem* item = getCurrent();
  if (item && !(style_ & kNoTextStyle)) drawText(context, item->getTitle().c_str());
  setDirty(false);
}

bool COptionMenu::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "COptionMenu") == 0) || CParamDisplay::isTypeOf(type);
}

}  // namespace VSTGUI
