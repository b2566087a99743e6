/*
 * Keeps a plan pointer for each thread and asks that plan whether a file operation is to fail.
 * InjectedFault puts the question, and InjectedReason then supplies the error number. Without a
 * plan nothing fails or is counted. The pointer is not owned, so a plan must outlive its
 * installation.
 */
#include "io/fault_injection.h"

#include <array>

namespace tarvik {
namespace {

thread_local FaultPlan* installed_plan = nullptr;

// Indexed by the value of FileOp, so both lists must keep one order: kRename is 4 and gives
// "rename".
constexpr std::array<std::string_view, 16> kFileOpNames = {"open",
                                                           "read",
                                                           "write",
                                                           "flush",
                                                           "rename",
                                                           "link",
                                                           "remove",
                                                           "close",
                                                           "make directory",
                                                           "stat",
                                                           "list",
                                                           "lock",
                                                           "set owner and mode of",
                                                           "truncate",
                                                           "start of write-back",
                                                           "create without a name"};

}  // namespace

std::string_view FileOpName(FileOp op) { return kFileOpNames.at(static_cast<std::size_t>(op)); }

bool FailAtCall::ShouldFail(FileOp op) {
  // One atomic step counts and numbers the call, so no two threads get the same number.
  std::uint64_t call = ++calls_;
  // With failing_call_ 3, call 3 fails; calls 4 and 5 fail only when sticky_ is set.
  bool fails = call == failing_call_ || (sticky_ && call > failing_call_);
  if (fails) {
    std::lock_guard lock(mutex_);
    // Later sticky failures leave the first recorded kind alone.
    if (!failed_op_) failed_op_ = op;
  }
  return fails;
}

std::optional<FileOp> FailAtCall::failed_op() const {
  std::lock_guard lock(mutex_);
  return failed_op_;
}

void SetFaultPlan(FaultPlan* plan) { installed_plan = plan; }

FaultPlan* InstalledFaultPlan() { return installed_plan; }

bool InjectedFault(FileOp op) {
  return installed_plan != nullptr && installed_plan->ShouldFail(op);
}

bool InjectedFault(FileOp op, std::string_view path) {
  return installed_plan != nullptr && installed_plan->ShouldFailOn(op, path);
}

int InjectedReason(FileOp op) {
  return installed_plan != nullptr ? installed_plan->ReasonOf(op) : 0;
}

}  // namespace tarvik
