/*
 * Keeps a reference count for objects and a per-image list of factory classes searched by name.
 * Registration fills the list, and a component-entry call then looks a class up without an
 * instance.
 */
#include "AUCocoaUI.h"

#include "ComponentBase.h"

#include <cstring>
#include <vector>

// ---- NSObject

NSObject::~NSObject() = default;

void NSObject::retain() { ++retainCount_; }

void NSObject::release() {
  // Dropping the last reference may delete the object inside this call, so nothing may touch a
  // member afterwards.
  if (--retainCount_ == 0) dealloc();
}

int NSObject::retainCount() const { return retainCount_; }

bool NSObject::conformsToProtocol(const char*) const { return false; }

std::string NSObject::description() const { return "NSObject"; }

void NSObject::dealloc() { delete this; }

bool AUCocoaUIBase::conformsToProtocol(const char* protocol) const {
  return protocol && std::strcmp(protocol, kAUCocoaUIBaseProtocol) == 0;
}

// ---- the class runtime

namespace {

std::vector<const AUCocoaClass*>& Classes() {
  // Built on first use, so classes that register from static constructors find the list ready
  // whatever order those constructors run in.
  static std::vector<const AUCocoaClass*> classes;
  return classes;
}

}  // namespace

void AUCocoaRegisterClass(const AUCocoaClass* cls) {
  // The first class under a name wins; a later duplicate is ignored.
  if (cls && cls->name() && !AUCocoaClassNamed(cls->name())) Classes().push_back(cls);
}

const AUCocoaClass* AUCocoaClassNamed(const char* name) {
  if (!name) return nullptr;
  for (const AUCocoaClass* cls : Classes())
    if (std::strcmp(cls->name(), name) == 0) return cls;
  return nullptr;
}

ComponentResult AUCocoaDispatchClassNamed(const ComponentParameters* params) {
  if (qvau_detail::ArgCount(params) < 2) return kAudio_ParamError;
  const char* name = qvau_detail::PtrArg<const char>(params, 0);
  auto** out = qvau_detail::PtrArg<const AUCocoaClass*>(params, 1);
  if (!name || !out) return kAudio_ParamError;
  *out = AUCocoaClassNamed(name);
  return *out ? noErr : fnfErr;
}
