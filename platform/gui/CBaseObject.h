// Reference-counted base of every toolkit object. A new object holds one
// reference; remember() adds one, forget() drops one and destroys the object
// when none is left. A process-wide count of live objects lets tests prove
// that a frame and everything in it is gone.
#pragma once

#include <atomic>
#include <cstdint>

namespace VSTGUI {

class CBaseObject;
typedef const char* CMessageResult;
extern const char* const kMessageUnknown;
extern const char* const kMessageNotified;

class CBaseObject {
 public:
  CBaseObject();
  virtual ~CBaseObject();
  CBaseObject(const CBaseObject&);
  CBaseObject& operator=(const CBaseObject&) { return *this; }

  void remember() { ++references_; }
  void forget();
  int32_t getNbReference() const { return references_; }

  // Message from another object (timers send CVSTGUITimer::kMsgTimer).
  // The result is kMessageNotified when the message was handled.
  virtual CMessageResult notify(CBaseObject* sender, const char* message);

  // Number of toolkit objects alive in the process.
  static int64_t getLiveObjectCount();

 private:
  int32_t references_ = 1;
  static std::atomic<int64_t> liveObjects_;
};

}  // namespace VSTGUI
