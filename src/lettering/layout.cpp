#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "lettering/kerning.hpp"
#include "lettering/layout_lines.hpp"
#include "lettering/lettering.hpp"
#include "lettering/outline.hpp"
#include "text/printable.hpp"

namespace lettering {
namespace {

// A stitch font's own letter spacing shrinks with the letters, never below this share.
constexpr double kMinSpacingScale = 0.01;
// Arc radii (mm) are clamped to at least this inside the bend.
constexpr double kMinArcRadius = 1.0;
// Baseline directions shorter than this are degenerate.
constexpr double kMinDirLength = 1e-12;

geom::Ring bounding_ring(const std::vector<geom::Pt>& pts) {
  if (pts.empty()) return {};
  const auto b = geom::BBox::of(pts);
  return {{b.min_x, b.min_y}, {b.max_x, b.min_y}, {b.max_x, b.max_y}, {b.min_x, b.max_y}};
}

// A letter's drawing x (leftmost point at 0, font size) placed on its line:
// scaled, its origin at `origin` and the anchor under the middle of its advance.
struct LetterFrame {
  double s;        // scale from the font's cap height
  double advance;  // placed advance
  double left;     // leftmost point from the anchor

  LetterFrame(double scale, double advance_mm, double bearing_mm)
      : s(scale), advance(advance_mm * scale), left(bearing_mm * scale - advance / 2) {}
  geom::Pt map(geom::Pt q) const { return {s * q.x + left, s * q.y}; }
};

Placed place_vector(const VectorLetter& v, const LetterFrame& f, std::size_t index, geom::Pt origin, char32_t ch) {
  Placed p;
  p.pieces.emplace();
  for (const auto& piece : v.pieces) p.pieces->push_back(piece.map([&](geom::Pt q) { return f.map(q); }));
  std::vector<geom::Pt> all;
  for (const auto& piece : *p.pieces) {
    for (auto& r : piece.outline()) p.rings.push_back(std::move(r));
    for (const auto& q : piece.points()) all.push_back(q);
  }
  if (p.rings.empty()) p.rings.push_back(bounding_ring(all));
  p.index = index;
  p.at = {origin.x + f.advance / 2, origin.y};
  p.ch = ch;
  return p;
}

Placed place_stitch_letter(const StitchedLetter& st, const LetterFrame& f, std::size_t index, geom::Pt origin,
                           char32_t ch) {
  Placed p;
  p.stitches.emplace();
  std::vector<geom::Pt> all;
  for (const auto& m : st.stitches) {
    p.stitches->push_back({f.map(m.p), m.cmd});
    all.push_back(p.stitches->back().p);
  }
  p.rings.push_back(bounding_ring(all));
  p.index = index;
  p.at = {origin.x + f.advance / 2, origin.y};
  p.ch = ch;
  return p;
}

// One character of a line with its index in the text.
struct LineChar {
  char32_t ch;
  std::size_t index;
};

// Places one line of a stitch font: letters side by side in reading order
// (from the right for right-to-left fonts), the font's pair kerning between
// neighbours. The placed letters keep text order.
void place_stitched_line(const StitchFont& font, const design::Lettering& l, double s, double spacing,
                         std::vector<LineChar> chars, Lines& lines) {
  if (font.right_to_left) std::ranges::reverse(chars);
  std::vector<Placed> placed;
  std::optional<char32_t> left_neighbour;
  for (const auto& [ch, index] : chars) {
    const VectorLetter* v = nullptr;
    const StitchedLetter* st = nullptr;
    if (auto it = font.vectors.find(ch); it != font.vectors.end()) v = &it->second;
    else if (auto it2 = font.stitched.find(ch); it2 != font.stitched.end()) st = &it2->second;
    if (!v && !st) {
      lines.advance(ch == U' ' && font.space_mm ? s * *font.space_mm : lines.missing_advance());
      left_neighbour.reset();
      continue;
    }
    const double advance = v ? v->advance : st->advance;
    const double bearing = v ? v->bearing : st->bearing;
    // A word's first letter starts at the pen; later ones stand on their origin.
    double shift = -bearing * s;
    if (left_neighbour) {
      shift = 0.0;
      if (l.kerning) {
        const auto pair = font.right_to_left ? std::pair{ch, *left_neighbour} : std::pair{*left_neighbour, ch};
        if (const auto k = font.kerning.find(pair); k != font.kerning.end()) shift = k->second * s;
      }
    }
    lines.advance(shift);
    const LetterFrame frame(s, advance, bearing);
    placed.push_back(v ? place_vector(*v, frame, index, lines.pen(), ch)
                       : place_stitch_letter(*st, frame, index, lines.pen(), ch));
    lines.advance(frame.advance + spacing);
    left_neighbour = ch;
  }
  if (font.right_to_left) std::ranges::reverse(placed);
  for (auto& p : placed) lines.add(std::move(p));
}

// The offset (x, y) from an anchor (px, py) of the local frame, bent onto the baseline.
geom::Pt on_baseline(const design::Lettering& l, geom::Pt anchor, geom::Pt off) {
  const double px = anchor.x, py = anchor.y, x = off.x, y = off.y;
  if (const auto* arc = std::get_if<design::BaselineArc>(&l.baseline)) {
    const double r = std::max(arc->radius, kMinArcRadius);
    if (!arc->inside) {
      const double h = std::max(r - py, kMinArcRadius);
      const double t = px / h;
      return {h * std::sin(t) + x * std::cos(t) - y * std::sin(t),
              arc->radius - h * std::cos(t) + x * std::sin(t) + y * std::cos(t)};
    }
    const double h = r + py;
    const double t = px / std::max(h - l.height, kMinArcRadius);
    return {h * std::sin(t) + x * std::cos(t) + y * std::sin(t),
            h * std::cos(t) - arc->radius - x * std::sin(t) + y * std::cos(t)};
  }
  return {px + x, py + y};
}

struct Frame {
  const design::Lettering& l;
  double cos_phi, sin_phi;

  geom::Pt place(geom::Pt anchor, geom::Pt off) const {
    const geom::Pt b = on_baseline(l, anchor, off);
    return {l.origin.x + b.x * cos_phi - b.y * sin_phi, l.origin.y + b.x * sin_phi + b.y * cos_phi};
  }
};

geom::Pt adjusted(const design::GlyphAdjust* adj, geom::Pt p) {
  if (!adj) return p;
  const double r = adj->rotate * std::numbers::pi / 180.0;
  const geom::Pt q = p * adj->scale;
  return {q.x * std::cos(r) - q.y * std::sin(r) + adj->dx, q.x * std::sin(r) + q.y * std::cos(r) + adj->dy};
}

}  // namespace

std::vector<Placed> place_stitched(const StitchFont& font, const design::Lettering& l) {
  const double s = l.height / font.cap_height_mm;
  const double spacing = l.letter_spacing + font.letter_spacing_mm * std::max(s, kMinSpacingScale);
  Lines lines(l, spacing);
  std::vector<LineChar> line;
  for (const char32_t ch : decode_text(l.text)) {
    const std::size_t index = lines.next_index();
    if (ch != U'\n') {
      line.push_back({ch, index});
      continue;
    }
    place_stitched_line(font, l, s, spacing, std::move(line), lines);
    line.clear();
    lines.end_line();
  }
  place_stitched_line(font, l, s, spacing, std::move(line), lines);
  return lines.finish();
}

std::vector<Glyph> finish(std::vector<Placed> placed, const design::Lettering& l) {
  const double phi = l.rotation * std::numbers::pi / 180.0;
  const Frame frame{l, std::cos(phi), std::sin(phi)};
  std::vector<Glyph> out;
  out.reserve(placed.size());
  for (auto& p : placed) {
    const design::GlyphAdjust* adj = nullptr;
    for (const auto& a : l.glyphs) {
      if (a.index == p.index) {
        adj = &a;
        break;
      }
    }
    auto map = [&](geom::Pt q) { return frame.place(p.at, adjusted(adj, q)); };
    Glyph g;
    g.at = frame.place(p.at, {0, 0});
    const geom::Pt d = frame.place(p.at, {1, 0}) - g.at;
    const double len = d.len();
    g.dir = len < kMinDirLength ? geom::Pt{0, 0} : d / len;
    g.rings = std::move(p.rings);
    for (auto& r : g.rings)
      for (auto& q : r) q = map(q);
    if (p.stitches) {
      g.stitches = std::move(p.stitches);
      for (auto& m : *g.stitches) m.p = map(m.p);
    }
    if (p.pieces) {
      g.pieces.emplace();
      for (const auto& piece : *p.pieces) g.pieces->push_back(piece.map(map));
    }
    g.index = p.index;
    g.ch = p.ch;
    out.push_back(std::move(g));
  }
  return out;
}

std::vector<Glyph> FontCache::layout_text(const design::Lettering& l) {
  std::vector<Placed> placed;
  if (l.font && l.font->starts_with(STITCH_FONT_PREFIX)) {
    const StitchFont* font = stitch_font(l.font->substr(STITCH_FONT_PREFIX.size()));
    if (!font) return {};
    placed = place_stitched(*font, l);
  } else {
    auto data = bytes(l.font);
    if (!data) data = bytes(std::nullopt);
    // The outline parser works on a private copy of the cached bytes.
    const std::vector<std::uint8_t> copy(data->begin(), data->end());
    bool kerning_dropped = false;
    const std::string name = l.font.value_or(std::string(BUILTIN_SANS));
    std::optional<std::vector<Placed>> outline;
    if (l.kerning) {
      auto& face = kerning[name];
      if (!face) face = face_kerning(copy);
      if (face) outline = place_outline(copy, l, *face, &kerning_dropped);
    } else {
      outline = place_outline(copy, l);
    }
    if (kerning_dropped) {
      const std::string note = "the kerning data of " + text::printable(name) +
                               " needs too much work to read, so its lettering is set without kerning";
      kerning::note_dropped(note);
    }
    if (!outline) return {};
    placed = std::move(*outline);
  }
  return finish(std::move(placed), l);
}

}  // namespace lettering
