/*
 * Draws three ratio bars and a filter curve, and turns mouse drags into changes of five normalized
 * values. Setters store their input at once; those for the cuts also mark the curve stale, and the
 * next draw or GetCurvePoints recomputes it. A press chooses a band and ranks the crossovers as
 * near and far, opens edits for those three values and then runs as a first move. Each move adds
 * to unclamped crossover tracks, settles the values through crossoverStep and clampAt, and reports
 * them with valueChanged. endGesture closes the three edits on release or on the next press.
 */
#include "CFreqDisplay.h"

#include <cmath>
#include <cstring>

#include "DisplayColors.h"

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {
constexpr double kFilterDamping = 2.5;
constexpr int32_t kButtonsIgnored = kAllModifiers | kDoubleClick;

// Modifiers and the double-click flag are masked out first, so a Shift press or the second press
// of a double click still counts as left, while left and right held together do not.
bool OnlyLeftButton(const CButtonState& buttons) { return (buttons.getButtonState() & ~kButtonsIgnored) == kLButton; }
}  // namespace

CFreqDisplay::CFreqDisplay(const CRect& size, CControlListener* listener, int tag, int count, const int* tags,
                           CBitmap* background, float pixelsPerDb, float freqMin, float freqMax, float ratioMin,
                           float ratioMax, float minCrossoverGap, CVstScalingBase<float> const* freqScaling,
                           CVstScalingBase<float> const* ratioScaling)
    : CMultiControlEx(size, listener, tag, count, tags, background),
      curvePoints_(static_cast<size_t>(CurvePointCount(size.getWidth()))),
      freqAxis_{freqScaling, freqMin, freqMax},
      ratioAxis_{ratioScaling, ratioMin, ratioMax},
      zeroDbY_(TruncPixel(static_cast<float>(size.getHeight() * 0.5))),
      pixelsPerDb_(pixelsPerDb),
      minCrossoverGap_(minCrossoverGap),
      loCutFreq_(freqMin),
      hiCutFreq_(freqMax) {
  // The filters' period must match sampleRate_, which starts at 44100; SetSampleRate changes them
  // together.
  highPass_.period = 1.0 / 44100.0;
  lowPass_.period = 1.0 / 44100.0;
}

// Copies the whole state except the open drag: the copy has begun no edits with the frame, so
// dragging_ starts false and its endGesture has none to end.
CFreqDisplay::CFreqDisplay(const CFreqDisplay& other)
    : CMultiControlEx(other),
      dragging_(false),
      lastPoint_(other.lastPoint_),
      dragWidth_(other.dragWidth_),
      dragHeight_(other.dragHeight_),
      pressOnBarTop_(other.pressOnBarTop_),
      pressOnCrossover_(other.pressOnCrossover_),
      farCrossoverStart_(other.farCrossoverStart_),
      farCrossover_(other.farCrossover_),
      nearCrossover_(other.nearCrossover_),
      inMidBand_(other.inMidBand_),
      dragBand_(other.dragBand_),
      crossLoTrack_(other.crossLoTrack_),
      crossHiTrack_(other.crossHiTrack_),
      curveStale_(other.curveStale_),
      curvePoints_(other.curvePoints_),
      freqAxis_(other.freqAxis_),
      ratioAxis_(other.ratioAxis_),
      zeroDbY_(other.zeroDbY_),
      pixelsPerDb_(other.pixelsPerDb_),
      minCrossoverGap_(other.minCrossoverGap_),
      fineDivisor_(other.fineDivisor_),
      loCutOn_(other.loCutOn_),
      hiCutOn_(other.hiCutOn_),
      loCutFreq_(other.loCutFreq_),
      hiCutFreq_(other.hiCutFreq_),
      sampleRate_(other.sampleRate_),
      highPass_(other.highPass_),
      lowPass_(other.lowPass_),
      highPassCoef_(other.highPassCoef_),
      lowPassCoef_(other.lowPassCoef_),
      rollOffBitmap_(other.rollOffBitmap_),
      loRollOffRect_(other.loRollOffRect_),
      hiRollOffRect_(other.hiRollOffRect_),
      loRollOffOffset_(other.loRollOffOffset_),
      hiRollOffOffset_(other.hiRollOffOffset_) {
  // Both displays now point to the same bitmap and each destructor forgets it once, so the copy
  // needs a reference of its own.
  if (rollOffBitmap_) rollOffBitmap_->remember();
}

CFreqDisplay::~CFreqDisplay() {
  if (rollOffBitmap_) rollOffBitmap_->forget();
}

bool CFreqDisplay::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CFreqDisplay") == 0) || CMultiControlEx::isTypeOf(type);
}

bool CFreqDisplay::usable() const {
  return count_ >= kPositions && DisplaySizeUsable(getWidth(), getHeight()) && freqAxis_.usable() &&
         ratioAxis_.usable() && curvePoints_.size() >= 2;
}

// ---------------------------------------------------------------- setters

void CFreqDisplay::SetLoCutOnOff(bool on) {
  loCutOn_ = on;
  curveStale_ = true;
}

void CFreqDisplay::SetHiCutOnOff(bool on) {
  hiCutOn_ = on;
  curveStale_ = true;
}

void CFreqDisplay::SetPostEqFreq(float loCutHz, float hiCutHz) {
  loCutFreq_ = loCutHz;
  hiCutFreq_ = hiCutHz;
  curveStale_ = true;
}

// Ratios are stored normalized, without clamping to the bounds and without calling valueChanged,
// so an update from outside does not come back as an edit. The count check keeps positions from
// being indexed on a control built with fewer than five values.
void CFreqDisplay::SetRatio(float low, float mid, float high) {
  if (count_ < kPositions) return;
  values_[kLowRatio] = TranslateRatioToNorm(low);
  values_[kMidRatio] = TranslateRatioToNorm(mid);
  values_[kHighRatio] = TranslateRatioToNorm(high);
}

void CFreqDisplay::SetRatioMin(float low, float mid, float high) {
  if (count_ < kPositions) return;
  minValues_[kLowRatio] = TranslateRatioToNorm(low);
  minValues_[kMidRatio] = TranslateRatioToNorm(mid);
  minValues_[kHighRatio] = TranslateRatioToNorm(high);
}

void CFreqDisplay::SetRatioMax(float low, float mid, float high) {
  if (count_ < kPositions) return;
  maxValues_[kLowRatio] = TranslateRatioToNorm(low);
  maxValues_[kMidRatio] = TranslateRatioToNorm(mid);
  maxValues_[kHighRatio] = TranslateRatioToNorm(high);
}

void CFreqDisplay::SetRatioDef(float low, float mid, float high) {
  if (count_ < kPositions) return;
  defaultValues_[kLowRatio] = TranslateRatioToNorm(low);
  defaultValues_[kMidRatio] = TranslateRatioToNorm(mid);
  defaultValues_[kHighRatio] = TranslateRatioToNorm(high);
}

// Crossovers are stored as a fraction of the display width, the same unit in which the mouse code
// measures its steps and the minimum gap.
void CFreqDisplay::SetCrossFreq(float lowMidHz, float midHighHz) {
  if (count_ < kPositions) return;
  values_[kCrossLoMid] = TranslateFreqToNormDispCoord(lowMidHz);
  values_[kCrossMidHi] = TranslateFreqToNormDispCoord(midHighHz);
}

void CFreqDisplay::SetCrossFreqMin(float lowMidHz, float midHighHz) {
  if (count_ < kPositions) return;
  minValues_[kCrossLoMid] = TranslateFreqToNormDispCoord(lowMidHz);
  minValues_[kCrossMidHi] = TranslateFreqToNormDispCoord(midHighHz);
}

void CFreqDisplay::SetCrossFreqMax(float lowMidHz, float midHighHz) {
  if (count_ < kPositions) return;
  maxValues_[kCrossLoMid] = TranslateFreqToNormDispCoord(lowMidHz);
  maxValues_[kCrossMidHi] = TranslateFreqToNormDispCoord(midHighHz);
}

void CFreqDisplay::SetCrossFreqDef(float lowMidHz, float midHighHz) {
  if (count_ < kPositions) return;
  defaultValues_[kCrossLoMid] = TranslateFreqToNormDispCoord(lowMidHz);
  defaultValues_[kCrossMidHi] = TranslateFreqToNormDispCoord(midHighHz);
}

void CFreqDisplay::SetSampleRate(float rate) {
  // Written as a negated comparison so that a NaN rate is refused along with rates of 1 or less;
  // the divisions below then never see zero.
  if (!(rate > 1.f)) return;
  sampleRate_ = rate;
  highPass_.period = 1.0 / rate;
  lowPass_.period = 1.0 / rate;
}

float CFreqDisplay::GetSampleRate() { return sampleRate_; }

void CFreqDisplay::SetRollOffBitmap(CBitmap* bitmap) {
  if (!bitmap) return;
  // The new reference is taken before the old one is dropped: if the same bitmap is set again, the
  // reverse order could destroy it in between.
  bitmap->remember();
  if (rollOffBitmap_) rollOffBitmap_->forget();
  rollOffBitmap_ = bitmap;
  const CCoord w = bitmap->getWidth(), h = bitmap->getHeight(), W = getWidth();
  // Each half is placed 3 pixels in from the top and its side. For an image 40 wide and 60 high,
  // the low mark fills x 3 to 43 and y 3 to 33 from image row 0, and the high mark starts at x = W
  // - 43 and reads from image row 30.
  loRollOffRect_ = CRect(3, 3, 3 + w, 3 + h / 2);
  loRollOffOffset_ = CPoint(0, 0);
  hiRollOffRect_ = CRect(W - w - 3, 3, W - 3, 3 + h / 2);
  hiRollOffOffset_ = CPoint(0, h / 2);
}

// ---------------------------------------------------------------- curve

void CFreqDisplay::computeCurve() {
  // The coefficients are copied out after both filters are set, since they come from the filters'
  // current state. Both filters are set up even when a cut is off; the on flags travel separately
  // in the settings.
  highPass_.set_HP2(loCutFreq_, kFilterDamping);
  lowPass_.set_TP2(hiCutFreq_, kFilterDamping);
  highPassCoef_ = CoefficientsOf(highPass_);
  lowPassCoef_ = CoefficientsOf(lowPass_);

  CurveSettings s;
  s.freq = freqAxis_;
  s.width = getWidth();
  s.zeroDbY = zeroDbY_;
  s.pixelsPerDb = pixelsPerDb_;
  s.sampleRate = sampleRate_;
  s.loCutOn = loCutOn_;
  s.hiCutOn = hiCutOn_;
  s.highPass = highPassCoef_;
  s.lowPass = lowPassCoef_;
  ComputeCurve(s, curvePoints_.data(), GetCurvePointCount());
  curveStale_ = false;
}

const CPoint* CFreqDisplay::GetCurvePoints() {
  // An unusable display skips the computation and stays stale, so the points returned are the ones
  // already held.
  if (curveStale_ && usable()) computeCurve();
  return curvePoints_.data();
}

BarGeometry CFreqDisplay::bars() const {
  return ComputeBars(values_.data(), values_[kCrossLoMid], values_[kCrossMidHi], getWidth(), getHeight());
}

// ---------------------------------------------------------------- drawing

void CFreqDisplay::draw(CDrawContext* context) {
  if (!usable()) {
    setDirty(false);
    return;
  }
  const CPoint savedOffset = context->getOffset();
  const CDrawMode savedMode = context->getDrawMode();
  const CCoord savedLineWidth = context->getLineWidth();
  // Everything below is drawn in coordinates relative to the view's top left corner, the same
  // frame that bars() and the curve points use. The saved offset is put back at the end, or later
  // drawing would be shifted.
  context->setOffset(CPoint(savedOffset.x + size_.left, savedOffset.y + size_.top));
  const CCoord W = getWidth(), H = getHeight();

  context->setDrawMode(kAliasing);
  const BarGeometry g = bars();
  // Neighbouring bars share the edges x1 and x2, and each runs from its own top down to the bottom
  // edge H.
  const CRect barRects[3] = {CRect(0, static_cast<CCoord>(g.yLow), static_cast<CCoord>(g.x1), H),
                             CRect(static_cast<CCoord>(g.x1), static_cast<CCoord>(g.yMid), static_cast<CCoord>(g.x2), H),
                             CRect(static_cast<CCoord>(g.x2), static_cast<CCoord>(g.yHigh), W, H)};
  for (int b = 0; b < 3; ++b) {
    context->setFillColor(RevColorFill[b]);
    context->setFrameColor(RevColorStroke[b]);
    context->drawRect(barRects[b], kDrawFilledAndStroked);
  }

  context->setDrawMode(kAntiAliasing);
  if (curveStale_) computeCurve();
  context->setLineWidth(1);
  context->setFrameColor(RevColorFreqMiddle);
  context->drawLine(CPoint(0, static_cast<CCoord>(zeroDbY_)), CPoint(W, static_cast<CCoord>(zeroDbY_)));
  context->setFrameColor(RevColorFreqLoHiCut);
  context->drawPolyline(curvePoints_.data(), static_cast<int32_t>(curvePoints_.size()));

  if (rollOffBitmap_) {
    // Exact comparison works here because clampAt copies the minimum itself into the value, and
    // SetRatio and SetRatioMin use the same conversion, so equal ratios give equal floats.
    if (values_[kLowRatio] == minValues_[kLowRatio])
      context->drawBitmap(rollOffBitmap_, loRollOffRect_, loRollOffOffset_, 1.f);
    if (values_[kHighRatio] == minValues_[kHighRatio])
      context->drawBitmap(rollOffBitmap_, hiRollOffRect_, hiRollOffOffset_, 1.f);
  }

  context->setLineWidth(savedLineWidth);
  context->setDrawMode(savedMode);
  setDirty(false);
  context->setOffset(savedOffset);
}

// ---------------------------------------------------------------- mouse

void CFreqDisplay::clampAt(int position) {
  float& v = values_[static_cast<size_t>(position)];
  if (v > maxValues_[static_cast<size_t>(position)])
    v = maxValues_[static_cast<size_t>(position)];
  else if (v < minValues_[static_cast<size_t>(position)])
    v = minValues_[static_cast<size_t>(position)];
}

void CFreqDisplay::frameBeginEdit(int position) {
  if (CFrame* frame = getFrame()) frame->beginEdit(tags_[static_cast<size_t>(position)]);
}

void CFreqDisplay::frameEndEdit(int position) {
  if (CFrame* frame = getFrame()) frame->endEdit(tags_[static_cast<size_t>(position)]);
}

// Only onMouseDown assigns dragBand_, nearCrossover_ and farCrossover_, so the edits ended here
// are the ones that were begun. Code that changes them during a drag would leave an edit open.
void CFreqDisplay::endGesture() {
  if (!dragging_) return;
  dragging_ = false;
  frameEndEdit(static_cast<int>(dragBand_));
  frameEndEdit(static_cast<int>(nearCrossover_));
  frameEndEdit(static_cast<int>(farCrossover_));
}

void CFreqDisplay::updateCursor(const CPoint& where) {
  CFrame* frame = getFrame();
  if (!frame) return;
  // During a drag the zones found at the press stay in force, so the cursor does not change when
  // the pointer leaves the edge it grabbed. Without a drag they are worked out from the current
  // position, with the same pixel conversion as in onMouseDown, so that the cursor shows what a
  // press would take.
  bool onCrossover = pressOnCrossover_, onBarTop = pressOnBarTop_;
  if (!dragging_) {
    const BarGeometry g = bars();
    const std::int64_t px = TruncPixel(static_cast<float>(where.x)) - TruncPixel(static_cast<float>(size_.left));
    const std::int64_t py = TruncPixel(static_cast<float>(where.y)) - TruncPixel(static_cast<float>(size_.top));
    onCrossover = InCrossoverZone(g, px, py);
    onBarTop = InBarTopZone(g, px, py);
  }
  frame->setCursor(onCrossover ? kCursorHSize : onBarTop ? kCursorVSize : kCursorSizeAll);
}

CMouseEventResult CFreqDisplay::onMouseDown(CPoint& where, const CButtonState& buttons) {
  // A press while a drag is still open (its release never came) closes that
  // drag's edits first, so that every begin has its end.
  endGesture();
  if (!getMouseEnabled() || !listener_ || !OnlyLeftButton(buttons) || !usable()) return kMouseEventNotHandled;

  // Control alone resets all five values to their defaults; with another modifier added, the press
  // starts a normal drag. All edits are open before the single valueChanged and closed after it,
  // and dragging_ stays false, so later moves change nothing.
  if (buttons.getModifierState() == kControl) {
    for (int i = 0; i < kPositions; ++i) {
      frameBeginEdit(i);
      values_[static_cast<size_t>(i)] = defaultValues_[static_cast<size_t>(i)];
    }
    valueChanged();
    for (int i = 0; i < kPositions; ++i) frameEndEdit(i);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }

  lastPoint_ = where;
  dragWidth_ = static_cast<float>(getWidth());
  dragHeight_ = static_cast<float>(getHeight());
  const BarGeometry g = bars();
  const std::int64_t px = TruncPixel(static_cast<float>(where.x)) - TruncPixel(static_cast<float>(size_.left));
  const std::int64_t py = TruncPixel(static_cast<float>(where.y)) - TruncPixel(static_cast<float>(size_.top));
  pressOnBarTop_ = InBarTopZone(g, px, py);
  pressOnCrossover_ = InCrossoverZone(g, px, py);
  // The pointer is brought to the crossovers' scale, 0 to 1 across the width, so the distances can
  // be compared directly. With crossovers at 0.3 and 0.7, a press at 0.4 is 0.1 and 0.3 away, so
  // the low-mid one is near. A tie makes the mid-high one near.
  const float nx = static_cast<float>(where.x - size_.left) / dragWidth_;
  const float cLo = values_[kCrossLoMid], cHi = values_[kCrossMidHi];
  const float d3 = std::fabs(nx - cLo), d4 = std::fabs(nx - cHi);
  if (d4 > d3) {
    nearCrossover_ = kCrossLoMid;
    farCrossover_ = kCrossMidHi;
  } else {
    nearCrossover_ = kCrossMidHi;
    farCrossover_ = kCrossLoMid;
  }
  // The far crossover's starting place is kept so that it can return there when the near one has
  // pushed it and then backs off.
  farCrossoverStart_ = values_[static_cast<size_t>(farCrossover_)];
  inMidBand_ = cLo <= nx && nx <= cHi;
  // Outside the middle band, the far crossover tells the side. With crossovers at 0.3 and 0.7, a
  // press at 0.1 has the mid-high one far and takes the low band; a press at 0.9 takes the high
  // band.
  dragBand_ = inMidBand_ ? kMidRatio : (farCrossover_ == kCrossMidHi ? kLowRatio : kHighRatio);
  // The tracks follow the pointer without bounds. A crossover stopped at a bound therefore moves
  // again only when the pointer has come back to it.
  crossLoTrack_ = cLo;
  crossHiTrack_ = cHi;

  frameBeginEdit(static_cast<int>(dragBand_));
  frameBeginEdit(static_cast<int>(nearCrossover_));
  frameBeginEdit(static_cast<int>(farCrossover_));
  // Must be set before onMouseMoved, which refuses to edit without it. That first call has no
  // pointer movement, since lastPoint_ is this very position.
  dragging_ = true;
  return onMouseMoved(where, buttons);
}

void CFreqDisplay::crossoverStep() {
  const float gap = minCrossoverGap_;
  float& cLo = values_[kCrossLoMid];
  float& cHi = values_[kCrossMidHi];
  if (inMidBand_) {
    cLo = crossLoTrack_;
    cHi = crossHiTrack_;
    clampAt(kCrossLoMid);
    clampAt(kCrossMidHi);
    // Clamping one crossover can leave the pair too close, and then the upper one gives way. With
    // a gap of 0.1, a low one at 0.5 and a high one held at 0.55, the high one goes to 0.6;
    // onMouseMoved then clamps again and may take the whole step back.
    if (cLo > cHi - gap) cHi = cLo + gap;
    if (cLo + gap > cHi) cLo = cHi - gap;
  } else if (nearCrossover_ == kCrossMidHi) {
    // c is the highest place the low crossover may have beside the tracked high one. With a gap of
    // 0.1 and the low one starting at 0.4, a track of 0.6 gives c = 0.5 and the low one stays at
    // 0.4; a track of 0.45 gives 0.35 and pushes it there. If 0.35 is not above its minimum,
    // neither crossover moves.
    const float c = crossHiTrack_ - gap;
    if (farCrossoverStart_ <= c) {
      cLo = farCrossoverStart_;
      cHi = crossHiTrack_;
    } else if (c > minValues_[kCrossLoMid]) {
      cLo = c;
      cHi = crossHiTrack_;
    }
  } else {
    // The mirror case: with the high one starting at 0.6, a low track of 0.55 gives c = 0.65 and
    // pushes the high one up to it, provided its maximum lies above that.
    const float c = crossLoTrack_ + gap;
    if (c <= farCrossoverStart_) {
      cLo = crossLoTrack_;
      cHi = farCrossoverStart_;
    } else if (maxValues_[kCrossMidHi] > c) {
      cLo = crossLoTrack_;
      cHi = c;
    }
  }
}

CMouseEventResult CFreqDisplay::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  updateCursor(where);
  // Only a drag that a press began edits: every value change lies between
  // the press's begin edits and the release's end edits.
  if (!dragging_ || !OnlyLeftButton(buttons)) return kMouseEventNotHandled;

  int32_t s = buttons.getModifierState();
  // The press zone is expressed as modifiers: a bar top acts like Alt and changes the ratio alone,
  // and a crossover acts like Control with Alt and moves the crossovers alone. Where both zones
  // overlap, the crossover wins. With neither, both change together.
  if (pressOnBarTop_) s |= kAlt;
  if (pressOnCrossover_) {
    s |= kControl | kAlt;
    // Makes crossoverStep move the near crossover and push the far one, instead of sliding both.
    // dragBand_ keeps its value, because its edit still has to be ended.
    inMidBand_ = false;
  }
  // Screen y grows downwards, so the sign is turned to make an upward drag raise the ratio. In a
  // display 200 pixels high, 20 pixels up give +0.1, or +0.01 with Shift.
  float dy = -static_cast<float>(where.y - lastPoint_.y) / dragHeight_;
  float dx = static_cast<float>(where.x - lastPoint_.x) / dragWidth_;
  if (s & kShift) {
    dy /= fineDivisor_;
    dx /= fineDivisor_;
  }
  // The tracks advance even while Alt keeps the crossovers still, so if Alt is let go in mid-drag
  // they catch up with the pointer.
  crossLoTrack_ += dx;
  crossHiTrack_ += dx;

  const bool moveCrossovers = !((s & kAlt) && !(s & kControl));
  const float lastLo = values_[kCrossLoMid], lastHi = values_[kCrossMidHi];
  if (moveCrossovers) crossoverStep();
  // The ratio has no track of its own: what the clamp below cuts off is lost, so a ratio held at
  // its bound follows as soon as the pointer turns back.
  if (!((s & kControl) && (s & kAlt))) values_[static_cast<size_t>(dragBand_)] += dy;

  clampAt(kCrossLoMid);
  clampAt(kCrossMidHi);
  clampAt(kLowRatio);
  clampAt(kMidRatio);
  clampAt(kHighRatio);
  // Bounds that leave less room than the gap would let the clamps push the
  // crossovers closer than the gap, or past each other: such a step is
  // ignored, as when a push would take a crossover past its bound.
  if (moveCrossovers) {
    const float now = values_[kCrossMidHi] - values_[kCrossLoMid];
    const float before = lastHi - lastLo;
    // The slack keeps float rounding from making a pair set exactly one gap apart look too close.
    // The second condition lets a step through that does not narrow a pair already closer than the
    // gap, which could otherwise never be pulled apart.
    constexpr float kSlack = 1e-6f;
    if (now < minCrossoverGap_ - kSlack && now < before) {
      values_[kCrossLoMid] = lastLo;
      values_[kCrossMidHi] = lastHi;
    }
  }
  valueChanged();
  lastPoint_ = where;
  return kMouseEventHandled;
}

CMouseEventResult CFreqDisplay::onMouseUp(CPoint&, const CButtonState&) {
  // Does nothing when no drag is open, so a release after a Control reset ends no edit twice.
  endGesture();
  return kMouseEventHandled;
}

CMouseEventResult CFreqDisplay::onMouseEntered(CPoint& where, const CButtonState&) {
  updateCursor(where);
  return kMouseEventHandled;
}

CMouseEventResult CFreqDisplay::onMouseExited(CPoint&, const CButtonState&) {
  if (CFrame* frame = getFrame()) frame->setCursor(kCursorDefault);
  return kMouseEventHandled;
}

}  // namespace GUI
}  // namespace Quenvale
