#include "main/cli.hpp"

namespace cli {

const std::string_view USAGE =
    "usage: velmora [digitize <image> <out> [--preset logo|line-art|photo] [--colors N] "
    "[--width MM] [--spacing MM] [--angle DEG] [--underlap MM] [--fabric NAME] [--chart NAME] "
    "[--keep-background] [--drop RRGGBB,...] [--vision-background] [--lettering] | "
    "convert <in> <out> | export <in.vlm> <out> | fixtures <dir> | "
    "make-font <font.ttf> <dir> [--height MM] [--name NAME] | "
    "import-inkstitch-font <folder> <dir> | preview-font <dir> <out.png> [--text T] [--height MM] | "
    "icon <out.png> [--size PX] | bench-digitize <cases-dir> <out-dir> [--reference PACKAGE] | "
    "vision <image> [--mask out.png]]";

std::expected<void, std::string> run(const std::vector<std::string>& args) {
  (void)args;
  return std::unexpected(std::string(USAGE));
}

}  // namespace cli
