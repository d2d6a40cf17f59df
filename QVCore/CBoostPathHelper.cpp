/*
 * Both directions use the path's own narrow string, with no check of the text.
 */
#include "CBoostPathHelper.h"

std::string CBoostPathHelper::getUTF8String(const boost::filesystem::path& path) {
  return path.string();
}

void CBoostPathHelper::setUTF8String(boost::filesystem::path& path, const std::string& text) {
  path = boost::filesystem::path(text);
}
