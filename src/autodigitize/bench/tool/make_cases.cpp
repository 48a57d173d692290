// velmora_bench_cases <folder> [artwork…]: writes the digitize benchmark's own
// cases into the folder, plus one case per further artwork file.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "autodigitize/bench/case_set.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: velmora_bench_cases <folder> [artwork.png ...]\n", stderr);
    return 1;
  }
  const std::vector<std::filesystem::path> extra(argv + 2, argv + argc);
  const auto names = autodigitize::bench::write_case_set(argv[1], extra);
  if (!names) {
    std::fprintf(stderr, "%s\n", names.error().c_str());
    return 1;
  }
  for (const auto& name : *names) std::printf("%s\n", name.c_str());
  return 0;
}
