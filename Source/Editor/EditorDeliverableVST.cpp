// The editor's deliverable unless the deliverable links another answer: the
// Audio Unit deliverable links EditorDeliverableAU.cpp, whose definition
// takes the place of this one.
#include "NRVEditor.h"

namespace Quenvale {
namespace NRV_Reverb {

__attribute__((weak)) EditorDeliverable GetEditorDeliverable() { return EditorDeliverable::kVST; }

}  // namespace NRV_Reverb
}  // namespace Quenvale
