/*
 * A bounded int or float value with its default, previous value and texts, joined to two policies:
 * one turns the value into text and back, the other maps it to the normalized range. A new value
 * may come as AutoType, normalized float, display text or stream input; each way clamps it to the
 * bounds and keeps the old value as the previous one. Text and stream input pass through SetData,
 * while SetNormalized makes its own checks.
 */
#pragma once

#include <cmath>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include "IParameter.h"
#include "TextCut.h"
#include "VstDisplay.h"
#include "VstScaling.h"

namespace Quenvale {

// A parameter of value type T (int or float) that shows its value through
// Display<T> and maps it to the normalized range through Scaling.
template <typename T, template <typename> class Display, typename Scaling>
class CParameter : public IParameter {
  // The if constexpr branches below treat every type that is not int as float, so a third type
  // would be converted wrongly without this check.
  static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>, "int or float parameters only");

 public:
  using DisplayPolicy = Display<T>;
  using ScalingPolicy = Scaling;

  CParameter(long tag, T value, T min, T max, T defaultValue, std::string const& name,
             std::string const& label, EParaAttrib const& attribute)
      : m_Value(value), m_Min(min), m_Max(max), m_Default(defaultValue), m_Previous(value),
        m_Name(CutText(name, kParameterNameLimit)), m_Label(CutText(label, kParameterLabelLimit)),
        m_Tag(tag), m_Attribute(attribute) {
    CheckInitialData();
  }

  // The other constructor runs first, so bounds and values are settled before the formats are set.
  // Display<T> must derive from CVstDisplayStandard<T> for the cast below.
  CParameter(long tag, T value, T min, T max, T defaultValue, std::string const& name,
             std::string const& label, std::string const& displayFormat,
             std::string const& scanFormat, EParaAttrib const& attribute)
      : CParameter(tag, value, min, max, defaultValue, name, label, attribute) {
    // Both formats whole; the policy's own extra stays in its default state.
    static_cast<CVstDisplayStandard<T>&>(m_Display) = CVstDisplayStandard<T>(displayFormat, scanFormat);
  }

  // The fields first take their in-class initial values and are then assigned. A new field must be
  // added to operator= as well, or every copy and clone would silently keep its initial value.
  CParameter(CParameter const& other) : IParameter() { *this = other; }

  CParameter& operator=(CParameter const& other) {
    if (this == &other) return *this;
    m_Display = other.m_Display;
    m_Scaling = other.m_Scaling;
    m_Value = other.m_Value;
    m_Min = other.m_Min;
    m_Max = other.m_Max;
    m_Default = other.m_Default;
    m_Previous = other.m_Previous;
    m_Name = other.m_Name;
    m_Label = other.m_Label;
    m_Tag = other.m_Tag;
    m_Attribute = other.m_Attribute;
    return *this;
  }

  ~CParameter() override = default;

  // The constructors' final step: orders the bounds and clamps value and
  // default into them.
  void CheckInitialData() {
    // The swap has to come before the clamps, which rely on ordered bounds. With min 10, max 0 and
    // value 12, the bounds become 0 and 10 and the value 10.
    if (m_Min > m_Max) std::swap(m_Min, m_Max);
    m_Value = Clamp(m_Value);
    m_Default = Clamp(m_Default);
    m_Previous = m_Value;
  }

  // ---- IParameter

  IParameter* Clone() const override { return new CParameter(*this); }

  AutoType GetData() const override { return Tagged(m_Value); }
  void SetData(AutoType const& value) override {
    if (!value.IsFinite()) return;  // NaN and infinities are never stored
    // A finite double beyond the float range becomes an infinity here, which Clamp turns into the
    // nearer bound. With bounds 0 and 10 and a value of 4, setting 15 stores 10 and leaves 4 as
    // the previous value.
    T const x = FromAuto(value);
    m_Previous = m_Value;
    m_Value = Clamp(x);
  }
  AutoType GetDataMin() const override { return Tagged(m_Min); }
  void SetDataMin(AutoType const& value) override { StoreIfFinite(m_Min, value); }
  AutoType GetDataMax() const override { return Tagged(m_Max); }
  void SetDataMax(AutoType const& value) override { StoreIfFinite(m_Max, value); }
  AutoType GetDataPrevious() const override { return Tagged(m_Previous); }
  void SetDataPrevious(AutoType const& value) override { StoreIfFinite(m_Previous, value); }
  AutoType GetDataDefault() const override { return Tagged(m_Default); }
  void SetDataDefault(AutoType const& value) override { StoreIfFinite(m_Default, value); }

  // The scaling works in float, so an int parameter is exact here only up to a magnitude of
  // 16777216; larger values may be rounded.
  float GetNormalized() const override {
    return m_Scaling.ScaleToNormalized(static_cast<float>(m_Value), static_cast<float>(m_Min),
                                       static_cast<float>(m_Max));
  }
  float GetNormalizedFromData(AutoType const& value) const override {
    // Nothing is rejected here, unlike in SetData: a NaN counts as the minimum for a float
    // parameter, and for an int one it converts to 0 and is then clamped.
    T const x = Clamp(FromAuto(value));
    return m_Scaling.ScaleToNormalized(static_cast<float>(x), static_cast<float>(m_Min),
                                       static_cast<float>(m_Max));
  }
  void SetNormalized(float normalized) override {
    if (!std::isfinite(normalized)) return;
    float const x = m_Scaling.ScaleFromNormalized(normalized, static_cast<float>(m_Min),
                                                  static_cast<float>(m_Max));
    // A finite input does not ensure a finite result from the scaling. Without this second test an
    // infinity would be stored as one of the bounds.
    if (!std::isfinite(x)) return;
    m_Previous = m_Value;
    // An int parameter truncates toward zero and does not round: a scaled 6.9 is stored as 6.
    if constexpr (std::is_same_v<T, int>)
      m_Value = Clamp(SaturatingTruncToInt(x));
    else
      m_Value = Clamp(x);
  }

  std::string GetDisplay() const override { return m_Display.GetDisplay(m_Value); }
  std::string GetDisplayAndLabel(std::string const& separator) const override {
    std::string t = m_Display.GetDisplay(m_Value);
    // The text "off" stands alone, without separator and label. Otherwise "1.5" with a blank as
    // separator and the label "dB" gives "1.5 dB". The limit applies to the joined text.
    if (t != "off") t += separator + m_Label;
    return CutText(t, kDisplayTextLimit);
  }
  std::string GetDisplayFromData(AutoType const& value) const override {
    // The value is shown without clamping, so one outside the bounds appears as it is.
    return m_Display.GetDisplay(FromAuto(value));
  }
  bool SetFromDisplay(std::string const& text) override {
    // The policy writes into a local copy, so a text it refuses leaves both the value and the
    // previous value alone.
    T x = m_Value;
    if (!m_Display.SetFromDisplay(text, x)) return false;
    SetData(Tagged(x));
    return true;
  }
  // Parses without changing the parameter. The result is not clamped, and out is written only on
  // success.
  bool GetDataFromDisplay(std::string const& text, AutoType* out) override {
    if (out == nullptr) return false;
    T x = m_Value;
    if (!m_Display.SetFromDisplay(text, x)) return false;
    *out = Tagged(x);
    return true;
  }

  std::string const& GetName() const override { return m_Name; }
  void SetName(std::string const& name) override { m_Name = name; }
  long GetTag() const override { return m_Tag; }
  void SetTag(long tag) override { m_Tag = tag; }
  std::string const& GetLabel() const override { return m_Label; }
  void SetLabel(std::string const& label) override { m_Label = label; }
  EParaAttrib const& GetAttribute() const override { return m_Attribute; }
  void SetAttribute(EParaAttrib const& attribute) override { m_Attribute = attribute; }

  std::ostream& put(std::ostream& os) const override { return os << GetData(); }
  std::istream& get(std::istream& is) override {
    T x{};
    // When the extraction fails, the parameter keeps its value and the caller sees the failure in
    // the state of the stream.
    if (is >> x) SetData(Tagged(x));
    return is;
  }

  // ---- CParameter's own

  virtual CParameter* Clone(long tag, AutoType value, std::string const& name,
                            EParaAttrib const& attribute) const {
    // The copy takes over bounds, default and both policies; the caller owns it.
    CParameter* p = new CParameter(*this);
    p->SetName(name);
    p->SetTag(tag);
    // Clamped to the copied bounds, with the source's value left as the copy's previous one. A
    // non-finite value is ignored, so the copy then keeps the source's value.
    p->SetData(value);
    p->SetAttribute(attribute);
    return p;
  }
  virtual Scaling& GetScalingPolicy() { return m_Scaling; }
  virtual Scaling const& GetScalingPolicy() const { return m_Scaling; }
  virtual DisplayPolicy& GetDisplayPolicy() { return m_Display; }
  virtual DisplayPolicy const& GetDisplayPolicy() const { return m_Display; }
  virtual void CopyScalingPolicyFrom(Scaling const& s) { m_Scaling = s; }
  virtual void CopyDisplayPolicyFrom(DisplayPolicy const& d) {
    if (&d != &m_Display) m_Display = d;
  }

 private:
  static AutoType Tagged(T v) {
    if constexpr (std::is_same_v<T, int>)
      return AutoType::MakeInt(v);
    else
      return AutoType::MakeFloat(v);
  }
  static T FromAuto(AutoType const& v) {
    if constexpr (std::is_same_v<T, int>)
      return v.ConvertToInt();
    else
      return v.ConvertToFloat();
  }
  // Serves the setters of the bounds, the default and the previous value: a non-finite input
  // leaves the field alone, and nothing is clamped.
  static void StoreIfFinite(T& field, AutoType const& value) {
    if (value.IsFinite()) field = FromAuto(value);
  }
  // A NaN (never stored, but possible in a caller's value) counts as the minimum.
  T Clamp(T x) const {
    if (x < m_Min) return m_Min;
    if (x > m_Max) return m_Max;
    // Both comparisons above are false for a NaN, so it would pass through without this test.
    if constexpr (std::is_same_v<T, float>)
      if (std::isnan(x)) return m_Min;
    return x;
  }

  DisplayPolicy m_Display;
  Scaling m_Scaling;
  T m_Value{};
  T m_Min{};
  T m_Max{};
  T m_Default{};
  T m_Previous{};
  std::string m_Name;
  std::string m_Label;
  long m_Tag = 0;
  EParaAttrib m_Attribute = kParaAttribNone;
};

}  // namespace Quenvale
