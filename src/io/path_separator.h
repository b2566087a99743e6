#pragma once
// The separator between the parts of a path as the user types it.

#include <string_view>

namespace tarvik {

// The platform's path separator, and every character that separates names in a path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

}  // namespace tarvik
