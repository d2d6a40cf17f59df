#include "Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>


namespace {

void copySamples(const void* from, void* to, long n, std::size_t sampleSize) {
  if (from != to && n > 0) {
    std::memmove(to, from, static_cast<std::size_t>(n) * sampleSize);
  }
}

}  // namespace

template <typename T>
void CPattern<T>::DoPattern(T* inL, T* inR, T* outL, T* outR, long n) {
  if (n <= 0) {
    return;
  }
  if (!isDiffusionPufferValid()) {
    copySamples(inL, outL, n, sizeof(T));
    copySamples(inR, outR, n, sizeof(T));
    return;
  }
  // A block longer than the diffusion buffers runs in buffer-sized pieces;
  // every step is sample by sample, so the result is the same.
  for (long done = 0; done < n;) {
    const long m = std::min(n - done, blockSize);
    processChunk(inL + done, inR + done, outL + done, outR + done, m);
    done += m;
  }
}

template <typename T>
void CPattern<T>::runDiffusion(T* inL, T* inR, long n) {
  T* source[2] = {inL, inR};
  for (int stage = 0; stage < 3; ++stage) {
    for (int side = 0; side < 2; ++side) {
      const int i = 2 * stage + side;
      T* target = diffusion[i].get();
      if (density > kStageOn[stage]) {
        allpass[i]->DoAllpassReplace(source[side], target, n);
      } else {
        copySamples(source[side], target, n, sizeof(T));
      }
      source[side] = target;
    }
  }
}

template <typename T>
void CPattern<T>::processChunk(T* inL, T* inR, T* outL, T* outR, long n) {
  runDiffusion(inL, inR, n);

  // Rows below a third read stage 1, up to two thirds stage 2, the rest stage
  // 3; with fewer than three rows every row reads stage 2.
  const T* srcL[kRows];
  const T* srcR[kRows];
  for (int j = 0; j < rowCount; ++j) {
    const int stage = (third == 0) ? 1 : (j < third ? 0 : (j < twoThirds ? 1 : 2));
    srcL[j] = diffusion[2 * stage].get();
    srcR[j] = diffusion[2 * stage + 1].get();
  }

  // Work on local copies (they cannot alias the ring), in runs during which
  // no tap and not the read position reaches the end of the active part.
  const long end = activeEnd_;
  const int rows = rowCount;
  T gLL[kRows], gLR[kRows], gRL[kRows], gRR[kRows];
  long lTap[kRows], rTap[kRows];  // element indices into the ring
  for (int j = 0; j < rows; ++j) {
    gLL[j] = gainLL[j];
    gLR[j] = gainLR[j];
    gRL[j] = gainRL[j];
    gRR[j] = gainRR[j];
    lTap[j] = leftTap[j] - ring;
    rTap[j] = rightTap[j] - ring;
  }
  long pos = position - ring;
  const double direct = directGain;

  for (long i = 0; i < n;) {
    long run = std::min(n - i, (end - pos) / 2);
    for (int j = 0; j < rows; ++j) {
      run = std::min(run, std::min(end - lTap[j], end - rTap[j]) / 2);
    }
    T* const out = ring + pos;
    for (long s = 0; s < run; ++s) {
      const long e = 2 * s;
      const long at = i + s;
      for (int j = 0; j < rows; ++j) {
        const T eL = srcL[j][at];
        const T eR = srcR[j][at];
        T* const l = ring + lTap[j] + e;
        l[0] += gLL[j] * eL;
        l[1] += gLR[j] * eL;
        T* const r = ring + rTap[j] + e;
        r[0] += gRL[j] * eR;
        r[1] += gRR[j] * eR;
      }
      // The output sums are formed in double.
      outL[at] = static_cast<T>(direct * static_cast<double>(inL[at]) + static_cast<double>(out[e]));
      outR[at] = static_cast<T>(direct * static_cast<double>(inR[at]) + static_cast<double>(out[e + 1]));
      out[e] = T(0);
      out[e + 1] = T(0);
    }
    i += run;
    const auto advance = [&](long& index) {
      index += 2 * run;
      if (index == end) {
        index = 0;
      }
    };
    advance(pos);
    for (int j = 0; j < rows; ++j) {
      advance(lTap[j]);
      advance(rTap[j]);
    }
  }

  position = ring + pos;
  for (int j = 0; j < rows; ++j) {
    leftTap[j] = ring + lTap[j];
    rightTap[j] = ring + rTap[j];
  }
}

template class CPattern<float>;
template class CPattern<double>;
