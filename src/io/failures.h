#pragma once
// The failures that the file layer gives alike on every platform: its fixed texts, an injected
// fault, a file that ends early, a kept file.

#include <string>

#include "io/error.h"
#include "io/fault_injection.h"
#include "io/path_text.h"

namespace tarvik {

// What opening without following links says when a link stands at the path.
inline constexpr char kLinkInTheWay[] =
    "open failed: a link stands there, and nothing is written through a link";

// What holding a folder of the tree without following links says when a link stands there.
inline constexpr char kFolderIsALink[] =
    "the folder is a link; nothing in the tree is reached through a link";
// What holding a folder says when nothing, or something other than a folder, stands there.
inline constexpr char kNoSuchFolder[] = "no such folder";
inline constexpr char kNotAFolder[] = "not a folder";

// The failure that an injected fault gives: the platform's input/output error. `path` is a
// path, or a path's text (see PathFromText).
Error InjectedError(const fs::path& path, FileOp op);
Error InjectedError(const std::string& path, FileOp op);

// Passes the fault-injection point before the operation `op` on the file at `path` (a path, or
// a path's text): the injected failure when the installed plan fails this call, else success.
// A path's text is made a path only for the failure, a path text only when a plan looks on.
inline bool InjectedFaultAt(FileOp op, const std::string& path) { return InjectedFault(op, path); }
inline bool InjectedFaultAt(FileOp op, const fs::path& path) {
  return InstalledFaultPlan() != nullptr && InjectedFault(op, TextOfPath(path));
}
template <class PathOrText>
Status PassFaultPoint(FileOp op, const PathOrText& path) {
  if (InjectedFaultAt(op, path)) return InjectedError(path, op);
  return {};
}

Error EndOfFileError(const fs::path& path);
Error KeptFileError(const fs::path& path, const std::string& what);

}  // namespace tarvik
