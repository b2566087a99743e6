#pragma once
// One error model for every operation: success, or a failure that keeps its cause.

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tarvik {

// What kind of failure an error is; code that acts on a failure asks this, never the text.
enum class ErrorKind {
  kOther,               // any cause not named below
  kNotFound,            // no file or folder of that name
  kNotARegularFile,     // a folder, FIFO, device or socket where a file is read or written
  kLinkInTheWay,        // a link where nothing may be written through one
  kExists,              // a name that must be new is taken
  kNoPermission,        // the user may not do this
  kReadOnly,            // the file or its file system is read-only
  kNoSpace,             // the disk or the user's quota is full
  kInputOutput,         // the device failed
  kLocked,              // another rebuild of the file, or extraction of the tree, is running
  kOutOfMemory,         // an allocation failed
  kFormat,              // bytes that are no master data file, or a table that breaks its rules
  kTreeFilesChanged,    // an extraction refused to write over files the user changed
  kTreeFilesEmpty,      // a rebuild refused to pack empty tree files whose records hold bytes
  kTreeFilesOutOfForm,  // a strict rebuild refused tree files that lost their records' form
  kNoMatch,             // a pattern matches no packed file
};

// Why an operation failed: the file concerned (may be empty), the reason, as the operating
// system or the failed rule gives it, and its kind.
struct Error {
  std::string path;
  std::string reason;
  ErrorKind kind = ErrorKind::kOther;

  // "path: reason", or just the reason when no file is concerned.
  std::string Describe() const;
};

// The error with `path` as the file concerned, unless it names one already.
Error WithPath(Error error, const std::string& path);

// An error from the current errno of the operating system, of the kind that errno says.
Error SystemError(std::string path);
Error SystemError(std::string path, int error_number);
// The kind of failure that a POSIX errno value stands for.
ErrorKind KindOfErrno(int error_number);

// Ends the program with `what` on stderr: a success's error or a failure's value was asked
// for, a fault of the caller that no answer could make harmless.
[[noreturn]] void FailedAccess(const char* what, const Error* cause = nullptr);

// The kind a table of codes gives `code`; kOther for a code it does not hold.
template <class Code, std::size_t N>
constexpr ErrorKind KindOfCode(const std::pair<Code, ErrorKind> (&kinds)[N], Code code) {
  for (const auto& [known, kind] : kinds) {
    if (known == code) return kind;
  }
  return ErrorKind::kOther;
}

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    if (!error_) FailedAccess("the error of a success was asked for");
    return *error_;
  }

 private:
  std::optional<Error> error_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : content_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : content_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return content_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return const_cast<T&>(std::as_const(*this).value()); }
  const T& value() const {
    if (const T* held = std::get_if<0>(&content_)) return *held;
    FailedAccess("the value of a failure was asked for", std::get_if<1>(&content_));
  }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Error& error() const {
    if (const Error* held = std::get_if<1>(&content_)) return *held;
    FailedAccess("the error of a success was asked for");
  }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> content_;
};

// Runs `operation`, a function answering a Status; running out of memory on the way is its
// failure with the cause "out of memory", so that the command's failure path runs.
template <class Operation>
Status WithMemoryFailure(Operation&& operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return Error{"", "out of memory", ErrorKind::kOutOfMemory};
  }
}

}  // namespace tarvik

// Returns the failure of a Status- or Result-valued expression from the enclosing function.
#define TARVIK_TRY(expression)                                                     \
  do {                                                                             \
    if (auto tarvik_try_ = (expression); !tarvik_try_) return tarvik_try_.error(); \
  } while (false)

// Declares `name` as the value of a Result-valued expression, or returns its failure.
#define TARVIK_ASSIGN(name, expression)               \
  auto name##_result_ = (expression);                 \
  if (!name##_result_) return name##_result_.error(); \
  auto name = std::move(name##_result_.value())
