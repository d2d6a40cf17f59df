/*
 * Turns parameter values into display text and typed text back into values, using printf and scanf
 * formats supplied at run time. A format goes through FindConversion before it reaches the C
 * library, because a conversion that does not match its argument is undefined behaviour. The
 * display classes build on that pair: one asks a callback first, one converts gain to decibels
 * around it, and one replaces it with names from a shared, reference-counted container. A failed
 * parse returns false and leaves the caller's value as it was.
 */
#include "VstDisplay.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "TextCut.h"

namespace Quenvale {

namespace {

enum class Kind { kInt, kFloat };

constexpr std::size_t kNone = std::string::npos;

bool IsConversionFor(char c, Kind kind, bool scan) {
  // strchr also matches the terminating zero of its list, so an embedded zero would otherwise pass
  // as a conversion.
  if (c == '\0') return false;
  if (kind == Kind::kFloat) return std::strchr("fFeEgGaA", c) != nullptr;
  // Scanning is limited to signed conversions because Scan reads through a pointer to a signed
  // long long.
  return std::strchr(scan ? "di" : "diuoxX", c) != nullptr;
}

// The position of the one conversion character of a format, kNone when the
// format has none, or the format is refused (returns false) when it holds
// more than one, one of the wrong type, a length modifier or a '*'.
bool FindConversion(std::string const& format, Kind kind, bool scan, std::size_t& position) {
  position = kNone;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      ++i;
      continue;
    }
    ++i;
    if (i < format.size() && format[i] == '%') {
      ++i;
      continue;
    }
    // Flags and precision belong to printf only. "%5.1f" is accepted for display with position 4,
    // but refused for scanning at the '.'.
    if (!scan)
      while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr && format[i] != '\0')
        ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    if (!scan && i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    }
    // A length modifier, a '*' or a lone '%' at the end is refused here, since none of them is in
    // the conversion list.
    if (i >= format.size() || !IsConversionFor(format[i], kind, scan)) return false;
    if (position != kNone) return false;
    position = i;
    ++i;
  }
  return true;
}

std::string FormatChecked(std::string const& format, Kind kind, int iv, double dv) {
  std::size_t position;
  if (format.empty() || !FindConversion(format, kind, false, position)) return std::string();
  char buffer[256];
  int n;
  if (position == kNone)
    n = std::snprintf(buffer, sizeof buffer, "%s", format.c_str());
  else if (kind == Kind::kInt)
    n = std::snprintf(buffer, sizeof buffer, format.c_str(), iv);
  else
    n = std::snprintf(buffer, sizeof buffer, format.c_str(), dv);
  // A negative count is an encoding error. Longer output is no error: snprintf cuts it to 255
  // characters and terminates it.
  if (n < 0) return std::string();
  return std::string(buffer);
}

}  // namespace

namespace DisplayFormatting {

std::string Format(std::string const& format, int value) {
  return FormatChecked(format, Kind::kInt, value, 0.0);
}

std::string Format(std::string const& format, double value) {
  return FormatChecked(format, Kind::kFloat, 0, value);
}

bool Scan(std::string const& format, std::string const& text, int& out) {
  std::size_t position;
  if (!FindConversion(format, Kind::kInt, true, position) || position == kNone) return false;
  // Read into a long long so that out-of-range text saturates instead of
  // overflowing an int.
  std::string wide = format;
  // Inserting at the conversion character keeps a width in front of it: "%3d" has position 2 and
  // becomes "%3lld", which matches the type of v.
  wide.insert(position, "ll");
  long long v = 0;
  // Text after the number does not matter: with "%d", "12 dB" gives 12. Empty text gives EOF,
  // which also counts as failure.
  if (std::sscanf(text.c_str(), wide.c_str(), &v) != 1) return false;
  out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return true;
}

bool Scan(std::string const& format, std::string const& text, float& out) {
  std::size_t position;
  if (!FindConversion(format, Kind::kFloat, true, position) || position == kNone) return false;
  float v = 0.0f;
  if (std::sscanf(text.c_str(), format.c_str(), &v) != 1) return false;
  // scanf accepts words such as "inf" and "nan", so a successful conversion can still be no usable
  // number.
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace DisplayFormatting

// ---- CVstDisplayStandard

template <typename T>
void CVstDisplayStandard<T>::SetDisplayFormat(std::string const& format) {
  // The format is stored unchecked; FindConversion judges it at each use.
  m_DisplayFormat = CutText(format, kFormatLimit);
}

template <typename T>
void CVstDisplayStandard<T>::SetScanFormat(std::string const& format) {
  m_ScanFormat = CutText(format, kFormatLimit);
}

template <typename T>
std::string CVstDisplayStandard<T>::StandardDisplay(T value) const {
  if constexpr (std::is_same_v<T, int>)
    return CutText(DisplayFormatting::Format(m_DisplayFormat, value), kDisplayTextLimit);
  else
    return CutText(DisplayFormatting::Format(m_DisplayFormat, static_cast<double>(value)),
                   kDisplayTextLimit);
}

template <typename T>
bool CVstDisplayStandard<T>::StandardParse(std::string const& text, T& out) const {
  return DisplayFormatting::Scan(m_ScanFormat, text, out);
}

// The member templates are defined in this file, so these instantiations supply the code that the
// header's extern declarations promise. Another value type needs a line in both places.
template class CVstDisplayStandard<int>;
template class CVstDisplayStandard<float>;

// ---- CVstDisplayModule

namespace {
AutoType Tagged(int v) { return AutoType::MakeInt(v); }
AutoType Tagged(float v) { return AutoType::MakeFloat(v); }
}  // namespace

template <typename T>
std::string CVstDisplayModule<T>::GetDisplay(T value) const {
  if (m_DisplayCallback != nullptr) {
    std::string text;
    // Text from the callback is returned at its full length; the display limit applies only to
    // StandardDisplay.
    if (m_DisplayCallback(text, Tagged(value))) return text;
  }
  return this->StandardDisplay(value);
}

template <typename T>
bool CVstDisplayModule<T>::SetFromDisplay(std::string const& text, T& out) {
  if (m_ParseCallback != nullptr) {
    // Starting from a zero of type T shows the callback which kind of value is expected.
    AutoType v = Tagged(T(0));
    if (m_ParseCallback(text, v)) {
      // Once the callback has claimed the text, a value that is not finite fails the parse instead
      // of falling back to the scan format.
      if (!v.IsFinite()) return false;
      if constexpr (std::is_same_v<T, int>)
        out = v.ConvertToInt();
      else
        out = v.ConvertToFloat();
      return true;
    }
  }
  return this->StandardParse(text, out);
}

template class CVstDisplayModule<int>;
template class CVstDisplayModule<float>;

// ---- CVstDisplayIndexed<int>

CVstDisplayIndexed<int>::CVstDisplayIndexed(std::string const& displayFormat,
                                            std::string const& scanFormat,
                                            CIndexedStringContainer* container)
    : CVstDisplayStandard<int>(displayFormat, scanFormat) {
  SetStringContainer(container);
}

CVstDisplayIndexed<int>::CVstDisplayIndexed(CVstDisplayIndexed const& other)
    : CVstDisplayStandard<int>(other) {
  // The copy takes its own reference, so either object may be destroyed first.
  SetStringContainer(other.m_Container);
}

CVstDisplayIndexed<int>& CVstDisplayIndexed<int>::operator=(CVstDisplayIndexed const& other) {
  if (this != &other) {
    SetStringContainer(other.m_Container);
    CVstDisplayStandard<int>::operator=(other);
  }
  return *this;
}

CVstDisplayIndexed<int>::~CVstDisplayIndexed() {
  if (m_Container != nullptr) m_Container->Forget();
}

std::string CVstDisplayIndexed<int>::GetDisplay(int index) const {
  if (m_Container == nullptr) return "No indexed Strings";
  return m_Container->GetName(index);
}

bool CVstDisplayIndexed<int>::SetFromDisplay(std::string const&, int&) { return false; }

void CVstDisplayIndexed<int>::SetStringContainer(CIndexedStringContainer* c) {
  if (c == m_Container) return;
  // Take the new reference before releasing the old one.
  if (c != nullptr) c->Retain();
  CIndexedStringContainer* old = m_Container;
  m_Container = c;
  if (old != nullptr) old->Forget();
}

// ---- CVstDisplayLevel<float>

std::string CVstDisplayLevel<float>::GetDisplay(float gain) const {
  // The comparison is false for NaN too, so NaN and negative gains are both treated as silence.
  float const x = gain > 0.0f ? gain : 0.0f;
  if (x <= m_LowerCut) return "-oo";
  float d = 20.0f * std::log10(x);
  // Keeps values next to unity from showing as a negative zero: a gain of 0.9995 is about -0.004
  // dB and becomes 0.
  if (d > -0.01f && d < 0.01f) d = 0.0f;
  return StandardDisplay(d);
}

bool CVstDisplayLevel<float>::SetFromDisplay(std::string const& text, float& out) {
  float d = 0.0f;
  if (!StandardParse(text, d)) return false;
  float const gain = std::pow(10.0f, d / 20.0f);
  // Large decibel values overflow a float: 800 dB would be a gain of 10 to the 40th.
  if (!std::isfinite(gain)) return false;
  out = gain;
  return true;
}

}  // namespace Quenvale
