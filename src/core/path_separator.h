#pragma once
// The separator between the parts of a path as the user types it.

namespace tarvik {

// The platform's path separator.
inline constexpr char kPathSeparator = '/';

}  // namespace tarvik
