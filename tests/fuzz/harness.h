#pragma once
// What every fuzz harness does with the answer of its check: a problem stops the run, so
// that libFuzzer keeps the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvik::testing {

inline void StopOnProblem(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s\n", problem.c_str());
  std::abort();
}

}  // namespace tarvik::testing
