#pragma once
// The checkout the tests run from, for their fixture files: VELMORA_SOURCE_DIR
// when set (CTest sets it), else the folder above the build folder holding the
// test executable. Kept out of compile flags so that test objects are the same
// in every checkout.
#include <cstdlib>
#include <filesystem>

namespace test_support {

inline std::filesystem::path source_dir() {
  if (const char* env = std::getenv("VELMORA_SOURCE_DIR"); env && *env) return env;
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
}

}  // namespace test_support
