#pragma once
// The shared scratch folder and file reading, and this folder's fixtures.
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace design::project::testing {

using test_support::slurp;
using test_support::TempDir;

std::filesystem::path fixture(const std::string& name);

}  // namespace design::project::testing
