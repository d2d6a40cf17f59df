// The one object behind every property-list reference (private to the layer).
#pragma once

#include "CFPropertyList.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

struct QVCFObject {
  CFTypeID type = 0;
  mutable std::atomic<long> refs{1};
  bool immortal = false;
  std::string text;                                        // string, URL path
  std::vector<UInt8> bytes;                                // data
  bool isReal = false;                                     // number
  SInt64 integer = 0;
  double real = 0.0;
  std::vector<CFTypeRef> items;                            // array
  std::vector<std::pair<CFStringRef, CFTypeRef>> entries;  // dictionary, in insertion order
  CFTypeRef info = nullptr;                                // bundle: info dictionary; URL: its string
  CFTypeRef url = nullptr;                                 // bundle: its folder
  ~QVCFObject();
};

namespace qvcf {

enum : CFTypeID { kString = 1, kData, kNumber, kArray, kDictionary, kURL, kBundle };
constexpr int kMaxDepth = 64;

QVCFObject* NewObject(CFTypeID type);
// Well-formed UTF-8 without NUL bytes.
bool IsValidUTF8(const char* s, std::size_t n);
// Makes the table of constant strings now, so that it outlives every static
// made after it (it is destroyed after them).
void KeepConstantsAlive();

}  // namespace qvcf
