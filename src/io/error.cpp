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
  return Error{std::move(path), std::strerror(error_number)};
}

}  // namespace tarvik
