#pragma once
// The file layer on Windows: the same interface as on Linux over the wide-character calls of
// the system. Paths reach the system as UTF-16 (the native form of a path here); names and
// reasons come back as UTF-8. Each difference from the Linux layer is one small function.
//
// What the Windows sources of the file layer share: the system's UTF-16 text as UTF-8, the
// failures its calls give, handles, and looking at what stands at a path.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "io/entry_info.h"
#include "io/error.h"
#include "io/fault_injection.h"
#include "io/file.h"
#include "io/path_text.h"

namespace tarvik::windows {

std::string Utf8FromUtf16(std::wstring_view wide);
std::string PathText(const fs::path& path);

// The system's own text for an error code, without its closing line break.
std::string SystemMessage(DWORD code);
ErrorKind KindOfSystemError(DWORD code);
Error OperationError(const fs::path& path, FileOp op, DWORD code);

HANDLE AsHandle(File::Handle handle);
File::Handle FromHandle(HANDLE handle);

// Opens `path` for the given access. `how` is the creation disposition (OPEN_EXISTING,
// OPEN_ALWAYS, CREATE_NEW); `flags` adds FILE_FLAG_* and FILE_ATTRIBUTE_* values.
HANDLE OpenHandle(const fs::path& path, DWORD access, DWORD how, DWORD flags = 0);

// Opens what stands at `path` only to look at it: a directory too, never a device's data,
// and with `follow` false a reparse point (a link, a junction) itself instead of its target.
HANDLE OpenForLooking(const fs::path& path, bool follow);

bool IsMissingError(DWORD code);

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info);
std::uint64_t LengthOf(const BY_HANDLE_FILE_INFORMATION& info);

// What an open handle is. A character device (NUL, CON) or a pipe has no file information
// and counts as kOther, as a device does on Linux.
Result<EntryInfo> InfoOf(HANDLE handle, const fs::path& path);

Result<EntryInfo> LookAt(const fs::path& path, bool follow);

}  // namespace tarvik::windows
