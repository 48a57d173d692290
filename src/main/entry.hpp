#pragma once
// Program entry decisions: window or command line.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// The process arguments without the program name and without every argument
// that begins with "-psn_".
std::vector<std::string> program_args(int argc, const char* const* argv);

// True when an argument is an existing regular file named *.vlm or *.sfp (any case).
bool is_document_arg(const std::string& arg);

// No arguments, or only design documents: the window opens.
bool wants_window(const std::vector<std::string>& args);

// Inner window size from a "WIDTHxHEIGHT" text (white space around either half
// allowed); 1440 x 920 when it does not read.
std::pair<std::int32_t, std::int32_t> window_size(const std::optional<std::string>& value);

}  // namespace cli
