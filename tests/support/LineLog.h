// What a test's listeners, editors and probes heard, one line each, in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qvtest {

struct LineLog {
  std::vector<std::string> lines;
  void add(const std::string& s) { lines.push_back(s); }
  void clear() { lines.clear(); }
  std::size_t count(const std::string& s) const {
    std::size_t n = 0;
    for (const std::string& l : lines) n += l == s;
    return n;
  }
  // Lines that begin with prefix.
  std::size_t countPrefix(const std::string& prefix) const {
    std::size_t n = 0;
    for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
};

}  // namespace qvtest
