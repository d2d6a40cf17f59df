// The reference engine: the engine and its units in their plain per-sample
// form, in namespace qvref, beside the product's own classes. The shared parts
// that the fast paths do not touch (oscillator, tables, the engine interface,
// and the units whose per-sample code the fast paths left as it was: comb,
// biquad, sample-rate converter, the comb bank's lanes and their collection)
// are the product's: they are included first, outside the namespace, and
// named in qvref below. Of the biquad the reference uses only the per-sample
// DoBiQuad and DoBiQuad2, never the paired path.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "BiQuad.h"
#include "Comb.h"
#include "DSP/CombBank.h"  // the product's, not the copy beside this file
#include "DelayResize.h"
#include "FastSin.h"
#include "Multiprocessing.h"
#include "PatternTables.h"
#include "ReflectionStruct.h"
#include "RevTypeParams.h"
#include "ReverbBase.h"
#include "ReverbRandom.h"
#include "ReverbStages.h"
#include "SampleRateConvert.h"
#include "ThreeBandDamping.h"

namespace qvref {
// The reference units name the product's shared helpers as QVDSP::...
namespace QVDSP {
using namespace ::QVDSP;
}  // namespace QVDSP
using ::CBiQuad;
using ::CComb;
using ::CSampleRateConvert;
#include "Allpass.h"
#include "CombBank.h"
#include "Delay.h"
#include "Pattern.h"
#include "Reverb.h"
#include "StereoModDelay.h"
}  // namespace qvref
