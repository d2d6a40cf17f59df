// Basic value types of the user-interface toolkit: coordinates, points,
// rectangles, colours, mouse-button state and the small enums shared by
// views, controls and the platform back ends.
#pragma once

#include <cstdint>

namespace VSTGUI {

typedef double CCoord;

struct CPoint {
  CCoord x = 0;
  CCoord y = 0;
  CPoint() = default;
  CPoint(CCoord px, CCoord py) : x(px), y(py) {}
  CPoint& offset(CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
  CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
  CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CPoint& o) const { return !(*this == o); }
};

// A rectangle given by its edges; right and bottom lie outside the area for
// drawing, while pointInside counts a point on the left or top edge as inside.
struct CRect {
  CCoord left = 0;
  CCoord top = 0;
  CCoord right = 0;
  CCoord bottom = 0;
  CRect() = default;
  CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
  CRect(const CPoint& origin, const CPoint& extent)
      : left(origin.x), top(origin.y), right(origin.x + extent.x), bottom(origin.y + extent.y) {}

  CCoord getWidth() const { return right - left; }
  CCoord getHeight() const { return bottom - top; }
  CRect& setWidth(CCoord w) { right = left + w; return *this; }
  CRect& setHeight(CCoord h) { bottom = top + h; return *this; }
  CPoint getTopLeft() const { return CPoint(left, top); }
  CPoint getCenter() const { return CPoint(left + getWidth() / 2, top + getHeight() / 2); }
  CRect& offset(CCoord dx, CCoord dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
  CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
  CRect& inset(CCoord dx, CCoord dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool rectOverlap(const CRect& o) const {
    return !isEmpty() && !o.isEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  CRect& bound(const CRect& o) {  // intersection
    if (left < o.left) left = o.left;
    if (top < o.top) top = o.top;
    if (right > o.right) right = o.right;
    if (bottom > o.bottom) bottom = o.bottom;
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    return *this;
  }
  CRect& unite(const CRect& o) {
    if (isEmpty()) { *this = o; return *this; }
    if (o.isEmpty()) return *this;
    if (o.left < left) left = o.left;
    if (o.top < top) top = o.top;
    if (o.right > right) right = o.right;
    if (o.bottom > bottom) bottom = o.bottom;
    return *this;
  }
  CRect& normalize() {
    if (left > right) { CCoord t = left; left = right; right = t; }
    if (top > bottom) { CCoord t = top; top = bottom; bottom = t; }
    return *this;
  }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CRect& o) const { return !(*this == o); }
};

struct CColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  bool operator==(const CColor& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor MakeCColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return CColor{r, g, b, a}; }

constexpr CColor kTransparentCColor = {255, 255, 255, 0};
constexpr CColor kBlackCColor = {0, 0, 0, 255};
constexpr CColor kWhiteCColor = {255, 255, 255, 255};
constexpr CColor kGreyCColor = {127, 127, 127, 255};
constexpr CColor kRedCColor = {255, 0, 0, 255};
constexpr CColor kGreenCColor = {0, 255, 0, 255};
constexpr CColor kBlueCColor = {0, 0, 255, 255};

// Mouse buttons and modifier keys. The editor compares exact states (for
// example left button + Alt == 0x42), so events carry only the bits that
// are really held.
enum CButton : int32_t {
  kLButton = 1 << 1,       // 0x2
  kMButton = 1 << 2,       // 0x4
  kRButton = 1 << 3,       // 0x8
  kShift = 1 << 4,         // 0x10
  kControl = 1 << 5,       // 0x20, the Command key on the original platform
  kAlt = 1 << 6,           // 0x40
  kApple = 1 << 7,         // 0x80, the Control key on the original platform
  kButton4 = 1 << 8,       // 0x100
  kButton5 = 1 << 9,       // 0x200
  kDoubleClick = 1 << 10,  // 0x400
};

constexpr int32_t kAllMouseButtons = kLButton | kMButton | kRButton | kButton4 | kButton5;
constexpr int32_t kAllModifiers = kShift | kControl | kAlt | kApple;

class CButtonState {
 public:
  CButtonState(int32_t state = 0) : state_(state) {}
  int32_t getButtonState() const { return state_; }
  int32_t getModifierState() const { return state_ & kAllModifiers; }
  int32_t getMouseButtons() const { return state_ & kAllMouseButtons; }
  bool isLeftButton() const { return (state_ & kLButton) != 0; }
  bool isRightButton() const { return (state_ & kRButton) != 0; }
  bool isDoubleClick() const { return (state_ & kDoubleClick) != 0; }
  operator int32_t() const { return state_; }
  bool operator==(const CButtonState& o) const { return state_ == o.state_; }
  bool operator!=(const CButtonState& o) const { return state_ != o.state_; }

 private:
  int32_t state_;
};

enum CMouseWheelAxis { kMouseWheelAxisX = 0, kMouseWheelAxisY = 1 };

enum CMouseEventResult {
  kMouseEventNotImplemented = 0,
  kMouseEventHandled,
  kMouseEventNotHandled,
  kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

enum CCursorType {
  kCursorDefault = 0,
  kCursorWait,
  kCursorHSize,
  kCursorVSize,
  kCursorSizeAll,
  kCursorNESWSize,
  kCursorNWSESize,
  kCursorCopy,
  kCursorNotAllowed,
  kCursorHand,
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

enum CTxtFace { kNormalFace = 0, kBoldFace = 1 << 1, kItalicFace = 1 << 2, kUnderlineFace = 1 << 3 };

enum CDrawMode { kAliasing = 0, kAntiAliasing = 1, kCopyMode = kAliasing };

enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };

// Platform view types accepted by CFrame::open.
enum PlatformType { kDefaultNative = -1, kHWND = 0, kWindowRef = 1, kNSView = 2, kUIView = 3, kHIView = 4 };

// Keyboard event: character is a Unicode code point (0 for none), virt a
// virtual key below, modifier the kShift/kControl/kAlt/kApple bits.
struct CKeyCode {
  int32_t character = 0;
  uint8_t virt = 0;
  uint8_t modifier = 0;
};

enum VirtualKey : uint8_t {
  VKEY_BACK = 1,
  VKEY_TAB,
  VKEY_RETURN = 4,
  VKEY_ESCAPE = 6,
  VKEY_LEFT = 11,
  VKEY_UP,
  VKEY_RIGHT,
  VKEY_DOWN,
  VKEY_DELETE = 22,
  VKEY_ENTER = 19,
};

}  // namespace VSTGUI
