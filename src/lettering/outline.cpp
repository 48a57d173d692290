/*
 * Turns text into placed glyph rings with an outline font. The layout loop asks OutlineFace for
 * glyphs and advances, collects each outline in a Flatten, and leaves pen, line breaks and
 * alignment to Lines. The place_outline overloads choose the kerning: none, tables read for this
 * call, or the caller's kept ones. If the work budget runs out midway, the layout starts again
 * from the first character without kerning.
 */
#include "lettering/outline.hpp"

#include <algorithm>

#include "lettering/kerning.hpp"
#include "lettering/layout_lines.hpp"
#include "lettering/outline_face.hpp"

namespace lettering {
namespace {

// Packs four characters with the first in the top byte, as sfnt table tags are stored: 'k', 'e',
// 'r', 'n' gives 0x6B65726E.
constexpr std::uint32_t tag(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// Scales never divide by less than one font unit.
constexpr int kMinUnits = 1;

}  // namespace

void Flatten::move_to(geom::Pt p) {
  // Ends the contour before, since an outline may start a new one without calling close.
  finish();
  last = p;
  current = {p};
}

void Flatten::line_to(geom::Pt p) {
  last = p;
  current.push_back(p);
}

void Flatten::quad_to(geom::Pt c, geom::Pt e) {
  const geom::Pt p0 = last;
  // Counting starts at 1 because the start point is already in the list; the last step has t = 1
  // and lands on the end point.
  for (int k = 1; k <= CURVE_POINTS; ++k) {
    const double t = static_cast<double>(k) / CURVE_POINTS;
    const geom::Pt a = p0 + (c - p0) * t;
    const geom::Pt b = c + (e - c) * t;
    current.push_back(a + (b - a) * t);
  }
  last = e;
}

void Flatten::curve_to(geom::Pt c1, geom::Pt c2, geom::Pt e) {
  const geom::Pt p0 = last;
  for (int k = 1; k <= CURVE_POINTS; ++k) {
    const double t = static_cast<double>(k) / CURVE_POINTS;
    const double u = 1 - t;
    // Cubic Bernstein weights; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    current.push_back(p0 * (u * u * u) + c1 * (3 * t * u * u) + c2 * (3 * t * t * u) + e * (t * t * t));
  }
  last = e;
}

void Flatten::close() { finish(); }

void Flatten::finish() {
  if (current.size() >= 3) {
    if (current.back() == current.front()) current.pop_back();
    rings.push_back(std::move(current));
  }
  current.clear();
}

namespace {

std::vector<Placed> place(const OutlineFace& face, const design::Lettering& l, kerning::PairKerning* kerner) {
  // Millimetres per font unit: capitals of 700 units set 7 mm tall give 0.01.
  const double s = l.height / std::max(face.units_per_cap(), kMinUnits);
  Lines lines(l, l.letter_spacing);
  std::optional<std::uint16_t> previous;
  for (const char32_t ch : decode_text(l.text)) {
    // Taken before any branch, so line breaks and unmapped characters use up an index too.
    const std::size_t index = lines.next_index();
    if (ch == U'\n') {
      lines.end_line();
      previous.reset();
      continue;
    }
    const auto glyph = face.glyph(ch);
    if (!glyph) {
      // The previous glyph stays: a pair kerns across an unmapped character.
      lines.advance(lines.missing_advance());
      continue;
    }
    // Kerning moves the pen before this glyph is placed, and so shifts everything after it on the
    // line.
    if (kerner && previous) lines.advance(kerner->adjustment(*previous, *glyph) * s);
    const double a = face.advance(*glyph) * s;
    Flatten f;
    face.outline(*glyph, f);
    // A glyph without rings, such as a space, places nothing but still advances the pen below.
    if (!f.rings.empty()) {
      Placed p;
      p.rings = std::move(f.rings);
      // Centres the glyph on its advance and flips y, which points up in the font and down on the
      // line. With a 6 mm advance, x from 0 to 6 becomes -3 to 3, and the 3 mm added to the pen
      // below makes up for it.
      for (auto& r : p.rings)
        for (auto& q : r) q = {s * q.x - a / 2, -s * q.y};
      p.index = index;
      p.at = {lines.pen().x + a / 2, lines.pen().y};
      p.ch = ch;
      lines.add(std::move(p));
    }
    lines.advance(l.letter_spacing + a);
    previous = glyph;
  }
  return lines.finish();
}

}  // namespace

std::optional<std::vector<Placed>> place_outline(std::span<const std::uint8_t> font, const design::Lettering& l,
                                                 bool* kerning_dropped) {
  if (!l.kerning) {
    auto face = OutlineFace::open(font);
    if (!face) return std::nullopt;
    return place(*face, l, nullptr);
  }
  const auto kerning = face_kerning(font);
  if (!kerning) return std::nullopt;
  return place_outline(font, l, *kerning, kerning_dropped);
}

std::optional<std::vector<Placed>> place_outline(std::span<const std::uint8_t> font, const design::Lettering& l,
                                                 kerning::FaceKerning& kerning, bool* kerning_dropped) {
  auto face = OutlineFace::open(font);
  if (!face) return std::nullopt;
  if (!l.kerning) return place(*face, l, nullptr);
  // Checked before the layout to save a useless pass, and again after it, because the budget can
  // run out while pairs are looked up.
  if (!kerning.pairs.exhausted()) {
    auto placed = place(*face, l, &kerning.pairs);
    if (!kerning.pairs.exhausted()) return placed;
  }
  // Kerning data too costly to read sets the whole text without kerning, never half of it.
  if (kerning_dropped) *kerning_dropped = true;
  return place(*face, l, nullptr);
}

std::shared_ptr<kerning::FaceKerning> face_kerning(std::span<const std::uint8_t> font) {
  auto face = OutlineFace::open(font);
  if (!face) return nullptr;
  return std::make_shared<kerning::FaceKerning>(face->table(tag('G', 'P', 'O', 'S')), face->table(tag('k', 'e', 'r', 'n')));
}

}  // namespace lettering
