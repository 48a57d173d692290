#include "autodigitize/mod/order_data.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "autodigitize/mod/trial_pool.hpp"
#include "design/geometry.hpp"
#include "polyops/polyops.hpp"
#include "stitch/arrivals.hpp"
#include "stitch/cores.hpp"

namespace autodigitize::order {
namespace {

const std::vector<std::size_t> NO_OBJECTS;

// Numbers the colours densely in order of first use, so that a palette index
// of any size costs nothing, and lists the objects of each.
void number_colours(Data& d) {
  for (std::size_t k = 0; k < d.made.size(); ++k) {
    const auto [it, fresh] = d.slot_of.emplace(d.made[k].object.color, d.of_colour.size());
    if (fresh) d.of_colour.emplace_back();
    d.slot.push_back(it->second);
    d.of_colour[it->second].push_back(k);
  }
}

// The thread of each object's last stitch block: a blend's own thread, else the object's.
void exit_colours(Data& d) {
  for (const Made& m : d.made) {
    std::size_t thread = m.object.color;
    if (m.object.blocks) {
      const auto& blocks = *m.object.blocks;
      const auto last = std::find_if(blocks.rbegin(), blocks.rend(), [](const auto& b) { return !b.points.empty(); });
      if (last != blocks.rend() && last->thread) thread = *last->thread;
    }
    d.exit.push_back(thread);
  }
}

// Relative band round the squared tolerance inside which the exact distance decides.
constexpr double SQUARED_BAND = 1e-9;

// The nearest point of segment a-b to p, or a when the segment is a point.
geom::Pt nearest_on_segment(geom::Pt p, geom::Pt a, geom::Pt b) {
  const geom::Pt ab = b - a;
  const double len_sq = ab.dot(ab);
  if (len_sq < POINT_SEGMENT_SQ) return a;
  const double t = std::clamp((p - a).dot(ab) / len_sq, 0.0, 1.0);
  return a + ab * t;
}

// Whether p lies within tol of q: squared lengths settle all but the cases
// on the border, which the exact distance decides.
bool within(geom::Pt p, geom::Pt q, double tol) {
  const geom::Pt d = p - q;
  const double d_sq = d.dot(d), tol_sq = tol * tol;
  if (d_sq < tol_sq * (1.0 - SQUARED_BAND)) return true;
  if (d_sq > tol_sq * (1.0 + SQUARED_BAND)) return false;
  return p.dist(q) <= tol;
}

// Segments listed per band of the line index, and most bands it makes.
constexpr std::size_t SEGMENTS_PER_BAND = 4;
constexpr std::size_t MAX_LINE_BANDS = 1024;
// Relative and absolute widening of a query's heights: the nearest point the
// test computes may stray from its segment by rounding, and `within` accepts
// a distance up to a relative SQUARED_BAND past the tolerance.
constexpr double QUERY_WIDENING = 1e-6;
constexpr double QUERY_SLACK = 1e-9;

// Every sample of the move from + (to − from)·t, t = 0, 1/n, …, 1, lies in the hull.
bool stays_inside(const geom::RingSet& hull, geom::Pt from, geom::Pt to) {
  const std::size_t n = sample_count(from.dist(to), INNER_STEP);
  for (std::size_t i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    if (!geom::point_in_rings(hull, from + (to - from) * t)) return false;
  }
  return true;
}

double inner_move_charge(geom::Pt from, geom::Pt to, const geom::RingSet& hull, double trim_len) {
  const double d = from.dist(to);
  if (d < FREE_INNER) return 0.0;
  if (d <= trim_len) return d;
  if (hull.empty()) return TRIM_CHARGE;
  return stays_inside(hull, from, to) ? d : TRIM_CHARGE;
}

// Points along the lines, at every vertex and every FOOTPRINT_STEP between.
std::vector<geom::Pt> line_samples(const std::vector<geom::Polyline>& lines) {
  std::vector<geom::Pt> points;
  for (const geom::Polyline& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      points.push_back(line[i]);
      if (i + 1 == line.size()) break;
      const std::size_t n = sample_count(line[i].dist(line[i + 1]), FOOTPRINT_STEP);
      for (std::size_t k = 1; k < n; ++k)
        points.push_back(line[i] + (line[i + 1] - line[i]) * (static_cast<double>(k) / static_cast<double>(n)));
    }
  }
  return points;
}

// The box of an object's finite stitch points; empty when it has none.
geom::BBox stitch_box(const design::EmbObject& obj) {
  geom::BBox box;
  if (!obj.blocks) return box;
  for (const stitch::Block& b : *obj.blocks) {
    for (const geom::Pt p : b.points) {
      if (std::isfinite(p.x) && std::isfinite(p.y)) box.extend(p);
    }
  }
  return box;
}

// How far an object's stitches may reach past its edge: the pull compensation
// of a fill or column (none when not a number or negative); a line has none.
double edge_spread(const design::EmbObject& obj) {
  if (obj.shape.is<design::Path>()) return 0.0;
  const double pull = obj.params.pull_comp;
  return std::isnan(pull) ? 0.0 : std::max(pull, 0.0);
}

}  // namespace

const std::vector<std::size_t>& Data::objects_of(std::size_t c) const {
  const auto it = slot_of.find(c);
  return it == slot_of.end() ? NO_OBJECTS : of_colour[it->second];
}

PointIndex point_index(const std::vector<geom::BBox>& boxes, double reach) {
  PointIndex index;
  if (!std::isfinite(reach)) {
    index.all.emplace(boxes.size());
    for (std::size_t k = 0; k < boxes.size(); ++k) (*index.all)[k] = k;
    return index;
  }
  for (const geom::BBox& b : boxes) {
    if (boxes_meet(b, b, 0.0)) index.area.extend(b.grown(reach));
  }
  if (index.area.is_empty() || !std::isfinite(index.area.width()) || !std::isfinite(index.area.height())) {
    return index;
  }
  index.cell = std::max({index.area.width(), index.area.height(), 1e-9}) / static_cast<double>(INDEX_CELLS);
  index.cols = static_cast<std::size_t>(index.area.width() / index.cell) + 1;
  index.rows = static_cast<std::size_t>(index.area.height() / index.cell) + 1;
  index.cells.resize(index.cols * index.rows);
  const auto col = [&](double x) {
    return std::min(static_cast<std::size_t>((x - index.area.min_x) / index.cell), index.cols - 1);
  };
  const auto row = [&](double y) {
    return std::min(static_cast<std::size_t>((y - index.area.min_y) / index.cell), index.rows - 1);
  };
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (!boxes_meet(boxes[k], boxes[k], 0.0)) continue;
    const geom::BBox g = boxes[k].grown(reach);
    for (std::size_t r = row(g.min_y); r <= row(g.max_y); ++r) {
      for (std::size_t c = col(g.min_x); c <= col(g.max_x); ++c) index.cells[r * index.cols + c].push_back(k);
    }
  }
  return index;
}

const std::vector<std::size_t>* PointIndex::near(geom::Pt p) const {
  if (all) return &*all;
  if (!(p.x >= area.min_x && p.x <= area.max_x && p.y >= area.min_y && p.y <= area.max_y)) return nullptr;
  const auto c = std::min(static_cast<std::size_t>((p.x - area.min_x) / cell), cols - 1);
  const auto r = std::min(static_cast<std::size_t>((p.y - area.min_y) / cell), rows - 1);
  return &cells[r * cols + c];
}

geom::Pt sample_point(geom::Pt p, geom::Pt q, std::size_t i, std::size_t m) {
  constexpr double MIDDLE = 0.5;  // of the sample's part of the move
  return p + (q - p) * ((static_cast<double>(i) + MIDDLE) / static_cast<double>(m));
}

std::size_t sample_count(double L, double step) {
  const double m = std::ceil(L / step);
  if (!(m >= 1.0)) return 1;
  if (!(m <= static_cast<double>(MAX_SAMPLES))) return MAX_SAMPLES;
  return static_cast<std::size_t>(m);
}

bool boxes_meet(const geom::BBox& a, const geom::BBox& b, double margin) {
  return a.min_x <= b.max_x + margin && b.min_x <= a.max_x + margin && a.min_y <= b.max_y + margin &&
         b.min_y <= a.max_y + margin;
}

std::vector<geom::BBox> anchor_boxes(const std::vector<Made>& made) {
  std::vector<geom::BBox> boxes;
  boxes.reserve(made.size());
  for (const Made& m : made) boxes.push_back(geom::BBox::of(m.object.shape.points()));
  return boxes;
}

std::unordered_map<std::uint64_t, std::size_t> id_table(const std::vector<Made>& made) {
  std::unordered_map<std::uint64_t, std::size_t> table;
  for (std::size_t k = 0; k < made.size(); ++k) table.emplace(made[k].object.id, k);
  return table;
}

namespace {

// The thread a blended fill starts in, for either of its shares.
std::size_t blend_start(const design::EmbObject& o) {
  return o.params.share == design::params::BlendShare::Second && o.params.blend ? *o.params.blend : o.color;
}

// Whether the order between two objects that meet shows: they differ in
// thread. Shares of blended fills stack as the whole fills would, by the
// thread each blend starts in; one blend's two shares lie in one layer. A
// whole object keeps apart from a share of another thread and from one of a
// blend starting in another thread: a fill in the blend thread waits for
// the blend's own rows of that thread, as it waits for the whole blend.
bool stack_apart(const design::EmbObject& a, const design::EmbObject& b) {
  using design::params::BlendShare;
  if (a.params.share != BlendShare::Both && b.params.share != BlendShare::Both) return blend_start(a) != blend_start(b);
  return a.color != b.color || blend_start(a) != blend_start(b);
}

}  // namespace

// Each object's list depends on that object alone, so the objects are shared
// out between the caller and the trial pool, idle while the order is prepared.
// The stitch covers the pairs ask for are made first, on every lane: made as
// the pairs come, the lanes would wait on each other for the same cover.
std::vector<std::vector<std::size_t>> below_relation(const std::vector<Made>& made,
                                                     const std::vector<geom::BBox>& anchor,
                                                     const std::unordered_map<std::uint64_t, std::size_t>& index_of,
                                                     const Footprints& footprints, const GoOn& go_on) {
  const auto near = [&](std::size_t j, std::size_t i) {
    return stack_apart(made[j].object, made[i].object) &&
           (boxes_meet(anchor[j], anchor[i], NEAR) || footprints.stitched_near(j, i));
  };
  std::vector<char> asked(made.size(), 0);
  for (std::size_t i = 0; i < made.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (near(j, i)) asked[i] = asked[j] = 1;
  std::vector<std::size_t> covered;
  for (std::size_t k = 0; k < made.size(); ++k)
    if (asked[k]) covered.push_back(k);
  TrialPool& pool = TrialPool::shared();
  std::vector<std::vector<std::size_t>> below(made.size());
  const auto cover = [&](std::size_t c) { footprints.make_cover(covered[c]); };
  if (!pool.share_out(covered.size(), stitch::usable_cores(), cover, go_on)) return below;
  const auto item = [&](std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (near(j, i) && footprints.meet(j, i)) below[i].push_back(j);
    }
    for (const std::uint64_t id : made[i].after) {
      const auto it = index_of.find(id);
      if (it != index_of.end() && it->second != i) below[i].push_back(it->second);
    }
  };
  pool.share_out(made.size(), stitch::usable_cores(), item, go_on);
  return below;
}

std::vector<Wait> firm_waits(const std::vector<Made>& made,
                             const std::unordered_map<std::uint64_t, std::size_t>& index_of) {
  using design::params::BlendShare;
  std::vector<Wait> firm;
  for (std::size_t k = 0; k < made.size(); ++k) {
    if (made[k].object.params.share != BlendShare::Second) continue;
    for (const std::uint64_t id : made[k].after) {
      const auto it = index_of.find(id);
      if (it != index_of.end() && it->second != k && made[it->second].object.params.share == BlendShare::First) {
        firm.push_back(Wait{k, it->second});
      }
    }
  }
  return firm;
}

namespace {

// One step of a path of waits: the object and the index of its wait followed.
using Step = std::pair<std::size_t, std::size_t>;

// The waits leading from `from` to `to`, found breadth first (fewest steps);
// empty when `to` cannot be reached or is `from`.
std::vector<Step> wait_path(const std::vector<std::vector<std::size_t>>& below, std::size_t from, std::size_t to) {
  constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
  std::vector<Step> reached_by(below.size(), {NONE, NONE});
  std::vector<std::size_t> queue{from};
  reached_by[from] = {from, NONE};
  for (std::size_t q = 0; q < queue.size() && reached_by[to].first == NONE; ++q) {
    const std::size_t k = queue[q];
    for (std::size_t w = 0; w < below[k].size(); ++w) {
      const std::size_t j = below[k][w];
      if (reached_by[j].first != NONE) continue;
      reached_by[j] = {k, w};
      queue.push_back(j);
    }
  }
  std::vector<Step> path;
  if (to == from || reached_by[to].first == NONE) return path;
  for (std::size_t k = to; k != from; k = reached_by[k].first) path.push_back(reached_by[k]);
  std::reverse(path.begin(), path.end());
  return path;
}

bool is_firm(std::span<const Wait> firm, std::size_t object, std::size_t on) {
  return std::find(firm.begin(), firm.end(), Wait{object, on}) != firm.end();
}

// Puts a firm wait back into a graph without cycles, dropping the last other
// wait of every path by which its object is reached from the object it waits on.
void restore(std::vector<std::vector<std::size_t>>& below, const Wait& w, std::span<const Wait> firm) {
  auto& waits = below[w.object];
  if (std::find(waits.begin(), waits.end(), w.on) != waits.end()) return;
  for (auto path = wait_path(below, w.on, w.object); !path.empty(); path = wait_path(below, w.on, w.object)) {
    const auto loose = std::find_if(path.rbegin(), path.rend(), [&](const Step& s) {
      return !is_firm(firm, s.first, below[s.first][s.second]);
    });
    if (loose == path.rend()) return;  // firm waits alone close the cycle
    auto& from = below[loose->first];
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(loose->second));
  }
  waits.push_back(w.on);
}

}  // namespace

void break_cycles(std::vector<std::vector<std::size_t>>& below, std::span<const Wait> firm) {
  // Iterative depth-first walk along the waits from each object in turn; a
  // wait on an object still on the walk's path closes a cycle and is dropped.
  enum : char { UNSEEN, ON_PATH, FINISHED };
  std::vector<char> state(below.size(), UNSEEN);
  std::vector<std::pair<std::size_t, std::size_t>> path;  // object, next wait to follow
  for (std::size_t start = 0; start < below.size(); ++start) {
    if (state[start] != UNSEEN) continue;
    state[start] = ON_PATH;
    path.emplace_back(start, 0);
    while (!path.empty()) {
      auto& [k, next] = path.back();
      if (next == below[k].size()) {
        state[k] = FINISHED;
        path.pop_back();
        continue;
      }
      const std::size_t j = below[k][next];
      if (state[j] == ON_PATH) {
        below[k].erase(below[k].begin() + static_cast<std::ptrdiff_t>(next));
        continue;
      }
      ++next;
      if (state[j] == UNSEEN) {
        state[j] = ON_PATH;
        path.emplace_back(j, 0);
      }
    }
  }
  for (const Wait& w : firm) restore(below, w, firm);
}

Footprints::Footprints(const std::vector<Made>& made, const std::vector<std::optional<geom::RingSet>>& fill,
                       const std::vector<std::vector<geom::Polyline>>& lines)
    : made_(made),
      fill_(fill),
      grown_(fill.size()),
      cover_(made.size()),
      grown_once_(fill.size()),
      cover_once_(made.size()) {
  for (const auto& l : lines) {
    line_index_.emplace_back(l);
    samples_.push_back(line_samples(l));
  }
  for (const Made& m : made) stitch_box_.push_back(stitch_box(m.object));
}

const geom::RingSet& Footprints::grown(std::size_t k) const {
  std::call_once(grown_once_[k], [&] { grown_[k] = polyops::offset(*fill_[k], NEAR); });
  return *grown_[k];
}

const StitchCover* Footprints::cover(std::size_t k) const {
  if (!made_[k].object.blocks) return nullptr;
  std::call_once(cover_once_[k], [&] { cover_[k] = stitch_cover(*made_[k].object.blocks); });
  return cover_[k]->measured ? &*cover_[k] : nullptr;
}

bool Footprints::stitched_near(std::size_t a, std::size_t b) const {
  return boxes_meet(stitch_box_[a], stitch_box_[b], THREAD_WIDTH);
}

bool Footprints::meet(std::size_t a, std::size_t b) const {
  const StitchCover* ca = cover(a);
  const StitchCover* cb = ca ? cover(b) : nullptr;
  if (!ca || !cb) return outlines_meet(a, b);
  // The threads' sides, the wider edge's spread and a cell of the grid's rounding:
  // more than one edge reaching over lets a border eat into small details.
  const double seam = std::max(edge_spread(made_[a].object), edge_spread(made_[b].object)) + THREAD_WIDTH + COVER_CELL;
  if (deep_shared_cells(*ca, *cb, seam, DEEP_CELLS + 1) > DEEP_CELLS) return true;
  const std::size_t half = std::min(ca->cells, cb->cells) / 2;
  return shared_cells(*ca, *cb, half + 1) > half;
}

bool Footprints::outlines_meet(std::size_t a, std::size_t b) const {
  const bool fa = fill_[a].has_value(), fb = fill_[b].has_value();
  // Without a shape to test (lettering, hand-placed stitches), the boxes decide.
  if ((!fa && samples_[a].empty()) || (!fb && samples_[b].empty())) return true;
  if (fa && fb) {
    return polyops::area(polyops::boolean(grown(a), *fill_[b], polyops::BoolOp::Intersect)) > TOUCH_AREA;
  }
  if (fa || fb) {
    const std::size_t area = fa ? a : b, line = fa ? b : a;
    const geom::RingSet& hull = grown(area);
    return std::any_of(samples_[line].begin(), samples_[line].end(),
                       [&](geom::Pt p) { return geom::point_in_rings(hull, p); });
  }
  return std::any_of(samples_[a].begin(), samples_[a].end(),
                     [&](geom::Pt p) { return line_index_[b].near(p, NEAR); });
}

std::optional<geom::RingSet> fill_rings(const design::EmbObject& obj) {
  if (!obj.shape.is<design::Area>() && !obj.shape.is<design::Column>()) return std::nullopt;
  return design::area_rings(obj);
}

namespace {

// The grown fill is cut to a box this much wider than the other fill's, so
// the edges the cut moves lie far from it.
constexpr double CUT_MARGIN = 1.0;
// The area of the overlap with the cut fill differs from the uncut one's only
// by the rounding of the edges the cut moves (well under 1e-4 mm²); within
// this of TOUCH_AREA the uncut overlap decides.
constexpr double CUT_AREA_SLACK = TOUCH_AREA / 2;

// The ring cut to the half-plane where side(p) >= 0, the crossing found by `cross`.
template <class Side, class Cross>
geom::Ring cut_ring(const geom::Ring& ring, Side side, Cross cross) {
  geom::Ring out;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const geom::Pt& a = ring[i];
    const geom::Pt& b = ring[(i + 1) % ring.size()];
    const bool a_in = side(a) >= 0, b_in = side(b) >= 0;
    if (a_in) out.push_back(a);
    if (a_in != b_in) out.push_back(cross(a, b));
  }
  return out;
}

// The rings cut to the box, ring by ring: inside the box they read as the
// same region, the cuts adding edges along its sides only.
geom::RingSet cut_to_box(const geom::RingSet& rings, const geom::BBox& box) {
  const auto at_x = [](geom::Pt a, geom::Pt b, double x) {
    return geom::Pt{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
  };
  const auto at_y = [](geom::Pt a, geom::Pt b, double y) {
    return geom::Pt{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
  };
  geom::RingSet out;
  for (geom::Ring ring : rings) {
    ring = cut_ring(ring, [&](geom::Pt p) { return p.x - box.min_x; },
                    [&](geom::Pt a, geom::Pt b) { return at_x(a, b, box.min_x); });
    ring = cut_ring(ring, [&](geom::Pt p) { return box.max_x - p.x; },
                    [&](geom::Pt a, geom::Pt b) { return at_x(a, b, box.max_x); });
    ring = cut_ring(ring, [&](geom::Pt p) { return p.y - box.min_y; },
                    [&](geom::Pt a, geom::Pt b) { return at_y(a, b, box.min_y); });
    ring = cut_ring(ring, [&](geom::Pt p) { return box.max_y - p.y; },
                    [&](geom::Pt a, geom::Pt b) { return at_y(a, b, box.max_y); });
    if (ring.size() >= 3) out.push_back(std::move(ring));
  }
  return out;
}

bool finite_box(const geom::BBox& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.max_x) && std::isfinite(b.max_y);
}

// Whether the grown fill overlaps the other fill by more than TOUCH_AREA.
// Only the grown fill near the other one can overlap it, so that part decides
// unless its overlap comes close to the bound.
bool overlap_exceeds(const geom::RingSet& grown, const geom::RingSet& other, const geom::BBox& other_box) {
  const auto overlap = [&](const geom::RingSet& a) {
    return polyops::area(polyops::boolean(a, other, polyops::BoolOp::Intersect));
  };
  if (finite_box(other_box)) {
    geom::BBox cut = other_box;
    cut.min_x -= CUT_MARGIN;
    cut.min_y -= CUT_MARGIN;
    cut.max_x += CUT_MARGIN;
    cut.max_y += CUT_MARGIN;
    const double near = overlap(cut_to_box(grown, cut));
    if (std::fabs(near - TOUCH_AREA) > CUT_AREA_SLACK) return near > TOUCH_AREA;
  }
  return overlap(grown) > TOUCH_AREA;
}

geom::BBox rings_box(const geom::RingSet& rings) {
  geom::BBox box;
  for (const geom::Ring& r : rings) box.extend(geom::BBox::of(r));
  return box;
}

// The later objects of object i's colour that its fill touches, ascending.
std::vector<std::size_t> touched_after(std::size_t i, const std::vector<Made>& made,
                                       const std::vector<geom::BBox>& anchor,
                                       const std::vector<std::optional<geom::RingSet>>& fill,
                                       const std::vector<geom::BBox>& fill_box) {
  std::vector<std::size_t> out;
  if (!fill[i]) return out;
  std::optional<geom::RingSet> grown;  // made on the first pair that needs it
  for (std::size_t j = i + 1; j < made.size(); ++j) {
    if (!fill[j] || made[j].object.color != made[i].object.color) continue;
    if (!boxes_meet(anchor[i], anchor[j], TOUCH)) continue;
    if (!grown) grown = polyops::offset(*fill[i], TOUCH);
    if (overlap_exceeds(*grown, *fill[j], fill_box[j])) out.push_back(j);
  }
  return out;
}

}  // namespace

// The pairs are tested on the trial pool as well, which is idle while the
// order is prepared; the lists are joined in object order, as one loop makes them.
std::vector<std::vector<std::size_t>> touching_relation(const std::vector<Made>& made,
                                                        const std::vector<geom::BBox>& anchor,
                                                        const std::vector<std::optional<geom::RingSet>>& fill,
                                                        const GoOn& go_on) {
  std::vector<std::vector<std::size_t>> after(made.size());
  std::vector<geom::BBox> fill_box(made.size());
  for (std::size_t k = 0; k < made.size(); ++k)
    if (fill[k]) fill_box[k] = rings_box(*fill[k]);
  TrialPool& pool = TrialPool::shared();
  pool.share_out(
      made.size(), stitch::usable_cores(),
      [&](std::size_t i) { after[i] = touched_after(i, made, anchor, fill, fill_box); }, go_on);
  std::vector<std::vector<std::size_t>> touching(made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    for (const std::size_t j : after[i]) {
      touching[i].push_back(j);
      touching[j].push_back(i);
    }
  }
  return touching;
}

std::vector<geom::Polyline> outline_lines(const design::EmbObject& obj) {
  std::vector<geom::Polyline> lines;
  if (const auto* path = obj.shape.get_if<design::Path>()) {
    const geom::Polyline flat = design::geometry::flatten(path->nodes, path->closed);
    // An open line keeps both of its ends; ring simplification could drop the last one.
    lines.push_back(path->closed ? geom::simplify_ring(flat, STEP) : geom::simplify(flat, STEP));
    return lines;
  }
  if (const auto rings = design::area_rings(obj)) {
    for (const geom::Ring& r : *rings) lines.push_back(geom::simplify_ring(r, STEP));
  }
  return lines;
}

std::optional<Ends> reversible_ends(const design::EmbObject& obj) {
  if (!obj.blocks) return std::nullopt;
  const auto* path = obj.shape.get_if<design::Path>();
  const bool open_path = path && !path->closed;
  if (!open_path && !obj.shape.is<design::Column>()) return std::nullopt;
  if (obj.seq.entry || obj.seq.exit) return std::nullopt;
  const auto first = std::find_if(obj.blocks->begin(), obj.blocks->end(),
                                  [](const stitch::Block& b) { return !b.points.empty(); });
  if (first == obj.blocks->end()) return std::nullopt;
  if (!first->reversible || first->closed || first->points.size() < 2) return std::nullopt;
  return Ends{first->points.front(), first->points.back()};
}

std::array<double, 2> inner_charges(const design::EmbObject& obj, const std::optional<Ends>& ends,
                                    const std::optional<geom::RingSet>& fill, double trim_len) {
  std::array<double, 2> charges{0.0, 0.0};
  if (!ends || !obj.blocks) return charges;
  const geom::RingSet hull = fill ? polyops::offset(*fill, NEAR) : geom::RingSet{};
  const std::array<geom::Pt, 2> entries{ends->first, ends->second};
  for (std::size_t e = 0; e < entries.size(); ++e) {
    std::optional<geom::Pt> arrival = entries[e];
    for (const auto& [from, to] : stitch::plan::inner_moves(*obj.blocks, obj, arrival)) {
      charges[e] += inner_move_charge(from, to, hull, trim_len);
    }
  }
  return charges;
}

double cover_margin(const design::EmbObject& obj, bool has_fill) {
  if (!has_fill) return COVER_BASE;
  const double pull = obj.params.pull_comp;
  return (std::isnan(pull) ? 0.0 : std::max(pull, 0.0)) + COVER_BASE;
}

Data prepare(std::vector<Made> made, double trim_len) { return *prepare(std::move(made), trim_len, Progress{}); }

std::optional<Data> prepare(std::vector<Made> made, double trim_len, const Progress& progress) {
  bool cancelled = false;
  const GoOn go_on = [&] {
    if (!cancelled && progress && !progress(SEARCH_PROGRESS)) cancelled = true;
    return !cancelled;
  };
  Data d;
  d.trim_len = trim_len;
  d.anchor_box = anchor_boxes(made);
  d.index_of = id_table(made);
  d.fill.reserve(made.size());
  for (const Made& m : made) d.fill.push_back(fill_rings(m.object));
  d.fill_locator.reserve(made.size());
  for (const auto& rings : d.fill)
    d.fill_locator.push_back(rings ? std::optional<geom::RingLocator>(*rings) : std::nullopt);
  d.touching = touching_relation(made, d.anchor_box, d.fill, go_on);
  for (const Made& m : made) d.lines.push_back(outline_lines(m.object));
  d.below = below_relation(made, d.anchor_box, d.index_of, Footprints(made, d.fill, d.lines), go_on);
  if (cancelled) return std::nullopt;
  break_cycles(d.below, firm_waits(made, d.index_of));
  for (const auto& lines : d.lines) d.line_index.emplace_back(lines);
  for (const auto& lines : d.lines) {
    geom::BBox box;
    for (const geom::Polyline& line : lines) box.extend(geom::BBox::of(line));
    d.outline_box.push_back(box);
    d.centre.push_back(box.centre());
  }
  for (const Made& m : made) d.reversible.push_back(reversible_ends(m.object));
  d.made = std::move(made);
  for (std::size_t k = 0; k < d.made.size(); ++k) {
    d.oriented.push_back({oriented_ends(d, k, false), oriented_ends(d, k, true)});
  }
  d.inner.resize(d.made.size());
  const auto inner = [&](std::size_t k) {
    d.inner[k] = inner_charges(d.made[k].object, d.reversible[k], d.fill[k], trim_len);
  };
  if (!TrialPool::shared().share_out(d.made.size(), stitch::usable_cores(), inner, go_on)) return std::nullopt;
  for (std::size_t k = 0; k < d.made.size(); ++k) {
    d.cover_margin.push_back(cover_margin(d.made[k].object, d.has_fill(k)));
  }
  number_colours(d);
  exit_colours(d);
  d.within_trim = point_index(d.outline_box, std::max(trim_len, VISIBLE_LIMIT));
  return d;
}

LineIndex::LineIndex(const std::vector<geom::Polyline>& lines) {
  const auto finite = [](geom::Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  std::vector<Segment> bounded;
  for (const geom::Polyline& line : lines) {
    for (std::size_t i = 1; i < line.size(); ++i) {
      const Segment seg{line[i - 1], line[i]};
      all_.push_back(seg);
      if (finite(seg.a) && finite(seg.b)) {
        bounded.push_back(seg);
      } else {
        unbounded_.push_back(seg);
      }
    }
  }
  listed_ = geom::HeightBands<Segment>(bounded, SEGMENTS_PER_BAND, MAX_LINE_BANDS, [](const Segment& seg) {
    return std::pair{std::min(seg.a.y, seg.b.y), std::max(seg.a.y, seg.b.y)};
  });
}

bool LineIndex::near(geom::Pt p, double tol) const {
  const auto close = [&](const Segment& seg) { return within(p, nearest_on_segment(p, seg.a, seg.b), tol); };
  const double reach = tol * (1.0 + QUERY_WIDENING) + QUERY_SLACK;
  const double lo = p.y - reach, hi = p.y + reach;
  // A point or tolerance the bands cannot place is tested against every segment.
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::any_of(all_.begin(), all_.end(), close);
  if (std::any_of(unbounded_.begin(), unbounded_.end(), close)) return true;
  if (listed_.empty()) return false;
  for (std::size_t b = listed_.band_of(lo), last = listed_.band_of(hi); b <= last; ++b) {
    const auto band = listed_.band(b);
    if (std::any_of(band.begin(), band.end(), close)) return true;
  }
  return false;
}

bool covered(const Data& data, std::size_t k, geom::Pt p, double tol) {
  const geom::BBox& box = data.outline_box[k];
  if (p.x < box.min_x - tol || p.x > box.max_x + tol || p.y < box.min_y - tol || p.y > box.max_y + tol) return false;
  if (data.fill_locator[k] && data.fill_locator[k]->contains(p)) return true;
  return data.line_index[k].near(p, tol);
}

namespace {

// The objects of the colour whose outline box meets the move's box grown by TOUCH.
std::vector<std::size_t> objects_near_move(const Data& data, std::size_t colour, geom::Pt p, geom::Pt q) {
  const geom::BBox move = geom::BBox::spanning(p, q).grown(TOUCH);
  std::vector<std::size_t> near;
  for (const std::size_t k : data.objects_of(colour)) {
    const geom::BBox& b = data.outline_box[k];
    if (move.min_x <= b.max_x && move.max_x >= b.min_x && move.min_y <= b.max_y && move.max_y >= b.min_y) {
      near.push_back(k);
    }
  }
  return near;
}

// Samples [first, last] of a move of m samples: an empty span has first > last.
struct SampleSpan {
  std::size_t first = 1, last = 0;
};

// A span holding every sample of the move p→q that may lie within tol of
// `box`: the move clipped to the grown box, widened by a sample each way
// against rounding; the whole move when the clipping is not a number.
SampleSpan samples_near_box(const geom::BBox& box, double tol, geom::Pt p, geom::Pt q, std::size_t m) {
  double t0 = 0.0, t1 = 1.0;
  const auto clip = [&](double from, double delta, double lo, double hi) {
    if (delta == 0.0) {
      if (from < lo || from > hi) t1 = -1.0;
      return;
    }
    const double a = (lo - from) / delta, b = (hi - from) / delta;
    t0 = std::max(t0, std::min(a, b));
    t1 = std::min(t1, std::max(a, b));
  };
  clip(p.x, q.x - p.x, box.min_x - tol, box.max_x + tol);
  clip(p.y, q.y - p.y, box.min_y - tol, box.max_y + tol);
  if (!std::isfinite(t0) || !std::isfinite(t1)) return {0, m - 1};
  if (t0 > t1) return {};
  // Sample i lies at t = (i + 1/2) / m.
  const double n = static_cast<double>(m);
  const double first = std::floor(t0 * n - 0.5) - 1.0, last = std::ceil(t1 * n - 0.5) + 1.0;
  if (last < 0.0 || first > n - 1.0) return {};
  return {static_cast<std::size_t>(std::max(first, 0.0)), static_cast<std::size_t>(std::min(last, n - 1.0))};
}

// Per sample of the move: whether `self` lies over it, and the other near
// objects that do, in the order of `near`.
struct SampleCovers {
  std::vector<char> hidden;
  std::vector<std::vector<std::size_t>> under;
};

SampleCovers sample_covers(const Data& data, const std::vector<std::size_t>& near, std::size_t self, geom::Pt p,
                           geom::Pt q, std::size_t m) {
  SampleCovers covers{std::vector<char>(m, 0), std::vector<std::vector<std::size_t>>(m)};
  for (const std::size_t k : near) {
    const double tol = data.cover_margin[k];
    const SampleSpan span = samples_near_box(data.outline_box[k], tol, p, q, m);
    for (std::size_t i = span.first; i <= span.last && span.first <= span.last; ++i) {
      if (k != self && covers.hidden[i]) continue;
      if (!covered(data, k, sample_point(p, q, i, m), tol)) continue;
      if (k == self) {
        covers.hidden[i] = 1;
      } else {
        covers.under[i].push_back(k);
      }
    }
  }
  return covers;
}

// A run's weight per sample: hidden under itself or an unsewn object, a
// quarter under sewn ones only, whole where nothing lies.
double run_weight(const MoveCover::Run& run, const std::vector<char>& done) {
  if (run.hidden) return 0.0;
  if (run.under.empty()) return 1.0;
  const bool unsewn = std::any_of(run.under.begin(), run.under.end(), [&](std::size_t k) { return !done[k]; });
  return unsewn ? 0.0 : SEWN_WEIGHT;
}

std::size_t bytes_of(const MoveCover& cover) {
  std::size_t bytes = sizeof(MoveCover) + cover.runs.capacity() * sizeof(MoveCover::Run);
  for (const MoveCover::Run& run : cover.runs) bytes += run.under.capacity() * sizeof(std::size_t);
  return bytes;
}

}  // namespace

double visible_length(const Data& data, const std::vector<char>& done, std::size_t colour, std::size_t self,
                      geom::Pt p, geom::Pt q) {
  const double L = p.dist(q);
  const std::vector<std::size_t> near = objects_near_move(data, colour, p, q);
  if (near.empty()) return L;
  const std::size_t m = sample_count(L, STEP);
  double weights = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const geom::Pt s = sample_point(p, q, i, m);
    double w = 1.0;
    for (const std::size_t k : near) {
      if (!covered(data, k, s, data.cover_margin[k])) continue;
      if (k == self || !done[k]) {
        w = 0.0;
        break;
      }
      w = SEWN_WEIGHT;
    }
    weights += w;
  }
  return L * weights / static_cast<double>(m);
}

MoveCover move_cover(const Data& data, std::size_t colour, std::size_t self, geom::Pt p, geom::Pt q) {
  MoveCover cover;
  cover.length = p.dist(q);
  const std::vector<std::size_t> near = objects_near_move(data, colour, p, q);
  cover.open = near.empty();
  if (cover.open) return cover;
  const std::size_t m = sample_count(cover.length, STEP);
  SampleCovers covers = sample_covers(data, near, self, p, q, m);
  for (std::size_t i = 0; i < m; ++i) {
    const bool hidden = covers.hidden[i] != 0;
    if (hidden) covers.under[i].clear();  // nothing else counts under the object itself
    MoveCover::Run* back = cover.runs.empty() ? nullptr : &cover.runs.back();
    if (back && back->hidden == hidden && back->under == covers.under[i]) {
      ++back->samples;
      continue;
    }
    MoveCover::Run run;
    run.samples = 1;
    run.hidden = hidden;
    run.under = std::move(covers.under[i]);
    cover.runs.push_back(std::move(run));
  }
  return cover;
}

double visible_length(const MoveCover& cover, const std::vector<char>& done) {
  if (cover.open) return cover.length;
  // Summed sample by sample, in order, as the samples themselves would be.
  double weights = 0.0;
  std::size_t m = 0;
  for (const MoveCover::Run& run : cover.runs) {
    const double w = run_weight(run, done);
    for (std::size_t i = 0; i < run.samples; ++i) weights += w;
    m += run.samples;
  }
  return cover.length * weights / static_cast<double>(m);
}

std::size_t MoveMemo::KeyHash::operator()(const Key& key) const {
  // The SplitMix64 finaliser over each word: every bit of the ends reaches the hash.
  std::uint64_t h = key.colour * 0x9E3779B97F4A7C15ull ^ key.self;
  for (const std::uint64_t word : key.ends) {
    h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
  }
  return static_cast<std::size_t>(h);
}

MoveMemo::Cover MoveMemo::CommonCovers::find(const Key& key) {
  const std::lock_guard lock(mutex_);
  const auto it = covers_.find(key);
  return it == covers_.end() ? nullptr : it->second;
}

void MoveMemo::CommonCovers::keep(const Key& key, const Cover& cover, std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  if (bytes_ + bytes > MOVE_MEMO_BYTES) {
    covers_.clear();
    bytes_ = 0;
  }
  if (covers_.emplace(key, cover).second) bytes_ += bytes;
}

MoveMemo::Cover MoveMemo::made_or_found(const Data& data, const Key& key, geom::Pt p, geom::Pt q,
                                        std::size_t& bytes) {
  if (common_) {
    if (Cover found = common_->find(key)) {
      bytes = bytes_of(*found);
      return found;
    }
  }
  auto made = std::make_shared<const MoveCover>(move_cover(data, key.colour, key.self, p, q));
  bytes = bytes_of(*made);
  if (common_) common_->keep(key, made, bytes);
  return made;
}

double MoveMemo::visible_length(const Data& data, const std::vector<char>& done, std::size_t colour, std::size_t self,
                                geom::Pt p, geom::Pt q) {
  const Key key{{std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y),
                 std::bit_cast<std::uint64_t>(q.x), std::bit_cast<std::uint64_t>(q.y)},
                colour,
                self};
  auto it = covers_.find(key);
  if (it == covers_.end()) {
    std::size_t bytes = 0;
    Cover cover = made_or_found(data, key, p, q, bytes);
    if (bytes_ + bytes > MOVE_MEMO_BYTES) {
      covers_.clear();
      bytes_ = 0;
    }
    bytes_ += bytes;
    it = covers_.emplace(key, std::move(cover)).first;
  }
  return order::visible_length(*it->second, done);
}

double travel_charge(double d, double vis) { return d + vis * TRIM_CHARGE / VISIBLE_DIVISOR; }

Ends ends_from(const Data& data, std::size_t k, std::optional<geom::Pt> arrival) {
  const design::EmbObject& obj = data.made[k].object;
  if (obj.blocks) {
    if (const auto e = stitch::plan::ends(*obj.blocks, obj, arrival)) return *e;
  }
  return {data.centre[k], data.centre[k]};
}

Ends oriented_ends(const Data& data, std::size_t k, bool reversed) {
  if (k < data.oriented.size()) return data.oriented[k][reversed ? 1 : 0];
  const auto& rev = data.reversible[k];
  const geom::Pt arrival = rev ? (reversed ? rev->second : rev->first) : data.centre[k];
  return ends_from(data, k, arrival);
}

}  // namespace autodigitize::order
