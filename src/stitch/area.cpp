#include "stitch/area.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "polyops/polyops.hpp"
#include "stitch/applique.hpp"
#include "stitch/branch.hpp"
#include "stitch/fill.hpp"
#include "stitch/run.hpp"
#include "stitch/satin.hpp"
#include "stitch/textures.hpp"
#include "stitch/underlay.hpp"

namespace stitch {
namespace {

using design::params::Params;
using design::params::Style;
using geom::Pt;

// Rows are never closer than this.
constexpr double kMinRowSpacing = 0.15;
// Rows this close or closer hide travel sewn under them.
constexpr double kDenseSpacing = 0.8;
// A later order replaces the taken one only when cheaper by more than this.
constexpr double kCostEps = 1e-9;

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Non-finite numbers read here replaced by the smallest accepted value.
Params finite_area_params(Params p) {
  p.overlap = finite_or(p.overlap, 0.0);
  p.spacing = finite_or(p.spacing, kMinRowSpacing);
  p.row_shift = finite_or(p.row_shift, 0.0);
  p.angle = finite_or(p.angle, 0.0);
  p.pull_comp = finite_or(p.pull_comp, 0.0);
  if (p.gradient) {
    p.gradient->from = finite_or(p.gradient->from, kMinRowSpacing);
    p.gradient->to = finite_or(p.gradient->to, kMinRowSpacing);
  }
  return p;
}

fill::Rows rows_for(const Params& p, bool second) {
  if (p.gradient && p.blend) {
    const auto [from, to] = std::pair{p.gradient->from, p.gradient->to};
    return {fill::Rows::Blend{std::min(from, to), from, to, second}};
  }
  if (p.gradient) return {fill::Rows::Graded{p.gradient->from, p.gradient->to}};
  const double spacing = std::max(p.spacing, kMinRowSpacing);
  if (p.row_shift != 0.0) return {fill::Rows::Offset{spacing, p.row_shift}};
  return {fill::Rows::Even{spacing}};
}

// One candidate sewing order per alternative of a row fill.
std::vector<std::vector<Block>> row_candidates(const geom::RingSet& rings, const Params& p, const fill::Rows& rows,
                                               bool satin) {
  std::vector<std::vector<Block>> out;
  for (auto& alt : fill::fill(rings, p, rows, satin, true, p.angle, p.pull_comp)) {
    std::vector<Block> blocks;
    blocks.reserve(alt.size());
    for (auto& s : alt) {
      blocks.push_back(Block{.points = std::move(s.points), .walk_alt = std::move(s.outline), .reversible = s.reversible});
    }
    out.push_back(std::move(blocks));
  }
  return out;
}

// The one sewing order of a texture: a reversible block per path.
std::vector<std::vector<Block>> texture_candidates(const geom::RingSet& rings, Style style, const Params& p,
                                                   const std::optional<design::geometry::Nodes>& guide) {
  textures::Paths paths;
  switch (style) {
    case Style::Contour:
      paths = textures::contour(rings, p);
      break;
    case Style::Motif:
      paths = textures::motif(rings, p);
      break;
    case Style::Stipple:
      paths = textures::stipple(rings, p);
      break;
    default: {
      std::optional<geom::Polyline> line;
      if (guide) line = design::geometry::flatten(*guide, false);
      paths = textures::guided(rings, line, p);
      break;
    }
  }
  std::vector<Block> blocks;
  blocks.reserve(paths.size());
  for (auto& pts : paths) blocks.push_back(Block{.points = std::move(pts), .reversible = true});
  return {std::move(blocks)};
}

bool routed(const std::vector<Block>& c) {
  return c.size() >= 2 && !c.front().reversible &&
         std::all_of(c.begin(), c.end(), [](const Block& b) { return b.walk_alt.has_value(); });
}

// The section routes of the candidates of one fill, each built on the first gap
// that needs one: a candidate whose sections follow one another closely never
// pays for them. The candidates sew the same sections in different orders, so
// a later one builds on the routes of an earlier one.
struct SiblingRoutes {
  std::vector<std::unique_ptr<branch::SectionRoutes>> built;

  const branch::SectionRoutes& of(std::size_t candidate, const std::vector<geom::Ring>& sections) {
    if (built.size() <= candidate) built.resize(candidate + 1);
    auto& routes = built[candidate];
    if (!routes) {
      const auto sibling = std::find_if(built.begin(), built.end(), [](const auto& r) { return r != nullptr; });
      routes = sibling == built.end() ? std::make_unique<branch::SectionRoutes>(sections)
                                      : std::make_unique<branch::SectionRoutes>(sections, **sibling);
    }
    return *routes;
  }
};

// A blend fill travels anywhere under the area; other fills travel under the
// sections of the candidate still to be sewn.
area::Router router_for(const geom::RingSet& rings, const Params& p, const std::vector<Block>& candidate,
                        std::size_t index, const std::shared_ptr<SiblingRoutes>& siblings) {
  if (p.blend) {
    return [cover = branch::Cover{branch::simplified_cover(rings), {}}](std::size_t, Pt a, Pt b) {
      return branch::route_cached(cover, a, b);
    };
  }
  auto sections = std::make_shared<std::vector<geom::Ring>>();
  sections->reserve(candidate.size());
  for (const Block& b : candidate) sections->push_back(*b.walk_alt);  // routed(): every block has one
  return [sections, index, siblings](std::size_t s, Pt a, Pt b) {
    return siblings->of(index, *sections).route(s, a, b);
  };
}

bool blends(const Params& p, Style style) {
  return p.gradient && p.blend && (style == Style::Tatami || style == Style::SatinFill);
}

// The blend thread's own rows. Sewn whole, they follow the object's colour
// in the blend thread after a trim; a second share sews them in its own colour.
std::vector<Block> blend_rows(const geom::RingSet& rings, Style style, const Params& p) {
  const fill::Rows rows = rows_for(p, true);
  auto lists = style == Style::SatinFill ? fill::satin(rings, p, rows, p.angle, p.pull_comp)
                                         : fill::tatami(rings, p, rows, p.angle, p.pull_comp);
  const bool whole = p.share == design::params::BlendShare::Both;
  std::vector<Block> out;
  for (auto& pts : lists) {
    Block b{.points = std::move(pts), .reversible = true};
    if (whole) {
      b.thread = p.blend;
      b.trim = out.empty();
    }
    out.push_back(std::move(b));
  }
  return out;
}

// The blocks of a second share: the blend thread's rows alone, every one kept
// as the whole blend keeps them.
std::vector<Block> second_share(const geom::RingSet& rings, Style style, const Params& p) {
  std::vector<Block> out = blend_rows(rings, style, p);
  satin::orient(out);
  return out;
}

}  // namespace

namespace area {

bool dense(const Params& raw) {
  const Params p = finite_area_params(raw);
  if (p.blend) return true;
  if (p.gradient) return std::max(p.gradient->from, p.gradient->to) <= kDenseSpacing;
  return std::max(p.spacing, kMinRowSpacing) <= kDenseSpacing;
}

double route_gaps(std::vector<Block>& blocks, const Router& router) {
  double cost = 0.0;
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    if (blocks[i - 1].points.empty() || blocks[i].points.empty()) continue;
    const Pt a = blocks[i - 1].points.back(), b = blocks[i].points.front();
    if (!(a.dist(b) > kShortGap)) continue;
    auto path = router(i, a, b);
    if (!path) {
      cost += kNoPathCost;
    } else {
      cost += path->size() < 2 ? 0.0 : run::length(*path);
    }
    blocks[i].walk_in = std::move(path);
  }
  return cost;
}

namespace {

bool sliver(const Block& b) {
  return !b.thread && !b.stop && !b.trim && run::length(b.points) < kShortestBlock;
}

// The hidden way from the end of `from` to the start of `to`: its travel
// path, or the straight step over a gap too short to need one.
std::optional<std::vector<Pt>> way_into(const Block& from, const Block& to) {
  if (to.walk_in) return to.walk_in;
  const Pt a = from.points.back(), b = to.points.front();
  if (a.dist(b) <= kShortGap) return std::vector<Pt>{a, b};
  return std::nullopt;
}

void append_path(std::vector<Pt>& path, const std::vector<Pt>& more) {
  for (const Pt& p : more) {
    if (path.empty() || !(path.back() == p)) path.push_back(p);
  }
}

}  // namespace

void drop_slivers(std::vector<Block>& blocks) {
  std::vector<bool> drop(blocks.size(), false);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].points.empty() || !sliver(blocks[i])) continue;
    drop[i] = std::ranges::any_of(blocks, [&](const Block& o) {
      return o.stage == blocks[i].stage && !o.points.empty() && run::length(o.points) >= kShortestBlock;
    });
  }
  std::vector<Block> kept;
  kept.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!drop[i]) {
      kept.push_back(std::move(blocks[i]));
      continue;
    }
    // A routed block after it is now reached from the last one kept, through
    // the dropped one when both ways are hidden. (Reversible blocks carry no
    // travel: they are turned to their neighbours afterwards.)
    const std::size_t next = i + 1;
    if (next >= blocks.size() || blocks[next].points.empty() || blocks[next].reversible || kept.empty() ||
        kept.back().points.empty())
      continue;
    const auto in = way_into(kept.back(), blocks[i]);
    const auto out = way_into(blocks[i], blocks[next]);
    if (in && out) {
      std::vector<Pt> path;
      append_path(path, *in);
      append_path(path, blocks[i].points);
      append_path(path, *out);
      blocks[next].walk_in = std::move(path);
    } else {
      blocks[next].walk_in.reset();
    }
  }
  blocks = std::move(kept);
}

std::size_t cheapest(const std::vector<double>& costs) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < costs.size(); ++i) {
    if (costs[i] < costs[best] - kCostEps) best = i;
  }
  return best;
}

}  // namespace area

std::vector<Block> area_blocks(const geom::RingSet& input, Style style, const Params& raw,
                               const std::optional<design::geometry::Nodes>& guide) {
  const Params p = finite_area_params(raw);
  const geom::RingSet rings = p.overlap > 0.0 ? polyops::offset(input, p.overlap) : input;
  if (rings.empty()) return {};
  if (style == Style::Applique) return applique::blocks(rings, p);
  if (blends(p, style) && p.share == design::params::BlendShare::Second) return second_share(rings, style, p);

  std::vector<Block> out = underlay::area(rings, p);
  const fill::Rows rows = rows_for(p, false);
  std::vector<std::vector<Block>> candidates;
  switch (style) {
    case Style::Contour:
    case Style::Guided:
    case Style::Motif:
    case Style::Stipple:
      candidates = texture_candidates(rings, style, p, guide);
      break;
    case Style::SatinFill:
      candidates = row_candidates(rings, p, rows.halved(), true);
      break;
    default:
      candidates = row_candidates(rings, p, rows, false);
      break;
  }

  // Only dense fills hide travel under their rows, so only they weigh their routes.
  std::vector<double> costs;
  if (area::dense(p)) {
    const auto siblings = std::make_shared<SiblingRoutes>();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      auto& c = candidates[i];
      costs.push_back(routed(c) ? area::route_gaps(c, router_for(rings, p, c, i, siblings)) : 0.0);
    }
  } else {
    costs.assign(candidates.size(), 0.0);
  }
  if (!candidates.empty()) {
    auto& chosen = candidates[area::cheapest(costs)];
    out.insert(out.end(), std::make_move_iterator(chosen.begin()), std::make_move_iterator(chosen.end()));
  }
  if (blends(p, style) && p.share == design::params::BlendShare::Both) {
    auto blend = blend_rows(rings, style, p);
    out.insert(out.end(), std::make_move_iterator(blend.begin()), std::make_move_iterator(blend.end()));
  }
  area::drop_slivers(out);
  satin::orient(out);
  return out;
}

}  // namespace stitch
