#pragma once
// The exit statuses of the program, the same for the command line and the window.

namespace tarvik {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
// The words of the command line are wrong: unknown command or option, missing operand.
inline constexpr int kExitUsage = 2;
// status: the tree differs from the master data file (1), or they could not be compared (2).
inline constexpr int kExitDiffers = 1;
inline constexpr int kExitTrouble = 2;
// status --partial of a mod that conflicts with the master data file.
inline constexpr int kExitModConflicts = 3;

}  // namespace tarvik
