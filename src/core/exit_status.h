#pragma once
// The exit statuses of the program, the same for the command line and the window.

namespace tarvik {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
// The words of the command line are wrong: unknown command or option, missing operand.
inline constexpr int kExitUsage = 2;

}  // namespace tarvik
