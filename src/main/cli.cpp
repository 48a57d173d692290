/*
 * Turns the argument list into one call: run looks args[0] up in a table, checks the entry count
 * and switches to the matching handler. Handlers receive either the paths they need or the whole
 * list, from which they read their own options. Results go to standard output through print, while
 * failures travel back as a message for the caller to show. An unknown subcommand and one with too
 * few entries both give the usage text.
 */
#include "main/cli.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "document/pipeline.hpp"
#include "fixtures/run.hpp"
#include "lettering/kerning.hpp"
#include "main/args.hpp"
#include "main/bench_command.hpp"
#include "main/digitize_command.hpp"
#include "main/font_commands.hpp"
#include "main/vision_command.hpp"
#include "ui/appicon/app_icon.hpp"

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

namespace {

enum class Sub { Digitize, Convert, Export, Fixtures, MakeFont, ImportInkstitchFont, PreviewFont, Icon, BenchDigitize, Vision };

struct SubInfo {
  std::string_view name;
  Sub sub;
  // Fewest entries in args, counting the subcommand's own name: 3 means the name and two operands.
  std::size_t least;
};

// A new subcommand needs a row here, an enumerator in Sub and a case in run; the array size has to
// grow with it.
constexpr std::array<SubInfo, 10> SUBCOMMANDS{{
    {"digitize", Sub::Digitize, 3},
    {"convert", Sub::Convert, 3},
    {"export", Sub::Export, 3},
    {"fixtures", Sub::Fixtures, 2},
    {"make-font", Sub::MakeFont, 3},
    {"import-inkstitch-font", Sub::ImportInkstitchFont, 3},
    {"preview-font", Sub::PreviewFont, 3},
    {"icon", Sub::Icon, 2},
    {"bench-digitize", Sub::BenchDigitize, 3},
    {"vision", Sub::Vision, 2},
}};

// Icon sizes: the default is the embedded image's own size; requests outside
// the smallest useful toolbar icon to four times the embedded image are refused
// so no size can ask for an impossible image.
constexpr std::uint64_t ICON_DEFAULT = ui::theme::APP_ICON_SIDE;
constexpr std::uint64_t ICON_MIN = 16, ICON_MAX = 4096;

std::unexpected<std::string> usage() { return std::unexpected(std::string(USAGE)); }

// Adds no line break, so callers end their own lines. The flush makes each line appear at once
// even when output goes to a pipe.
void print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

std::chrono::year_month_day today_utc() {
  return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
}

}  // namespace

std::expected<void, std::string> convert(const std::string& input, const std::string& output) {
  auto done = document::convert(input, output);
  if (!done) return std::unexpected(done.error());
  print(std::to_string(done->stitches) + " stitches, " + std::to_string(done->colours) + " colours \u2192 " + output +
        "\n");
  return {};
}

namespace {

// Fonts set without their kerning are named after the export, each once.
std::expected<void, std::string> export_design(const std::string& input, const std::string& output) {
  auto done = document::export_design(input, output);
  // Printed before the result is looked at, so the notes appear even when the export failed.
  for (const std::string& note : lettering::kerning::take_dropped_notes()) print("note: " + note + "\n");
  return done;
}

}  // namespace

std::expected<void, std::string> icon(const std::string& output, const std::vector<std::string>& args) {
  const auto n = opt_number(args, "--size");
  // The size stays 64 bits wide until the range check has passed; narrowing first could wrap a
  // huge request into the accepted range.
  const std::uint64_t size = n ? to_count(*n) : ICON_DEFAULT;
  if (size < ICON_MIN || size > ICON_MAX)
    return std::unexpected("--size must be from " + std::to_string(ICON_MIN) + " to " + std::to_string(ICON_MAX) +
                           " pixels");
  const imageio::Image img = ui::theme::app_icon_sized(static_cast<std::uint32_t>(size));
  // The first factor is widened so that the whole product, four bytes per pixel, is computed in 64
  // bits. The buffer must hold at least that much before the image is saved.
  const std::uint64_t need = std::uint64_t{img.width} * img.height * 4;
  if (img.rgba.size() < need) return std::unexpected("icon buffer has the wrong size");
  return imageio::save(output, img);
}

std::expected<void, std::string> run(const std::vector<std::string>& args) {
  if (args.empty()) return usage();
  const SubInfo* info = nullptr;
  for (const SubInfo& s : SUBCOMMANDS) {
    if (s.name == args[0]) info = &s;
  }
  // This check is what lets the cases below, and the handlers they call, index args[1] and args[2]
  // without testing the size again.
  if (!info || args.size() < info->least) return usage();
  switch (info->sub) {
    case Sub::Convert: return convert(args[1], args[2]);
    case Sub::Export: return export_design(args[1], args[2]);
    case Sub::Icon: return icon(args[1], args);
    // The date is passed in from here, taken in UTC, so the local time zone has no effect on it.
    case Sub::Fixtures: return fixtures::run(args[1], today_utc(), [](std::string_view line) { print(std::string(line)); });
    case Sub::MakeFont: return make_font_command(args);
    case Sub::ImportInkstitchFont: return import_inkstitch_font_command(args);
    case Sub::PreviewFont: return preview_font_command(args);
    case Sub::Digitize: return digitize_command(args);
    case Sub::BenchDigitize: return bench_digitize_command(args);
    case Sub::Vision: return vision_command(args);
  }
  // Each enumerator returns from the switch; this keeps a return on the path the compiler still
  // sees after it.
  return usage();
}

}  // namespace cli
