// Early reflections: the input is diffused through up to three allpass stages,
// written at the room pattern's reflection taps into a stereo accumulation
// ring, and read back one frame per sample together with a direct share.
// The reference copy keeps a guard of its own: GCC's #pragma once takes a copy
// with the same text and time stamp as the product's header for that header.
#ifndef QVREF_PATTERN_H
#define QVREF_PATTERN_H

#include <memory>

#include "Allpass.h"
#include "ReflectionStruct.h"

template <typename T>
class CPattern {
 public:
  static constexpr int kRows = 20;               // reflection rows per side
  // Density thresholds of the three diffusion stages: a stage runs above its own.
  static constexpr double kStageOn[3] = {0.2, 0.4, 0.6};
  static constexpr int kAllpassCount = 6;        // diffusion allpasses, two per stage
  static constexpr long kRingElements = 140000;  // stereo interleaved accumulators
  static constexpr long kRingLength = 139992;    // elements that the tap placement may use
  static constexpr long kTapWindow = 256;        // the least length of the diffusion buffers

  // One reflection of a pattern row.
  struct Row {
    double timeMs;  // at room scale 1.0
    double gain;
    double pan;  // 0 fully left, 1 fully right
  };

  // Derived values of one row, for inspection.
  struct TapInfo {
    long leftOffset;   // frames from the read position to the left tap
    long rightOffset;  // frames from the read position to the right tap
    double leftLevel, rightLevel;
    double leftPan, rightPan;  // after panconvert
    T leftToLeft, leftToRight, rightToLeft, rightToRight;
  };

  CPattern();
  virtual ~CPattern();
  CPattern(const CPattern&) = delete;
  CPattern& operator=(const CPattern&) = delete;

  void set_ReflectionPattern(int pattern);
  void set_RoomSize(double size);
  void set_Density(double density);
  void set_SampleRate(double rate);
  // False for n <= 0 (nothing changes); else six new diffusion buffers of n
  // elements replace the old ones. An allocation failure throws and leaves
  // the unit as it was.
  bool set_BlockSize(long n);
  bool isDiffusionPufferValid() const;
  void DeleteBuffers();
  void suspend();
  // 0 taps, 1 levels, 2 pans, 3 tap gains, 4 diffusion delays.
  void CalcParams(int part);
  double panconvert(double pan) const;
  // Audio thread: no allocation, no lock. An output may be its input.
  void DoPattern(T* inL, T* inR, T* outL, T* outR, long n);
  // Appends left and right of every row to the list (null is ignored).
  void getReflections(Quenvale::NRV_Reverb::ReflectionStruct* list) const;

  // Working values that the engine writes directly, each write followed by
  // the recomputation named beside it.
  double roomScale = 0.5;     // 0.05 + 0.95 x room size; set through set_RoomSize
  double decayFactor = 0.1;   // min(decay s, 1); then CalcParams 1, 3
  double spreadFactor = 0.1;  // 0..1; then CalcParams 1, 3
  double directGain = 0.1;    // share of the dry input in the output; read per block
  double panWidth = 1.0;      // 0..2; then CalcParams 2, 3

  // Read-only views.
  int get_RowCount() const { return rowCount; }
  int get_Third() const { return third; }
  int get_TwoThirds() const { return twoThirds; }
  double get_ShortestTime() const { return shortestTime; }
  double get_LongestTime() const { return longestTime; }
  float get_ScaleFactor() const { return scaleFactor; }
  double get_SampleRate() const { return sampleRate; }
  double get_Density() const { return density; }
  long get_BlockSize() const { return blockSize; }
  // Frames in the ring's active part: the farthest reflection plus one.
  long get_ActiveFrames() const { return activeEnd_ / 2; }
  const Row& get_LeftRow(int k) const { return leftRows[k]; }
  const Row& get_RightRow(int k) const { return rightRows[k]; }
  TapInfo get_Tap(int k) const;
  const CAllpass<T>& get_Allpass(int i) const { return *allpass[i]; }  // i = 0..5

 private:
  long framesAhead(const T* tap) const;
  void clearAllpass(int i);
  void placeTaps();
  void calcLevels();
  void calcPans();
  void calcTapGains();
  void calcDiffusionDelays();
  void runDiffusion(T* inL, T* inR, long n);
  void processChunk(T* inL, T* inR, T* outL, T* outR, long n);
  // Called by the shared set-up; the plain block function keeps leftTap and
  // rightTap current itself, so there is nothing to write back.
  void forgetTapRuns() { tapRunsKept_ = false; }
  const T* tapAt(int k, int side) const { return side == 0 ? leftTap[k] : rightTap[k]; }

  std::unique_ptr<CAllpass<T>> allpass[kAllpassCount];
  T ring[kRingElements];  // zeroed at construction
  long ringLength = kRingLength;
  T* position = nullptr;  // frame read next (its left element)
  long activeEnd_ = 2;    // elements in the active part, 2F + 2
  long blockSize = 0;
  Row leftRows[kRows] = {};
  Row rightRows[kRows] = {};
  T* leftTap[kRows] = {};
  T* rightTap[kRows] = {};
  double leftLevel[kRows] = {};
  double rightLevel[kRows] = {};
  double leftPan[kRows] = {};
  double rightPan[kRows] = {};
  T gainLL[kRows] = {};
  T gainLR[kRows] = {};
  T gainRL[kRows] = {};
  T gainRR[kRows] = {};
  // Stage 1 left and right, stage 2 left and right, stage 3 left and right.
  std::unique_ptr<T[]> diffusion[kAllpassCount];
  double density = 1.0;
  int rowCount = 0;
  int third = 0;
  int twoThirds = 0;
  double sampleRate = 44100.0;
  double shortestTime = 0.0;
  double longestTime = 0.0;
  float scaleFactor = 0.0f;
  // Cleared by the shared set-up whenever a tap may move or change; the
  // plain block function keeps no taps of its own.
  bool tapRunsKept_ = false;
};

extern template class CPattern<float>;
extern template class CPattern<double>;

#endif  // QVREF_PATTERN_H
