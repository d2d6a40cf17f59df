/*
 * Holds the defaults a component inherits: a copy of its instance's description and answers to the
 * basic selectors.
 */
#include "ComponentBase.h"

ComponentBase::ComponentBase(ComponentInstance inInstance)
    : mComponentInstance(inInstance), mDescription{} {
  // Without an instance the description stays all zero.
  if (inInstance) mDescription = inInstance->description;
}

ComponentBase::~ComponentBase() = default;

bool ComponentBase::CanDoSelector(SInt16 selector) {
  switch (selector) {
    case kComponentOpenSelect:
    case kComponentCloseSelect:
    case kComponentCanDoSelect:
    case kComponentVersionSelect:
      return true;
    default:
      return false;
  }
}

ComponentResult ComponentBase::ComponentEntryDispatch(ComponentParameters* params,
                                                      ComponentBase* obj) {
  switch (params->what) {
    case kComponentVersionSelect:
      return obj->Version();
    // Open, close and can-do do not get this far through ComponentEntryPoint, which answers them
    // itself.
    default:
      return badComponentSelector;
  }
}
