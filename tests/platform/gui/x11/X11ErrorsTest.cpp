// The window back end's report of protocol errors: one line per kind of
// error (code and request), naming both; repeats are only counted.
#include "X11Errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using VSTGUI::X11::DescribeProtocolError;
using VSTGUI::X11::ProtocolErrorLog;

// A response_type of 0 marks an X11 packet as an error rather than an event.
xcb_generic_error_t MakeError(uint8_t code, uint8_t major, uint16_t minor, uint32_t resource) {
  xcb_generic_error_t e{};
  e.response_type = 0;
  e.error_code = code;
  e.major_code = major;
  e.minor_code = minor;
  e.resource_id = resource;
  return e;
}

// open_memstream keeps the addresses of text and size, so both are declared ahead of file. The
// buffer is malloc'ed and left to the caller: the destructor closes the stream, which may still
// write to it, and only then frees it.
struct Captured {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  ~Captured() {
    if (file) std::fclose(file);
    std::free(text);
  }
  std::string read() {
    // text and size are brought up to date only by a flush or a close.
    std::fflush(file);
    return std::string(text, size);
  }
};

// Each search restarts one character after the last hit, so overlapping hits count too: "aa"
// occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(X11ProtocolErrors, EachKindIsReportedOnceWithItsCodeAndRequest) {
  Captured out;
  ASSERT_NE(nullptr, out.file);
  ProtocolErrorLog log(out.file);
  // BadWindow (3) on DestroyWindow (4), twice for two windows; BadWindow on
  // ConfigureWindow (12); BadMatch (8) on DestroyWindow; an extension's
  // request (major 130, minor 2) and its minor 3.
  const xcb_generic_error_t errors[] = {
      MakeError(3, 4, 0, 0x400001), MakeError(3, 4, 0, 0x400002), MakeError(3, 12, 0, 0x400001),
      MakeError(8, 4, 0, 0x400001), MakeError(160, 130, 2, 0x5), MakeError(160, 130, 3, 0x5),
      MakeError(160, 130, 2, 0x6),
  };
  // A kind is code, major and minor together, without the resource. Entry 1 repeats 3/4/0 for
  // another window and entry 6 repeats 160/130/2, so these two report false and seven errors leave
  // five lines.
  const bool written[] = {true, false, true, true, true, true, false};
  for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) EXPECT_EQ(written[i], log.report(errors[i])) << i;

  const std::string text = out.read();
  EXPECT_EQ(5u, CountOf(text, "\n")) << text;
  EXPECT_EQ(1u, CountOf(text, "X11 protocol error 3 (BadWindow) on request 4.0 (DestroyWindow), resource 0x400001"))
      << text;
  EXPECT_EQ(0u, CountOf(text, "0x400002")) << text;
  EXPECT_EQ(1u, CountOf(text, "error 3 (BadWindow) on request 12.0 (ConfigureWindow)")) << text;
  EXPECT_EQ(1u, CountOf(text, "error 8 (BadMatch) on request 4.0 (DestroyWindow)")) << text;
  // The comma straight after the number shows that no request name is printed.
  EXPECT_EQ(1u, CountOf(text, "error 160 on request 130.2,")) << text;
  EXPECT_EQ(1u, CountOf(text, "error 160 on request 130.3,")) << text;

  // Counts include the repeats that wrote no line; a kind not seen counts 0.
  EXPECT_EQ(2u, log.count(3, 4, 0));
  EXPECT_EQ(1u, log.count(3, 12, 0));
  EXPECT_EQ(2u, log.count(160, 130, 2));
  EXPECT_EQ(0u, log.count(3, 5, 0));
}

// Codes 1 and 17 are the ends of the named core errors; 0 and 18 lie just outside and print as
// bare numbers, as do requests 127 and 200.
TEST(X11ProtocolErrors, TheDescriptionNamesTheCoreErrorsAndRequests) {
  struct Case {
    uint8_t code, major;
    const char* text;
  } const cases[] = {
      {1, 31, "X11 protocol error 1 (BadRequest) on request 31.0 (GrabKeyboard), resource 0x7"},
      {4, 54, "X11 protocol error 4 (BadPixmap) on request 54.0 (FreePixmap), resource 0x7"},
      {17, 1, "X11 protocol error 17 (BadImplementation) on request 1.0 (CreateWindow), resource 0x7"},
      {0, 200, "X11 protocol error 0 on request 200.0, resource 0x7"},
      {18, 127, "X11 protocol error 18 on request 127.0, resource 0x7"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, DescribeProtocolError(MakeError(c.code, c.major, 0, 7)));
}

}  // namespace
