// Writes the seed corpus of the fuzz harnesses into the folder given as the only argument.

#include <filesystem>
#include <iostream>

#include "fuzz/seed_corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seed_corpus FOLDER\n";
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& seed : tarvik::testing::SeedMasters()) {
    tarvik::testing::WriteBytes(folder / seed.name, seed.bytes);
  }
  return 0;
}
