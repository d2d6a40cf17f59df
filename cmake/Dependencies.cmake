# Libraries from the system, found once for every target.

find_package(Threads REQUIRED)
find_package(Boost REQUIRED COMPONENTS filesystem)

# TinyXML (Debian's libtinyxml-dev) has no CMake package. Its header turns
# TIXML_USE_STL on; every user of the library compiles with it as well.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY NAMES tinyxml REQUIRED)
add_library(TinyXML::TinyXML UNKNOWN IMPORTED GLOBAL)
set_target_properties(TinyXML::TinyXML PROPERTIES
  IMPORTED_LOCATION "${TINYXML_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${TINYXML_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
# The deliverables take a static copy, so that TinyXML's global setting (the
# white-space condensing) stays each module's own.
find_library(QV_TINYXML_STATIC NAMES libtinyxml.a)
