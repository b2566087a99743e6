#pragma once
// Running out of memory ends a command through its failure path, with the cause "out of
// memory". The exception that says so needs memory of its own, and so does the failure path:
// a block kept aside from the start serves them.

namespace tarvik {

// Keeps the block aside, to be given back at the first allocation that fails, on whichever
// thread, which then fails as it would without it. False when even the block cannot be had: the
// program cannot run at all.
bool KeepMemoryReserve();

}  // namespace tarvik
