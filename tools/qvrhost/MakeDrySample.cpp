// Writes the project's own dry test sample: a few seconds of stereo material
// with sharp attacks and silence between them, so that a reverb tail is easy
// to hear: plucked tones, a hand-clap-like noise burst and a click.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Small deterministic noise source, so the sample is the same on every machine.
struct Noise {
  uint32_t state = 0x12345678u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) * (2.0 / 16777216.0) - 1.0;
  }
};

void addPluck(std::vector<float>& l, std::vector<float>& r, double at, double freq, double pan) {
  const size_t start = size_t(at * kRate);
  const size_t length = size_t(0.6 * kRate);
  for (size_t i = 0; i < length && start + i < l.size(); ++i) {
    const double t = double(i) / kRate;
    const double env = std::exp(-t * 9.0) * std::min(1.0, t * 2000.0);
    const double s = env * (std::sin(2 * kPi * freq * t) + 0.35 * std::sin(4 * kPi * freq * t) +
                            0.15 * std::sin(6 * kPi * freq * t));
    l[start + i] += float(0.3 * s * (1.0 - pan));
    r[start + i] += float(0.3 * s * pan);
  }
}

void addBurst(std::vector<float>& l, std::vector<float>& r, double at, Noise& noise) {
  const size_t start = size_t(at * kRate);
  const size_t length = size_t(0.08 * kRate);
  for (size_t i = 0; i < length && start + i < l.size(); ++i) {
    const double t = double(i) / kRate;
    const double s = 0.5 * std::exp(-t * 60.0) * noise.next();
    l[start + i] += float(s);
    r[start + i] += float(s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
    return 2;
  }
  const double seconds = 6.0;
  std::vector<float> left(size_t(seconds * kRate)), right(left.size());
  Noise noise;
  const double notes[] = {261.63, 329.63, 392.0, 523.25};
  for (int i = 0; i < 4; ++i) addPluck(left, right, 0.1 + 0.25 * i, notes[i], 0.2 + 0.2 * i);
  addBurst(left, right, 2.0, noise);
  left[size_t(3.5 * kRate)] = 0.8f;
  right[size_t(3.5 * kRate)] = 0.8f;

  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  std::vector<float> frames(left.size() * 2);
  for (size_t i = 0; i < left.size(); ++i) {
    frames[2 * i] = left[i];
    frames[2 * i + 1] = right[i];
  }
  const sf_count_t written = sf_writef_float(file, frames.data(), sf_count_t(left.size()));
  sf_close(file);
  return written == sf_count_t(left.size()) ? 0 : 1;
}
