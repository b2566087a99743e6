#pragma once
// The packed files' bytes on the standard output instead of the tree, so that one packed file
// can be piped into another program.

#include <ostream>
#include <string>
#include <vector>

#include "io/error.h"

namespace tarvik {

// Writes the bytes of the records that `patterns` choose (every record for none) of the master
// data file `master` to `out`, in table order and exactly as packed, one after the other;
// writes nothing else anywhere. Fails as an extraction does, before anything is written: a file
// that is no master data file, a pattern that matches no record, a chosen record that cannot be
// extracted. Stops at the first write that `out` refuses, which the caller tells.
Status WritePackedFiles(const std::string& master, const std::vector<std::string>& patterns,
                        std::ostream& out);

}  // namespace tarvik
