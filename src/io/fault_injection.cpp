/*
 * Lets a plan installed for the current thread decide whether a file operation fails; with none
 * installed, nothing fails or is counted.
 */
#include "io/fault_injection.h"

#include <array>

namespace tarvik {
namespace {

// Borrowed, not owned: the plan must outlive its installation. Other threads start with none.
thread_local FaultPlan* installed_plan = nullptr;

// Indexed by FileOp's value, so the names must keep the order of its enumerators.
constexpr std::array<std::string_view, 15> kFileOpNames = {"open",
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
                                                           "start of write-back"};

}  // namespace

// A value beyond the table throws std::out_of_range.
std::string_view FileOpName(FileOp op) { return kFileOpNames.at(static_cast<std::size_t>(op)); }

bool FailAtCall::ShouldFail(FileOp op) {
  ++calls_;
  // With failing_call_ 3, calls 1 and 2 pass and 3 fails; call 4 fails only when sticky.
  bool fails = calls_ == failing_call_ || (sticky_ && calls_ > failing_call_);
  // Later failures of a sticky plan leave the first operation recorded.
  if (fails && !failed_op_) failed_op_ = op;
  return fails;
}

void SetFaultPlan(FaultPlan* plan) { installed_plan = plan; }

bool InjectedFault(FileOp op) {
  return installed_plan != nullptr && installed_plan->ShouldFail(op);
}

}  // namespace tarvik
