// Repairs that bring a loaded design back to the model's invariants.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "design/project/project.hpp"

namespace design::project {

namespace {

// Ids above this are renumbered so that next_id can never overflow.
constexpr std::uint64_t kIdLimit = std::uint64_t{1} << 62;

// Catches NaN and both infinities but leaves zero and negative values alone; positive_or is the
// stricter variant.
void finite_or(double& v, double replacement) {
  if (!std::isfinite(v)) v = replacement;
}

// Each coordinate is judged on its own, so (NaN, 4) becomes (0, 4) and keeps its good half.
void fix_pt(geom::Pt& p) {
  finite_or(p.x, 0.0);
  finite_or(p.y, 0.0);
}

// A handle is optional, so one bad coordinate drops the whole handle instead of bending the curve
// towards a made-up point.
void fix_handle(std::optional<geom::Pt>& h) {
  if (h && !(std::isfinite(h->x) && std::isfinite(h->y))) h.reset();
}

void fix_nodes(geometry::Nodes& nodes) {
  for (auto& n : nodes) {
    fix_pt(n.p);
    fix_handle(n.h_in);
    fix_handle(n.h_out);
  }
}

void fix_stitches(std::vector<ManualStitch>& pts) {
  for (auto& s : pts) fix_pt(s.p);
}

// A value that is not finite, or not positive where layout divides by it.
void positive_or(double& v, double replacement) {
  if (!std::isfinite(v) || v <= 0.0) v = replacement;
}

// Lettering values are kept as stored when layout can use them.
void fix_lettering(Lettering& l) {
  fix_pt(l.origin);
  positive_or(l.height, 12.0);
  finite_or(l.letter_spacing, 0.0);
  positive_or(l.line_spacing, 1.5);
  finite_or(l.rotation, 0.0);
  if (auto* arc = std::get_if<BaselineArc>(&l.baseline)) positive_or(arc->radius, 100.0);
  for (auto& g : l.glyphs) {
    finite_or(g.dx, 0.0);
    finite_or(g.dy, 0.0);
    if (!std::isfinite(g.scale) || g.scale <= 0.0) g.scale = 1.0;
    finite_or(g.rotate, 0.0);
  }
}

void fix_shape(Shape& s) {
  // The last branch takes the remaining alternative, Stitches. A new shape without a pts member
  // would fail to compile there instead of being skipped.
  std::visit(
      [](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Path>) {
          fix_nodes(k.nodes);
        } else if constexpr (std::is_same_v<K, Area>) {
          for (auto& r : k.rings) fix_nodes(r);
        } else if constexpr (std::is_same_v<K, Column>) {
          fix_nodes(k.left);
          fix_nodes(k.right);
          for (auto& r : k.rungs) {
            fix_pt(r[0]);
            fix_pt(r[1]);
          }
        } else if constexpr (std::is_same_v<K, Text>) {
          fix_lettering(k.lettering);
        } else {
          fix_stitches(k.pts);
        }
      },
      s.v);
}

// Fresh ids for repeated ones, next_id above every id, no overflow.
void repair_ids(Design& d) {
  std::uint64_t max_id = 0;
  for (const auto& o : d.objects) max_id = std::max(max_id, o.id);
  // Renumbering follows object order from 1 and discards all old ids, so it also removes
  // duplicates and can return early.
  if (max_id >= kIdLimit || d.next_id >= kIdLimit) {
    std::uint64_t id = 1;
    for (auto& o : d.objects) o.id = id++;
    d.next_id = id;
    return;
  }
  d.next_id = std::max({d.next_id, d.objects.empty() ? std::uint64_t{1} : max_id + 1, std::uint64_t{1}});
  // The first holder of an id keeps it and later ones get fresh ids. With ids 3, 3, 5 and next_id
  // 2, next_id rises to 6, the second 3 becomes 6 and next_id ends at 7.
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(d.objects.size());
  for (auto& o : d.objects)
    if (!seen.insert(o.id).second) o.id = d.next_id++;
}

}  // namespace

void repair(Design& d) {
  if (d.threads.empty()) d.threads = default_threads();
  repair_ids(d);

  // The subtraction needs a non-empty thread list, which is why the defaults are filled in first.
  const std::size_t last = d.threads.size() - 1;
  for (auto& o : d.objects) {
    // A colour past the end moves to the last thread, while a blend past the end is removed. With
    // three threads, colour 7 becomes 2 and blend 3 is cleared.
    o.color = std::min(o.color, last);
    if (o.params.blend && *o.params.blend >= d.threads.size()) o.params.blend.reset();
    o.params.validate();
    const ShapeKind kind = o.shape.kind();
    // Hand-placed stitches keep their style whatever it is; for other kinds a disallowed style
    // falls back to the first allowed one.
    if (kind != ShapeKind::Stitches && !style_allowed(kind, o.style)) o.style = allowed_styles(kind).front();

    fix_shape(o.shape);
    if (o.seq.entry) fix_pt(*o.seq.entry);
    if (o.seq.exit) fix_pt(*o.seq.exit);
    if (o.spec) finite_or(o.spec->inner, 0.5);
    if (o.guide) fix_nodes(*o.guide);
    if (o.manual) fix_stitches(*o.manual);
  }

  const Hoop preset = default_hoop();
  params::clamp_or(d.hoop.width, 20.0, 1000.0, preset.width);
  params::clamp_or(d.hoop.height, 20.0, 1000.0, preset.height);
  if (d.backdrop) {
    fix_pt(d.backdrop->center);
    params::clamp_or(d.backdrop->width_mm, 5.0, 600.0, 100.0);
    // Comparisons with NaN are false, so std::clamp cannot be relied on to replace it. Infinity
    // also becomes 0.55 here, not 1.
    if (!std::isfinite(d.backdrop->opacity))
      d.backdrop->opacity = 0.55f;
    else
      d.backdrop->opacity = std::clamp(d.backdrop->opacity, 0.0f, 1.0f);
  }
  // The stitch planner bounds the longest move itself; distances cannot be negative.
  finite_or(d.sewing.trim_len, 3.0);
  finite_or(d.sewing.max_move, 12.0);
  finite_or(d.sewing.sew_gap, 2.0);
  // Runs after finite_or because std::max would return a NaN first argument unchanged.
  d.sewing.trim_len = std::max(d.sewing.trim_len, 0.0);
  d.sewing.sew_gap = std::max(d.sewing.sew_gap, 0.0);
}

}  // namespace design::project
