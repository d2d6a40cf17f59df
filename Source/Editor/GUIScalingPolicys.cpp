#include "GUIScalingPolicys.h"

#include <initializer_list>
#include <memory>

namespace Quenvale {
namespace NRV_Reverb {

void GUISCALINGPOLICYS::Create() {
  // Made into holders first, so that a failed allocation leaves nothing behind.
  std::unique_ptr<CVstScalingBase<float>> frequency(new CVstScalingPow<float>(kFrequencyExponent));
  std::unique_ptr<CVstScalingBase<float>> time(new CVstScalingPow<float>(kTimeExponent));
  std::unique_ptr<CVstScalingBase<float>> ratio(new CVstScaling_NRV_Ratio<float>());
  Destroy();
  for (auto* p : {frequency.get(), time.get(), ratio.get()}) {
    p->SetMin(0.f);
    p->SetMax(1.f);
  }
  policy[kFrequency] = frequency.release();
  policy[kTime] = time.release();
  policy[kRatio] = ratio.release();
}

void GUISCALINGPOLICYS::Destroy() {
  for (auto*& p : policy) {
    delete p;
    p = nullptr;
  }
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
