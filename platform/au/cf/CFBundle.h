// Bundles: a folder "<name>.<ext>/Contents" with an "Info.plist" and the
// executable in a folder beside it, as a plug-in bundle is laid out.
#pragma once

#include "CFPropertyList.h"

// A bundle read from its folder (the Create rule); null when the folder has
// no readable Contents/Info.plist holding a dictionary.
CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL);
// The loaded bundle with that identifier: a bundle whose executable is
// loaded in this process (the Get rule: the bundle lives as long as the
// process). Null when none is loaded.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
CFURLRef CFBundleCopyBundleURL(CFBundleRef);
// Contents/Resources of the bundle.
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef);
// The executable named by CFBundleExecutable in the folder of the platform's
// executables (Contents/x86_64-linux).
CFURLRef CFBundleCopyExecutableURL(CFBundleRef);
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef);
CFStringRef CFBundleGetIdentifier(CFBundleRef);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef, CFStringRef key);

// Folder of a bundle that holds the executables of this platform.
#define QV_BUNDLE_EXECUTABLE_FOLDER "x86_64-linux"
