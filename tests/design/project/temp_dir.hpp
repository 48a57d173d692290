#pragma once
// The shared scratch folder and file reading, and this folder's fixtures.
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "support/source_dir.hpp"

namespace design::project::testing {

using test_support::slurp;
using test_support::TempDir;

inline std::filesystem::path fixture(const std::string& name) {
  return test_support::source_dir() / "tests/design/project/fixtures" / name;
}

}  // namespace design::project::testing
