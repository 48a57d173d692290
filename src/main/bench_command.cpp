/*
 * Runs the digitize benchmark on a folder of cases, saves the report it returns and then prints
 * the same text. A failed run or a failed save returns its error before anything is printed.
 */
#include "main/bench_command.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "autodigitize/bench/run.hpp"
#include "files/files.hpp"

namespace cli {

std::expected<void, std::string> bench_digitize_command(const Args& args) {
  // Indexing args[1] and args[2] relies on the caller having checked for at least three entries.
  const std::filesystem::path out(args[2]);
  std::optional<std::filesystem::path> reference;
  if (auto r = opt_text(args, "--reference")) reference = *r;
  const auto report = autodigitize::bench::run(args[1], out, reference);
  if (!report) return std::unexpected(report.error());
  // A failed write leaves the last report whole.
  if (auto saved = files::write_atomic(out / "report.md", *report); !saved) return saved;
  const std::string shown = *report + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace cli
