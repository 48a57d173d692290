#pragma once
// Command-line front end: runs a subcommand and returns success or one message.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

extern const std::string_view USAGE;

// Runs the subcommand named by args[0]; reports go to standard output. A bad
// command line gives the usage text.
std::expected<void, std::string> run(const std::vector<std::string>& args);

// `convert <in> <out>`: a machine file to any output the pipeline writes; prints a summary.
std::expected<void, std::string> convert(const std::string& input, const std::string& output);

// `icon <out.png> [--size PX]`: the application icon at a size clamped to
// 16..4096 pixels (1024 by default), encoder chosen by the extension.
std::expected<void, std::string> icon(const std::string& output, const std::vector<std::string>& args);

}  // namespace cli
