/*
 * Turns a design into a stitch plan and a plan into the file its extension asks for. export_design
 * loads and plans a document, handles svg and html itself because they need the design, and leaves
 * the rest to write_output. convert has no design: it reads a machine file into a pattern and goes
 * straight to write_output. worksheet_page fills in a setup for the first machine and hands over
 * to worksheet_html. Errors travel as strings in std::expected, and the first one ends the work.
 */
#include "document/pipeline.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>

#include "design/project/project.hpp"
#include "formats/format.hpp"
#include "formats/svg.hpp"
#include "formats/worksheet.hpp"
#include "imageio/file_bytes.hpp"
#include "imageio/imageio.hpp"
#include "polyops/polyops.hpp"
#include "preview/preview.hpp"
#include "production/needles.hpp"
#include "production/presets.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "text/path.hpp"

namespace document {

namespace {

std::expected<void, std::string> write_text(const std::string& path, const std::string& text) {
  return imageio::write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::expected<stitch::Pattern, std::string> plan(design::Design& design, lettering::FontCache& fonts) {
  return polyops::guarded([&]() -> std::expected<stitch::Pattern, std::string> {
    // Has to come before assemble, which works from the blocks stored in the design. Filling those
    // caches is why the design is not const.
    if (auto made = stitch::ensure_cache(design, fonts); !made) return std::unexpected(made.error());
    return stitch::plan::assemble(design, design.sewing);
  });
}

std::expected<void, std::string> write_output(const std::string& path, const stitch::Pattern& plan,
                                              std::string_view label, const formats::ExportOptions& options) {
  const std::string ext = text::lower_ext(path);
  // Handled before the format lookup because a preview is rendered from the plan and encoded as an
  // image, not written by formats::write.
  if (ext == "png") {
    // A smaller scale is no error: the note goes to stderr and the export continues. If 8.5 pixels
    // per mm is the most that fits, the note names 12 as the wanted scale and 8.50 as the one
    // used.
    if (const float fits = preview::fitting_scale(plan, PREVIEW_SCALE); fits < PREVIEW_SCALE) {
      std::fprintf(stderr,
                   "note: the design is too large for a preview at %g pixels per mm; it is drawn at %.2f pixels per mm\n",
                   static_cast<double>(PREVIEW_SCALE), static_cast<double>(fits));
    }
    const imageio::Image img = preview::render(plan, PREVIEW_BACKGROUND, PREVIEW_SCALE);
    auto png = imageio::encode_png(img);
    if (!png) return std::unexpected(png.error());
    return imageio::write_file(path, *png);
  }
  const auto format = formats::Format::from_ext(ext);
  if (!format) return std::unexpected("unknown output format ." + ext);
  auto bytes = formats::write(*format, plan, label, options);
  if (!bytes) return std::unexpected(bytes.error());
  return imageio::write_file(path, *bytes);
}

std::expected<void, std::string> export_design(const std::string& input, const std::string& output) {
  auto loaded = design::project::load(input);
  if (!loaded) return std::unexpected(loaded.error());
  design::Design& d = loaded->design;
  const std::string ext = text::lower_ext(output);

  // Declared here so that the cache lasts through the planning call, which takes it by reference.
  lettering::FontCache fonts;
  auto p = plan(d, fonts);
  if (!p) return std::unexpected(p.error());

  // Must be decided before write_output, which would turn the same extension into the stitch
  // drawing instead of the cutting lines.
  if (ext == "svg") {
    const auto cut = polyops::guarded([&] { return formats::svg::cut_lines(d); });
    if (!cut) return std::unexpected(cut.error());
    return write_text(output, *cut);
  }
  const production::MachinePreset machine = production::machines().front();
  if (ext == "html") {
    // The system clock counts in UTC, so this is the UTC day: at 23:30 in a zone five hours
    // behind, the sheet carries the next day's date.
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    // The preview result is passed on unchecked, since worksheet_html reports its failure with an
    // explanation.
    auto page = worksheet_page(d, *p, std::filesystem::path(input).stem().string(),
                               formats::worksheet::preview_png(*p, d.fabric), std::chrono::year_month_day{today});
    if (!page) return std::unexpected(page.error());
    return write_text(output, *page);
  }
  formats::ExportOptions options;
  // Needles are assigned for the first machine preset with nothing loaded, matching the
  // assumptions of worksheet_page.
  options.needles = production::block_needles(d, *p, machine.needles, {});
  return write_output(output, *p, d.name, options);
}

std::expected<std::string, std::string> worksheet_page(const design::Design& design, const stitch::Pattern& plan,
                                                       std::string_view document_stem,
                                                       std::expected<std::vector<std::uint8_t>, std::string> preview,
                                                       std::chrono::year_month_day today) {
  // The loaded list stays empty and inches stays false, so the sheet assumes bare needles. With
  // stem "rose" and extension "dst" the machine file is named "rose.dst".
  SheetSetup setup;
  setup.machine = production::machines().front();
  setup.machine_file = std::string(document_stem) + "." + std::string(setup.machine.format.ext());
  return worksheet_html(design, plan, setup, std::move(preview), today);
}

std::expected<std::string, std::string> worksheet_html(const design::Design& design, const stitch::Pattern& plan,
                                                       const SheetSetup& setup,
                                                       std::expected<std::vector<std::uint8_t>, std::string> preview,
                                                       std::chrono::year_month_day today) {
  // Checked first because the picture is moved out of preview further down, which needs a value to
  // be there.
  if (!preview) return std::unexpected("the worksheet preview couldn't be made (" + preview.error() + ")");
  formats::worksheet::Sheet sheet;
  sheet.needle_plan = production::needle_plan(design, plan, setup.machine.needles, setup.loaded);
  sheet.machine = setup.machine.name;
  sheet.machine_file = setup.machine_file;
  sheet.preview_png = std::move(*preview);
  sheet.loaded = setup.loaded;
  // The sheet borrows the design and the plan through pointers, so it must not outlive this call;
  // the page is returned as a string of its own.
  sheet.design = &design;
  sheet.pattern = &plan;
  sheet.spm = setup.machine.spm;
  sheet.needles = setup.machine.needles;
  sheet.inches = setup.inches;
  return formats::worksheet::html(sheet, today);
}

std::expected<Converted, std::string> convert(const std::string& input, const std::string& output) {
  const std::string ext = text::path_ext(input);
  const auto format = formats::Format::from_ext(ext);
  if (!format) return std::unexpected("unknown input format ." + ext);
  auto bytes = imageio::read_file_bytes(input);
  if (!bytes) return std::unexpected(bytes.error());
  auto p = formats::read(*format, bytes->view());
  if (!p) return std::unexpected(p.error());
  // A machine file brings no design, so a fixed label stands in for the design's name and the
  // export options keep their defaults.
  if (auto w = write_output(output, *p, "converted"); !w) return std::unexpected(w.error());
  return counted(*p);
}

Converted counted(const stitch::Pattern& plan) {
  // Colour changes separate blocks, so counting starts at one: two changes make three blocks.
  Converted c{0, 1};
  for (const stitch::Stitch& s : plan.stitches) {
    // The comparison adds 1 or 0, so jumps, trims and stops do not count as stitches.
    c.stitches += s.cmd == stitch::Cmd::Stitch;
    c.colours += s.cmd == stitch::Cmd::ColorChange;
  }
  // A blank design whose file lists no thread has no colour to count.
  c.colours = std::min(c.colours, plan.colors.size());
  return c;
}

}  // namespace document
