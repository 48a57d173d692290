// Bringing outside files into a design: raster artwork under the design, SVG
// artwork as shapes, machine stitch files as hand-placed stitches.
#include <algorithm>
#include <limits>

#include "app/app.hpp"
#include "app/io.hpp"
#include "ui/textures.hpp"
#include "document/pipeline.hpp"
#include "files/files.hpp"
#include "formats/svg.hpp"
#include "stitch/convert/convert.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace app {
namespace {

// A stitch file far beyond any design's size is refused unread. An SVG is
// parsed on the interface thread, so one past what any artwork needs is
// refused before the window stalls on it.
constexpr std::uint64_t MAX_SVG_BYTES = 20'000'000;
// Spells out MAX_SVG_BYTES for the user, so the two have to change together.
constexpr const char* SVG_TOO_LARGE = "it is larger than 20 MB";
constexpr std::uint64_t MAX_STITCH_FILE_BYTES = 64 * files::MIB;

constexpr const char* IMAGE_FAILED = "Couldn't open that image: ";
constexpr const char* SVG_FAILED = "Couldn't import the SVG: ";

platform::FileDialog artwork_dialog() {
  platform::FileDialog d;
  d.kind = platform::FileDialog::Kind::Open;
  d.filter_name = "Artwork";
  d.extensions = {"png", "jpg", "jpeg", "bmp", "gif", "webp", "svg"};
  return d;
}

platform::FileDialog embroidery_dialog() {
  platform::FileDialog d;
  d.kind = platform::FileDialog::Kind::Open;
  d.filter_name = "Embroidery";
  // Built from the list of formats, so a newly added one shows up in the dialog without a change
  // here. SVG is left out because it comes in as shapes through import_svg.
  for (const formats::Format f : formats::ALL_FORMATS) {
    if (f != formats::Format::Svg) d.extensions.emplace_back(f.ext());
  }
  return d;
}

// The picture of an artwork file, refused before decoding when it is too big
// to keep as pixels and a texture.
std::expected<imageio::Image, std::string> read_artwork(const std::filesystem::path& p) {
  // Checks run from cheap to costly: the byte limit while reading, then the picture's dimensions,
  // and only then the decoding, which needs memory for every pixel.
  auto bytes = files::read_regular(p, io::MAX_ARTWORK_BYTES);
  if (!bytes) return std::unexpected(bytes.error());
  auto size = imageio::size_of(*bytes);
  if (!size) return std::unexpected(size.error());
  // The product is formed in 64 bits because two large sides can exceed 32: 70,000 × 70,000 is 4.9
  // billion, past the 4.29 billion limit.
  if (size->width > io::MAX_ARTWORK_SIDE || size->height > io::MAX_ARTWORK_SIDE ||
      std::uint64_t{size->width} * size->height > io::MAX_ARTWORK_PIXELS) {
    return std::unexpected("the picture is " + std::to_string(size->width) + " × " + std::to_string(size->height) +
                           " pixels; artwork can be at most " + std::to_string(io::MAX_ARTWORK_SIDE) +
                           " pixels a side and " + std::to_string(io::MAX_ARTWORK_PIXELS / 1'000'000) +
                           " million pixels");
  }
  return imageio::decode(*bytes);
}

// Moves the objects from `first` on by minus the centre of their points.
void centre_on_hoop(design::Design& d, std::size_t first) {
  // The box starts inside out, with infinite minimums above the maximums, so the first point sets
  // all four sides.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (std::size_t i = first; i < d.objects.size(); ++i) {
    for (const geom::Pt& p : d.objects[i].shape.points()) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
  }
  // Still inside out means there were no points. Going on would add opposite infinities and move
  // the objects by NaN.
  if (x0 > x1) return;
  // Points from x = 10 to x = 50 have their centre at 30, so they move by -30 and end up between
  // -20 and 20.
  const geom::Pt centre{(x0 + x1) / 2, (y0 + y1) / 2};
  for (std::size_t i = first; i < d.objects.size(); ++i) d.objects[i].translate({-centre.x, -centre.y});
}

}  // namespace

// For content that has just been brought in: records the edit and also requests a fit of the view.
void App::mark_placed() {
  mark_edited();
  fit_pending = true;
}

void App::pick_artwork() {
  if (auto p = ask_file(artwork_dialog())) open_artwork(*p);
}

// SVG files are only remembered here, and import_svg reads them once the dialog is confirmed.
// Other files are loaded at once as the backdrop, and the auto-digitize dialog opens only if that
// worked.
void App::open_artwork(const std::filesystem::path& p) {
  if (io::is_svg_name(p)) {
    forms.svg_path = p;
    forms.dialog = Dialog::ImportSvg;
    return;
  }
  if (!load_backdrop(p, true)) return;
  mark_placed();
  forms.dialog = Dialog::Auto;
}

// With place set, the backdrop gets a fresh position, width and opacity. Without it, an existing
// backdrop keeps its settings and only the picture and texture are renewed. If reading fails, the
// old picture, texture and backdrop all stay.
bool App::load_backdrop(const std::filesystem::path& p, bool place) {
  auto image = read_artwork(p);
  if (!image) {
    toast_err(IMAGE_FAILED + image.error());
    return false;
  }
  // The old texture is released before its handle is overwritten; afterwards nothing would be left
  // to free it by.
  if (backdrop_texture) ui::textures::free_gl(*backdrop_texture);
  backdrop_texture = ui::textures::make_gl(*image);
  if (place || !design.backdrop) {
    design::Backdrop b;
    b.path = text::utf8::lossy(p.string());
    b.center = {0, 0};
    b.width_mm = io::backdrop_width_mm(design.hoop, image->width, image->height);
    b.opacity = io::ARTWORK_OPACITY;
    b.visible = true;
    design.backdrop = std::move(b);
  }
  // Moved last, since the texture and the backdrop width are both made from this image above.
  artwork = std::move(*image);
  ++artwork_loads;
  return true;
}

// Every failure returns before the selection or the dialog is touched, so the user can change the
// settings and try again.
void App::import_svg() {
  if (!forms.svg_path) return;
  std::error_code ec;
  // Gives an oversized file its own plain message. If the size cannot be found, the read below
  // goes ahead, reports its own reason and applies the same limit.
  if (const auto size = std::filesystem::file_size(*forms.svg_path, ec); !ec && size > MAX_SVG_BYTES) {
    toast_err(std::string(SVG_FAILED) + SVG_TOO_LARGE);
    return;
  }
  auto bytes = files::read_regular(*forms.svg_path, MAX_SVG_BYTES);
  if (!bytes) {
    toast_err(SVG_FAILED + bytes.error());
    return;
  }
  // No width means the drawn size; otherwise the artwork is scaled to the chosen one.
  const std::optional<double> width = forms.svg_drawn_size ? std::nullopt : std::optional(forms.svg_width);
  auto imported = formats::svg::import(design, *bytes, width);
  if (!imported) {
    toast_err(SVG_FAILED + imported.error());
    return;
  }
  // New shapes sit at the end of the list: with 12 objects of which 3 were added, indices 9 to 11
  // are selected. Capping the count keeps the unsigned subtraction below from wrapping round.
  const std::size_t n = std::min(imported->added, design.objects.size());
  selection.clear();
  for (std::size_t i = design.objects.size() - n; i < design.objects.size(); ++i) {
    selection.push_back(design.objects[i].id);
  }
  char size[64];
  // Bounded by the buffer's size, so an extremely long number is cut short and cannot run past the
  // end.
  std::snprintf(size, sizeof size, "%.1f × %.1f mm", imported->width_mm, imported->height_mm);
  std::string message =
      "Imported " + std::to_string(imported->added) + (imported->added == 1 ? " shape, " : " shapes, ") + size;
  if (imported->skipped > 0) {
    message += "; skipped " + std::to_string(imported->skipped) + " (images, text or gradients)";
  }
  toast(message);
  mark_placed();
  forms.dialog = Dialog::None;
}

void App::pick_embroidery() {
  if (auto p = ask_file(embroidery_dialog())) import_embroidery(*p);
}

// The extension alone picks the reader. The stitches are appended to the open design as objects,
// centred, grouped and selected, while the objects already there stay where they are.
void App::import_embroidery(const std::filesystem::path& p) {
  const std::string ext = text::path_ext(p.filename().string());
  // An unknown extension is turned down before the file is opened.
  const auto format = formats::Format::from_ext(ext);
  if (!format) {
    toast_err("Velmora can't read ." + text::utf8::lossy(ext) + " files");
    return;
  }
  const std::string failed = "Couldn't import " + text::utf8::lossy(p.string()) + ": ";
  auto bytes = files::read_regular(p, MAX_STITCH_FILE_BYTES);
  if (!bytes) {
    toast_err(failed + bytes.error());
    return;
  }
  auto plan = formats::read(*format, *bytes);
  if (!plan) {
    toast_err(failed + plan.error());
    return;
  }
  // Must be taken before the conversion appends anything: it marks where the new objects begin for
  // both the centring and the grouping.
  const std::size_t first = design.objects.size();
  stitch::pattern_to_objects(*plan, design);
  centre_on_hoop(design, first);
  // The group number is drawn from the counter in the design after the objects were added, and the
  // counter moves on so that the number is not handed out again.
  const std::uint64_t group = design.next_id++;
  selection.clear();
  for (std::size_t i = first; i < design.objects.size(); ++i) {
    design.objects[i].group = group;
    selection.push_back(design.objects[i].id);
  }
  const document::Converted counts = document::counted(*plan);
  toast("Imported " + std::to_string(counts.stitches) + " stitches in " + std::to_string(counts.colours) +
        " colours. Use the stitch tool (E) to edit them.");
  mark_placed();
}

}  // namespace app
