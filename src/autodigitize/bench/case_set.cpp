// The project's benchmark cases, drawn in code. Every shape paints the artwork
// with anti-aliased edges and, where it covers a pixel's centre, that pixel's
// truth label; later shapes lie on top.
#include "autodigitize/bench/case_set.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "autodigitize/bench/bench.hpp"
#include "files/files.hpp"

namespace autodigitize::bench {

namespace {

using Inside = std::function<bool(double, double)>;

// Edge pixels are blended by their covered share, sampled on a 4 × 4 grid.
constexpr int SUPERSAMPLE = 4;
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb GOLD{232, 178, 40};
constexpr Rgb RED{200, 30, 40};
constexpr Rgb NAVY{20, 35, 110};
constexpr Rgb GREEN{30, 130, 70};
constexpr Rgb PLUM{120, 40, 110};
constexpr std::uint8_t OPAQUE = 255;

// One shape in artwork pixels: its box, membership test, colour and truth label.
struct Shape {
  double x0, y0, x1, y1;
  Inside inside;
  std::uint8_t label;
};

struct Drawing {
  std::uint32_t w = 0, h = 0;
  double px_per_mm = 1.0;
  std::vector<Rgb> palette;  // label i has palette[i]; label 0 is the paper
  std::vector<Shape> shapes;

  double px(double mm) const { return mm * px_per_mm; }

  void disc(double cx, double cy, double r, std::uint8_t label) {
    shapes.push_back({cx - r, cy - r, cx + r, cy + r,
                      [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, label});
  }
  void ring(double cx, double cy, double r_in, double r_out, std::uint8_t label) {
    shapes.push_back({cx - r_out, cy - r_out, cx + r_out, cy + r_out,
                      [=](double x, double y) {
                        const double d = std::hypot(x - cx, y - cy);
                        return d >= r_in && d <= r_out;
                      },
                      label});
  }
  void rect(double x0, double y0, double x1, double y1, std::uint8_t label) {
    shapes.push_back({x0, y0, x1, y1, [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; },
                      label});
  }
  // A line from a to b, `width` wide, with round ends.
  void line(double ax, double ay, double bx, double by, double width, std::uint8_t label) {
    const double r = width / 2;
    shapes.push_back({std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
                      [=](double x, double y) {
                        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
                        const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
                        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= r;
                      },
                      label});
  }
};

// The pixels a shape's box touches, clipped to the image.
struct PixelBox {
  std::uint32_t xa, xb, ya, yb;
};

PixelBox pixel_box(const Shape& s, const Drawing& d) {
  const auto clip = [](double v, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, double(size)));
  };
  return {clip(std::floor(s.x0), d.w), clip(std::ceil(s.x1), d.w), clip(std::floor(s.y0), d.h),
          clip(std::ceil(s.y1), d.h)};
}

imageio::Image paint(const Drawing& d) {
  imageio::Image img{d.w, d.h, std::vector<std::uint8_t>(std::size_t{d.w} * d.h * 4, OPAQUE)};
  const Rgb paper = d.palette.front();
  for (std::size_t i = 0; i < std::size_t{d.w} * d.h; ++i) std::copy(paper.begin(), paper.end(), &img.rgba[4 * i]);
  for (const Shape& s : d.shapes) {
    const Rgb c = d.palette[s.label];
    const PixelBox b = pixel_box(s, d);
    for (std::uint32_t y = b.ya; y < b.yb; ++y) {
      for (std::uint32_t x = b.xa; x < b.xb; ++x) {
        int hits = 0;
        for (int sy = 0; sy < SUPERSAMPLE; ++sy)
          for (int sx = 0; sx < SUPERSAMPLE; ++sx)
            hits += s.inside(x + (sx + 0.5) / SUPERSAMPLE, y + (sy + 0.5) / SUPERSAMPLE) ? 1 : 0;
        if (hits == 0) continue;
        const double k = double(hits) / (SUPERSAMPLE * SUPERSAMPLE);
        std::uint8_t* p = &img.rgba[4 * (std::size_t{y} * d.w + x)];
        for (std::size_t ch = 0; ch < 3; ++ch)
          p[ch] = static_cast<std::uint8_t>(std::lround(p[ch] * (1 - k) + c[ch] * k));
      }
    }
  }
  return img;
}

// The label of the last shape over each pixel's centre; the paper's elsewhere.
std::vector<std::uint8_t> labels(const Drawing& d) {
  std::vector<std::uint8_t> out(std::size_t{d.w} * d.h, 0);
  for (const Shape& s : d.shapes) {
    const PixelBox b = pixel_box(s, d);
    for (std::uint32_t y = b.ya; y < b.yb; ++y)
      for (std::uint32_t x = b.xa; x < b.xb; ++x)
        if (s.inside(x + 0.5, y + 0.5)) out[std::size_t{y} * d.w + x] = s.label;
  }
  return out;
}

// ---- The cases ----

// The logo: a gold disc with a red bar, a navy ring 3 mm wide around it and
// black lines 0.7 mm wide, 90 mm across 1000 pixels.
constexpr std::uint32_t LOGO_PX = 1000;
constexpr double LOGO_MM = 90.0;
constexpr double LOGO_LINE_MM = 0.7;
constexpr double LOGO_LINE_HALF_MM = 38.0;  // the lines run this far either side of the middle

Drawing logo(std::vector<Tip>& tips) {
  Drawing d{LOGO_PX, LOGO_PX, LOGO_PX / LOGO_MM, {WHITE, GOLD, RED, NAVY, BLACK}, {}};
  const double mid = LOGO_PX / 2.0;
  d.ring(mid, mid, d.px(30), d.px(33), 3);
  d.disc(mid, mid, d.px(25), 1);
  d.rect(mid - d.px(20), mid - d.px(4), mid + d.px(20), mid + d.px(4), 2);
  for (const double y_mm : {-40.0, 35.0, 37.0, 39.0}) {
    const double y = mid + d.px(y_mm), xa = mid - d.px(LOGO_LINE_HALF_MM), xb = mid + d.px(LOGO_LINE_HALF_MM);
    d.line(xa, y, xb, y, d.px(LOGO_LINE_MM), 4);
    // Tips are truth-pixel positions: pixel centres at whole numbers.
    tips.push_back({xa - 0.5, y - 0.5});
    tips.push_back({xb - 0.5, y - 0.5});
  }
  return d;
}

// Satin bands 3 to 6 mm wide: straight, slanted and curved, 100 mm across 1000 pixels.
constexpr std::uint32_t BANDS_W = 1000, BANDS_H = 600;
constexpr double BANDS_MM = 100.0;

Drawing bands() {
  Drawing d{BANDS_W, BANDS_H, BANDS_W / BANDS_MM, {WHITE, NAVY, RED, GREEN, PLUM}, {}};
  d.line(d.px(8), d.px(8), d.px(92), d.px(8), d.px(5), 1);
  d.line(d.px(10), d.px(50), d.px(55), d.px(22), d.px(4), 2);
  const double cx = d.px(75), cy = d.px(55), r_out = d.px(22), r_in = d.px(18.5);
  Inside arc = [=](double x, double y) {
    const double r = std::hypot(x - cx, y - cy);
    return r >= r_in && r <= r_out && y <= cy - d.px(3);
  };
  d.shapes.push_back({cx - r_out, cy - r_out, cx + r_out, cy, arc, 3});
  d.line(d.px(12), d.px(20), d.px(12), d.px(42), d.px(6), 4);
  return d;
}

// A small dark mark on white paper: its truth is derived from the artwork.
constexpr std::uint32_t MARK_PX = 800;
constexpr double MARK_MM = 60.0;

Drawing mark() {
  Drawing d{MARK_PX, MARK_PX, MARK_PX / MARK_MM, {WHITE, NAVY, RED}, {}};
  const double mid = MARK_PX / 2.0;
  d.disc(mid, mid, d.px(5), 1);
  d.line(mid - d.px(15), mid + d.px(10), mid + d.px(15), mid + d.px(10), d.px(2.5), 2);
  return d;
}

// A photo-like gradient with a little fixed noise, 80 mm across 800 pixels.
constexpr std::uint32_t PHOTO_W = 800, PHOTO_H = 600;
constexpr double PHOTO_MM = 80.0;
constexpr int PHOTO_NOISE = 12;  // ± per channel
constexpr std::uint64_t LCG_MUL = 6364136223846793005ull, LCG_ADD = 1442695040888963407ull;
constexpr int LCG_SHIFT = 33;

imageio::Image photo() {
  imageio::Image img{PHOTO_W, PHOTO_H, std::vector<std::uint8_t>(std::size_t{PHOTO_W} * PHOTO_H * 4, OPAQUE)};
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto noise = [&] {
    state = state * LCG_MUL + LCG_ADD;
    return static_cast<int>((state >> LCG_SHIFT) % (2 * PHOTO_NOISE + 1)) - PHOTO_NOISE;
  };
  for (std::uint32_t y = 0; y < PHOTO_H; ++y) {
    for (std::uint32_t x = 0; x < PHOTO_W; ++x) {
      const double u = double(x) / (PHOTO_W - 1), v = double(y) / (PHOTO_H - 1);
      // Dark blue to light orange across, red to green down.
      const std::array<double, 3> c{30 + 200 * u * (1 - 0.4 * v), 40 + 120 * v + 40 * u, 120 * (1 - u) + 40};
      std::uint8_t* p = &img.rgba[4 * (std::size_t{y} * PHOTO_W + x)];
      for (std::size_t ch = 0; ch < 3; ++ch)
        p[ch] = static_cast<std::uint8_t>(std::clamp(int(std::lround(c[ch])) + noise(), 0, 255));
    }
  }
  return img;
}

nlohmann::ordered_json colours(const std::vector<Rgb>& list) {
  auto out = nlohmann::ordered_json::array();
  for (const Rgb& c : list) out.push_back({c[0], c[1], c[2]});
  return out;
}

std::expected<void, std::string> write_text(const std::filesystem::path& path, const nlohmann::ordered_json& j) {
  return files::write_atomic(path, j.dump(2) + "\n");
}

// Artwork, truth image and case file of a drawn case with a truth.
std::expected<void, std::string> write_drawn(const std::filesystem::path& folder, const std::string& name,
                                             const Drawing& d, const std::vector<Tip>& tips) {
  const std::string art = name + ".png", truth = name + ".truth.png";
  if (auto r = imageio::save(folder / art, paint(d)); !r) return r;
  if (auto r = imageio::save_grey(folder / truth, d.w, d.h, labels(d)); !r) return r;
  nlohmann::ordered_json j{{"artwork", art},           {"truth", truth},          {"width_mm", d.w / d.px_per_mm},
                           {"palette", colours(d.palette)}, {"background", 0}, {"drop", colours({d.palette.front()})}};
  if (!tips.empty()) {
    auto list = nlohmann::ordered_json::array();
    for (const Tip& t : tips) list.push_back({t[0], t[1]});
    j["tips"] = list;
  }
  return write_text(folder / (name + ".json"), j);
}

// Artwork and case file of a case without a truth file.
std::expected<void, std::string> write_plain(const std::filesystem::path& folder, const std::string& name,
                                             const std::string& artwork, double width_mm, const std::string& kind) {
  nlohmann::ordered_json j{{"artwork", artwork}, {"width_mm", width_mm}};
  if (!kind.empty()) j["kind"] = kind;
  return write_text(folder / (name + ".json"), j);
}

}  // namespace

std::expected<std::vector<std::string>, std::string> write_case_set(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> extra_artwork) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(folder.string() + ": " + ec.message());
  std::vector<Tip> logo_tips;
  const Drawing logo_drawing = logo(logo_tips);
  if (auto r = write_drawn(folder, "logo", logo_drawing, logo_tips); !r) return std::unexpected(r.error());
  if (auto r = write_drawn(folder, "bands", bands(), {}); !r) return std::unexpected(r.error());
  const Drawing mark_drawing = mark();
  if (auto r = imageio::save(folder / "mark.png", paint(mark_drawing)); !r) return std::unexpected(r.error());
  if (auto r = write_plain(folder, "mark", "mark.png", MARK_MM, ""); !r) return std::unexpected(r.error());
  if (auto r = imageio::save(folder / "photo.png", photo()); !r) return std::unexpected(r.error());
  if (auto r = write_plain(folder, "photo", "photo.png", PHOTO_MM, "photo"); !r) return std::unexpected(r.error());
  std::vector<std::string> names{"logo", "bands", "mark", "photo"};
  for (const auto& art : extra_artwork) {
    const std::string name = "art-" + art.stem().string();
    if (auto r = write_plain(folder, name, std::filesystem::absolute(art).string(), EXTRA_WIDTH_MM, ""); !r)
      return std::unexpected(r.error());
    names.push_back(name);
  }
  return names;
}

}  // namespace autodigitize::bench
