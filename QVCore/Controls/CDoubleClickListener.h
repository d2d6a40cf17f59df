// Told about a right-click or a left double-click on a knob, a slider or a
// handle of a multi-value control: the editor opens its entry panel for the
// parameter with that tag. Such a press starts no drag.
#pragma once

namespace VSTGUI {
class CControl;
}

namespace Quenvale {
namespace GUI {

class CDoubleClickListener {
 public:
  virtual ~CDoubleClickListener() = default;
  virtual void ControlDoubleClick(VSTGUI::CControl* control, int tag) = 0;
};

}  // namespace GUI
}  // namespace Quenvale
