// corvane_sample_data <folder>: writes the sample game data into the folder (the game's files and
// default.xex with the image's own data), for the program to start on.
#include <cstdio>
#include <filesystem>
#include <string>

#include "rex/logging.h"
#include "rex/runtime.h"
#include "sample_data/sample_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane_sample_data <game data folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::string error;
  if (!sample_data::WriteGameFiles(folder, nullptr, &error)) {
    std::fprintf(stderr, "corvane_sample_data: %s\n", error.c_str());
    return 1;
  }
  // The image as the program lays it, so the file holds only what the sample adds.
  rex::Runtime runtime;
  if (!runtime.Setup(rex::PPCImageInfo{})) {
    std::fprintf(stderr, "corvane_sample_data: no guest memory for the image\n");
    return 1;
  }
  if (!sample_data::WriteEntryImage(folder, runtime.base(), &error)) {
    std::fprintf(stderr, "corvane_sample_data: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
