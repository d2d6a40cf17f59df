// Protocol errors of requests no one waits for arrive as events. Each kind
// (error code and the request it answers) is reported once, on standard
// error unless told otherwise; repeats of a kind are only counted.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace VSTGUI {
namespace X11 {

class ProtocolErrorLog {
 public:
  explicit ProtocolErrorLog(std::FILE* out = stderr) : out_(out) {}
  // Reports the error when its kind is new; true when it was written.
  bool report(const xcb_generic_error_t& error);
  // How often errors of this kind arrived.
  unsigned count(uint8_t errorCode, uint8_t majorCode, uint16_t minorCode) const;

 private:
  std::FILE* out_;
  std::map<uint32_t, unsigned> seen_;
};

// One line about the error: its code (with the core protocol's name for it)
// and the request (major and minor opcode, the core request's name) and
// resource it was about.
std::string DescribeProtocolError(const xcb_generic_error_t& error);

}  // namespace X11
}  // namespace VSTGUI
