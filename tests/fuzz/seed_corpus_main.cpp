// Writes the seed corpus of the fuzz harnesses into the folder given as the only argument: the
// seed master data files, pictures and sounds, and every input with which a harness once found
// a fault.

#include <filesystem>
#include <iostream>

#include "fuzz/findings.h"
#include "fuzz/seed_corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_corpus FOLDER\n";
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& seed : tarvik::testing::SeedMasters()) {
    tarvik::testing::WriteBytes(folder / seed.name, seed.bytes);
  }
  for (const auto& seed : tarvik::testing::ContentSeeds()) {
    tarvik::testing::WriteBytes(folder / seed.name, seed.bytes);
  }
  for (const auto& finding : tarvik::testing::FuzzFindings()) {
    tarvik::testing::WriteBytes(folder / ("finding-" + finding.name), finding.input);
  }
  return 0;
}
