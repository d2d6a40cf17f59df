/*
 * Ties each object's life to its reference count and keeps the process-wide live count in step
 * through constructors and destructor.
 */
#include "CBaseObject.h"

namespace VSTGUI {

const char* const kMessageUnknown = "";
const char* const kMessageNotified = "MessageNotified";

std::atomic<int64_t> CBaseObject::liveObjects_{0};

CBaseObject::CBaseObject() { ++liveObjects_; }

// A copy starts with one reference of its own, whatever the source's count.
CBaseObject::CBaseObject(const CBaseObject&) : references_(1) { ++liveObjects_; }

CBaseObject::~CBaseObject() { --liveObjects_; }

void CBaseObject::forget() {
  if (--references_ == 0) delete this;
}

CMessageResult CBaseObject::notify(CBaseObject*, const char*) { return kMessageUnknown; }

int64_t CBaseObject::getLiveObjectCount() { return liveObjects_.load(); }

}  // namespace VSTGUI
