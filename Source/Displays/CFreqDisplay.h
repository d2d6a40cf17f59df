// The frequency display: three bars split at the two crossover frequencies,
// each as tall as its band's decay ratio, with the response of the low-cut
// and high-cut filters drawn over them. Dragging a bar's top edge changes
// that band's ratio, dragging near a crossover moves the crossovers, dragging
// inside the middle band slides both crossovers together.
//
// Values by position, all normalized: 0 low ratio, 1 mid ratio, 2 high ratio
// (ratio scaling), 3 low-mid crossover, 4 mid-high crossover (frequency
// scaling). The display works by position; the tags name the parameters in
// the edit gestures it reports through the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "BiQuad.h"
#include "CMultiControlEx.h"
#include "DisplayAxis.h"
#include "FreqDisplayMath.h"
#include "VstScaling.h"

namespace Quenvale {
namespace GUI {

class CFreqDisplay : public CMultiControlEx {
 public:
  enum Position { kLowRatio = 0, kMidRatio, kHighRatio, kCrossLoMid, kCrossMidHi, kPositions };

  CFreqDisplay(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, int count, const int* tags,
               VSTGUI::CBitmap* background, float pixelsPerDb, float freqMin, float freqMax, float ratioMin,
               float ratioMax, float minCrossoverGap, CVstScalingBase<float> const* freqScaling,
               CVstScalingBase<float> const* ratioScaling);
  CFreqDisplay(const CFreqDisplay& other);
  CFreqDisplay& operator=(const CFreqDisplay&) = delete;
  ~CFreqDisplay() override;

  virtual void SetLoCutOnOff(bool on);
  virtual void SetHiCutOnOff(bool on);
  virtual void SetPostEqFreq(float loCutHz, float hiCutHz);
  virtual void SetRatio(float low, float mid, float high);
  virtual void SetRatioMin(float low, float mid, float high);
  virtual void SetRatioMax(float low, float mid, float high);
  virtual void SetRatioDef(float low, float mid, float high);
  virtual void SetCrossFreq(float lowMidHz, float midHighHz);
  virtual void SetCrossFreqMin(float lowMidHz, float midHighHz);
  virtual void SetCrossFreqMax(float lowMidHz, float midHighHz);
  virtual void SetCrossFreqDef(float lowMidHz, float midHighHz);
  // A rate above 1 is taken; the curve is not recomputed for it.
  virtual void SetSampleRate(float rate);
  virtual float GetSampleRate();
  // The upper half of the image is drawn at the top left while the low ratio
  // is at its minimum, the lower half at the top right while the high ratio
  // is. Null is ignored; one reference is held.
  virtual void SetRollOffBitmap(VSTGUI::CBitmap* bitmap);

  float TranslateNormDispCoordToFreq(float x) const { return freqAxis_.fromNorm(x); }
  float TranslateFreqToNormDispCoord(float hz) const { return freqAxis_.toNorm(hz); }
  float TranslateNormToRatio(float n) const { return ratioAxis_.fromNorm(n); }
  float TranslateRatioToNorm(float r) const { return ratioAxis_.toNorm(r); }

  // The filter curve in display pixels, recomputed first when stale.
  const VSTGUI::CPoint* GetCurvePoints();
  std::int64_t GetCurvePointCount() const { return static_cast<std::int64_t>(curvePoints_.size()); }
  bool IsCurveStale() const { return curveStale_; }
  bool IsDragging() const { return dragging_; }

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CFreqDisplay(*this); }
  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

 private:
  // Five values, a usable size and usable axes; otherwise nothing is drawn
  // and the mouse is not taken.
  bool usable() const;
  void computeCurve();
  BarGeometry bars() const;
  void clampAt(int position);
  void updateCursor(const VSTGUI::CPoint& where);
  void frameBeginEdit(int position);
  void frameEndEdit(int position);
  // Ends the edits a press began, once.
  void endGesture();
  // A step of a drag that moves the crossovers.
  void crossoverStep();

  bool dragging_ = false;
  VSTGUI::CPoint lastPoint_;
  float dragWidth_ = 0, dragHeight_ = 0;
  bool pressOnBarTop_ = false;
  bool pressOnCrossover_ = false;
  float farCrossoverStart_ = 0;
  std::int64_t farCrossover_ = kCrossMidHi, nearCrossover_ = kCrossLoMid;
  bool inMidBand_ = false;
  std::int64_t dragBand_ = kMidRatio;
  float crossLoTrack_ = 0, crossHiTrack_ = 0;
  bool curveStale_ = true;
  std::vector<VSTGUI::CPoint> curvePoints_;
  DisplayAxis freqAxis_;
  DisplayAxis ratioAxis_;
  std::int64_t zeroDbY_ = 0;
  float pixelsPerDb_;
  float minCrossoverGap_;
  float fineDivisor_ = 10.f;
  bool loCutOn_ = false, hiCutOn_ = false;
  float loCutFreq_, hiCutFreq_;
  float sampleRate_ = 44100.f;
  CBiQuad<float> highPass_, lowPass_;
  BiquadCoefficients highPassCoef_, lowPassCoef_;
  VSTGUI::CBitmap* rollOffBitmap_ = nullptr;
  VSTGUI::CRect loRollOffRect_, hiRollOffRect_;
  VSTGUI::CPoint loRollOffOffset_, hiRollOffOffset_;
};

}  // namespace GUI
}  // namespace Quenvale
