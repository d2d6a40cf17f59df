/*
 * Opens bundle folders as reference-counted objects holding the folder's URL and its parsed
 * Info.plist, and answers queries from those two. Lookup by identifier tries the bundles already
 * known, then derives bundle folders from the paths of the loaded executables and opens the new
 * ones until one matches. That list is the shared state here and is used under its lock. Create
 * and Copy calls give the caller a reference to release, while Get results stay owned by the
 * bundle or the list.
 */
#include "CFBundle.h"
#include "CFObject.h"

#include <link.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::string ParentFolder(const std::string& path) {
  // Gives an empty string for a path without a slash and for one directly under the root, so "/a"
  // has no parent here.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return std::string();
  return path.substr(0, slash);
}

std::string BundlePath(CFBundleRef b) {
  return (b && b->type == qvcf::kBundle && b->url) ? b->url->text : std::string();
}

// The bundle folder of a loaded executable: <bundle>/Contents/<folder>/<file>.
std::string BundleFolderOfExecutable(const char* file) {
  if (!file || !*file) return std::string();
  char resolved[PATH_MAX];
  // Resolves symbolic links, so a bundle reached by two paths yields one folder and the duplicate
  // test in the lookup works.
  if (!::realpath(file, resolved)) return std::string();
  const std::string executableFolder = ParentFolder(resolved);
  const std::string contents = ParentFolder(executableFolder);
  // For /p/A.component/Contents/bin/A.so this tests "/p/A.component/Contents", and the result is
  // /p/A.component. The nine characters include the slash, so a folder named MyContents does not
  // pass.
  if (contents.size() < 9 || contents.compare(contents.size() - 9, 9, "/Contents") != 0)
    return std::string();
  return ParentFolder(contents);
}

int CollectObject(struct dl_phdr_info* info, size_t, void* data) {
  auto* files = static_cast<std::vector<std::string>*>(data);
  if (info->dlpi_name && *info->dlpi_name) files->push_back(info->dlpi_name);
  // Zero tells dl_iterate_phdr to go on; another value would end the walk.
  return 0;
}

}  // namespace

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  if (!bundleURL || bundleURL->type != qvcf::kURL) return nullptr;
  const std::string folder = bundleURL->text;
  const std::string plistPath = folder + "/Contents/Info.plist";
  CFPropertyListRef info = QVCFPropertyListCreateFromFile(plistPath.c_str());
  if (!info || info->type != qvcf::kDictionary) {
    CFRelease(info);
    return nullptr;
  }
  QVCFObject* b = qvcf::NewObject(qvcf::kBundle);
  b->info = info;
  // The bundle takes its own reference, so the caller still releases bundleURL.
  b->url = CFRetain(bundleURL);
  return b;
}

namespace {

// Bundles found once are kept until the module that found them is unloaded.
struct KnownBundles {
  KnownBundles() { qvcf::KeepConstantsAlive(); }
  ~KnownBundles() {
    for (CFBundleRef b : bundles) CFRelease(b);
  }
  std::mutex lock;
  std::vector<CFBundleRef> bundles;
};

}  // namespace

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
  if (!identifier || identifier->type != qvcf::kString) return nullptr;
  static KnownBundles registry;
  std::vector<CFBundleRef>* known = &registry.bundles;
  // Held for the whole search, so two threads cannot add the same bundle twice.
  std::lock_guard<std::mutex> guard(registry.lock);
  for (CFBundleRef b : *known)
    if (CFEqual(CFBundleGetIdentifier(b), identifier)) return b;
  std::vector<std::string> files;
  dl_iterate_phdr(CollectObject, &files);
  for (const std::string& file : files) {
    const std::string folder = BundleFolderOfExecutable(file.c_str());
    if (folder.empty()) continue;
    bool seen = false;
    for (CFBundleRef b : *known) seen = seen || BundlePath(b) == folder;
    if (seen) continue;
    CFStringRef path = CFStringCreateWithCString(nullptr, folder.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
    CFRelease(path);
    CFBundleRef b = url ? CFBundleCreate(nullptr, url) : nullptr;
    CFRelease(url);
    if (!b) continue;
    // The list takes over the reference from CFBundleCreate. Bundles that do not match are kept
    // too, which spares later lookups from reading their Info.plist again.
    known->push_back(b);
    if (CFEqual(CFBundleGetIdentifier(b), identifier)) return b;
  }
  return nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef b) {
  return (b && b->type == qvcf::kBundle) ? b->info : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef b, CFStringRef key) {
  return static_cast<CFTypeRef>(CFDictionaryGetValue(CFBundleGetInfoDictionary(b), key));
}

CFStringRef CFBundleGetIdentifier(CFBundleRef b) {
  CFTypeRef id = CFBundleGetValueForInfoDictionaryKey(b, CFSTR("CFBundleIdentifier"));
  // A value that is not a string counts as no identifier.
  return CFGetTypeID(id) == CFStringGetTypeID() ? id : nullptr;
}

static CFURLRef URLOfPath(const std::string& path) {
  CFStringRef s = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, false);
  CFRelease(s);
  return url;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef b) {
  return (b && b->type == qvcf::kBundle) ? CFRetain(b->url) : nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef b) {
  const std::string folder = BundlePath(b);
  // The path is only put together; whether the folder exists is not checked.
  return folder.empty() ? nullptr : URLOfPath(folder + "/Contents/Resources");
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef b) {
  const std::string folder = BundlePath(b);
  const char* name = CFStringGetCStringPtr(
      CFBundleGetValueForInfoDictionaryKey(b, CFSTR("CFBundleExecutable")), kCFStringEncodingUTF8);
  // A name with a slash is refused, so the result is always directly inside the executable folder.
  if (folder.empty() || !name || !*name || std::strchr(name, '/')) return nullptr;
  // The macro must be a string literal, since it is joined to its neighbours at compile time.
  return URLOfPath(folder + "/Contents/" QV_BUNDLE_EXECUTABLE_FOLDER "/" + name);
}
