#pragma once
// Command-line front end: runs a subcommand and returns success or one message.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

extern const std::string_view USAGE;

// Runs the subcommand named by args[0]; reports go to standard output.
std::expected<void, std::string> run(const std::vector<std::string>& args);

}  // namespace cli
