// Truth labels of a case: from its grey truth image, or derived from the
// artwork's own colours when it has none.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "autodigitize/bench/bench.hpp"
#include "autodigitize/color/color.hpp"
#include "autodigitize/mod/work.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize::bench {

namespace {

namespace color = autodigitize::color;

constexpr const char* PHOTO_KIND = "photo";
// Pixels with at least this alpha carry a colour.
constexpr std::uint8_t OPAQUE_ALPHA = 128;
// The derived truth clusters every seventh opaque pixel...
constexpr std::size_t SAMPLE_EVERY = 7;
// ...into six clusters with 25 iterations,
constexpr unsigned TRUTH_CLUSTERS = 6;
constexpr unsigned TRUTH_ITERATIONS = 25;
// then merges clusters closer than this CIEDE2000 or holding under 0.2 % of
// the samples: a part the artwork draws in its own colour, like an apple's
// stem (about 0.5 % of a rendering), stays a colour of its own.
constexpr double MERGE_BELOW_DE = 8.0;
constexpr double MERGE_SMALLEST_SHARE = 0.002;
// Flat pixels differ from each of their eight neighbours by less than this
// squared OKLab distance (0.03): the clusters see the artwork's own colours,
// not the blends along their edges.
constexpr float FLAT_DIST2 = 0.0009f;
// Rec. 709 luma weights in ten-thousandths, for truth images given in colour.
constexpr std::uint32_t LUMA_R = 2126, LUMA_G = 7152, LUMA_B = 722, LUMA_SCALE = 10000;

std::uint8_t grey(const std::uint8_t* p) {
  return static_cast<std::uint8_t>((LUMA_R * p[0] + LUMA_G * p[1] + LUMA_B * p[2] + LUMA_SCALE / 2) / LUMA_SCALE);
}

bool usable_image(const imageio::Image& img) {
  return img.rgba.size() >= std::size_t{img.width} * img.height * 4;
}

std::string size_text(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + " \u00d7 " + std::to_string(h); }

// The truth image's labels; none, with the reason, when it cannot be read or
// does not match the artwork pixel for pixel.
std::optional<Truth> truth_from_file(const Case& c, const imageio::Image& artwork, std::string& why_not) {
  const std::filesystem::path file = c.folder / *c.truth;
  auto img = imageio::load(file);
  if (img && !usable_image(*img)) img = std::unexpected(std::string("image buffer has the wrong size"));
  if (!img) {
    why_not = *c.truth + ": " + img.error() + "; the case is measured without truth";
    return std::nullopt;
  }
  if (img->width != artwork.width || img->height != artwork.height) {
    why_not = *c.truth + ": the truth image is " + size_text(img->width, img->height) + " pixels, not the artwork's " +
              size_text(artwork.width, artwork.height) + "; the case is measured without truth";
    return std::nullopt;
  }
  Truth t;
  t.w = img->width;
  t.h = img->height;
  t.rgb = c.palette;
  t.labels.resize(std::size_t{t.w} * t.h);
  for (std::size_t i = 0; i < t.labels.size(); ++i) {
    const std::uint8_t v = grey(&img->rgba[4 * i]);
    const bool background = c.background && *c.background == v;
    t.labels[i] = background || v >= c.palette.size() ? NO_LABEL : v;
  }
  return t;
}

float dist2(const color::Oklab& a, const color::Oklab& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// Index of the nearest swatch, the first on equal distances.
std::size_t nearest_swatch(const color::Oklab& lab, const std::vector<color::Swatch>& swatches) {
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    const float d = dist2(lab, swatches[i].lab);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

color::Oklab colour_at(const imageio::Image& art, std::size_t i) {
  return color::oklab({art.rgba[4 * i], art.rgba[4 * i + 1], art.rgba[4 * i + 2]});
}

// Whether pixel i is flat: opaque, with both neighbours along a row (or a
// column) opaque and of nearly its colour, and no blend of its two neighbours
// across. A line one pixel wide is flat along its length; the blended rows
// along an anti-aliased edge are not.
bool flat(const imageio::Image& art, std::size_t i) {
  const std::size_t w = art.width, h = art.height, x = i % w, y = i / w;
  const color::Oklab c = colour_at(art, i);
  const auto near = [&](std::size_t j) {
    return art.rgba[4 * j + 3] >= OPAQUE_ALPHA && dist2(c, colour_at(art, j)) < FLAT_DIST2;
  };
  const auto blend = [&](std::size_t a, std::size_t b) {
    return work::is_blend(c, colour_at(art, a), colour_at(art, b));
  };
  const bool inner_x = x > 0 && x + 1 < w, inner_y = y > 0 && y + 1 < h;
  const bool along_row = inner_x && near(i - 1) && near(i + 1) && !(inner_y && blend(i - w, i + w));
  const bool along_column = inner_y && near(i - w) && near(i + w) && !(inner_x && blend(i - 1, i + 1));
  return along_row || along_column;
}

Truth truth_from_artwork(Case& c, const imageio::Image& art) {
  const std::size_t n = usable_image(art) ? std::size_t{art.width} * art.height : 0;
  std::vector<color::Oklab> samples;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &art.rgba[4 * i];
    if (p[3] < OPAQUE_ALPHA || !flat(art, i)) continue;
    if (kept++ % SAMPLE_EVERY == 0) samples.push_back(color::oklab({p[0], p[1], p[2]}));
  }
  std::vector<color::Swatch> merged;
  if (!samples.empty()) {
    const auto centres = color::kmeans(samples, TRUTH_CLUSTERS, TRUTH_ITERATIONS);
    merged = color::merge_similar(color::swatches(samples, centres), MERGE_BELOW_DE, MERGE_SMALLEST_SHARE);
  }
  Truth t;
  t.w = art.width;
  t.h = art.height;
  for (const auto& s : merged) t.rgb.push_back(color::oklab_to_rgb(s.lab));
  c.palette = t.rgb;
  raster::Labels labels = raster::Labels::sized(t.w, t.h, raster::NO_LABEL);
  for (std::size_t i = 0; i < n && !merged.empty(); ++i) {
    const std::uint8_t* p = &art.rgba[4 * i];
    if (p[3] >= OPAQUE_ALPHA)
      labels.data[i] = static_cast<std::uint16_t>(nearest_swatch(color::oklab({p[0], p[1], p[2]}), merged));
  }
  // The background is the page the artwork lies on, found as the engine finds
  // it; a coloured field running to the image's edge, like a flag's, is artwork.
  const auto band = work::background_band_px(double(t.w) / c.width_mm);
  const auto background = work::find_background(labels, merged, band);
  if (background) c.drop = {t.rgb[*background]};
  t.labels.assign(std::size_t{t.w} * t.h, NO_LABEL);
  for (std::size_t i = 0; i < n; ++i)
    if (labels.data[i] != raster::NO_LABEL && labels.data[i] != background)
      t.labels[i] = static_cast<std::uint8_t>(labels.data[i]);
  return t;
}

}  // namespace

std::vector<std::uint8_t> Truth::colours() const {
  std::vector<bool> seen(rgb.size(), false);
  for (std::uint8_t l : labels)
    if (l < rgb.size()) seen[l] = true;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i]) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

geom::Pt Truth::pixel_of(geom::Pt mm) const {
  const double k = px_per_mm;
  return {(mm.x + (double(w) / k) / 2.0) * k - 0.5, (mm.y + (double(h) / k) / 2.0) * k - 0.5};
}

std::optional<Truth> load_truth(Case& c, const imageio::Image& artwork, std::string* why_not) {
  if (c.kind == PHOTO_KIND || !usable_width(c.width_mm)) return std::nullopt;
  std::string unused;
  std::optional<Truth> t =
      c.truth ? truth_from_file(c, artwork, why_not ? *why_not : unused) : truth_from_artwork(c, artwork);
  if (t) t->px_per_mm = double(t->w) / c.width_mm;
  return t;
}

}  // namespace autodigitize::bench
