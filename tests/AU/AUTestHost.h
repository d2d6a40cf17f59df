// An Audio Unit host for tests: loads a component bundle with dlopen, reads
// its component description from the bundle's Info.plist, and drives
// instances through the exported entry only, as a Component Manager would.
#pragma once

#include "AURunLoop.h"
#include "AudioUnitTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace authost {

// A loaded component bundle.
class Component {
 public:
  // Null (and the reason in *error) when the bundle, its description, its
  // executable or its entry cannot be had.
  static std::unique_ptr<Component> Load(const std::string& bundlePath, std::string* error);
  ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  ComponentRoutine entry() const { return entry_; }
  const ComponentDescription& description() const { return description_; }
  void* symbol(const char* name) const;
  const std::string& executablePath() const { return executable_; }

  // The bundle's main run loop, got through its entry (null when it gives
  // none).
  CFRunLoopRef mainRunLoop() const { return runLoop_; }
  // Turns the bundle's main run loop for that many seconds on the real
  // clock, as a host's main thread does between its own events: the
  // bundle's timers fire when due and the work handed over to it runs.
  void runFor(double seconds) const;

 private:
  Component() = default;
  void* handle_ = nullptr;
  ComponentRoutine entry_ = nullptr;
  CFRunLoopRef runLoop_ = nullptr;
  ComponentDescription description_{};
  std::string executable_;
};

// One instance of a component with a stereo input the host supplies.
class Instance {
 public:
  explicit Instance(const Component& component);
  ~Instance();  // closes when still open
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  OSStatus open();
  OSStatus close();
  AudioUnit unit() { return &record_; }
  bool isOpen() const { return record_.storage != nullptr; }

  template <class T>
  OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& out) {
    UInt32 size = sizeof(T);
    return AudioUnitGetProperty(unit(), id, scope, element, &out, &size);
  }
  template <class T>
  OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& v) {
    return AudioUnitSetProperty(unit(), id, scope, element, &v, sizeof(T));
  }
  OSStatus setParameter(AudioUnitParameterID id, Float32 value,
                        AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0);
  // The stored value; NaN when the unit refuses.
  Float32 parameter(AudioUnitParameterID id, AudioUnitScope scope = kAudioUnitScope_Global,
                    AudioUnitElement element = 0);

  // Sets the rate on both sides and the maximum frames, connects the input
  // and initializes.
  OSStatus initialize(Float64 sampleRate, UInt32 maxFrames);
  // Renders frames: the input (two channels of frames samples, silence when
  // empty) is given to the unit through its render callback.
  OSStatus render(const std::vector<float>& left, const std::vector<float>& right, UInt32 frames,
                  std::vector<float>& outLeft, std::vector<float>& outRight,
                  AudioUnitRenderActionFlags* flags = nullptr);
  int inputCalls() const { return inputCalls_; }
  // The flags the input callback adds to the render flags.
  void setInputFlags(AudioUnitRenderActionFlags flags) { inputFlags_ = flags; }

  // The class-info dictionary (owned by the caller) and its restore.
  CFPropertyListRef saveState();
  OSStatus restoreState(CFPropertyListRef state);

 private:
  static OSStatus InputProc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*,
                            UInt32 bus, UInt32 frames, AudioBufferList* data);

  ComponentInstanceRecord record_{};
  const std::vector<float>* inLeft_ = nullptr;
  const std::vector<float>* inRight_ = nullptr;
  int inputCalls_ = 0;
  AudioUnitRenderActionFlags inputFlags_ = 0;
  Float64 sampleTime_ = 0;
};

// Everything the process writes to its standard output file descriptor
// while the capture is open.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  // Ends the capture and answers what was written.
  std::string finish();

 private:
  int saved_ = -1;
  int file_ = -1;
  std::string path_;
};

// A four-character code from its text ("aufx"), 0 when it is not four bytes.
OSType CodeFromText(const char* text);

}  // namespace authost
