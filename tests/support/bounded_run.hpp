#pragma once
// Runs the built program under a memory ceiling, so that a test of hostile
// input fails instead of exhausting the machine. The release build runs under
// an address-space limit; the sanitizer build, whose shadow memory needs a huge
// address space, under the sanitizer's own resident-memory limit.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

// Enough for any honest run of the command line; far below what the hostile
// inputs would take without their bounds.
inline constexpr long MEMORY_CEILING_MB = 1536;

struct BoundedRun {
  int status = -1;  // exit status; -1 when killed
  std::string out, err;
};

inline std::string shell_quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline BoundedRun run_bounded(const std::string& binary, const std::string& args,
                              const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch / "bounded-stdout.txt", err = scratch / "bounded-stderr.txt";
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "ASAN_OPTIONS=detect_leaks=0:hard_rss_limit_mb=" + std::to_string(MEMORY_CEILING_MB) + " ";
#else
  const std::string limit = "prlimit --as=" + std::to_string(MEMORY_CEILING_MB * 1024 * 1024) + " ";
#endif
  const std::string cmd = limit + shell_quoted(binary) + " " + args + " >" + shell_quoted(out) + " 2>" + shell_quoted(err);
  const int rc = std::system(cmd.c_str());
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

}  // namespace test_support
