#include "vision/words.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "text/case.hpp"
#include "text/utf8.hpp"

namespace vision {

namespace {

// The ring looked at around the text's box, as a share of the line's height:
// wide enough to see a drawing the marks run on into, narrow enough to stay
// clear of the next line.
constexpr double RING_SHARE = 0.3;
// Lines shorter than this many pixels hold no marks that can be measured.
constexpr double MIN_LINE_PX = 4.0;
// The strip is sampled with at most this many points; a larger box is sampled
// more coarsely.
constexpr double MAX_SAMPLES = 4.0e6;
// A point is ink when one of its channels differs from the ground by this much
// (of 255): anti-aliased edges halfway between count, paper grain does not.
constexpr int INK_STEP = 96;
// Marks shorter than this share of the line's height are dots, accents and specks.
constexpr double MIN_MARK_SHARE = 0.3;
// Tops (and bottoms) of letters within this share of the line's height lie on
// one line: a t's top joins the ascenders', a round letter's overshoot its line.
constexpr double LINE_TOLERANCE = 0.2;
// Letters are drawn with strokes: even a black face's strokes are under this
// share of the line's height, where a dot or a blob is half of it.
constexpr double MAX_STROKE_SHARE = 0.35;
// At least this share of the marks keeps to the letter height, and as many are strokes.
constexpr double CONSISTENT_SHARE = 0.75;
// At most this share of the ink near the box may belong to marks running past it.
constexpr double MAX_SPILLED_SHARE = 0.25;
// More marks than this many per letter (plus a few) is a texture, not a word.
constexpr std::size_t MARKS_PER_LETTER = 2, EXTRA_MARKS = 2;
constexpr std::size_t RGBA = 4;

using Rgb = std::array<int, 3>;

// The text's line, turned level and sampled into a grid with a ring around it.
struct Strip {
  std::size_t w = 0, h = 0;
  std::vector<Rgb> px;
};

// The pixel at p composited over white, as the recogniser sees it; white beyond the image.
Rgb over_white_at(const imageio::Image& image, geom::Pt p) {
  if (!(p.x >= 0 && p.y >= 0 && p.x < image.width && p.y < image.height)) return {255, 255, 255};
  const std::size_t i = (static_cast<std::size_t>(p.y) * image.width + static_cast<std::size_t>(p.x)) * RGBA;
  const int a = image.rgba[i + 3];
  Rgb c{};
  for (std::size_t k = 0; k < 3; ++k) c[k] = (image.rgba[i + k] * a + 255 * (255 - a) + 127) / 255;
  return c;
}

Strip sample_strip(const FoundText& t, const imageio::Image& image, double& line_px) {
  const geom::Pt origin = t.corners[0];
  const double wide = t.corners[0].dist(t.corners[1]), tall = t.corners[0].dist(t.corners[3]);
  line_px = 0.0;
  if (!(wide >= 1.0) || !(tall >= MIN_LINE_PX) || !std::isfinite(wide) || !std::isfinite(tall)) return {};
  const geom::Pt u = (t.corners[1] - origin) * (1.0 / wide), v = (t.corners[3] - origin) * (1.0 / tall);
  const double ring = std::ceil(RING_SHARE * tall);
  const double span_u = wide + 2 * ring, span_v = tall + 2 * ring;
  const double step = std::max(1.0, std::sqrt(span_u * span_v / MAX_SAMPLES));
  Strip s;
  s.w = static_cast<std::size_t>(std::ceil(span_u / step));
  s.h = static_cast<std::size_t>(std::ceil(span_v / step));
  s.px.resize(s.w * s.h);
  for (std::size_t j = 0; j < s.h; ++j)
    for (std::size_t i = 0; i < s.w; ++i) {
      const double du = (static_cast<double>(i) + 0.5) * step - ring, dv = (static_cast<double>(j) + 0.5) * step - ring;
      s.px[j * s.w + i] = over_white_at(image, origin + u * du + v * dv);
    }
  line_px = tall / step;
  return s;
}

// The ground: the middle value of each channel over the strip's outer ring.
Rgb ground_of(const Strip& s) {
  std::array<std::vector<int>, 3> ch;
  for (std::size_t j = 0; j < s.h; ++j)
    for (std::size_t i = 0; i < s.w; ++i) {
      const bool edge = i == 0 || j == 0 || i + 1 == s.w || j + 1 == s.h;
      if (!edge) continue;
      for (std::size_t k = 0; k < 3; ++k) ch[k].push_back(s.px[j * s.w + i][k]);
    }
  Rgb g{255, 255, 255};
  for (std::size_t k = 0; k < 3; ++k) {
    if (ch[k].empty()) continue;
    auto mid = ch[k].begin() + static_cast<std::ptrdiff_t>(ch[k].size() / 2);
    std::nth_element(ch[k].begin(), mid, ch[k].end());
    g[k] = *mid;
  }
  return g;
}

std::vector<std::uint8_t> ink_of(const Strip& s, const Rgb& ground) {
  std::vector<std::uint8_t> ink(s.px.size(), 0);
  for (std::size_t i = 0; i < s.px.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(s.px[i][k] - ground[k]) >= INK_STEP) ink[i] = 1;
  return ink;
}

struct Mark {
  std::size_t pixels = 0, edge = 0, top = 0, bottom = 0;
  bool reaches_out = false;  // touches the strip's outer edge
};

bool ink_at(const std::vector<std::uint8_t>& ink, const Strip& s, std::size_t x, std::size_t y) {
  return x < s.w && y < s.h && ink[y * s.w + x];
}

// A mark's pixel is on its edge when one of its four neighbours is no ink.
bool on_edge(const std::vector<std::uint8_t>& ink, const Strip& s, std::size_t x, std::size_t y) {
  return x == 0 || y == 0 || !ink_at(ink, s, x - 1, y) || !ink_at(ink, s, x + 1, y) || !ink_at(ink, s, x, y - 1) ||
         !ink_at(ink, s, x, y + 1);
}

// One 8-connected mark from a seed; its pixels are marked as seen.
Mark take_mark(const std::vector<std::uint8_t>& ink, std::vector<std::uint8_t>& seen, const Strip& s,
               std::size_t seed) {
  Mark m{0, 0, seed / s.w, seed / s.w, false};
  std::vector<std::size_t> stack{seed};
  seen[seed] = 1;
  while (!stack.empty()) {
    const std::size_t at = stack.back();
    stack.pop_back();
    const std::size_t x = at % s.w, y = at / s.w;
    ++m.pixels;
    if (on_edge(ink, s, x, y)) ++m.edge;
    m.top = std::min(m.top, y);
    m.bottom = std::max(m.bottom, y);
    if (x == 0 || y == 0 || x + 1 == s.w || y + 1 == s.h) m.reaches_out = true;
    for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, s.h - 1); ++ny)
      for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, s.w - 1); ++nx) {
        const std::size_t n = ny * s.w + nx;
        if (!ink[n] || seen[n]) continue;
        seen[n] = 1;
        stack.push_back(n);
      }
  }
  return m;
}

std::size_t letter_count(const std::string& text) {
  const std::u32string cs = text::utf8::decode(text);
  return static_cast<std::size_t>(std::count_if(cs.begin(), cs.end(), text::is_letter_or_digit));
}

// The group of each value, values within `tolerance` of their group's first (smallest) value
// sharing a group, and whether the value's group is one of the two largest.
std::vector<bool> on_two_lines(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<std::size_t> group(values.size(), 0), sizes;
  double first = 0.0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const double v = values[order[k]];
    if (k == 0 || v - first > LINE_TOLERANCE) {
      sizes.push_back(0);
      first = v;
    }
    group[order[k]] = sizes.size() - 1;
    ++sizes.back();
  }
  std::vector<std::size_t> by_size(sizes.size());
  for (std::size_t i = 0; i < by_size.size(); ++i) by_size[i] = i;
  std::stable_sort(by_size.begin(), by_size.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  std::vector<bool> kept(values.size(), false);
  for (std::size_t i = 0; i < values.size(); ++i)
    kept[i] = group[i] == by_size[0] || (by_size.size() > 1 && group[i] == by_size[1]);
  return kept;
}

// Letters of a line start at the cap or x-height line and end at the baseline
// or the descender line: most marks' tops lie on two lines and their bottoms on two.
bool consistent_heights(const LineMarks& m) {
  const std::vector<bool> tops = on_two_lines(m.tops), bottoms = on_two_lines(m.bottoms);
  std::size_t fits = 0;
  for (std::size_t i = 0; i < tops.size(); ++i) fits += tops[i] && bottoms[i] ? 1 : 0;
  return static_cast<double>(fits) >= CONSISTENT_SHARE * static_cast<double>(tops.size());
}

}  // namespace

LineMarks line_marks(const FoundText& text, const imageio::Image& image) {
  LineMarks out;
  if (image.rgba.size() < std::size_t{image.width} * image.height * RGBA) return out;
  double line_px = 0.0;
  const Strip s = sample_strip(text, image, line_px);
  if (s.px.empty()) return out;
  const std::vector<std::uint8_t> ink = ink_of(s, ground_of(s));
  std::vector<std::uint8_t> seen(ink.size(), 0);
  std::size_t all = 0, spilled = 0;
  for (std::size_t i = 0; i < ink.size(); ++i) {
    if (!ink[i] || seen[i]) continue;
    const Mark m = take_mark(ink, seen, s, i);
    all += m.pixels;
    if (m.reaches_out) {
      spilled += m.pixels;
      continue;
    }
    const double tall = static_cast<double>(m.bottom - m.top + 1);
    if (tall < MIN_MARK_SHARE * line_px) continue;
    out.tops.push_back(static_cast<double>(m.top) / line_px);
    out.bottoms.push_back(static_cast<double>(m.bottom + 1) / line_px);
    // A band of width w and length L has about 2L edge pixels and wL pixels.
    out.strokes.push_back(2.0 * static_cast<double>(m.pixels) / static_cast<double>(std::max<std::size_t>(m.edge, 1)) /
                          line_px);
  }
  out.spilled_share = all > 0 ? static_cast<double>(spilled) / static_cast<double>(all) : 0.0;
  return out;
}

bool reads_as_word(const FoundText& text, const imageio::Image& image) {
  const std::size_t letters = letter_count(text.text);
  if (!(text.confidence >= MIN_WORD_CONFIDENCE) || letters < MIN_WORD_LETTERS) return false;
  const LineMarks marks = line_marks(text, image);
  const std::size_t n = marks.tops.size();
  const auto strokes = std::count_if(marks.strokes.begin(), marks.strokes.end(),
                                     [](double w) { return w <= MAX_STROKE_SHARE; });
  return n >= MIN_WORD_LETTERS && n <= MARKS_PER_LETTER * letters + EXTRA_MARKS &&
         marks.spilled_share <= MAX_SPILLED_SHARE && consistent_heights(marks) &&
         static_cast<double>(strokes) >= CONSISTENT_SHARE * static_cast<double>(n);
}

std::vector<FoundText> words_only(std::vector<FoundText> found, const imageio::Image& image) {
  std::erase_if(found, [&](const FoundText& t) { return !reads_as_word(t, image); });
  return found;
}

std::expected<std::vector<FoundText>, std::string> recognize_words(const imageio::Image& image) {
  auto found = recognize_text(image);
  if (!found) return found;
  return words_only(std::move(*found), image);
}

}  // namespace vision
