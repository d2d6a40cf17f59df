// The record the Audio Unit view stores in the effect's AEffect user field
// while it holds the editor, and the messages the adapter's host callback
// sends to that view.
#pragma once

#include <cstdint>

// What the adapter sends to the view that shows the editor: parameter edits
// (the plain value) and the start and end of a gesture. The view class
// implements it.
class QVRAUViewReceiver {
 public:
  virtual void setVSTParameter(unsigned index, float value) = 0;
  virtual void beginGesture(unsigned index) = 0;
  virtual void endGesture(unsigned index) = 0;

 protected:
  ~QVRAUViewReceiver() = default;
};

// The toolkit's platform type of a view parent.
constexpr std::int32_t kQVRAUViewPlatformType = 2;

struct QVRAUViewHandle {
  std::int32_t platformType;  // kQVRAUViewPlatformType
  QVRAUViewReceiver* view;
};
