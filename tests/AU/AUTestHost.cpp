/*
 * Loads an Audio Unit bundle into the test process and drives it as a host would. Component::Load
 * reads the bundle's description, opens its executable and finds the entry function; an Instance
 * is built on that entry and goes through open, initialize and render. During render the unit
 * pulls its input back through InputProc, which reads the vectors that render has just published
 * in the instance. StdoutCapture is independent of these and diverts the process's standard output
 * into a temporary file.
 */
#include "AUTestHost.h"

#include "CFBundle.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

namespace authost {

// Packs four characters into a code, first one highest: "aufx" gives 0x61756678. Text of another
// length gives 0, which Load treats as a missing type. The casts to UInt8 stop bytes above 0x7F
// from sign-extending over the others.
OSType CodeFromText(const char* text) {
  if (!text || std::strlen(text) != 4) return 0;
  return (OSType(UInt8(text[0])) << 24) | (OSType(UInt8(text[1])) << 16) |
         (OSType(UInt8(text[2])) << 8) | OSType(UInt8(text[3]));
}

namespace {

const char* Text(CFTypeRef v) {
  return CFGetTypeID(v) == CFStringGetTypeID() ? CFStringGetCStringPtr(v, kCFStringEncodingUTF8)
                                               : nullptr;
}

const char* Entry(CFDictionaryRef d, const char* key) {
  return Text(static_cast<CFTypeRef>(CFDictionaryGetValue(d, QVCFStringMakeConstant(key))));
}

}  // namespace

std::unique_ptr<Component> Component::Load(const std::string& bundlePath, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return std::unique_ptr<Component>();
  };
  CFStringRef path = CFStringCreateWithCString(nullptr, bundlePath.c_str(), kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
  CFRelease(path);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  if (!bundle) return fail("no bundle with an Info.plist at " + bundlePath);

  std::unique_ptr<Component> c(new Component);
  CFTypeRef list = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("AudioComponents"));
  CFTypeRef first = CFArrayGetValueAtIndex(list, 0) ? static_cast<CFTypeRef>(CFArrayGetValueAtIndex(list, 0)) : nullptr;
  const char* entryName = first ? Entry(first, "entry") : nullptr;
  if (first) {
    c->description_.componentType = CodeFromText(Entry(first, "type"));
    c->description_.componentSubType = CodeFromText(Entry(first, "subtype"));
    c->description_.componentManufacturer = CodeFromText(Entry(first, "manufacturer"));
  }
  CFURLRef executable = CFBundleCopyExecutableURL(bundle);
  char file[4096] = {0};
  const bool haveFile =
      executable && CFURLGetFileSystemRepresentation(executable, true, reinterpret_cast<UInt8*>(file), sizeof file);
  CFRelease(executable);
  // Copied before the bundle is released, because entryName points into a string that the bundle's
  // dictionary owns.
  const std::string entry = entryName ? entryName : "";
  CFRelease(bundle);
  if (entry.empty() || !c->description_.componentType) return fail("no component description");
  if (!haveFile) return fail("no executable");
  c->executable_ = file;
  // RTLD_NOW makes an unresolved symbol fail here with a message instead of later in the middle of
  // a test; RTLD_LOCAL keeps the plug-in's symbols out of the lookups of libraries loaded
  // afterwards.
  c->handle_ = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!c->handle_) return fail(std::string("dlopen: ") + ::dlerror());
  c->entry_ = reinterpret_cast<ComponentRoutine>(::dlsym(c->handle_, entry.c_str()));
  // From here on a failure also closes the library, because c goes out of scope and its destructor
  // calls dlclose.
  if (!c->entry_) return fail("no entry " + entry);
  c->runLoop_ = AUMainRunLoopFromEntry(c->entry_);
  return c;
}

// Serves the run loop for about the given time, or returns at once when there is none. Each pass
// asks for just the time left: if a 0.5 second run comes back after 0.2, the next pass asks for
// 0.3.
void Component::runFor(double seconds) const {
  if (!runLoop_) return;
  const CFAbsoluteTime end = CFAbsoluteTimeGetCurrent() + seconds;
  for (CFAbsoluteTime now = CFAbsoluteTimeGetCurrent(); now < end; now = CFAbsoluteTimeGetCurrent()) {
    // With nothing to serve the loop answers at once; the host idles a little.
    if (runLoop_->runInMode(kCFRunLoopDefaultMode, end - now, false) == kCFRunLoopRunFinished)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

Component::~Component() {
  if (handle_) ::dlclose(handle_);
}

// The address is usable only while this Component lives, since its destructor closes the library.
void* Component::symbol(const char* name) const { return ::dlsym(handle_, name); }

// Only fills the record; open must follow. The Component has to outlive the instance, because the
// entry's code lies in the library it closes.
Instance::Instance(const Component& component) {
  record_.entry = component.entry();
  record_.description = component.description();
}

Instance::~Instance() {
  if (isOpen()) close();
}

OSStatus Instance::open() { return CallComponentOpen(unit()); }
OSStatus Instance::close() { return CallComponentClose(unit()); }

OSStatus Instance::setParameter(AudioUnitParameterID id, Float32 value, AudioUnitScope scope,
                                AudioUnitElement element) {
  return AudioUnitSetParameter(unit(), id, scope, element, value, 0);
}

// A failed read gives NaN, which compares unequal to every number, so an equality check cannot
// pass by accident.
Float32 Instance::parameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element) {
  Float32 v = 0;
  if (AudioUnitGetParameter(unit(), id, scope, element, &v) != noErr)
    return std::numeric_limits<Float32>::quiet_NaN();
  return v;
}

// Sets the stereo format on both sides, the largest slice and the input callback before
// AudioUnitInitialize, since the unit sets itself up from them. The first failing step ends the
// sequence and its status is returned.
OSStatus Instance::initialize(Float64 sampleRate, UInt32 maxFrames) {
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
    const AudioStreamBasicDescription f = QVCanonicalAUFormat(sampleRate, 2);
    if (OSStatus r = set(kAudioUnitProperty_StreamFormat, scope, 0, f)) return r;
  }
  if (OSStatus r = set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, maxFrames))
    return r;
  // The unit keeps this address as refCon, so the instance must stay where it is while the unit
  // can render.
  const AURenderCallbackStruct cb{&Instance::InputProc, this};
  if (OSStatus r = set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, cb)) return r;
  return AudioUnitInitialize(unit());
}

// Supplies the unit's input from the vectors of the current render call. A missing or short vector
// is filled up with silence: with 512 frames and 100 samples, frames 100 to 511 are 0. Buffers
// beyond the second are left untouched.
OSStatus Instance::InputProc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*,
                             UInt32, UInt32 frames, AudioBufferList* data) {
  auto* self = static_cast<Instance*>(refCon);
  ++self->inputCalls_;
  const std::vector<float>* in[2] = {self->inLeft_, self->inRight_};
  for (UInt32 c = 0; c < data->mNumberBuffers && c < 2; ++c) {
    float* d = static_cast<float*>(data->mBuffers[c].mData);
    for (UInt32 i = 0; i < frames; ++i) d[i] = (in[c] && i < in[c]->size()) ? (*in[c])[i] : 0.f;
  }
  *flags |= self->inputFlags_;
  return noErr;
}

OSStatus Instance::render(const std::vector<float>& left, const std::vector<float>& right,
                          UInt32 frames, std::vector<float>& outLeft, std::vector<float>& outRight,
                          AudioUnitRenderActionFlags* flags) {
  outLeft.assign(frames, 0.f);
  outRight.assign(frames, 0.f);
  // AudioBufferList declares room for a single buffer, so the storage adds one more for the second
  // channel.
  alignas(AudioBufferList) unsigned char storage[sizeof(AudioBufferList) + sizeof(AudioBuffer)];
  auto* list = reinterpret_cast<AudioBufferList*>(storage);
  list->mNumberBuffers = 2;
  float* data[2] = {outLeft.data(), outRight.data()};
  // One channel per buffer, 4 bytes per float sample: 512 frames make 2048 bytes.
  for (int c = 0; c < 2; ++c) list->mBuffers[c] = AudioBuffer{1, frames * 4, data[c]};
  inLeft_ = &left;
  inRight_ = &right;
  AudioTimeStamp ts{};
  ts.mSampleTime = sampleTime_;
  ts.mFlags = kAudioTimeStampSampleTimeValid;
  AudioUnitRenderActionFlags own = 0;
  const OSStatus r = AudioUnitRender(unit(), flags ? flags : &own, &ts, 0, frames, list);
  // The vectors belong to the caller, so the pointers are dropped as soon as the call ends; an
  // input call outside render then gets silence.
  inLeft_ = inRight_ = nullptr;
  // Time advances only after a successful render: blocks of 512 start at 0, 512 and 1024, and a
  // failed block is retried at the same time.
  if (r == noErr) sampleTime_ += frames;
  return r;
}

// The caller releases the returned state; null means that the unit refused the request.
CFPropertyListRef Instance::saveState() {
  CFPropertyListRef state = nullptr;
  if (get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state) != noErr) return nullptr;
  return state;
}

OSStatus Instance::restoreState(CFPropertyListRef state) {
  return set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
}

StdoutCapture::StdoutCapture() {
  // Text buffered so far must leave before the switch, or it would end up in the capture.
  std::fflush(stdout);
  const char* dir = std::getenv("TMPDIR");
  path_ = std::string(dir && *dir ? dir : P_tmpdir) + "/qv-au-stdout-XXXXXX";
  // mkstemp replaces the X characters in place, so path_ holds the real name that finish later
  // unlinks.
  file_ = ::mkstemp(&path_[0]);
  saved_ = ::dup(STDOUT_FILENO);
  if (file_ >= 0 && saved_ >= 0) ::dup2(file_, STDOUT_FILENO);
}

// Flushes while stdout still points at the file, so that buffered text is captured, and only then
// restores the original descriptor. The file must be rewound before reading, because the
// duplicated descriptor shares its offset and the writes left it at the end.
std::string StdoutCapture::finish() {
  if (saved_ < 0 || file_ < 0) return "<no capture>";
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  // Marks the capture as ended, so the destructor does not finish it again and a second call
  // answers the placeholder text.
  saved_ = -1;
  std::string text;
  ::lseek(file_, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(file_, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
  ::close(file_);
  file_ = -1;
  ::unlink(path_.c_str());
  return text;
}

StdoutCapture::~StdoutCapture() {
  if (saved_ >= 0) finish();
}

}  // namespace authost
