// The preference store of every effect in a test binary reads and writes
// under one temporary folder, never the user's own.
#pragma once

#include "TemporaryFolders.h"

namespace fxtest {

struct TemporaryUserFolders : qvtest::TemporaryUserFolders {
  TemporaryUserFolders() : qvtest::TemporaryUserFolders("qv-effect") {}
};
inline TemporaryUserFolders gFolders;

}  // namespace fxtest
