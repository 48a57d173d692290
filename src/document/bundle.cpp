/*
 * Plans a design's stitches once and writes a whole set of files from that one plan, so the
 * machine files, pictures and worksheet agree with each other. Planning comes before any writing,
 * so a design that cannot be planned produces no files. Each later step returns its error at once,
 * and files written before it stay in the folder. The caller gets the plan and needle plan back
 * for further use.
 */
#include "document/bundle.hpp"

#include <algorithm>
#include <cassert>
#include <span>
#include <utility>

#include "design/project/project.hpp"
#include "document/pipeline.hpp"
#include "formats/format.hpp"
#include "formats/svg.hpp"
#include "imageio/imageio.hpp"
#include "polyops/polyops.hpp"
#include "production/needles.hpp"
#include "production/presets.hpp"

namespace document {

namespace {

// The result is a view that owns nothing, so the text must outlive it; the callers pass strings
// that live past the write.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool has_applique(const design::Design& design) {
  return std::ranges::any_of(design.objects,
                             [](const design::EmbObject& o) { return o.style == design::params::Style::Applique; });
}

}  // namespace

std::filesystem::path bundle_path(const std::filesystem::path& folder, std::string_view stem, std::string_view ext) {
  // The extension is appended as text, so a stem with a dot survives: "rose.v2" with "cut.svg"
  // gives "rose.v2.cut.svg", where replace_extension would drop ".v2".
  return folder / (std::string(stem) + "." + std::string(ext));
}

std::expected<Bundle, std::string> write_bundle(const std::filesystem::path& folder, std::string_view stem,
                                                design::Design& design, std::chrono::year_month_day today) {
  lettering::FontCache fonts;
  auto planned = plan(design, fonts);
  if (!planned) return std::unexpected(planned.error());
  // The plan is moved out here, so the code below has to use bundle.plan and leave planned alone.
  Bundle bundle{std::move(*planned), {}};
  bundle.needle_plan = production::needle_plan(design, bundle.plan, BUNDLE_NEEDLES, {});
  formats::ExportOptions options;
  // One needle per colour block of the file, so a block that sews nothing
  // cannot shift the needles of the blocks after it.
  options.needles = production::block_needles(design, bundle.plan, BUNDLE_NEEDLES, {});
  const auto path = [&](std::string_view ext) { return bundle_path(folder, stem, ext); };

  if (auto saved = design::project::save(design, path("vlm")); !saved) return std::unexpected(saved.error());
  for (const formats::Format format : {formats::Format::Dst, formats::Format::Dsb}) {
    auto bytes = formats::write(format, bundle.plan, design.name, options);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto w = imageio::write_file(path(format.ext()), *bytes); !w) return std::unexpected(w.error());
  }
  // One picture serves both the png file and the worksheet. It is passed to worksheet_page as a
  // copy.
  auto png = formats::worksheet::preview_png(bundle.plan, design.fabric);
  if (!png) return std::unexpected(png.error());
  if (auto w = imageio::write_file(path("png"), *png); !w) return std::unexpected(w.error());
  // The first machine family is the 15-needle one the bundle is made for.
  assert(production::machines().front().needles == BUNDLE_NEEDLES);
  auto page = worksheet_page(design, bundle.plan, stem, *png, today);
  if (!page) return std::unexpected(page.error());
  if (auto w = imageio::write_file(path("worksheet.html"), bytes_of(*page)); !w) return std::unexpected(w.error());
  auto drawing = formats::write(formats::Format::Svg, bundle.plan, design.name, options);
  if (!drawing) return std::unexpected(drawing.error());
  if (auto w = imageio::write_file(path("stitches.svg"), *drawing); !w) return std::unexpected(w.error());
  // Without an applique no cut.svg is written, and one left from an earlier run is not removed.
  if (has_applique(design)) {
    const auto cut = polyops::guarded([&] { return formats::svg::cut_lines(design); });
    if (!cut) return std::unexpected(cut.error());
    if (auto w = imageio::write_file(path("cut.svg"), bytes_of(*cut)); !w) return std::unexpected(w.error());
  }
  return bundle;
}

}  // namespace document
