#include <cstdio>
#include <string>
#include <vector>

#include "main/cli.hpp"
#include "main/entry.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args = cli::program_args(argc, argv);
  if (cli::wants_window(args)) {
    std::fprintf(stderr, "%s\n", cli::NO_WINDOW);
    return 1;
  }
  auto r = cli::run(args);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  return 0;
}
