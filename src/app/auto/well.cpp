// The preview column's pictures as pure functions: the image's size in the
// well, the parts map with its patterns, the chosen part's outline, the
// dimming outside the subject, click-to-pick and the summary line.
#include <algorithm>
#include <cmath>

#include "app/auto/workspace.hpp"
#include "app/panels/status_bar.hpp"

namespace app::workspace {
namespace {

using autodigitize::RegionKind;

constexpr std::size_t RGBA = 4;
// Satin: diagonal bands four pixels wide, the second band darkened.
constexpr std::size_t SATIN_BAND_BIT = 4;
// A factor on each colour channel: 1.0 leaves the thread colour as it is and smaller values darken
// it.
constexpr double SATIN_SHADE = 0.78;
// Run: a checkerboard of three-pixel cells, the even cells darkened.
constexpr std::size_t RUN_CELL = 3;
constexpr double RUN_SHADE = 0.7;
// Don't sew: faint diagonal hatching, two lines in six.
constexpr std::size_t HATCH_PERIOD = 6, HATCH_LINES = 2;
constexpr std::uint8_t HATCH_ALPHA = 150, UNSEWN_ALPHA = 45;
// Dimming outside the subject: at most this share of the fabric colour.
constexpr double DIM_SHARE = 0.8;
// Equal to photo_dim_alpha(0), 255 × 0.8, so both dimming images are equally strong at their
// darkest.
constexpr std::uint8_t DIM_ALPHA = 204;

// The factor scales the thread colour and the alpha is written as given; the defaults mean plain
// and opaque.
struct Pattern {
  double factor = 1.0;
  std::uint8_t alpha = 255;
};

Pattern pattern_of(RegionKind kind, std::size_t x, std::size_t y) {
  switch (kind) {
    case RegionKind::Fill: return {};
    // x + y is constant along a diagonal. Sums 0 to 3 have the bit clear and stay plain, 4 to 7
    // have it set and are darkened, then it repeats.
    case RegionKind::Satin: return {((x + y) & SATIN_BAND_BIT) == 0 ? 1.0 : SATIN_SHADE, 255};
    // Pixel (0, 0) is in cell sum 0 and dark; (3, 0) is in cell sum 1 and plain.
    case RegionKind::Run: return {(x / RUN_CELL + y / RUN_CELL) % 2 == 0 ? RUN_SHADE : 1.0, 255};
    // Remainders 0 and 1 give the stronger hatch lines, 2 to 5 the faint ground between them.
    case RegionKind::DontSew: return {1.0, (x + y) % HATCH_PERIOD < HATCH_LINES ? HATCH_ALPHA : UNSEWN_ALPHA};
  }
  return {};
}

// Fractions are cut off, not rounded: 255 × 0.7 is 178.5 and gives 178.
std::uint8_t shade(std::uint8_t c, double f) { return static_cast<std::uint8_t>(std::min(255.0, std::trunc(c * f))); }

// Takes a pixel index, not a byte offset, and replaces all four bytes without blending. The caller
// keeps the index inside the image.
void put(imageio::Image& img, std::size_t i, const design::Rgb& rgb, std::uint8_t alpha) {
  std::uint8_t* p = &img.rgba[i * RGBA];
  p[0] = rgb[0];
  p[1] = rgb[1];
  p[2] = rgb[2];
  p[3] = alpha;
}

// All bytes are zero, so pixels that nobody paints stay transparent.
imageio::Image blank(std::size_t w, std::size_t h) {
  return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), std::vector<std::uint8_t>(w * h * RGBA, 0)};
}

}  // namespace

ImVec2 image_size(float w, float h) {
  // Written as a negation so that NaN is turned away along with zero and negative sizes.
  if (!(w > 0) || !(h > 0)) return ImVec2(0, 0);
  // The tighter side decides: 680 × 260 gives min(0.5, 1) and is drawn at 340 × 130. Small
  // pictures are enlarged by the same rule.
  const float s = std::min((WELL_W - 2 * WELL_INSET) / w, (WELL_H - 2 * WELL_INSET) / h);
  return ImVec2(w * s, h * s);
}

std::optional<std::size_t> pixel_of(geom::Pt p, geom::Pt origin, double mm_per_px, std::size_t w, std::size_t h) {
  const double fx = std::floor((p.x - origin.x) / mm_per_px), fy = std::floor((p.y - origin.y) / mm_per_px);
  // This has to come before the casts: a zero scale or NaN gives non-finite values, and converting
  // those to an integer is undefined.
  if (!std::isfinite(fx) || !std::isfinite(fy) || fx < 0 || fy < 0 || fx >= double(w) || fy >= double(h))
    return std::nullopt;
  return static_cast<std::size_t>(fy) * w + static_cast<std::size_t>(fx);
}

imageio::Image parts_image(const Preview& p) {
  const std::size_t w = p.analysis.labels.w, h = p.analysis.labels.h;
  imageio::Image img = blank(w, h);
  for (std::size_t i = 0; i < std::min(w * h, p.regions.size()); ++i) {
    const std::uint32_t r = p.regions[i];
    // Background and indices beyond the region list stay transparent.
    if (r == NO_REGION || r >= p.analysis.regions.size()) continue;
    const autodigitize::Region& region = p.analysis.regions[r];
    if (region.colour >= p.analysis.threads.size()) continue;
    const design::Rgb& c = p.analysis.threads[region.colour].rgb;
    // The pattern follows image coordinates, so bands and cells line up across neighbouring
    // regions.
    const Pattern pat = pattern_of(region.kind, i % w, i / w);
    put(img, i, {shade(c[0], pat.factor), shade(c[1], pat.factor), shade(c[2], pat.factor)}, pat.alpha);
  }
  return img;
}

namespace {

// Paints every edge pixel of the region and the square `reach` pixels round it.
void outline_reaching(imageio::Image& image, const std::vector<std::uint32_t>& regions, std::uint32_t region,
                      ui::theme::Rgba colour, std::size_t reach) {
  const std::size_t w = image.width, h = image.height;
  // Every index below relies on both buffers covering w × h, so a shorter one means no outline at
  // all.
  if (regions.size() < w * h || image.rgba.size() < w * h * RGBA) return;
  const auto other = [&](std::size_t x, std::size_t y) { return regions[y * w + x] != region; };
  const design::Rgb rgb{colour.r, colour.g, colour.b};
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      if (other(x, y)) continue;
      // The border tests come first and short-circuit, which keeps x - 1 and y - 1 from wrapping
      // below zero and the reads inside the map.
      const bool edge = x == 0 || y == 0 || x + 1 == w || y + 1 == h || other(x - 1, y) || other(x + 1, y) ||
                        other(x, y - 1) || other(x, y + 1);
      if (!edge) continue;
      // Clamped before subtracting because the values are unsigned: y = 1 with reach 3 starts at
      // row 0. Edges are found in the region map, so painted pixels don't affect later tests.
      for (std::size_t yy = y - std::min(y, reach); yy <= std::min(h - 1, y + reach); ++yy)
        for (std::size_t xx = x - std::min(x, reach); xx <= std::min(w - 1, x + reach); ++xx) {
          // One pixel out only along the axes, as the narrowest outline always was.
          if (reach == 1 && xx != x && yy != y) continue;
          put(image, yy * w + xx, rgb, 255);
        }
    }
  }
}

// Image pixels either side of the edge that keep the outline about three
// screen pixels wide however far the well shrinks the image.
std::size_t outline_reach(std::size_t w, std::size_t h) {
  const ImVec2 shown = image_size(float(w), float(h));
  if (!(shown.x > 0)) return 1;
  // A 1000 × 500 image is shown 340 wide, and 1000 / 340 rounds up to a reach of 3. Enlarged
  // images get 1.
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(float(w) / shown.x)));
}

}  // namespace

void outline(imageio::Image& image, const std::vector<std::uint32_t>& regions, std::uint32_t region,
             ui::theme::Rgba colour) {
  outline_reaching(image, regions, region, colour, 1);
}

imageio::Image well_image(const Preview& p, View view, std::optional<geom::Pt> part, ui::theme::Rgba accent) {
  const std::size_t w = p.analysis.labels.w, h = p.analysis.labels.h;
  imageio::Image img = view == View::Parts ? parts_image(p) : p.image;
  // A picture of another size is swapped for a blank one, so that the outline's indices match the
  // region map.
  if (img.width != w || img.height != h || img.rgba.size() != w * h * RGBA) img = blank(w, h);
  if (!part) return img;
  // The part is kept as a design point and looked up in this preview, so the choice doesn't depend
  // on region numbers, which belong to one analysis.
  const auto px = pixel_of(*part, p.analysis.origin, p.analysis.mm_per_px, w, h);
  if (px && *px < p.regions.size() && p.regions[*px] != NO_REGION)
    outline_reaching(img, p.regions, p.regions[*px], accent, outline_reach(w, h));
  return img;
}

// The mask is inverted: 255 gives 0, 55 gives 160 and 0 gives 204.
std::uint8_t photo_dim_alpha(std::uint8_t mask) {
  return static_cast<std::uint8_t>(std::min(255.0, std::trunc((255 - mask) * DIM_SHARE)));
}

imageio::Image photo_dim(const vision::Mask& mask, design::Rgb fabric) {
  imageio::Image img = blank(mask.width, mask.height);
  for (std::size_t i = 0; i < std::min(mask.grey.size(), std::size_t{mask.width} * mask.height); ++i)
    put(img, i, fabric, photo_dim_alpha(mask.grey[i]));
  return img;
}

imageio::Image parts_dim(const Preview& p, design::Rgb fabric) {
  const std::size_t w = p.analysis.labels.w, h = p.analysis.labels.h;
  imageio::Image img = blank(w, h);
  for (std::size_t i = 0; i < std::min(w * h, p.regions.size()); ++i) {
    const std::uint32_t r = p.regions[i];
    bool out = false;
    if (r != NO_REGION && r < p.analysis.regions.size()) {
      const autodigitize::Region& region = p.analysis.regions[r];
      // Both must agree: a region that is unsewn now but was suggested as something else is not
      // dimmed.
      out = region.kind == RegionKind::DontSew && region.suggested == RegionKind::DontSew;
    }
    put(img, i, fabric, out ? DIM_ALPHA : 0);
  }
  return img;
}

std::optional<std::optional<geom::Pt>> pick_at(const Preview& p, double fx, double fy) {
  const std::size_t w = p.analysis.labels.w, h = p.analysis.labels.h;
  // NaN fails these comparisons and counts as off the image, so the casts below get only valid
  // values.
  if (!(fx >= 0 && fx < double(w) && fy >= 0 && fy < double(h))) return std::nullopt;
  const std::size_t i = static_cast<std::size_t>(fy) * w + static_cast<std::size_t>(fx);
  if (i >= p.regions.size() || p.regions[i] == NO_REGION || p.regions[i] >= p.analysis.regions.size())
    return std::optional<geom::Pt>{};
  // Gives the region's anchor, not the clicked spot, so clicks anywhere in one region give the
  // same part.
  return std::optional<geom::Pt>{p.analysis.regions[p.regions[i]].anchor};
}

std::string summary(const Preview& p) {
  const auto plural = [](std::size_t n) { return n == 1 ? "" : "s"; };
  return std::to_string(p.result.objects) + " objects in " + std::to_string(p.blocks) + " thread" +
         plural(p.blocks) + ": about " + panels::format_thousands(p.stitches) + " stitches and " +
         std::to_string(p.trims) + " trim" + plural(p.trims) + ".";
}

}  // namespace app::workspace
