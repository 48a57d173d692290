#pragma once
// `bench-digitize <cases-dir> <out-dir> [--reference PACKAGE]`: the digitize
// benchmark's report, saved as report.md in the output folder and printed.
#include <expected>
#include <string>

#include "main/args.hpp"

namespace cli {

std::expected<void, std::string> bench_digitize_command(const Args& args);

}  // namespace cli
