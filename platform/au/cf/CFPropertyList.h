// A small stand-in for the Core Foundation property-list types: strings,
// data, numbers, arrays and dictionaries, reference counted, with the
// Create / Get / Release rules of Core Foundation. Dictionaries are keyed by
// strings. A property list reads and writes the XML property-list format, so
// that a saved state can live in a file and survive the process.
//
// Strings hold UTF-8 text; the system encoding is UTF-8. A creation from
// bytes that are not well-formed UTF-8 answers null.
//
// Objects may be handed between modules that each carry their own copy of
// this layer (a host and a plug-in): they hold nothing module-specific.
#pragma once

#include <MacTypes.h>

#include <cstddef>

struct QVCFObject;

typedef const QVCFObject* CFTypeRef;
typedef const QVCFObject* CFStringRef;
typedef const QVCFObject* CFDataRef;
typedef const QVCFObject* CFNumberRef;
typedef const QVCFObject* CFArrayRef;
typedef const QVCFObject* CFDictionaryRef;
typedef const QVCFObject* CFURLRef;
typedef const QVCFObject* CFBundleRef;
typedef const QVCFObject* CFPropertyListRef;
typedef const QVCFObject* CFErrorRef;
typedef QVCFObject* CFMutableDictionaryRef;

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef UInt32 CFStringEncoding;
typedef const void* CFAllocatorRef;
typedef CFIndex CFNumberType;
typedef CFIndex CFPropertyListFormat;
typedef CFIndex CFURLPathStyle;
typedef UInt64 CFOptionFlags;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

enum : CFNumberType {
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberIntType = 9,
  kCFNumberDoubleType = 13,
};

enum : CFPropertyListFormat { kCFPropertyListXMLFormat_v1_0 = 100 };
enum : CFOptionFlags { kCFPropertyListImmutable = 0 };
enum : CFURLPathStyle { kCFURLPOSIXPathStyle = 0 };

// Call-back tables of Core Foundation; every collection here retains its
// values, so they only mark the call.
struct QVCFCallBacks { int unused; };
extern const QVCFCallBacks kCFTypeArrayCallBacks;
extern const QVCFCallBacks kCFTypeDictionaryKeyCallBacks;
extern const QVCFCallBacks kCFTypeDictionaryValueCallBacks;

// Reference counting. CFRelease of null does nothing (unlike Core
// Foundation, where it is an error).
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);

CFTypeID CFGetTypeID(CFTypeRef object);
CFTypeID CFStringGetTypeID();
CFTypeID CFDataGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFDictionaryGetTypeID();
CFTypeID CFURLGetTypeID();
CFTypeID CFBundleGetTypeID();

// Deep equality of two property lists (numbers by value).
Boolean CFEqual(CFTypeRef a, CFTypeRef b);

// Strings.
CFStringEncoding CFStringGetSystemEncoding();
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding, Boolean isExternalRepresentation);
// Copies the text and a NUL; false (and an empty buffer) when it does not fit.
Boolean CFStringGetCString(CFStringRef, char* buffer, CFIndex bufferSize, CFStringEncoding);
const char* CFStringGetCStringPtr(CFStringRef, CFStringEncoding);
// The number of characters (Unicode scalar values).
CFIndex CFStringGetLength(CFStringRef);
// A constant string that lives as long as the process (the CFSTR rule: never
// released by its user).
CFStringRef QVCFStringMakeConstant(const char* text);
#define CFSTR(text) QVCFStringMakeConstant("" text "")

// Data.
CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef);
const UInt8* CFDataGetBytePtr(CFDataRef);

// Numbers: integers and reals. CFNumberGetValue answers false when the value
// does not convert to the asked type without loss.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType, const void* value);
Boolean CFNumberGetValue(CFNumberRef, CFNumberType, void* value);
Boolean CFNumberIsFloatType(CFNumberRef);

// Arrays (immutable).
CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count,
                         const QVCFCallBacks* callBacks);
CFIndex CFArrayGetCount(CFArrayRef);
const void* CFArrayGetValueAtIndex(CFArrayRef, CFIndex index);

// Dictionaries keyed by strings; a key that is no string is ignored.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const QVCFCallBacks* keyCallBacks,
                                                 const QVCFCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity,
                                                     CFDictionaryRef source);
CFIndex CFDictionaryGetCount(CFDictionaryRef);
const void* CFDictionaryGetValue(CFDictionaryRef, const void* key);
Boolean CFDictionaryContainsKey(CFDictionaryRef, const void* key);
void CFDictionarySetValue(CFMutableDictionaryRef, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef, const void* key);
// Keys in insertion order (count entries each); not retained.
void CFDictionaryGetKeysAndValues(CFDictionaryRef, const void** keys, const void** values);

// File URLs.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle,
                                       Boolean isDirectory);
Boolean CFURLGetFileSystemRepresentation(CFURLRef, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxLength);
// The file:// form of the URL.
CFStringRef CFURLGetString(CFURLRef);

// XML property lists. Strings, data, numbers, arrays and dictionaries are
// written; reading also takes <true/> and <false/> as the integers 1 and 0.
// A text that is not a well-formed property list answers null.
CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef, CFPropertyListFormat,
                                   CFOptionFlags, CFErrorRef* error);
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef, CFOptionFlags,
                                               CFPropertyListFormat* format, CFErrorRef* error);

// Files: the XML form written to or read from a path. The write goes to a
// temporary file beside the target that is renamed over it, so a failed
// write leaves an existing file as it was.
Boolean QVCFPropertyListWriteToFile(CFPropertyListRef, const char* path);
CFPropertyListRef QVCFPropertyListCreateFromFile(const char* path);
