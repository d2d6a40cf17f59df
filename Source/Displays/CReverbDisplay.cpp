/*
 * Draws three layered decay envelopes and a set of reflection lines, and lets a vertical drag
 * change the decay value. Setters mark the envelope, the reflections or, for the pre-delay, both
 * as stale; UpdateGeometry recomputes just the stale parts, at construction and before each
 * drawing. A drag changes the normalized decay and tells the listener, but the envelope takes its
 * length from bandDecay_, which SetReverbTime and SetRatios fill. The curve therefore follows a
 * drag once one of those is called with the new state.
 */
#include "CReverbDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DisplayColors.h"

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {
constexpr int32_t kButtonsIgnored = kAllModifiers | kDoubleClick;

// Leaves the mouse buttons alone, so a modifier or the second press of a double click does not
// hide which button is down.
int32_t MouseButtonsOf(const CButtonState& buttons) { return buttons.getButtonState() & ~kButtonsIgnored; }

std::int64_t Capacity(const CRect& size, std::int64_t extra) {
  const std::int64_t w = TruncPixel(static_cast<float>(size.getWidth()));
  // A negative width counts as 0, so the capacity never falls below the extra points.
  return (w > 0 ? w : 0) + extra;
}
}  // namespace

CReverbDisplay::CReverbDisplay(const CRect& size, CControlListener* listener, int tag, int count, const int* tags,
                               float timeMin, float timeMax, CBitmap* background,
                               CVstScalingBase<float> const* timeScaling)
    : CMultiControlEx(size, listener, tag, count, tags, background),
      fillPoly_{CPoly(Capacity(size, 13)), CPoly(Capacity(size, 13)), CPoly(Capacity(size, 13))},
      linePoly_{CPoly(Capacity(size, 10)), CPoly(Capacity(size, 10)), CPoly(Capacity(size, 10))},
      fillColor_{RevColorFill[0], RevColorFill[1], RevColorFill[2]},
      strokeColor_{RevColorStroke[0], RevColorStroke[1], RevColorStroke[2]},
      timeAxis_{timeScaling, timeMin, timeMax},
      reflectionScale_(ReflectionScale(size.getHeight())) {
  // Room for the longest fill is reserved once, so that draw can build its shortened outline
  // without allocating.
  fillScratch_.points.reserve(static_cast<size_t>(fillPoly_[0].GetCapacity()));
  UpdateGeometry();
}

CReverbDisplay::CReverbDisplay(const CReverbDisplay& other) = default;

CReverbDisplay::~CReverbDisplay() = default;

bool CReverbDisplay::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CReverbDisplay") == 0) || CMultiControlEx::isTypeOf(type);
}

bool CReverbDisplay::usable() const {
  return count_ >= kPositions && DisplaySizeUsable(getWidth(), getHeight()) && timeAxis_.usable();
}

// ---------------------------------------------------------------- setters

void CReverbDisplay::SetReverbTime(float seconds) {
  if (count_ < kPositions) return;
  values_[kDecay] = TranslateTimeToNorm(seconds);
  // The time is read back from the normalized value, so the band lengths are based on the same
  // figure that SetRatios later derives from it. At 2 seconds, a band ratio of 0.5 gives 1 second.
  const float t = TranslateNormToTime(values_[kDecay]);
  for (int b = 0; b < kBandCount; ++b) bandDecay_[b] = bandRatio_[b] * t;
  pointsStale_ = true;
}

// Sets the normalized value and its bounds; the band lengths keep their state until SetReverbTime
// or SetRatios is called.
void CReverbDisplay::InitReverbTime(float value, float min, float max, float def) {
  if (count_ < kPositions) return;
  values_[kDecay] = TranslateTimeToNorm(value);
  minValues_[kDecay] = TranslateTimeToNorm(min);
  maxValues_[kDecay] = TranslateTimeToNorm(max);
  defaultValues_[kDecay] = TranslateTimeToNorm(def);
  pointsStale_ = true;
}

void CReverbDisplay::SetPredelay(float ms) {
  if (count_ < kPositions) return;
  // The pre-delay arrives in milliseconds while the time axis works in seconds: 20 ms is looked up
  // as 0.02.
  values_[kPredelay] = TranslateTimeToNorm(ms / 1000.f);
  pointsStale_ = true;
  reflectionsStale_ = true;
}

void CReverbDisplay::InitPredelay(float value, float min, float max, float def) {
  if (count_ < kPositions) return;
  values_[kPredelay] = TranslateTimeToNorm(value / 1000.f);
  minValues_[kPredelay] = TranslateTimeToNorm(min / 1000.f);
  maxValues_[kPredelay] = TranslateTimeToNorm(max / 1000.f);
  defaultValues_[kPredelay] = TranslateTimeToNorm(def / 1000.f);
  pointsStale_ = true;
  // The reflections stand after the pre-delay, so they move with it.
  reflectionsStale_ = true;
}

void CReverbDisplay::SetAttack(float a) {
  if (count_ < kPositions) return;
  values_[kAttack] = a;
  // The level falls as the attack rises but keeps a floor: 0 gives 1.0, 0.5 gives 0.6 and 1 gives
  // 0.2.
  attackLevel_ = (1.f - a) * 0.8f + 0.2f;
  pointsStale_ = true;
}

void CReverbDisplay::InitAttack(float value, float min, float max, float def) {
  if (count_ < kPositions) return;
  values_[kAttack] = value;
  minValues_[kAttack] = min;
  maxValues_[kAttack] = max;
  defaultValues_[kAttack] = def;
  pointsStale_ = true;
}

void CReverbDisplay::SetDensity(float d) {
  density_ = d;
  // d x 120 + 30, truncated, held to what a byte holds.
  float const alpha = d * 120.f + 30.f;
  // The limits come before the cast because converting a float outside a byte's range is
  // undefined. A density of 0.5 gives 90 and 1 gives 150; the ceiling is reached at 1.875, and NaN
  // fails both tests and ends as 0. No geometry depends on this, so nothing is marked stale.
  fillAlpha_ = static_cast<std::uint8_t>(alpha >= 255.f ? 255.f : (alpha > 0.f ? alpha : 0.f));
  for (CColor& c : fillColor_) c.alpha = fillAlpha_;
}

void CReverbDisplay::SetRatios(float low, float mid, float high) {
  bandRatio_[0] = low;
  bandRatio_[1] = mid;
  bandRatio_[2] = high;
  // Without a decay value to read, the band lengths become 0 rather than indexing a missing
  // position.
  const float t = count_ >= kPositions ? TranslateNormToTime(values_[kDecay]) : 0.f;
  for (int b = 0; b < kBandCount; ++b) bandDecay_[b] = bandRatio_[b] * t;
  pointsStale_ = true;
}

void CReverbDisplay::SetEchoInt(float x) {
  echoIntensity_ = x;
  pointsStale_ = true;
}

void CReverbDisplay::SetEchoSize(float x) {
  echoSize_ = x;
  // A larger echo size gives a slower ripple: 0 maps to 0.05, 0.5 to 0.03 and 1 to 0.01.
  rippleFreq_ = 0.05f - 0.04f * x;
  pointsStale_ = true;
}

void CReverbDisplay::SetSpread(float x) {
  spread_ = x;
  pointsStale_ = true;
}

void CReverbDisplay::SetReflections(ReflectionStruct const& list) {
  // The count stays at 0 while the entries are overwritten and is raised only when they are all in
  // place.
  reflectionCount_ = 0;
  std::copy(std::begin(list.entries), std::end(list.entries), std::begin(reflections_));
  reflectionCount_ = list.storedCount();
  reflectionsStale_ = true;
}

// ---------------------------------------------------------------- geometry

void CReverbDisplay::computeEnvelope() {
  EnvelopeSettings s;
  s.time = timeAxis_;
  s.width = getWidth();
  s.height = getHeight();
  s.top = topMargin_;
  s.predelayNorm = values_[kPredelay];
  s.spread = spread_;
  s.attackLevel = attackLevel_;
  s.echoIntensity = echoIntensity_;
  s.rippleFreq = rippleFreq_;
  std::copy(std::begin(bandDecay_), std::end(bandDecay_), std::begin(s.bandDecay));
  ComputeEnvelope(s, fillPoly_, linePoly_);
  // The layer order depends on the band ratios alone; it can be refreshed together with the
  // envelope because SetRatios marks the points stale.
  ComputeLayerOrder(bandRatio_, layerOrder_);
  pointsStale_ = false;
}

void CReverbDisplay::computeReflections() {
  lineCount_ = ComputeReflectionLines(reflections_, static_cast<int>(reflectionCount_), timeAxis_, values_[kPredelay],
                                      getWidth(), getHeight(), reflectionScale_, reflectionLines_, reflectionShadows_);
  reflectionsStale_ = false;
}

void CReverbDisplay::UpdateGeometry() {
  // An unusable display keeps its stale flags, so the geometry is still computed once it becomes
  // usable.
  if (!usable()) return;
  if (pointsStale_) computeEnvelope();
  if (reflectionsStale_) computeReflections();
}

// ---------------------------------------------------------------- drawing

void CReverbDisplay::draw(CDrawContext* context) {
  if (!usable()) {
    setDirty(false);
    return;
  }
  UpdateGeometry();
  const CPoint savedOffset = context->getOffset();
  const CDrawMode savedMode = context->getDrawMode();
  const CCoord savedLineWidth = context->getLineWidth();
  context->setOffset(CPoint(savedOffset.x + size_.left, savedOffset.y + size_.top));
  context->setDrawMode(kAntiAliasing);
  context->setLineWidth(1);

  // Past its end a band's line runs below the bottom edge; from the first
  // point there on, nothing more of the line or of its fill can show, so
  // the rest is left out of the drawing (the fill closes at (W, H) as before).
  const CCoord hidden = getHeight() + 1;
  for (std::int64_t layer : layerOrder_) {
    const int b = static_cast<int>(layer);
    const CPoly& line = linePoly_[b];
    const CPoly& fill = fillPoly_[b];
    std::int64_t lineCount = line.GetCount();
    // Walks back over the hidden points at the end and keeps the first of them, so that the last
    // visible segment still runs out through the bottom edge. With 100 points hidden from index 60
    // on, lineCount becomes 61. A dip that comes back into view is kept, since the walk stops at
    // the last visible point.
    for (std::int64_t i = lineCount - 1; i >= 0 && line.GetPoints()[i].y >= hidden; --i) lineCount = i + 1;
    const std::int64_t fillCount = fill.GetCount();
    const CPoint* fillPoints = fill.GetPoints();
    std::int64_t fillDrawn = fillCount;
    const std::int64_t keep = lineCount + 2;  // the fill has two more points before the line's
    // Shortens the fill only if that drops at least one point and the result fits the reserved
    // room; otherwise the full outline is drawn. For a lineCount of 61, keep is 63, and with the
    // closing corner added 64 points are drawn.
    if (fillCount > 0 && keep < fillCount - 1 && static_cast<size_t>(keep + 1) <= fillScratch_.points.capacity()) {
      fillScratch_.points.assign(fillPoints, fillPoints + keep);
      fillScratch_.points.push_back(fillPoints[fillCount - 1]);
      fillPoints = fillScratch_.points.data();
      fillDrawn = keep + 1;
    }
    context->setFillColor(fillColor_[b]);
    context->drawPolygon(fillPoints, static_cast<int32_t>(fillDrawn), kDrawFilled);
    context->setFrameColor(strokeColor_[b]);
    context->drawPolyline(line.GetPoints(), static_cast<int32_t>(lineCount));
  }

  context->setDrawMode(kAliasing);
  // A line of no length, or a shadow of one pixel, covers only the row below
  // the display, and nothing shows left or right of it: those are not drawn.
  const CCoord W = getWidth();
  for (int i = 0; i < lineCount_; ++i) {
    const ReflectionLine& line = reflectionLines_[i];
    const ReflectionLine& shadow = reflectionShadows_[i];
    if (line.to.y < line.from.y && line.from.x >= 0 && line.from.x < W) {
      context->setFrameColor(RevColorReflFill);
      context->drawLine(line.from, line.to);
    }
    if (shadow.to.y < shadow.from.y && shadow.from.x >= 0 && shadow.from.x < W) {
      context->setFrameColor(RevColorReflShadowFill);
      context->drawLine(shadow.from, shadow.to);
    }
  }

  context->setLineWidth(savedLineWidth);
  context->setDrawMode(savedMode);
  setDirty(false);
  context->setOffset(savedOffset);
}

// ---------------------------------------------------------------- mouse

void CReverbDisplay::frameEdit(bool begin) {
  if (CFrame* frame = getFrame()) {
    if (begin)
      frame->beginEdit(tags_[kDecay]);
    else
      frame->endEdit(tags_[kDecay]);
  }
}

CMouseEventResult CReverbDisplay::onMouseDown(CPoint& where, const CButtonState& buttons) {
  // A press while a drag is still open closes that drag's edit first.
  if (dragging_) {
    dragging_ = false;
    frameEdit(false);
  }
  if (!getMouseEnabled() || !listener_ || MouseButtonsOf(buttons) != kLButton || !usable())
    return kMouseEventNotHandled;

  // Control alone resets the decay as one complete edit. dragging_ stays false, so moves that
  // follow change nothing.
  if (buttons.getModifierState() == kControl) {
    frameEdit(true);
    values_[kDecay] = defaultValues_[kDecay];
    valueChanged();
    frameEdit(false);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  lastPoint_ = where;
  frameEdit(true);
  // Set before the call below, which edits only during a drag; with lastPoint_ at the same
  // position, that first step adds nothing.
  dragging_ = true;
  return onMouseMoved(where, buttons);
}

CMouseEventResult CReverbDisplay::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (CFrame* frame = getFrame()) frame->setCursor(kCursorVSize);
  // Either the left or the right button alone carries an open drag on, although only the left one
  // can start it.
  const int32_t pressed = MouseButtonsOf(buttons);
  // Only a drag that a press began edits.
  if (!dragging_ || (pressed != kLButton && pressed != kRButton) || !usable()) return kMouseEventNotHandled;
  // An upward move raises the decay because screen y grows downwards. In a display 300 pixels
  // high, 30 pixels up add 0.1, or 0.01 with Shift.
  float dy = -static_cast<float>(where.y - lastPoint_.y) / static_cast<float>(getHeight());
  if (buttons.getModifierState() & kShift) dy /= 10.f;
  values_[kDecay] += dy;
  // Must come before valueChanged, so that the listener is told of the value as this call leaves
  // it.
  bounceValueTagged(tags_[kDecay]);
  valueChanged();
  lastPoint_ = where;
  return kMouseEventHandled;
}

CMouseEventResult CReverbDisplay::onMouseUp(CPoint&, const CButtonState&) {
  // A release without an open drag, as after a Control reset, must not end an edit that is already
  // closed.
  if (dragging_) {
    dragging_ = false;
    frameEdit(false);
  }
  return kMouseEventHandled;
}

CMouseEventResult CReverbDisplay::onMouseEntered(CPoint&, const CButtonState&) {
  if (CFrame* frame = getFrame()) frame->setCursor(kCursorVSize);
  return kMouseEventHandled;
}

CMouseEventResult CReverbDisplay::onMouseExited(CPoint&, const CButtonState&) {
  if (CFrame* frame = getFrame()) frame->setCursor(kCursorDefault);
  return kMouseEventHandled;
}

}  // namespace GUI
}  // namespace Quenvale
