// Base of a component entered through the Component Manager, and the entry
// dispatcher that creates the component on open and deletes it on close.
#pragma once

#include "AUCocoaUI.h"
#include "AURunLoop.h"
#include "AudioUnitTypes.h"

#include <new>

class ComponentBase {
 public:
  explicit ComponentBase(ComponentInstance inInstance);
  virtual ~ComponentBase();
  ComponentBase(const ComponentBase&) = delete;
  ComponentBase& operator=(const ComponentBase&) = delete;

  // Called after construction and before destruction by the dispatcher.
  virtual void PostConstructor() {}
  virtual void PreDestructor() {}

  virtual ComponentResult Version() { return 0x00010000; }

  ComponentInstance GetComponentInstance() const { return mComponentInstance; }
  const ComponentDescription& GetComponentDescription() const { return mDescription; }

  // The selectors every component answers: version and can-do.
  static ComponentResult ComponentEntryDispatch(ComponentParameters* params, ComponentBase* obj);
  static bool CanDoSelector(SInt16 selector);

 protected:
  ComponentInstance mComponentInstance;
  ComponentDescription mDescription;
};

namespace qvau_detail {

// The number of arguments a call block carries.
inline int ArgCount(const ComponentParameters* p) { return p->paramSize / int(sizeof(intptr_t)); }

template <class T>
inline T* PtrArg(const ComponentParameters* p, int i) { return reinterpret_cast<T*>(p->params[i]); }
inline UInt32 U32Arg(const ComponentParameters* p, int i) { return UInt32(p->params[i]); }
inline Float32 F32Arg(const ComponentParameters* p, int i) {
  const UInt32 bits = UInt32(p->params[i]);
  Float32 v;
  std::memcpy(&v, &bits, 4);
  return v;
}

}  // namespace qvau_detail

// The component's entry: open constructs a T for the instance and stores it
// as the instance's storage; close deletes it; every other selector goes to
// T::ComponentEntryDispatch; the class runtime's selector and the main run
// loop's are answered without an instance (AUCocoaUI.h, AURunLoop.h). No exception leaves the entry: a failed
// allocation answers memFullErr, a thrown OSStatus that status, anything
// else -1.
template <class T>
class ComponentEntryPoint {
 public:
  static ComponentResult Dispatch(ComponentParameters* params, T* obj) {
    try {
      if (!params || params->paramSize > sizeof(params->params)) return kAudio_ParamError;
      switch (params->what) {
        case kComponentOpenSelect: {
          if (qvau_detail::ArgCount(params) < 1) return kAudio_ParamError;
          ComponentInstance self = qvau_detail::PtrArg<ComponentInstanceRecord>(params, 0);
          if (!self) return kAudio_ParamError;
          if (self->storage) return noErr;  // already open
          T* created = new T(self);
          try {
            created->PostConstructor();
          } catch (...) {
            delete created;
            throw;
          }
          SetComponentInstanceStorage(self, created);
          return noErr;
        }
        case kComponentCloseSelect: {
          if (qvau_detail::ArgCount(params) >= 1)
            SetComponentInstanceStorage(qvau_detail::PtrArg<ComponentInstanceRecord>(params, 0),
                                        nullptr);
          if (!obj) return noErr;
          try {
            obj->PreDestructor();
          } catch (...) {
            delete obj;
            throw;
          }
          delete obj;
          return noErr;
        }
        case kComponentCocoaClassNamedSelect:
          return AUCocoaDispatchClassNamed(params);
        case kComponentMainRunLoopSelect:
          return AUDispatchMainRunLoop(params);
        case kComponentCanDoSelect:
          if (qvau_detail::ArgCount(params) < 1) return kAudio_ParamError;
          return T::CanDoSelector(SInt16(params->params[0])) ? 1 : 0;
        default:
          if (!obj) return badComponentInstance;
          return T::ComponentEntryDispatch(params, obj);
      }
    } catch (const std::bad_alloc&) {
      return memFullErr;
    } catch (OSStatus status) {
      return status;
    } catch (...) {
      return -1;
    }
  }
};
