#pragma once
// A command's work shared among a few threads.

#include <functional>

namespace tarvik {

// How many threads a command shares its work among when it is not told: the smaller of 4
// and the processors there are. More only queue on the locks of the folders and files.
int DefaultJobs();

// Runs `work(worker)` for each worker from 0 to `count - 1` at once, worker 0 on the calling
// thread, and returns when every one has returned. Each thread started carries the caller's
// fault plan and disk change observer, so that a test sees its file operations as the caller's.
// An exception that ends a worker is thrown again here once all have ended (the first, when
// several end so).
void RunOnWorkers(int count, const std::function<void(int worker)>& work);

}  // namespace tarvik
