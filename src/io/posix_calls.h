#pragma once
// What the POSIX sources of the file layer share: the failures the system's calls give, what a
// stat says, where a call finds a path, and the calls made again after a signal.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "io/entry_info.h"
#include "io/error.h"
#include "io/fault_injection.h"
#include "io/path_text.h"

namespace tarvik {

class Folder;

namespace posix {

Error OperationError(const fs::path& path, FileOp op, int error_number);
Error OperationError(const fs::path& path, FileOp op, const std::error_code& error);

FileIdentity IdentityOf(const struct stat& info);
EntryInfo InfoOfStat(const struct stat& info);

// Whether a call failed only because nothing stands at the path: no entry of that name, or a
// part of the path that is no folder.
bool NothingThere(int error_number);

// Where a call finds `path`: by its last name from the held folder `within` when the path
// lies right in it, else by the whole path.
struct Place {
  int folder;
  const char* name;
};

Place PlaceOf(const std::string& path, const Folder* within);

// The entry `name` right in the held folder.
Place PlaceIn(const Folder& folder, const std::string& name);

// Makes the system call `call` again for as long as a signal interrupts it before it has done
// anything (it fails with EINTR); answers what the last call answered, errno as it left it.
template <class Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

int OpenDescriptor(Place place, int flags, std::uint32_t mode);
int OpenDescriptor(const char* path, int flags, std::uint32_t mode);

// An injected failure gives the reason the plan names, else the input/output error.
int InjectedErrorNumber(FileOp op);

}  // namespace posix
}  // namespace tarvik
