#include <cstdio>
#include <string>
#include <vector>

#include "main/cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.starts_with("-psn_")) continue;
    args.push_back(std::move(a));
  }
  if (args.empty()) {
    std::fputs("the window is not part of this build\n", stderr);
    return 1;
  }
  auto r = cli::run(args);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  return 0;
}
