/*
 * Hands each disk change it is told of, within the same call, to the calling thread's own
 * observer.
 */
#include "io/disk_changes.h"

namespace tarvik {
namespace {

// Not owned, so the observer must outlive its installation; a new thread starts with none.
thread_local DiskChangeObserver* installed_observer = nullptr;

}  // namespace

void SetDiskChangeObserver(DiskChangeObserver* observer) { installed_observer = observer; }

DiskChangeObserver* InstalledDiskChangeObserver() { return installed_observer; }

bool ObservingDiskChanges() { return installed_observer != nullptr; }

void TellDiskChange(const DiskChange& change) {
  if (installed_observer != nullptr) installed_observer->Changed(change);
}

}  // namespace tarvik
