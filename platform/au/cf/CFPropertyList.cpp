/*
 * Builds, compares and frees the reference-counted values behind the CF types and carries them to
 * and from XML. One struct serves strings, data, numbers, arrays, dictionaries and URLs, and its
 * type tag decides which fields count, so accessors test the tag before touching a field. Writing
 * goes from WriteValue into a TinyXML tree, then to bytes, then to a temporary file renamed over
 * the target. Reading checks encoding and markup bounds before TinyXML parses, and ReadValue and
 * ReadDict then turn elements into objects. Collections own one reference to each thing they hold,
 * and constant strings sit in a locked table outside the counting.
 */
#include "CFPropertyList.h"
#include "CFObject.h"
#include "UTF8Text.h"
#include "RegularFile.h"
#include "XmlMarkup.h"

#include <tinyxml.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <unistd.h>

// The creation functions ignore these tables, so null may be passed instead, as ReadDict does.
const QVCFCallBacks kCFTypeArrayCallBacks = {0};
const QVCFCallBacks kCFTypeDictionaryKeyCallBacks = {0};
const QVCFCallBacks kCFTypeDictionaryValueCallBacks = {0};

namespace qvcf {

// The length is tested first, so memchr is not called on the null pointer that an empty input may
// carry.
bool IsValidUTF8(const char* s, std::size_t n) {
  // Strings and property-list texts hold no NUL.
  return (n == 0 || !std::memchr(s, 0, n)) && qvutf8::IsValidUTF8(s, n);
}

// The count starts at 1 and that reference belongs to the caller, who returns the object, hands it
// to a container or releases it.
QVCFObject* NewObject(CFTypeID type) {
  auto* o = new QVCFObject;
  o->type = type;
  return o;
}

// Casting away const is well defined here because NewObject allocates the objects as non-const.
// CFURLGetString needs it to fill in a field behind a const reference.
QVCFObject* MutableObject(CFTypeRef o) { return const_cast<QVCFObject*>(o); }

}  // namespace qvcf

using qvcf::NewObject;

// Gives back the one reference held on each item, key and value, so dropping the last reference to
// a collection can free a whole tree. Fields that the type does not use are empty or null, and
// CFRelease ignores null.
QVCFObject::~QVCFObject() {
  for (CFTypeRef item : items) CFRelease(item);
  for (auto& e : entries) {
    CFRelease(e.first);
    CFRelease(e.second);
  }
  CFRelease(info);
  CFRelease(url);
}

CFTypeRef CFRetain(CFTypeRef object) {
  // Relaxed order is enough for the increment, since the caller already holds a reference that
  // keeps the object alive.
  if (object && !object->immortal) object->refs.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void CFRelease(CFTypeRef object) {
  if (!object || object->immortal) return;
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  // The acquire-release order makes what other threads did to the object before their own release
  // visible before it is deleted.
  if (object->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

// The count of an immortal string stays at 1, because retain and release skip it.
CFIndex CFGetRetainCount(CFTypeRef object) {
  return object ? object->refs.load(std::memory_order_relaxed) : 0;
}

// Null answers 0, which matches no type because the tags start at 1.
CFTypeID CFGetTypeID(CFTypeRef object) { return object ? object->type : 0; }
CFTypeID CFStringGetTypeID() { return qvcf::kString; }
CFTypeID CFDataGetTypeID() { return qvcf::kData; }
CFTypeID CFNumberGetTypeID() { return qvcf::kNumber; }
CFTypeID CFArrayGetTypeID() { return qvcf::kArray; }
CFTypeID CFDictionaryGetTypeID() { return qvcf::kDictionary; }
CFTypeID CFURLGetTypeID() { return qvcf::kURL; }
CFTypeID CFBundleGetTypeID() { return qvcf::kBundle; }

// The guard of the accessors: null or an object of another type fails it, and the caller then
// answers 0, null or false instead of reading unrelated fields.
static bool Is(CFTypeRef o, CFTypeID type) { return o && o->type == type; }

// A reference for a collection to hold: a constant string is copied, so that
// a collection handed to another module outlives the module that made the
// constant.
static CFTypeRef RetainForCollection(CFTypeRef v) {
  // The argument must not be null; callers test it first. Either way the caller gains one
  // reference to store. Carrying over type and text is enough for the strings that
  // QVCFStringMakeConstant marks immortal, and the copy is counted normally.
  if (!v->immortal) return CFRetain(v);
  QVCFObject* copy = NewObject(v->type);
  copy->text = v->text;
  return copy;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  if (a == b) return true;
  // Types must match, so a string and a URL with the same text differ.
  if (!a || !b || a->type != b->type) return false;
  switch (a->type) {
    case qvcf::kString:
    case qvcf::kURL:
      return a->text == b->text;
    case qvcf::kData:
      return a->bytes == b->bytes;
    case qvcf::kNumber:
      // An integer and a real compare as doubles, so 2 equals 2.0. Two NaNs count as equal, so a
      // list holding one still equals its copy.
      if (a->isReal || b->isReal) {
        const double x = a->isReal ? a->real : double(a->integer);
        const double y = b->isReal ? b->real : double(b->integer);
        return x == y || (std::isnan(x) && std::isnan(y));
      }
      return a->integer == b->integer;
    case qvcf::kArray:
      if (a->items.size() != b->items.size()) return false;
      for (std::size_t i = 0; i < a->items.size(); ++i)
        if (!CFEqual(a->items[i], b->items[i])) return false;
      return true;
    // Insertion order does not matter. Keys are unique within a dictionary, so equal sizes plus a
    // match for each key of a prove equality. A key missing from b gives null, which differs from
    // the stored value because null values are not stored.
    case qvcf::kDictionary:
      if (a->entries.size() != b->entries.size()) return false;
      for (auto& e : a->entries)
        if (!CFEqual(e.second, static_cast<CFTypeRef>(CFDictionaryGetValue(b, e.first))))
          return false;
      return true;
    // Types without a case of their own, such as bundles, are equal only when they are the same
    // object, which the first test has settled.
    default:
      return false;
  }
}

// ---- strings

CFStringEncoding CFStringGetSystemEncoding() { return kCFStringEncodingUTF8; }

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean) {
  // The encoding and length are settled before the cast to size_t, which would turn a negative
  // length into a huge one.
  if (encoding != kCFStringEncodingUTF8 || length < 0 || (!bytes && length > 0)) return nullptr;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (!qvcf::IsValidUTF8(text, std::size_t(length))) return nullptr;
  QVCFObject* o = NewObject(qvcf::kString);
  o->text.assign(text, std::size_t(length));
  return o;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef a, const char* text, CFStringEncoding e) {
  if (!text) return nullptr;
  return CFStringCreateWithBytes(a, reinterpret_cast<const UInt8*>(text),
                                 CFIndex(std::strlen(text)), e, false);
}

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  // The buffer is emptied before the remaining checks, so a caller who ignores a false result
  // still finds a terminated string.
  buffer[0] = 0;
  if (!Is(s, qvcf::kString) || encoding != kCFStringEncodingUTF8) return false;
  // The terminating NUL needs room too: a text of 5 bytes needs a buffer of at least 6.
  if (CFIndex(s->text.size()) >= bufferSize) return false;
  std::memcpy(buffer, s->text.c_str(), s->text.size() + 1);
  return true;
}

// The pointer leads into the object itself, so it is valid only while the string is alive.
const char* CFStringGetCStringPtr(CFStringRef s, CFStringEncoding encoding) {
  if (!Is(s, qvcf::kString) || encoding != kCFStringEncodingUTF8) return nullptr;
  return s->text.c_str();
}

CFIndex CFStringGetLength(CFStringRef s) {
  if (!Is(s, qvcf::kString)) return 0;
  CFIndex n = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped, so the two bytes C3 A9 count
  // as one. This relies on the text being well-formed UTF-8.
  for (unsigned char c : s->text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

namespace qvcf {

// Constant strings live until the module that made them is unloaded.
struct ConstantStrings {
  // Guards the table, which is searched and extended under the same lock so that two threads
  // asking for the same text get one object.
  std::mutex lock;
  std::vector<QVCFObject*> table;
  ~ConstantStrings() {
    // Deletes directly, because CFRelease does nothing for immortal objects.
    for (QVCFObject* o : table) delete o;
  }
};

// A function-local static is made on first use, so constants can be requested while other static
// objects are still being initialised.
ConstantStrings& Constants() {
  static ConstantStrings constants;
  return constants;
}

void KeepConstantsAlive() { Constants(); }

}  // namespace qvcf

// Equal texts share one object, so repeated uses of the same literal in a module give the same
// pointer and the table grows only with new texts. The search is linear, and text must not be
// null.
CFStringRef QVCFStringMakeConstant(const char* text) {
  qvcf::ConstantStrings& c = qvcf::Constants();
  std::lock_guard<std::mutex> guard(c.lock);
  for (QVCFObject* o : c.table)
    if (o->text == text) return o;
  QVCFObject* o = NewObject(qvcf::kString);
  o->text = text;
  o->immortal = true;
  c.table.push_back(o);
  return o;
}

// ---- data

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  QVCFObject* o = NewObject(qvcf::kData);
  if (length > 0) o->bytes.assign(bytes, bytes + length);
  return o;
}

CFIndex CFDataGetLength(CFDataRef d) { return Is(d, qvcf::kData) ? CFIndex(d->bytes.size()) : 0; }

// The bytes belong to the data object and carry no terminating NUL; the length comes from
// CFDataGetLength.
const UInt8* CFDataGetBytePtr(CFDataRef d) {
  return Is(d, qvcf::kData) ? d->bytes.data() : nullptr;
}

// ---- numbers

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
  if (!value) return nullptr;
  QVCFObject* o = NewObject(qvcf::kNumber);
  switch (type) {
    case kCFNumberSInt32Type:
    // memcpy reads the value without asking for alignment. Integers of either width are kept as 64
    // bits and floats as double, so the original width is not remembered.
    case kCFNumberIntType: { SInt32 v; std::memcpy(&v, value, 4); o->integer = v; break; }
    case kCFNumberSInt64Type: { SInt64 v; std::memcpy(&v, value, 8); o->integer = v; break; }
    case kCFNumberFloat32Type: { Float32 v; std::memcpy(&v, value, 4); o->isReal = true; o->real = v; break; }
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: { Float64 v; std::memcpy(&v, value, 8); o->isReal = true; o->real = v; break; }
    default:
      // Nobody else has seen the object yet, so it is deleted directly.
      delete o;
      return nullptr;
  }
  return o;
}

Boolean CFNumberIsFloatType(CFNumberRef n) { return Is(n, qvcf::kNumber) && n->isReal; }

Boolean CFNumberGetValue(CFNumberRef n, CFNumberType type, void* value) {
  if (!Is(n, qvcf::kNumber) || !value) return false;
  switch (type) {
    case kCFNumberSInt32Type:
    case kCFNumberIntType: {
      SInt64 wide;
      if (n->isReal) {
        // Written as a negated range test so that NaN, which fails each comparison, is refused
        // too. The range must be settled before the cast, since converting an out-of-range double
        // to an integer is undefined.
        if (!(n->real >= -2147483648.0 && n->real <= 2147483647.0)) return false;
        wide = SInt64(n->real);
        // Refuses fractions: 3.5 becomes 3, which differs from 3.5, while 3.0 passes.
        if (double(wide) != n->real) return false;
      } else {
        wide = n->integer;
      }
      // Matters for stored integers, which may be wider than the asked type: 3000000000 is
      // refused.
      if (wide < std::numeric_limits<SInt32>::min() || wide > std::numeric_limits<SInt32>::max())
        return false;
      const SInt32 v = SInt32(wide);
      std::memcpy(value, &v, 4);
      return true;
    }
    case kCFNumberSInt64Type: {
      if (n->isReal) {
        // The upper bound is exclusive because the constant is 2 to the power 63, one more than
        // the largest SInt64; the lower bound is itself a valid value.
        if (!(n->real >= -9.2233720368547758e18 && n->real < 9.2233720368547758e18)) return false;
        const SInt64 v = SInt64(n->real);
        if (double(v) != n->real) return false;
        std::memcpy(value, &v, 8);
      } else {
        std::memcpy(value, &n->integer, 8);
      }
      return true;
    }
    case kCFNumberFloat32Type: {
      const Float32 v = Float32(n->isReal ? n->real : double(n->integer));
      std::memcpy(value, &v, 4);
      return true;
    }
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: {
      const Float64 v = n->isReal ? n->real : double(n->integer);
      std::memcpy(value, &v, 8);
      return true;
    }
    default:
      return false;
  }
}

// ---- arrays

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count,
                         const QVCFCallBacks*) {
  if (count < 0 || (!values && count > 0)) return nullptr;
  QVCFObject* o = NewObject(qvcf::kArray);
  o->items.reserve(std::size_t(count));
  for (CFIndex i = 0; i < count; ++i) {
    CFTypeRef v = static_cast<CFTypeRef>(values[i]);
    // Null entries are dropped, so the array may be shorter than count: a, null, b gives two
    // items. Other code can then rely on items being non-null.
    if (!v) continue;
    o->items.push_back(RetainForCollection(v));
  }
  return o;
}

CFIndex CFArrayGetCount(CFArrayRef a) { return Is(a, qvcf::kArray) ? CFIndex(a->items.size()) : 0; }

// The item is not retained for the caller and is valid only while the array holds it.
const void* CFArrayGetValueAtIndex(CFArrayRef a, CFIndex index) {
  if (!Is(a, qvcf::kArray) || index < 0 || index >= CFIndex(a->items.size())) return nullptr;
  return a->items[std::size_t(index)];
}

// ---- dictionaries

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const QVCFCallBacks*,
                                                 const QVCFCallBacks*) {
  return NewObject(qvcf::kDictionary);
}

// A shallow copy: keys and values are shared with the source and gain a reference each, while
// later insertions and removals affect one dictionary only.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef source) {
  if (!Is(source, qvcf::kDictionary)) return nullptr;
  QVCFObject* o = NewObject(qvcf::kDictionary);
  o->entries.reserve(source->entries.size());
  for (auto& e : source->entries) o->entries.emplace_back(CFRetain(e.first), CFRetain(e.second));
  return o;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef d) {
  return Is(d, qvcf::kDictionary) ? CFIndex(d->entries.size()) : 0;
}

// Searches from the front and compares key texts. The returned pointer leads into the entries
// vector, so an insertion or removal makes it invalid.
static const std::pair<CFStringRef, CFTypeRef>* FindEntry(CFDictionaryRef d, const void* key) {
  CFTypeRef k = static_cast<CFTypeRef>(key);
  if (!Is(d, qvcf::kDictionary) || !Is(k, qvcf::kString)) return nullptr;
  for (auto& e : d->entries)
    if (e.first->text == k->text) return &e;
  return nullptr;
}

// The value stays owned by the dictionary; a caller who keeps it past a change to that key must
// retain it.
const void* CFDictionaryGetValue(CFDictionaryRef d, const void* key) {
  auto* e = FindEntry(d, key);
  return e ? e->second : nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef d, const void* key) {
  return FindEntry(d, key) != nullptr;
}

void CFDictionarySetValue(CFMutableDictionaryRef d, const void* key, const void* value) {
  CFTypeRef k = static_cast<CFTypeRef>(key);
  CFTypeRef v = static_cast<CFTypeRef>(value);
  if (!Is(d, qvcf::kDictionary) || !Is(k, qvcf::kString) || !v) return;
  auto* e = const_cast<std::pair<CFStringRef, CFTypeRef>*>(FindEntry(d, key));
  // The new value is retained before the old one is released. Otherwise, setting a key to the
  // value it already holds could free that value before it is stored again.
  v = RetainForCollection(v);
  if (e) {
    CFRelease(e->second);
    e->second = v;
  } else {
    // Only a new entry takes a reference to the key. Replacing a value keeps the old key and its
    // place in the order.
    d->entries.emplace_back(RetainForCollection(k), v);
  }
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef d, const void* key) {
  auto* e = FindEntry(d, key);
  if (!e) return;
  // Turns the const pointer from FindEntry into an index, through which the entry can be released
  // and erased. Later entries move down one place, so insertion order is kept.
  const std::size_t i = std::size_t(e - d->entries.data());
  CFRelease(d->entries[i].first);
  CFRelease(d->entries[i].second);
  d->entries.erase(d->entries.begin() + std::ptrdiff_t(i));
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef d, const void** keys, const void** values) {
  if (!Is(d, qvcf::kDictionary)) return;
  for (std::size_t i = 0; i < d->entries.size(); ++i) {
    // Either array may be null when the caller wants only the other. A given one needs room for
    // CFDictionaryGetCount pointers.
    if (keys) keys[i] = d->entries[i].first;
    if (values) values[i] = d->entries[i].second;
  }
}

// ---- URLs

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style,
                                       Boolean) {
  if (!Is(path, qvcf::kString) || style != kCFURLPOSIXPathStyle || path->text.empty())
    return nullptr;
  QVCFObject* o = NewObject(qvcf::kURL);
  o->text = path->text;
  return o;
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxLength) {
  // The length must exceed the text size to leave room for the NUL; when it does not, the buffer
  // is left untouched.
  if (!Is(url, qvcf::kURL) || !buffer || maxLength <= CFIndex(url->text.size())) return false;
  std::memcpy(buffer, url->text.c_str(), url->text.size() + 1);
  return true;
}

CFStringRef CFURLGetString(CFURLRef url) {
  if (!Is(url, qvcf::kURL)) return nullptr;
  // Owned by the URL, made on first use (the Get rule).
  QVCFObject* u = qvcf::MutableObject(url);
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (!u->info) {
    QVCFObject* s = NewObject(qvcf::kString);
    s->text = "file://" + u->text;
    u->info = s;
  }
  return u->info;
}

// ---- XML property lists

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const std::vector<UInt8>& in) {
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The condition i + 2 < size avoids the unsigned wrap that size - 2 would have on short input.
  for (; i + 2 < in.size(); i += 3) {
    const UInt32 v = (UInt32(in[i]) << 16) | (UInt32(in[i + 1]) << 8) | in[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte left fills two characters and two padding signs; two bytes left fill three and one.
  // The bytes of "Ma" become "TWE=".
  if (i + 1 == in.size()) {
    const UInt32 v = UInt32(in[i]) << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const UInt32 v = (UInt32(in[i]) << 16) | (UInt32(in[i + 1]) << 8);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Strict: white space is skipped, anything else outside the alphabet, data
// after the padding or a length that is no multiple of four is refused.
bool DecodeBase64(const char* text, std::vector<UInt8>& out) {
  out.clear();
  UInt32 acc = 0;
  int bits = 0, count = 0, pad = 0;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++pad;
      ++count;
      continue;
    }
    if (pad) return false;
    const char* at = std::strchr(kBase64, c);
    if (!at || c == 0) return false;
    // Six bits enter per character and a byte leaves once eight are waiting. For "TWE=", T and W
    // give 19 * 64 + 22 = 1238 with 12 bits, and shifting right by 4 yields 77, the letter M.
    // Older bits drift off the top of acc harmlessly because only the low ones are read.
    acc = (acc << 6) | UInt32(at - kBase64);
    bits += 6;
    ++count;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(UInt8((acc >> bits) & 0xFF));
    }
  }
  // Padding counts towards the length, so "TWE=" has 4 and passes, while "TWE" and "A===" are
  // refused. Empty input gives empty data.
  return count % 4 == 0 && pad <= 2;
}

// Empty text adds no node, and ElementText reads such an element back as an empty string.
void AppendText(TiXmlElement* e, const std::string& text) {
  if (text.empty()) return;
  TiXmlText t(text);
  // A text of white space alone survives a parse only as character data;
  // TinyXML's reader counts the vertical tab and the form feed as white space.
  if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos) t.SetCDATA(true);
  e->InsertEndChild(t);
}

// Adds one element for the value under parent. Depth starts at 0 for the top value, and false from
// any nested value travels up to make the whole write fail.
bool WriteValue(TiXmlNode* parent, CFTypeRef v, int depth) {
  if (!v || depth > qvcf::kMaxDepth) return false;
  switch (v->type) {
    case qvcf::kString: {
      TiXmlElement e("string");
      AppendText(&e, v->text);
      parent->InsertEndChild(e);
      return true;
    }
    case qvcf::kData: {
      TiXmlElement e("data");
      AppendText(&e, EncodeBase64(v->bytes));
      parent->InsertEndChild(e);
      return true;
    }
    case qvcf::kNumber: {
      char buf[64];
      if (v->isReal) {
        // These spellings are the ones ReadValue compares against before it tries strtod.
        if (std::isnan(v->real)) std::snprintf(buf, sizeof buf, "nan");
        else if (std::isinf(v->real)) std::snprintf(buf, sizeof buf, v->real > 0 ? "+infinity" : "-infinity");
        else std::snprintf(buf, sizeof buf, "%.17g", v->real);
      } else {
        // The element name keeps integers and reals apart: the real 2.0 prints as 2 but inside a
        // real element. The 17 digits used for reals are enough to restore the same double.
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v->integer));
      }
      TiXmlElement e(v->isReal ? "real" : "integer");
      AppendText(&e, buf);
      parent->InsertEndChild(e);
      return true;
    }
    case qvcf::kArray: {
      // InsertEndChild stores a copy of the node, so the element has to be filled before it is
      // inserted into the parent.
      TiXmlElement e("array");
      for (CFTypeRef item : v->items)
        if (!WriteValue(&e, item, depth + 1)) return false;
      parent->InsertEndChild(e);
      return true;
    }
    case qvcf::kDictionary: {
      TiXmlElement e("dict");
      for (auto& entry : v->entries) {
        TiXmlElement k("key");
        AppendText(&k, entry.first->text);
        e.InsertEndChild(k);
        if (!WriteValue(&e, entry.second, depth + 1)) return false;
      }
      parent->InsertEndChild(e);
      return true;
    }
    default:
      return false;  // URLs and bundles are no property-list values
  }
}

// The element's text: its text and character-data children joined; false
// when it holds anything else.
bool ElementText(const TiXmlElement* e, std::string& out) {
  out.clear();
  for (const TiXmlNode* c = e->FirstChild(); c; c = c->NextSibling()) {
    // Comments are passed over, so a text split by a comment is joined into one string.
    if (c->Type() == TiXmlNode::TINYXML_COMMENT) continue;
    if (c->Type() != TiXmlNode::TINYXML_TEXT) return false;
    out += c->Value();
  }
  return true;
}

CFTypeRef ReadValue(const TiXmlElement* e, int depth);

// Takes child elements in pairs, a key followed by its value. Each failure leaves the loop with c
// still set, and only a complete run of pairs ends with c null, which is how the code after the
// loop tells the two apart.
CFTypeRef ReadDict(const TiXmlElement* e, int depth) {
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
  const TiXmlElement* c = e->FirstChildElement();
  while (c) {
    std::string key;
    if (std::strcmp(c->Value(), "key") != 0 || !ElementText(c, key)) break;
    const TiXmlElement* valueElement = c->NextSiblingElement();
    if (!valueElement) break;
    CFStringRef k = CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8);
    CFTypeRef v = k ? ReadValue(valueElement, depth + 1) : nullptr;
    // A duplicate key makes the whole dictionary malformed instead of letting the later value win.
    // One of k and v may be null here, which CFRelease accepts.
    if (!k || !v || CFDictionaryContainsKey(d, k)) {
      CFRelease(k);
      CFRelease(v);
      break;
    }
    CFDictionarySetValue(d, k, v);
    // The dictionary took its own references, so those from creation are given back.
    CFRelease(k);
    CFRelease(v);
    c = valueElement->NextSiblingElement();
  }
  if (c) {  // stopped early: malformed
    CFRelease(d);
    return nullptr;
  }
  return d;
}

// Returns a new reference owned by the caller, or null for an unknown element, bad content or too
// deep nesting. One bad nested value makes the enclosing ones null as well.
CFTypeRef ReadValue(const TiXmlElement* e, int depth) {
  if (!e || depth > qvcf::kMaxDepth) return nullptr;
  const std::string name = e->Value();
  if (name == "dict") return ReadDict(e, depth);
  if (name == "array") {
    QVCFObject* a = NewObject(qvcf::kArray);
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      CFTypeRef v = ReadValue(c, depth + 1);
      if (!v) {
        CFRelease(a);
        return nullptr;
      }
      // The array takes over the reference that ReadValue returned, so there is no extra retain or
      // release.
      a->items.push_back(v);
    }
    return a;
  }
  if (name == "true" || name == "false") {
    // A boolean element must be empty; even a comment inside is refused.
    if (e->FirstChild()) return nullptr;
    QVCFObject* n = NewObject(qvcf::kNumber);
    n->integer = name == "true" ? 1 : 0;
    return n;
  }
  std::string text;
  if (!ElementText(e, text)) return nullptr;
  if (name == "string") return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
  if (name == "data") {
    std::vector<UInt8> bytes;
    if (!DecodeBase64(text.c_str(), bytes)) return nullptr;
    QVCFObject* d = NewObject(qvcf::kData);
    d->bytes.swap(bytes);
    return d;
  }
  if (name == "integer") {
    const char* s = text.c_str();
    char* end = nullptr;
    // strtoll reports overflow only through errno, which has to be cleared first. The checks below
    // refuse text without digits, trailing characters such as in 12x, and numbers beyond 64 bits.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || *end || errno == ERANGE) return nullptr;
    QVCFObject* n = NewObject(qvcf::kNumber);
    n->integer = v;
    return n;
  }
  if (name == "real") {
    double v;
    if (text == "nan") v = std::numeric_limits<double>::quiet_NaN();
    else if (text == "+infinity" || text == "infinity") v = std::numeric_limits<double>::infinity();
    else if (text == "-infinity") v = -std::numeric_limits<double>::infinity();
    else {
      const char* s = text.c_str();
      char* end = nullptr;
      v = std::strtod(s, &end);
      if (end == s || *end) return nullptr;
    }
    QVCFObject* n = NewObject(qvcf::kNumber);
    n->isReal = true;
    n->real = v;
    return n;
  }
  return nullptr;
}

// What a property list may hold: nesting a little deeper than the values
// this reader takes (so that it still decides on those), far less than what
// would exhaust TinyXML's stack.
constexpr qvxml::MarkupBounds kPlistBounds{std::size_t(1) << 24, qvcf::kMaxDepth + 4, 1 << 18, 16, true};

}  // namespace

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef plist,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
  // The error is only ever cleared; failure shows as a null result.
  if (error) *error = nullptr;
  if (!plist || format != kCFPropertyListXMLFormat_v1_0) return nullptr;
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement root("plist");
  root.SetAttribute("version", "1.0");
  if (!WriteValue(&root, plist, 0)) return nullptr;
  doc.InsertEndChild(root);
  TiXmlPrinter printer;
  printer.SetIndent("\t");
  doc.Accept(&printer);
  const std::string& text = printer.Str();
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size()));
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags,
                                               CFPropertyListFormat* format, CFErrorRef* error) {
  if (error) *error = nullptr;
  if (!Is(data, qvcf::kData) || data->bytes.empty()) return nullptr;
  // A property list is UTF-8 text without NUL. Anything else is refused
  // before TinyXML sees it: its reader steps over multi-byte sequences by
  // their lead byte and would run past the end of a malformed one. The text
  // is also given spare NULs at its end.
  const std::vector<UInt8>& b = data->bytes;
  // An accepted text has no NUL inside, so the parser, which stops at the first NUL, sees the
  // whole of it.
  if (!qvcf::IsValidUTF8(reinterpret_cast<const char*>(b.data()), b.size())) return nullptr;
  // TinyXML's parser recurses once per nested element without a limit of
  // its own: the text is checked within bounds first.
  if (!qvxml::CheckMarkup(reinterpret_cast<const char*>(b.data()), b.size(), kPlistBounds)) return nullptr;
  // Parse works on a terminated string while the data has no terminator, hence the private copy
  // with NULs appended.
  std::vector<char> text(b.begin(), b.end());
  text.resize(text.size() + 8, '\0');
  // Texts keep their white space (the setting is the same for every XML
  // reader of the bundle).
  TiXmlBase::SetCondenseWhiteSpace(false);
  // The white space setting is static in TinyXML and is read during parsing, so it has to be set
  // before Parse runs.
  TiXmlDocument doc;
  doc.Parse(text.data(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return nullptr;
  const TiXmlElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Value(), "plist") != 0) return nullptr;
  const TiXmlElement* value = root->FirstChildElement();
  // A plist element must hold exactly one value element.
  if (!value || value->NextSiblingElement()) return nullptr;
  CFTypeRef plist = ReadValue(value, 0);
  // The format is stored only on success, so the caller's variable keeps its old value when null
  // is returned.
  if (plist && format) *format = kCFPropertyListXMLFormat_v1_0;
  return plist;
}

Boolean QVCFPropertyListWriteToFile(CFPropertyListRef plist, const char* path) {
  if (!path || !*path) return false;
  CFDataRef data = CFPropertyListCreateData(nullptr, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  if (!data) return false;
  const std::string target(path);
  // The temporary file lies in the target's folder, so the rename stays within one file system.
  // The process id keeps two processes from writing to the same temporary file.
  const std::string temp = target + ".tmp" + std::to_string(long(::getpid()));
  bool ok = false;
  if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
    const std::size_t n = data->bytes.size();
    // Each step runs even if an earlier one failed, because ok stands on the right of the &&; the
    // file is therefore closed in any case. fsync comes before the rename so that the target's
    // name is not given to contents still waiting to reach the disk.
    ok = std::fwrite(data->bytes.data(), 1, n, f) == n;
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    // After any failure, including that of the rename, the temporary file is removed.
    if (!ok) std::remove(temp.c_str());
  }
  CFRelease(data);
  return ok;
}

CFPropertyListRef QVCFPropertyListCreateFromFile(const char* path) {
  if (!path) return nullptr;
  // Only a regular file is read (a FIFO never blocks), and no larger one
  // than the markup check takes.
  std::string text;
  if (!qvfile::ReadRegularFile(path, kPlistBounds.maxSize, &text)) return nullptr;
  QVCFObject* data = NewObject(qvcf::kData);
  data->bytes.assign(text.begin(), text.end());
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
  // The parsed list holds copies of what it needs, so the raw bytes can go. An empty file gives
  // empty data, which the parser function answers with null.
  CFRelease(data);
  return plist;
}
