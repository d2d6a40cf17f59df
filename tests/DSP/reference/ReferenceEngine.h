// The reference engine: the engine and its units in their plain per-sample
// form, in namespace qvref, beside the product's own classes. The shared parts
// that the fast paths do not touch (oscillator, sample-rate converter, tables,
// the engine interface) are the product's and are included first, outside the
// namespace.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "DelayResize.h"
#include "FastSin.h"
#include "Multiprocessing.h"
#include "PatternTables.h"
#include "ReflectionStruct.h"
#include "RevTypeParams.h"
#include "ReverbBase.h"
#include "ReverbRandom.h"
#include "ThreeBandDamping.h"

namespace qvref {
// The reference units name the product's shared helpers as QVDSP::...
namespace QVDSP {
using namespace ::QVDSP;
}  // namespace QVDSP
#include "Allpass.h"
#include "BiQuad.h"
#include "Comb.h"
#include "CombBank.h"
#include "Delay.h"
#include "Pattern.h"
#include "Reverb.h"
#include "SampleRateConvert.h"
#include "StereoModDelay.h"
}  // namespace qvref
