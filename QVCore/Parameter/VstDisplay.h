#pragma once

#include <string>

#include "AutoType.h"
#include "CIndexedStringContainer.h"

namespace Quenvale {

namespace DisplayModuleFunctions {
// A display callback: fills text for the value and answers true, or answers
// false to let the display format the value as usual.
typedef bool (*GetDisplay)(std::string& text, AutoType value);
// A parse hook: reads text that the display's own words stand for and answers
// true with the value, or false to let the display scan the text as usual.
typedef bool (*SetFromDisplay)(std::string const& text, AutoType& value);
}  // namespace DisplayModuleFunctions

namespace DisplayFormatting {
// printf-style formatting of one value into at most 255 characters. A
// format that does not hold exactly one conversion for the value's type
// (flags, width and precision allowed, no length modifier, no '*') gives an
// empty text.
std::string Format(std::string const& format, int value);
std::string Format(std::string const& format, double value);
// scanf-style scanning of one value; true exactly when one value was
// converted. Int formats take %d or %i (out of range saturates), float
// formats %f, %e, %g or %a (NaN and infinities do not count as a value).
// Any other format never parses.
bool Scan(std::string const& format, std::string const& text, int& out);
bool Scan(std::string const& format, std::string const& text, float& out);
}  // namespace DisplayFormatting

// Formats with a printf-style display format, parses with a scanf-style scan
// format.
template <typename T>
class CVstDisplayStandard {
 public:
  CVstDisplayStandard() = default;
  CVstDisplayStandard(std::string const& displayFormat, std::string const& scanFormat)
      : m_DisplayFormat(displayFormat), m_ScanFormat(scanFormat) {}
  CVstDisplayStandard(CVstDisplayStandard const&) = default;
  CVstDisplayStandard& operator=(CVstDisplayStandard const&) = default;
  virtual ~CVstDisplayStandard() = default;

  virtual std::string GetDisplay(T value) const { return StandardDisplay(value); }
  virtual bool SetFromDisplay(std::string const& text, T& out) { return StandardParse(text, out); }
  // The setters keep the first 24 characters of the format.
  virtual void SetDisplayFormat(std::string const& format);
  virtual std::string const& GetDisplayFormat() const { return m_DisplayFormat; }
  virtual void SetScanFormat(std::string const& format);
  virtual std::string const& GetScanFormat() const { return m_ScanFormat; }

 protected:
  // The value formatted with the display format, cut to 64 characters.
  std::string StandardDisplay(T value) const;
  bool StandardParse(std::string const& text, T& out) const;

 private:
  std::string m_DisplayFormat;
  std::string m_ScanFormat;
};

// Standard formatting, with a callback that may give the text for some values.
template <typename T>
class CVstDisplayModule : public CVstDisplayStandard<T> {
 public:
  using CVstDisplayStandard<T>::CVstDisplayStandard;

  std::string GetDisplay(T value) const override;
  bool SetFromDisplay(std::string const& text, T& out) override;

  // Set by the owner; none after construction.
  DisplayModuleFunctions::GetDisplay m_DisplayCallback = nullptr;
  // Optional; for displays whose words would otherwise scan as another value.
  DisplayModuleFunctions::SetFromDisplay m_ParseCallback = nullptr;
};

template <typename T>
class CVstDisplayIndexed;

// Shows an int as an index into a shared list of names; never parses.
template <>
class CVstDisplayIndexed<int> : public CVstDisplayStandard<int> {
 public:
  CVstDisplayIndexed() = default;
  CVstDisplayIndexed(std::string const& displayFormat, std::string const& scanFormat,
                     CIndexedStringContainer* container);
  CVstDisplayIndexed(CVstDisplayIndexed const& other);
  CVstDisplayIndexed& operator=(CVstDisplayIndexed const& other);
  ~CVstDisplayIndexed() override;

  std::string GetDisplay(int index) const override;
  bool SetFromDisplay(std::string const& text, int& out) override;
  // Holds c (adding a reference) in place of the container held so far
  // (releasing it); nothing when c is held already.
  virtual void SetStringContainer(CIndexedStringContainer* c);

  CIndexedStringContainer* GetStringContainer() const { return m_Container; }

 private:
  CIndexedStringContainer* m_Container = nullptr;
};

template <typename T>
class CVstDisplayLevel;

// Shows a linear gain in decibels, "-oo" at and below the lower cut.
template <>
class CVstDisplayLevel<float> : public CVstDisplayStandard<float> {
 public:
  using CVstDisplayStandard<float>::CVstDisplayStandard;

  std::string GetDisplay(float gain) const override;
  bool SetFromDisplay(std::string const& text, float& out) override;
  virtual void SetLowerCutLinear(float gain) { m_LowerCut = gain; }

  float GetLowerCutLinear() const { return m_LowerCut; }

 private:
  float m_LowerCut = 0.0f;
};

extern template class CVstDisplayStandard<int>;
extern template class CVstDisplayStandard<float>;
extern template class CVstDisplayModule<int>;
extern template class CVstDisplayModule<float>;

}  // namespace Quenvale
