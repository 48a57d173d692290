/*
 * Lists, outlines and transforms the pieces of a letter, whichever shape they hold. Each method
 * tests for Satin, then Run, and takes the rest as Fill, so a fourth shape in PieceShape would
 * make std::get throw until every method handles it.
 */
#include "lettering/pieces.hpp"

#include <algorithm>

namespace lettering {
namespace {

geom::Polyline mapped(const geom::Polyline& pts, const std::function<geom::Pt(geom::Pt)>& f) {
  geom::Polyline out;
  out.reserve(pts.size());
  for (const auto& p : pts) out.push_back(f(p));
  return out;
}

std::vector<geom::Polyline> mapped(const std::vector<geom::Polyline>& lists,
                                   const std::function<geom::Pt(geom::Pt)>& f) {
  std::vector<geom::Polyline> out;
  out.reserve(lists.size());
  for (const auto& l : lists) out.push_back(mapped(l, f));
  return out;
}

}  // namespace

std::vector<geom::Pt> GlyphPiece::points() const {
  std::vector<geom::Pt> out;
  if (const auto* s = std::get_if<Satin>(&shape)) {
    out = s->left;
    out.insert(out.end(), s->right.begin(), s->right.end());
  } else if (const auto* r = std::get_if<Run>(&shape)) {
    out = r->pts;
  } else {
    for (const auto& ring : std::get<Fill>(shape).rings) out.insert(out.end(), ring.begin(), ring.end());
  }
  return out;
}

geom::RingSet GlyphPiece::outline() const {
  if (const auto* s = std::get_if<Satin>(&shape)) {
    geom::Ring ring = s->left;
    // The reversal makes one loop around the column: rails (0,0),(0,5) and (2,0),(2,5) give
    // (0,0),(0,5),(2,5),(2,0). In rail order the edges would cross.
    ring.insert(ring.end(), s->right.rbegin(), s->right.rend());
    return {std::move(ring)};
  }
  if (std::holds_alternative<Run>(shape)) return {};
  return std::get<Fill>(shape).rings;
}

GlyphPiece GlyphPiece::map(const std::function<geom::Pt(geom::Pt)>& f) const {
  GlyphPiece out;
  // Style and parameters are copied as they are; only the points follow f.
  out.style = style;
  out.params = params;
  if (const auto* s = std::get_if<Satin>(&shape)) {
    out.shape = Satin{mapped(s->left, f), mapped(s->right, f), mapped(s->rungs, f)};
  } else if (const auto* r = std::get_if<Run>(&shape)) {
    out.shape = Run{mapped(r->pts, f)};
  } else {
    out.shape = Fill{mapped(std::get<Fill>(shape).rings, f)};
  }
  return out;
}

}  // namespace lettering
