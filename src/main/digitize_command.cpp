/*
 * Takes artwork from an image file to a written design. The options are read first and checked
 * against the image, optional vision steps add a subject mask and recognised words to them, and
 * the engine then analyses the image and builds the objects into a design. The stitch plan comes
 * from the build or is made afterwards, and is used for the output file and the printed summary.
 * Progress, the photo hint and failures stay out of standard output. Each step returns its error
 * at once, so nothing is written unless all the earlier steps succeeded.
 */
#include "main/digitize_command.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

#include "autodigitize/mod/build.hpp"
#include "autodigitize/mod/fit.hpp"
#include "autodigitize/mod/nothing_sewn.hpp"
#include "design/project/project.hpp"
#include "document/pipeline.hpp"
#include "imageio/imageio.hpp"
#include "lettering/lettering.hpp"
#include "production/library.hpp"
#include "text/case.hpp"
#include "text/path.hpp"
#include "vision/words.hpp"

namespace cli {

namespace {

using autodigitize::AutoOpts;
using autodigitize::Preset;

constexpr int HEX = 16;
constexpr std::uint32_t BYTE = 0xFF;
constexpr int RED_SHIFT = 16, GREEN_SHIFT = 8;
// Plan positions are in tenths of a millimetre.
constexpr double UNITS_PER_MM = 10.0;
constexpr std::string_view DOCUMENT_EXT = ".vlm";

struct PresetName {
  std::string_view text;
  Preset preset;
};
// Names are matched exactly, case included; "line-art" and "lineart" select the same preset.
constexpr PresetName PRESET_NAMES[] = {
    {"logo", Preset::Logo}, {"line-art", Preset::LineArt}, {"lineart", Preset::LineArt}, {"photo", Preset::Photo}};

void print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Progress and hints go to standard error so that standard output carries just the report.
void print_error(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

constexpr const char* PHOTO_HINT = "hint: the artwork looks like a photograph; try --preset photo\n";

// A missing option means the logo preset, but an unknown name is an error instead of a silent
// fallback.
std::expected<Preset, std::string> preset_of(const Args& args) {
  const auto value = opt_text(args, "--preset");
  if (!value) return Preset::Logo;
  for (const auto& p : PRESET_NAMES)
    if (p.text == *value) return p.preset;
  return std::unexpected("unknown preset \"" + *value + "\" (logo, line-art or photo)");
}

// Widths outside (0, 1000] mm would give a 1 mm design or a working image
// far beyond what any hoop holds.
std::expected<std::optional<double>, std::string> width_of(const Args& args) {
  const auto n = opt_number(args, "--width");
  if (!n) return std::nullopt;
  if (*n > 0.0 && *n <= MAX_WIDTH_MM) return n;
  // The text can be dereferenced here because a number was already read from that same option.
  return std::unexpected("--width takes a width in millimetres above 0 and up to 1000, not \"" +
                         *opt_text(args, "--width") + "\"");
}

std::expected<std::optional<production::Palette>, std::string> chart_of(const Args& args) {
  // The result has three outcomes: an error for an unknown name, a palette, or an empty optional
  // when no name was given and the library has no preferred chart.
  const production::Library library = production::Library::load().library;
  const auto name = opt_text(args, "--chart");
  if (!name) return library.preferred_chart();
  // Both sides are folded to lower case, ASCII letters only, and the first palette that matches
  // wins.
  const std::string wanted = text::ascii_lower(*name);
  for (auto& p : library.all_palettes())
    if (text::ascii_lower(p.name) == wanted) return std::optional(std::move(p));
  return std::unexpected("no thread chart called \"" + *name + "\"");
}

// The extent of the plan's stitches and jumps, mm.
geom::Pt plan_size(const stitch::Pattern& plan) {
  std::optional<std::array<std::int32_t, 4>> box;  // min x, min y, max x, max y
  for (const auto& s : plan.stitches) {
    if (s.cmd != stitch::Cmd::Stitch && s.cmd != stitch::Cmd::Jump) continue;
    // The box starts at the first counted position, not at zero, so a design lying away from the
    // origin is not measured as reaching back to it.
    if (!box) box = {s.x, s.y, s.x, s.y};
    auto& b = *box;
    b = {std::min(b[0], s.x), std::min(b[1], s.y), std::max(b[2], s.x), std::max(b[3], s.y)};
  }
  if (!box) return {0.0, 0.0};
  const auto& b = *box;
  // Converting to double before subtracting keeps far-apart 32-bit positions from overflowing.
  // With x running from -250 to 250 the width is 500 units, or 50.0 mm.
  return {(double(b[2]) - double(b[0])) / UNITS_PER_MM, (double(b[3]) - double(b[1])) / UNITS_PER_MM};
}

std::size_t count(const stitch::Pattern& plan, stitch::Cmd cmd) {
  return static_cast<std::size_t>(
      std::count_if(plan.stitches.begin(), plan.stitches.end(), [cmd](const auto& s) { return s.cmd == cmd; }));
}

// Distinct threads of the plan; each colour block beyond them is one more re-threading.
std::size_t thread_count(const stitch::Pattern& plan) {
  // Works on a copy because sorting would disturb the block order in the plan. Threads 0, 1, 0
  // sort to 0, 0, 1 and count as 2, although the plan may sew three blocks.
  std::vector<std::size_t> threads = plan.threads;
  std::sort(threads.begin(), threads.end());
  return static_cast<std::size_t>(std::unique(threads.begin(), threads.end()) - threads.begin());
}

// The extension, in any letter case, decides the format: a document saves the editable design,
// anything else writes the plan. The file's stem becomes the name either way, but only the
// document branch changes the design itself.
std::expected<void, std::string> write(design::Design& design, const stitch::Pattern& plan, const std::string& out) {
  const std::string name = std::filesystem::path(out).stem().string();
  if (text::ascii_lower(out).ends_with(DOCUMENT_EXT)) {
    design.name = name;
    return design::project::save(design, out);
  }
  return document::write_output(out, plan, name);
}

// The plan the build made while choosing the sewing order, or, when it made
// none, the design planned now.
std::expected<stitch::Pattern, std::string> plan_of(autodigitize::AutoResult& result, design::Design& design) {
  // Moves the plan out of the result, so result.plan must not be read after this call; the notes
  // and the object and block counts stay usable.
  if (result.plan) return std::move(*result.plan);
  lettering::FontCache fonts;
  return document::plan(design, fonts);
}

// The fewest colour blocks the stacking of the objects allows, after the blocks sewn.
std::string forced_text(const autodigitize::AutoResult& result) {
  if (result.objects == 0) return "";
  return " (stacking forces " + std::to_string(result.forced_blocks) + ")";
}

void report(const autodigitize::AutoResult& result, const stitch::Pattern& plan, const std::string& out) {
  for (const auto& note : result.notes) print("note: " + note + "\n");
  const geom::Pt size = plan_size(plan);
  char dims[64];
  std::snprintf(dims, sizeof dims, "%.1f\u00d7%.1f mm", size.x, size.y);
  print(std::to_string(result.objects) + " objects, " + std::to_string(thread_count(plan)) + " colours in " +
        std::to_string(plan.colors.size()) + " colour blocks" + forced_text(result) + ", " +
        std::to_string(count(plan, stitch::Cmd::Stitch)) + " stitches, " +
        std::to_string(count(plan, stitch::Cmd::Trim)) + " trims, " + dims + " \u2192 " + out + "\n");
}

}  // namespace

std::optional<std::string> ProgressLines::line(float done, std::chrono::steady_clock::time_point now) {
  // Only a line that is really given moves the clock. Calls refused here leave `last` alone, so
  // frequent reports cannot keep pushing the next line back.
  if (now - last < PROGRESS_EVERY) return std::nullopt;
  last = now;
  // Clamped before rounding, so a fraction slightly outside 0 to 1 still prints as 0% or 100%;
  // 0.404 prints as 40%.
  const long percent = std::lround(std::clamp(done, 0.0f, 1.0f) * PERCENT);
  return "digitizing: " + std::to_string(percent) + "%\n";
}

std::expected<autodigitize::Rgb, std::string> drop_colour(std::string_view item) {
  const auto refuse = [&] {
    return std::unexpected("--drop takes colours like ffffff, not \"" + std::string(item) + "\"");
  };
  std::string_view digits = item;
  while (digits.starts_with('#')) digits.remove_prefix(1);
  // The number reader does not accept a plus sign, so one is removed here, after the "#" marks.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return refuse();
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, HEX);
  // Refuses trailing characters that are not hexadecimal as well as values that do not fit in 32
  // bits.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return refuse();
  // "ff8000" gives red 255, green 128, blue 0. Short items are not expanded: "ff" is the value 255
  // and so comes out as pure blue.
  return autodigitize::Rgb{static_cast<std::uint8_t>((v >> RED_SHIFT) & BYTE),
                           static_cast<std::uint8_t>((v >> GREEN_SHIFT) & BYTE), static_cast<std::uint8_t>(v & BYTE)};
}

std::expected<AutoOpts, std::string> digitize_options(const Args& args) {
  const auto preset = preset_of(args);
  if (!preset) return std::unexpected(preset.error());
  // The preset has to come first because it supplies the whole set of options; the switches below
  // then override single fields, and those not given keep the preset's values.
  AutoOpts o = AutoOpts::for_preset(*preset);
  if (const auto n = opt_number(args, "--colors")) {
    // No colour at all, or one that swallows the marks with the paper, sews nothing.
    if (to_count(*n) < 1)
      return std::unexpected("--colors takes a number of thread colours of 1 or more, not \"" +
                             *opt_text(args, "--colors") + "\"");
    // Fractions are cut off, so 3.7 asks for 3 colours, while 0.9 becomes 0 and was already
    // refused above.
    o.colours = static_cast<std::size_t>(to_count(*n));
  }
  const auto width = width_of(args);
  if (!width) return std::unexpected(width.error());
  // Two layers: the outer one said there was no error, this one says whether a width was given at
  // all.
  if (*width) o.width_mm = **width;
  if (const auto n = opt_number(args, "--spacing")) o.spacing = *n;
  if (const auto n = opt_number(args, "--angle")) o.angle = *n;
  if (const auto n = opt_number(args, "--underlap")) o.underlap = *n;
  if (const auto t = opt_text(args, "--fabric")) o.fabric = *t;
  if (has_switch(args, "--keep-background")) o.remove_background = false;
  if (const auto items = opt_list(args, "--drop"))
    for (const auto& item : *items) {
      // One bad item fails the whole command instead of dropping only the colours that could be
      // read.
      const auto c = drop_colour(item);
      if (!c) return std::unexpected(c.error());
      o.drop.push_back(*c);
    }
  return o;
}

std::vector<autodigitize::Rebuild> words_of(const std::vector<vision::FoundText>& found, std::size_t image_w,
                                            std::size_t image_h, double width_mm) {
  // Millimetres per pixel, the same for both axes so the words keep their proportions. The lower
  // bound of 1 avoids dividing by zero for an image without width.
  const double s = width_mm / static_cast<double>(std::max<std::size_t>(image_w, 1));
  // Half the design's size, subtracted to move the origin from the image's corner to its centre.
  // An image of 2000 by 1000 pixels at 100 mm has a scale of 0.05 and a half of (50, 25), so pixel
  // (0, 0) lands at (-50, -25) and (2000, 1000) at (50, 25).
  const geom::Pt half{s * static_cast<double>(image_w) / 2.0, s * static_cast<double>(image_h) / 2.0};
  std::vector<autodigitize::Rebuild> words;
  for (const auto& t : found) {
    autodigitize::Rebuild w{t.text, {}};
    for (std::size_t k = 0; k < w.corners.size(); ++k) w.corners[k] = t.corners[k] * s - half;
    words.push_back(std::move(w));
  }
  return words;
}

std::expected<void, std::string> digitize_command(const Args& args) {
  const auto image = imageio::load(args[1]);
  if (!image) return std::unexpected(image.error());
  auto opts = digitize_options(args);
  if (!opts) return std::unexpected(opts.error());
  // Tested before the vision steps, so an image that will be refused does not run through them
  // first.
  if (auto refused = autodigitize::too_tall(*image, *opts)) return std::unexpected(*refused);
  design::Design design;
  // Any threads a new design starts with are removed, so the build begins with an empty list.
  design.threads.clear();
  if (has_switch(args, "--vision-background")) {
    auto mask = vision::foreground(*image);
    if (!mask) return std::unexpected(mask.error());
    opts->subject = autodigitize::Subject{std::make_shared<const vision::Mask>(std::move(*mask))};
  }
  if (has_switch(args, "--lettering")) {
    const auto found = vision::recognize_words(*image);
    if (!found) return std::unexpected(found.error());
    // Uses the final width from the options, so it has to come after they are read; the words
    // would otherwise be scaled differently from the artwork.
    opts->words = words_of(*found, image->width, image->height, opts->width_mm);
  }
  const auto chart = chart_of(args);
  if (!chart) return std::unexpected(chart.error());

  // Starting the clock now keeps runs shorter than PROGRESS_EVERY free of progress lines. The same
  // object serves both engine calls below, so the spacing carries over from one to the next.
  ProgressLines lines{std::chrono::steady_clock::now()};
  const autodigitize::Progress progress = [&](float done) {
    if (auto line = lines.line(done, std::chrono::steady_clock::now())) print_error(*line);
    return true;
  };
  // The chart is passed as a pointer into the local `chart`, null when there is none, so `chart`
  // must outlive this call.
  const auto analysis = autodigitize::analyze(*image, *opts, *chart ? &**chart : nullptr, progress);
  if (!analysis) return std::unexpected("cancelled");
  if (opts->preset != Preset::Photo && autodigitize::looks_photographic(*analysis)) print_error(PHOTO_HINT);
  // Asked before the build, so artwork that would sew nothing ends with a reason and no output
  // file.
  if (auto why = autodigitize::nothing_sewn_reason(*analysis, *opts)) return std::unexpected(std::move(*why));
  auto result = autodigitize::build(*analysis, *opts, design, progress);
  if (!result) return std::unexpected("cancelled");
  const auto plan = plan_of(*result, design);
  if (!plan) return std::unexpected(plan.error());
  const std::string& out = args[2];
  if (auto written = write(design, *plan, out); !written) return written;
  // Comes after the write, so a summary naming the output appears only once that file has been
  // written.
  report(*result, *plan, out);
  return {};
}

}  // namespace cli
