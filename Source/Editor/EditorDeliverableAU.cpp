// Linked into the Audio Unit deliverable only (and into the tests of its editor).
#include "NRVEditor.h"

namespace Quenvale {
namespace NRV_Reverb {

EditorDeliverable GetEditorDeliverable() { return EditorDeliverable::kAudioUnit; }

}  // namespace NRV_Reverb
}  // namespace Quenvale
