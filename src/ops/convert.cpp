/*
 * Converts objects between lines, fills, columns, lettering and plain stitches. Each operation
 * finds its object by id and checks that the shape fits before replacing it. Joining, splitting,
 * and making columns or stitches edit the object in place under its old id; outlines and letters
 * are built as new objects that replace_object swaps in at the old position. Inserting or erasing
 * in d.objects invalidates references into it, so whatever is needed afterwards is copied first.
 */
#include "ops/convert.hpp"

#include "text/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ops/objects.hpp"
#include "ops/region.hpp"
#include "polyops/polyops.hpp"
#include "stitch/convert/convert.hpp"
#include "stitch/generate.hpp"
#include "stitch/run.hpp"
#include "stitch/satin.hpp"

namespace ops {
namespace {

using design::params::Style;
using geom::Pt;
namespace geo = design::geometry;

constexpr const char* kNothingSelected = "Nothing selected.";

// Gives null for any other shape and for a closed path. The pointer looks into the object, so it
// must not be used once the shape or the object list changes.
const design::Path* open_line(const design::EmbObject& o) {
  const auto* p = o.shape.get_if<design::Path>();
  return p && !p->closed ? p : nullptr;
}

// Puts `made` in the place of object `at`; gives their ids in order.
std::vector<std::uint64_t> replace_object(design::Design& d, std::size_t at, std::vector<design::EmbObject> made) {
  std::vector<std::uint64_t> ids;
  ids.reserve(made.size());
  // The ids are read before the objects are moved into the design.
  for (const auto& o : made) ids.push_back(o.id);
  // erase returns the position of the next object, which is where the gap was, so the order of the
  // others is kept. An empty list would simply delete the object; both callers refuse that case
  // beforehand.
  const auto pos = d.objects.erase(d.objects.begin() + static_cast<std::ptrdiff_t>(at));
  d.objects.insert(pos, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  return ids;
}

// The object's shape is replaced: hand-edited stitches and the parametric shape
// no longer describe it.
void shape_replaced(design::EmbObject& o) {
  o.manual.reset();
  o.spec.reset();
  o.invalidate();
}

}  // namespace

std::expected<std::uint64_t, std::string> join_paths(design::Design& d, std::uint64_t a_id, std::uint64_t b_id) {
  const auto ai = index_of(d, a_id), bi = index_of(d, b_id);
  if (!ai || !bi) return std::unexpected("Select two lines.");
  // Compares places in the list, because a line joined to itself would be erased below.
  if (*ai == *bi) return std::unexpected("Select two different lines to join.");
  const auto* pa = open_line(d.objects[*ai]);
  const auto* pb = open_line(d.objects[*bi]);
  if (!pa || !pb) return std::unexpected("Only two open lines can be joined.");

  // Copies, so that either line can be reversed without touching the design.
  geo::Nodes a = pa->nodes, b = pb->nodes;
  // A line without nodes has no ends to measure; the lists are then joined as they stand.
  if (!a.empty() && !b.empty()) {
    const Pt A0 = a.front().p, A1 = a.back().p, B0 = b.front().p, B1 = b.back().p;
    // A1-B0, A1-B1 (B reversed), A0-B0 (A reversed), A0-B1 (both reversed).
    const double dist[4] = {A1.dist(B0), A1.dist(B1), A0.dist(B0), A0.dist(B1)};
    int best = 0;
    for (int w = 1; w < 4; ++w) {
      // A NaN distance gives way to any real one, and a tie keeps the lower index, where 0 means
      // no reversal. For A from 0 to 10 and B from 30 to 12 the distances are 20, 2, 30 and 12, so
      // B is reversed and the line runs 0, 10, 12, 30.
      if (std::isnan(dist[best]) ? !std::isnan(dist[w]) : dist[w] < dist[best]) best = w;
    }
    if (best == 2 || best == 3) geo::reverse(a);
    if (best == 1 || best == 3) geo::reverse(b);
    if (a.back().p.dist(b.front().p) < 1e-6) b.erase(b.begin());
  }
  a.insert(a.end(), b.begin(), b.end());

  auto& obj = d.objects[*ai];
  obj.shape.get_if<design::Path>()->nodes = std::move(a);
  shape_replaced(obj);
  // Comes last: erasing B may shift A's index and would leave obj dangling. The joined line keeps
  // A's id and settings.
  d.objects.erase(d.objects.begin() + static_cast<std::ptrdiff_t>(*bi));
  return a_id;
}

std::expected<std::vector<std::uint64_t>, std::string> split_path(design::Design& d, std::uint64_t id,
                                                                  std::size_t i) {
  const auto oi = index_of(d, id);
  if (!oi) return std::unexpected(kNothingSelected);
  auto* path = d.objects[*oi].shape.get_if<design::Path>();
  if (!path) return std::unexpected("Only lines and outlines split at a point.");
  const std::size_t n = path->nodes.size();
  if (i >= n) return std::unexpected("Select a point on the path first.");

  if (path->closed) {
    // Opens the ring at node i, which then appears at both ends: P0 P1 P2 P3 cut at 1 becomes P1
    // P2 P3 P0 P1. It stays one object.
    geo::Nodes out(path->nodes.begin() + static_cast<std::ptrdiff_t>(i), path->nodes.end());
    out.insert(out.end(), path->nodes.begin(), path->nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    // The outer handles of the two ends shaped segments that no longer continue there.
    out.front().h_in.reset();
    out.back().h_out.reset();
    path->nodes = std::move(out);
    path->closed = false;
    shape_replaced(d.objects[*oi]);
    return std::vector<std::uint64_t>{id};
  }
  // Cutting at an end would leave one part with a single point.
  if (i == 0 || i + 1 == n) return std::unexpected("Pick a point between the ends to split there.");

  // Node i belongs to both parts: five nodes cut at 2 give 0 to 2 and 2 to 4. The tail must be
  // copied before resize drops it.
  geo::Nodes tail(path->nodes.begin() + static_cast<std::ptrdiff_t>(i), path->nodes.end());
  tail.front().h_in.reset();
  path->nodes.resize(i + 1);
  path->nodes.back().h_out.reset();
  shape_replaced(d.objects[*oi]);

  // Made after shape_replaced, so the source of the copy no longer carries hand edits or a
  // parametric shape.
  design::EmbObject copy = copy_of(d, d.objects[*oi], d.objects[*oi].name + " (2)");
  copy.shape = design::Path{std::move(tail), false};
  // Read before the copy is moved into the list.
  const auto copy_id = copy.id;
  d.objects.insert(d.objects.begin() + static_cast<std::ptrdiff_t>(*oi) + 1, std::move(copy));
  return std::vector<std::uint64_t>{id, copy_id};
}

std::expected<std::vector<std::uint64_t>, std::string> to_outlines(design::Design& d, std::uint64_t id,
                                                                   bool satin) {
  const auto oi = index_of(d, id);
  if (!oi) return std::unexpected(kNothingSelected);
  const auto* area = d.objects[*oi].shape.get_if<design::Area>();
  if (!area) return std::unexpected("Only fills turn into outlines.");
  if (area->rings.empty()) return std::unexpected("This fill has no outline to convert.");

  // A full copy, because the original is erased at the end while its rings and name are still used
  // to build the outlines.
  const design::EmbObject fill = d.objects[*oi];
  const auto& rings = fill.shape.get_if<design::Area>()->rings;
  const Style style = satin ? Style::Satin : Style::Run;
  // Built fresh from the new style, not taken from the fill, and shared by all outlines.
  design::params::Params params = design::params::Params::for_style(style);
  params.width = 2.5;
  params.apply_style_defaults(style);

  std::vector<design::EmbObject> made;
  for (std::size_t k = 0; k < rings.size(); ++k) {
    std::string name = fill.name + " outline";
    // The first ring has no number, the next gets 2: "Leaf outline", "Leaf outline 2".
    if (k > 0) name += " " + std::to_string(k + 1);
    design::EmbObject c = copy_of(d, fill, std::move(name));
    c.shape = design::Path{rings[k], true};
    c.style = style;
    c.params = params;
    c.spec.reset();
    c.manual.reset();
    made.push_back(std::move(c));
  }
  return replace_object(d, *oi, std::move(made));
}

std::expected<std::vector<std::uint64_t>, std::string> to_area(design::Design& d, std::uint64_t id,
                                                               lettering::FontCache& fonts) {
  const auto oi = index_of(d, id);
  if (!oi) return std::unexpected(kNothingSelected);
  auto& obj = d.objects[*oi];
  // A closed line gives its nodes directly as the only ring, so its curves are kept.
  if (const auto* p = obj.shape.get_if<design::Path>(); p && p->closed) {
    set_area(obj, {p->nodes});
    return std::vector<std::uint64_t>{id};
  }
  if (obj.shape.is<design::Column>()) {
    set_area(obj, to_nodes(obj.rings()));
    return std::vector<std::uint64_t>{id};
  }
  // Lettering may return several ids, and its letters need not be fills: text_to_objects also
  // makes stitches or outlines, depending on glyph and style.
  if (obj.shape.is<design::Text>()) return text_to_objects(d, id, fonts);
  return std::unexpected("Only closed outlines, columns and lettering can become fills.");
}

std::expected<std::uint64_t, std::string> to_column(design::Design& d, std::uint64_t id) {
  const auto oi = index_of(d, id);
  if (!oi) return std::unexpected(kNothingSelected);
  auto& obj = d.objects[*oi];
  const auto* line = open_line(obj);
  if (!line) return std::unexpected("Only open satin lines become columns.");

  const auto centre = geo::flatten(line->nodes, false);
  const double L = stitch::run::length(centre);
  design::params::Params params = obj.params;
  // Cleared in the local copy only: the rails are laid out without compensation, while the object
  // keeps its own settings for sewing.
  params.pull_comp = 0.0;
  params.pull_pct = 0.0;
  // About twelve steps along the line, held between 1 and 4: length 24 gives 2, length 6 gives 1
  // and length 120 gives 4.
  const double step = std::clamp(L / 12.0, 1.0, 4.0);
  const auto [left, right] = stitch::satin::centre_rails(centre, params, false, step, 0.0);

  auto smooth = [](const std::vector<Pt>& rail) {
    geo::Nodes nodes;
    nodes.reserve(rail.size());
    for (const Pt& p : rail) nodes.push_back(geo::Node{p, geo::NodeKind::Smooth, std::nullopt, std::nullopt});
    return nodes;
  };
  // Replaces the path that line points into, so everything needed from it has been read by now.
  // The column starts without rungs.
  obj.shape = design::Column{smooth(left), smooth(right), {}};
  obj.style = Style::Satin;
  shape_replaced(obj);
  return id;
}

std::expected<std::uint64_t, std::string> to_stitches(design::Design& d, std::uint64_t id,
                                                      lettering::FontCache& fonts) {
  const auto oi = index_of(d, id);
  if (!oi) return std::unexpected(kNothingSelected);
  auto& obj = d.objects[*oi];
  // guarded hands a failure back as an error, so the shape is replaced only after generation has
  // succeeded.
  const auto generated = polyops::guarded([&] { return stitch::generate(obj, fonts).first; });
  if (!generated) return std::unexpected(generated.error());
  const auto& blocks = *generated;
  // Without this an object that sews nothing would lose its shape for an empty stitch list.
  if (blocks.empty()) return std::unexpected("This object has no stitches yet.");
  obj.shape = design::Stitches{stitch::blocks_to_manual(blocks)};
  shape_replaced(obj);
  return id;
}

std::expected<std::vector<std::uint64_t>, std::string> text_to_objects(design::Design& d, std::uint64_t id,
                                                                       lettering::FontCache& fonts) {
  const auto oi = index_of(d, id);
  if (!oi) return std::unexpected(kNothingSelected);
  const auto* text = d.objects[*oi].shape.get_if<design::Text>();
  if (!text) return std::unexpected("Select lettering first.");
  const auto glyphs = fonts.layout_text(text->lettering);
  if (glyphs.empty()) return std::unexpected("This lettering has no letters to convert.");

  // Copied because replace_object erases the lettering, and every letter takes its settings and
  // name from it.
  const design::EmbObject src = d.objects[*oi];
  // One new group for all letters, taken only after the refusals above, so the word can still be
  // handled as a unit.
  const std::uint64_t group = d.next_id++;
  const bool line_style = is_line_style(src.style);
  std::vector<design::EmbObject> made;
  for (const auto& g : glyphs) {
    std::string name = src.name + " '";
    text::utf8::append(name, g.ch);
    name += "'";
    design::EmbObject c = copy_of(d, src, std::move(name));
    c.group = group;
    c.manual.reset();
    c.spec.reset();
    // A glyph that brings its own stitches keeps them whatever the style; the others are built
    // from their outline rings with corner nodes.
    if (g.stitches) {
      c.shape = design::Stitches{*g.stitches};
    } else if (line_style) {
      c.shape = design::Path{g.rings.empty() ? geo::Nodes{} : geo::corners(g.rings.front()), true};
    } else {
      design::Area a;
      for (const auto& r : g.rings) a.rings.push_back(geo::corners(r));
      c.shape = std::move(a);
    }
    made.push_back(std::move(c));
  }
  return replace_object(d, *oi, std::move(made));
}

}  // namespace ops
