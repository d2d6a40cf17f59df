// One wheel step of a parameter's plain value.
#pragma once

namespace Quenvale {
namespace NRV_Reverb {
namespace WheelSteps {

// The plain value after one wheel step of parameter tag from plain, coarse
// or fine, up or down; false for a parameter the wheel does not step. The
// result is not yet limited to the parameter's range.
bool Step(long tag, float plain, bool coarse, bool up, float* result);

}  // namespace WheelSteps
}  // namespace NRV_Reverb
}  // namespace Quenvale
