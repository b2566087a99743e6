#pragma once
// The core's text, UTF-8, as Qt's.

#include <QString>
#include <string_view>

namespace tarvik {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tarvik
