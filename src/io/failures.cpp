/*
 * Builds the file layer's shared failures from a path's text and a message; the injected one goes
 * through the platform's own fs::path overload.
 */
#include "io/failures.h"

namespace tarvik {

Error InjectedError(const std::string& path, FileOp op) {
  return InjectedError(PathFromText(path), op);
}

Error EndOfFileError(const fs::path& path) {
  return Error{TextOfPath(path), "the file ends before the data it should hold"};
}

Error KeptFileError(const fs::path& path, const std::string& what) {
  return Error{TextOfPath(path), "this is " + what + ", which is left as it is",
               ErrorKind::kExists};
}

}  // namespace tarvik
