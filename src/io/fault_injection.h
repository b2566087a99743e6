#pragma once
// The one point every file operation of the core passes before it touches the disk, so
// that tests can make the Nth operation fail, once or from then on.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace tarvik {

enum class FileOp {
  kOpen,
  kRead,
  kWrite,
  kFlush,
  kRename,
  kLink,
  kRemove,
  kClose,
  kMakeDirectory,
  kStat,
  kList,
  kLock,
  kOwnership,
  kTruncate,
  kWriteBack,
  kCreateUnnamed,  // a file made without a name in a folder
};

std::string_view FileOpName(FileOp op);

// Decides, for every file operation, whether it fails as if the disk had refused it.
class FaultPlan {
 public:
  virtual ~FaultPlan() = default;
  virtual bool ShouldFail(FileOp op) = 0;
  // The same for an operation on the file or folder at `path` (as text): a plan that picks one
  // file's operations, whichever thread makes them, looks at it. By default only the kind
  // counts.
  virtual bool ShouldFailOn(FileOp op, std::string_view /*path*/) { return ShouldFail(op); }
  // The system's reason (an error number of the platform) that an operation it fails gives, as
  // a file system that refuses it would; 0 for an input/output error, as a failing disk gives.
  virtual int ReasonOf(FileOp /*op*/) { return 0; }
};

// Fails the operation with the given 1-based number, and with `sticky` every later one too.
// Counts every operation it sees, so a run without a failure tells how many there are. The
// operations of several threads are counted in the order they come.
class FailAtCall : public FaultPlan {
 public:
  explicit FailAtCall(std::uint64_t failing_call, bool sticky = false)
      : failing_call_(failing_call), sticky_(sticky) {}
  bool ShouldFail(FileOp op) override;
  std::uint64_t calls() const { return calls_; }
  // The kind of the operation it failed first, if it failed one.
  std::optional<FileOp> failed_op() const;

 private:
  std::uint64_t failing_call_;
  bool sticky_;
  std::atomic<std::uint64_t> calls_ = 0;
  mutable std::mutex mutex_;
  std::optional<FileOp> failed_op_;
};

// Installs a plan for the current thread (nullptr: no faults). Tests only.
void SetFaultPlan(FaultPlan* plan);
// The plan installed for the current thread, which a thread it starts installs too.
FaultPlan* InstalledFaultPlan();

// True when the installed plan fails this operation; the caller then reports EIO.
bool InjectedFault(FileOp op);
// The same for an operation on the file or folder at `path` (as text).
bool InjectedFault(FileOp op, std::string_view path);

// The reason the installed plan gives for the operation it fails (see FaultPlan::ReasonOf).
int InjectedReason(FileOp op);

// Installs a plan for the lifetime of the object.
class ScopedFaultPlan {
 public:
  explicit ScopedFaultPlan(FaultPlan& plan) { SetFaultPlan(&plan); }
  ~ScopedFaultPlan() { SetFaultPlan(nullptr); }
  ScopedFaultPlan(const ScopedFaultPlan&) = delete;
  ScopedFaultPlan& operator=(const ScopedFaultPlan&) = delete;
};

}  // namespace tarvik
