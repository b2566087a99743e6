#include "io/error.h"

#include <cerrno>
#include <cstring>

namespace tarvik {

std::string Error::Describe() const { return path.empty() ? reason : path + ": " + reason; }

Error WithPath(Error error, const std::string& path) {
  if (error.path.empty()) error.path = path;
  return error;
}

Error SystemError(std::string path) { return SystemError(std::move(path), errno); }

Error SystemError(std::string path, int error_number) {
  return Error{std::move(path), std::strerror(error_number), KindOfErrno(error_number)};
}

ErrorKind KindOfErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::kNotFound;
    case ELOOP:
      return ErrorKind::kLinkInTheWay;
    case EEXIST:
      return ErrorKind::kExists;
    case EACCES:
    case EPERM:
      return ErrorKind::kNoPermission;
    case EROFS:
      return ErrorKind::kReadOnly;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return ErrorKind::kNoSpace;
    case EIO:
      return ErrorKind::kInputOutput;
    case ENOMEM:
      return ErrorKind::kOutOfMemory;
    case EISDIR:
      return ErrorKind::kNotARegularFile;
    default:
      return ErrorKind::kOther;
  }
}

}  // namespace tarvik
