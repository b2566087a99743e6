#pragma once
// Choosing table records by shell-style patterns: "*" any run of characters but "/", "?"
// one character but "/", "[...]" one of a set ("[!...]" or "[^...]" one not in it, "a-z" a
// range, "[:alpha:]" and the other classes of the C locale), "\" takes the next character as
// it is. Matched without regard to case against a record's NAME and against TYPE/NAME, so
// "JAS/*", "*.SB" and "queen.jas" all work: the same matches as the C library's fnmatch with
// FNM_CASEFOLD and FNM_PATHNAME in the C locale, on every platform.

#include <string>
#include <string_view>
#include <vector>

#include "format/master_file.h"
#include "io/error.h"

namespace tarvik {

// Whether the whole of `text` matches `pattern`, letters compared without regard to case.
bool MatchesPattern(std::string_view pattern, std::string_view text);

// A pattern that matches `text` and, for text a terminal shows, nothing else: "*", "?", "[" and
// "\" are each taken as themselves. A byte that is no printable ASCII character stands as "?",
// one character, so that the pattern can be shown and typed.
std::string LiteralPattern(std::string_view text);

// Whether the record's name, or its TYPE/NAME, matches `pattern`.
bool RecordMatches(std::string_view pattern, const TableRecord& record);

// Which records the patterns choose: every record for no pattern, else each record that one
// of them matches. A pattern that matches no record is a failure that names it (all such
// patterns, when there are several).
Result<std::vector<bool>> SelectRecords(const std::vector<TableRecord>& records,
                                        const std::vector<std::string>& patterns);

}  // namespace tarvik
