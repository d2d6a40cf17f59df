// The reverb display: the reverb's envelope over time. After the pre-delay
// an attack ramp rises to a peak, from which three decay slopes fall, one per
// band (low, mid, high), each lasting the decay time times the band's ratio;
// the echo puts a ripple on the slopes, the density sets the fills' opacity,
// and the early reflections stand as vertical lines at their times. Dragging
// up or down changes the decay time.
//
// Values by position: 0 decay (normalized on the time axis), 1 attack (the
// parameter's normalized value), 2 pre-delay (normalized on the time axis).
// Only the decay is edited by the mouse.
#pragma once

#include <cstdint>
#include <vector>

#include "CMultiControlEx.h"
#include "DisplayAxis.h"
#include "ReflectionStruct.h"
#include "ReverbDisplayMath.h"
#include "VstScaling.h"

namespace Quenvale {
namespace GUI {

class CReverbDisplay : public CMultiControlEx {
 public:
  enum Position { kDecay = 0, kAttack, kPredelay, kPositions };

  CReverbDisplay(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, int count, const int* tags,
                 float timeMin, float timeMax, VSTGUI::CBitmap* background, CVstScalingBase<float> const* timeScaling);
  CReverbDisplay(const CReverbDisplay& other);
  CReverbDisplay& operator=(const CReverbDisplay&) = delete;
  ~CReverbDisplay() override;

  virtual void SetReverbTime(float seconds);
  virtual void InitReverbTime(float value, float min, float max, float def);  // seconds
  virtual void SetPredelay(float ms);
  virtual void InitPredelay(float value, float min, float max, float def);  // milliseconds
  virtual void SetAttack(float normalized);
  virtual void InitAttack(float value, float min, float max, float def);
  virtual void SetDensity(float normalized);
  virtual void SetRatios(float low, float mid, float high);
  virtual void SetEchoInt(float normalized);
  virtual void SetEchoSize(float normalized);
  virtual void SetSpread(float normalized);
  // Takes the first min(count, 40) entries (none for a count of 0 or less).
  virtual void SetReflections(Quenvale::NRV_Reverb::ReflectionStruct const& list);

  float TranslateNormToTime(float n) const { return timeAxis_.fromNorm(n); }
  float TranslateTimeToNorm(float t) const { return timeAxis_.toNorm(t); }

  // What the next draw shows, recomputed first when stale.
  void UpdateGeometry();
  const CPoly& GetFillPoly(int band) const { return fillPoly_[band]; }
  const CPoly& GetLinePoly(int band) const { return linePoly_[band]; }
  const std::int64_t* GetLayerOrder() const { return layerOrder_; }
  int GetReflectionLineCount() const { return lineCount_; }
  const ReflectionLine& GetReflectionLine(int i) const { return reflectionLines_[i]; }
  const ReflectionLine& GetReflectionShadow(int i) const { return reflectionShadows_[i]; }
  std::int64_t GetReflectionScale() const { return reflectionScale_; }
  float GetBandDecay(int band) const { return bandDecay_[band]; }
  VSTGUI::CColor GetFillColor(int band) const { return fillColor_[band]; }
  bool IsDragging() const { return dragging_; }

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CReverbDisplay(*this); }
  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

 private:
  using ReflectionStruct = Quenvale::NRV_Reverb::ReflectionStruct;

  // Three values, a usable size and a usable time axis; otherwise nothing
  // is drawn and the mouse is not taken.
  bool usable() const;
  void computeEnvelope();
  void computeReflections();
  void frameEdit(bool begin);

  bool pointsStale_ = true;
  bool reflectionsStale_ = true;
  std::int64_t layerOrder_[kBandCount] = {0, 1, 2};
  CPoly fillPoly_[kBandCount];
  CPoly linePoly_[kBandCount];
  VSTGUI::CColor fillColor_[kBandCount];
  VSTGUI::CColor strokeColor_[kBandCount];
  DisplayAxis timeAxis_;
  float echoIntensity_ = 0;
  float echoSize_ = 0;
  float bandRatio_[kBandCount] = {1, 1, 1};
  float bandDecay_[kBandCount] = {1, 1, 1};
  float density_ = 0;
  std::uint8_t fillAlpha_ = 100;
  std::int64_t topMargin_ = 10;
  float spread_ = 0;
  float attackLevel_ = 1;
  float rippleFreq_ = 0.05f;
  ReflectionStruct::Entry reflections_[ReflectionStruct::kMaxEntries] = {};
  std::int64_t reflectionCount_ = 0;
  ReflectionLine reflectionLines_[ReflectionStruct::kMaxEntries] = {};
  ReflectionLine reflectionShadows_[ReflectionStruct::kMaxEntries] = {};
  int lineCount_ = 0;
  std::int64_t reflectionScale_ = 0;
  bool dragging_ = false;
  VSTGUI::CPoint lastPoint_;
  // The visible part of a fill, reserved once at the fill's capacity.
  struct Scratch {
    std::vector<VSTGUI::CPoint> points;
    Scratch() = default;
    Scratch(const Scratch& other) { points.reserve(other.points.capacity()); }
    Scratch& operator=(const Scratch&) = delete;
  } fillScratch_;
};

}  // namespace GUI
}  // namespace Quenvale
