/*
 * Turns protocol errors into readable lines and holds back repeats. The report method packs the
 * error code and both opcodes into one key, counts it in seen_ and formats only the first error
 * with that key; count looks up the same key. The resource is not in the key, so one request
 * failing on ten windows is one kind. The name lookups give null for codes they do not list, and
 * the line then shows just the numbers.
 */
#include "X11Errors.h"

#include <cinttypes>

namespace VSTGUI {
namespace X11 {

namespace {

// The fields fill 8, 8 and 16 bits without overlap, so different triples never share a key: error
// 3 on request 4.0 gives 0x03040000. The casts come before the shifts because a uint8_t would be
// shifted as a signed int.
uint32_t kindOf(uint8_t errorCode, uint8_t majorCode, uint16_t minorCode) {
  return uint32_t(errorCode) << 24 | uint32_t(majorCode) << 16 | minorCode;
}

// Indexed by the error code, so the order is fixed. Code 0 has no name, and codes from 18 up give
// null.
const char* errorName(uint8_t code) {
  static const char* const names[] = {nullptr,      "Request",  "Value",    "Window",   "Pixmap",   "Atom",
                                      "Cursor",     "Font",     "Match",    "Drawable", "Access",   "Alloc",
                                      "Colormap",   "GContext", "IDChoice", "Name",     "Length",
                                      "Implementation"};
  return code < sizeof names / sizeof names[0] ? names[code] : nullptr;
}

// The core requests the back end makes.
const char* requestName(uint8_t major) {
  switch (major) {
    case XCB_CREATE_WINDOW: return "CreateWindow";
    case XCB_CHANGE_WINDOW_ATTRIBUTES: return "ChangeWindowAttributes";
    case XCB_GET_WINDOW_ATTRIBUTES: return "GetWindowAttributes";
    case XCB_DESTROY_WINDOW: return "DestroyWindow";
    case XCB_REPARENT_WINDOW: return "ReparentWindow";
    case XCB_MAP_WINDOW: return "MapWindow";
    case XCB_UNMAP_WINDOW: return "UnmapWindow";
    case XCB_CONFIGURE_WINDOW: return "ConfigureWindow";
    case XCB_GET_GEOMETRY: return "GetGeometry";
    case XCB_QUERY_TREE: return "QueryTree";
    case XCB_CHANGE_PROPERTY: return "ChangeProperty";
    case XCB_GET_PROPERTY: return "GetProperty";
    case XCB_GRAB_POINTER: return "GrabPointer";
    case XCB_UNGRAB_POINTER: return "UngrabPointer";
    case XCB_GRAB_KEYBOARD: return "GrabKeyboard";
    case XCB_UNGRAB_KEYBOARD: return "UngrabKeyboard";
    case XCB_QUERY_POINTER: return "QueryPointer";
    case XCB_TRANSLATE_COORDINATES: return "TranslateCoordinates";
    case XCB_SET_INPUT_FOCUS: return "SetInputFocus";
    case XCB_GET_INPUT_FOCUS: return "GetInputFocus";
    case XCB_FREE_PIXMAP: return "FreePixmap";
    case XCB_CREATE_GC: return "CreateGC";
    case XCB_FREE_GC: return "FreeGC";
    case XCB_COPY_AREA: return "CopyArea";
    case XCB_PUT_IMAGE: return "PutImage";
    case XCB_FREE_CURSOR: return "FreeCursor";
    default: return nullptr;
  }
}

}  // namespace

std::string DescribeProtocolError(const xcb_generic_error_t& error) {
  const char* const name = errorName(error.error_code);
  const char* const request = requestName(error.major_code);
  char line[200];
  // Absent names become empty strings, which keeps one format for all cases. Error 3 on request
  // 4.0 reads "X11 protocol error 3 (BadWindow) on request 4.0 (DestroyWindow), resource 0x...".
  std::snprintf(line, sizeof line, "X11 protocol error %u%s%s%s on request %u.%u%s%s%s, resource 0x%" PRIx32,
                unsigned(error.error_code), name ? " (Bad" : "", name ? name : "", name ? ")" : "",
                unsigned(error.major_code), unsigned(error.minor_code), request ? " (" : "", request ? request : "",
                request ? ")" : "", error.resource_id);
  return line;
}

bool ProtocolErrorLog::report(const xcb_generic_error_t& error) {
  // A new kind starts at 0 in the map, and the old value is tested: the first error passes, the
  // second sees 1 and is only counted.
  if (seen_[kindOf(error.error_code, error.major_code, error.minor_code)]++ > 0) return false;
  // With a null stream nothing is written, but the kind is counted and true is returned all the
  // same.
  if (out_) {
    std::fprintf(out_, "%s; further errors of this kind are not reported\n", DescribeProtocolError(error).c_str());
    std::fflush(out_);
  }
  return true;
}

unsigned ProtocolErrorLog::count(uint8_t errorCode, uint8_t majorCode, uint16_t minorCode) const {
  // Looks up with find, as operator[] would add an entry for a kind that never arrived.
  const auto it = seen_.find(kindOf(errorCode, majorCode, minorCode));
  return it == seen_.end() ? 0 : it->second;
}

}  // namespace X11
}  // namespace VSTGUI
