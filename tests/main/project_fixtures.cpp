// The project tests' fixture folder, for the document tests that reuse their
// seed files.
#include "design/project/temp_dir.hpp"

namespace design::project::testing {

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/design/project/fixtures" / name;
}

}  // namespace design::project::testing
