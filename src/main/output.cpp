/*
 * Turns a stitch plan or a stored design into one output file, with the lower-cased extension of
 * the path choosing the writer. export_design loads the document, fills its stitch caches,
 * assembles the plan and passes it to write_output under the design's name. An error from any step
 * is returned unchanged.
 */
#include "main/output.hpp"

#include <span>

#include "design/project/project.hpp"
#include "formats/format.hpp"
#include "formats/svg.hpp"
#include "imageio/imageio.hpp"
#include "lettering/lettering.hpp"
#include "main/args.hpp"
#include "preview/preview.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace cli {

namespace {

// The span only views the text, without a terminating zero, so the text must live until the call
// returns.
std::expected<void, std::string> write_text(const std::string& path, const std::string& text) {
  return imageio::write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::expected<void, std::string> write_output(const std::string& path, const stitch::Pattern& plan,
                                              std::string_view label) {
  const std::string ext = lower_ext(path);
  if (ext == "png") {
    const imageio::Image img = preview::render(plan, PREVIEW_BACKGROUND, PREVIEW_SCALE);
    auto png = imageio::encode_png(img);
    if (!png) return std::unexpected(png.error());
    return imageio::write_file(path, *png);
  }
  const auto format = formats::Format::from_ext(ext);
  if (!format) return std::unexpected("unknown output format ." + ext);
  auto bytes = formats::write(*format, plan, label, formats::ExportOptions{});
  if (!bytes) return std::unexpected(bytes.error());
  return imageio::write_file(path, *bytes);
}

std::expected<void, std::string> export_design(const std::string& input, const std::string& output) {
  auto loaded = design::project::load(input);
  if (!loaded) return std::unexpected(loaded.error());
  design::Design& d = loaded->design;
  const std::string ext = lower_ext(output);

  // assemble receives no font cache, so the stitches that depend on fonts have to be made first.
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  const stitch::Pattern plan = stitch::plan::assemble(d, d.sewing);

  // Must be tested before write_output, which would treat the same extension as a drawing of the
  // stitches.
  if (ext == "svg") return write_text(output, formats::svg::cut_lines(d));
  if (ext == "html") return std::unexpected(std::string("HTML worksheets are not part of this build"));
  return write_output(output, plan, d.name);
}

std::filesystem::path bundle_path(const std::filesystem::path& folder, std::string_view name, std::string_view ext) {
  std::string file(name);
  // Appended, not substituted, so dots in the name survive: "v1.2" with "dst" gives "v1.2.dst".
  file += '.';
  file += ext;
  return folder / file;
}

std::string io_error_text(const std::error_code& ec) { return ec.message(); }

}  // namespace cli
