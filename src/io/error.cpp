/*
 * Turns errno values into errors with a reason and a kind, and ends the program when a Status or
 * Result is asked for what it does not hold.
 */
#include "io/error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvik {

std::string Error::Describe() const { return path.empty() ? reason : path + ": " + reason; }

void FailedAccess(const char* what, const Error* cause) {
  // The temporary string from Describe lives until fprintf returns, so its c_str() stays valid;
  // without a cause both trailing parts are empty.
  std::fprintf(stderr, "tarvik: internal fault: %s%s%s\n", what, cause ? ": " : "",
               cause ? cause->Describe().c_str() : "");
  std::abort();
}

Error WithPath(Error error, const std::string& path) {
  if (error.path.empty()) error.path = path;
  return error;
}

// errno is read after the caller has built `path`; where that could change errno, save the number
// first and pass it.
Error SystemError(std::string path) { return SystemError(std::move(path), errno); }

Error SystemError(std::string path, int error_number) {
  return Error{std::move(path), std::strerror(error_number), KindOfErrno(error_number)};
}

namespace {

// The kind each errno value stands for; any other is kOther.
constexpr std::pair<int, ErrorKind> kErrnoKinds[] = {
    {ENOENT, ErrorKind::kNotFound},        {ENOTDIR, ErrorKind::kNotFound},
    {ELOOP, ErrorKind::kLinkInTheWay},     {EEXIST, ErrorKind::kExists},
    {EACCES, ErrorKind::kNoPermission},    {EPERM, ErrorKind::kNoPermission},
    {EROFS, ErrorKind::kReadOnly},         {ENOSPC, ErrorKind::kNoSpace},
#ifdef EDQUOT
    {EDQUOT, ErrorKind::kNoSpace},
#endif
    {EIO, ErrorKind::kInputOutput},        {ENOMEM, ErrorKind::kOutOfMemory},
    {EISDIR, ErrorKind::kNotARegularFile},
};

}  // namespace

// ENOTDIR gives kNotFound just as ENOENT does; EINVAL, not in the table, gives kOther.
ErrorKind KindOfErrno(int error_number) { return KindOfCode(kErrnoKinds, error_number); }

}  // namespace tarvik
