#pragma once
// The stitch-font subcommands: make-font, import-inkstitch-font, preview-font.
#include <expected>
#include <string>

#include "main/args.hpp"

namespace cli {

// `make-font <font.ttf> <dir> [--height MM] [--name NAME] [--chars TEXT] [--license TEXT]`.
std::expected<void, std::string> make_font_command(const Args& args);

// `import-inkstitch-font <folder> <dir>`.
std::expected<void, std::string> import_inkstitch_font_command(const Args& args);

// `preview-font <dir> <out.png> [--text T] [--height MM]`.
std::expected<void, std::string> preview_font_command(const Args& args);

// The number in its shortest decimal form without an exponent (10, 7.5).
std::string shortest_decimal(double v);

}  // namespace cli
