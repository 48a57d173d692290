/*
 * Turns a design and its stitch plan into a list of warnings, some of them with a fix. check fills
 * a Checker with one box per object, then runs passes over objects, stitches, density, hoop and
 * threads that append to one shared list through add. Plan coordinates are tenths of a millimetre
 * and are converted to mm before they are judged. Passes refer to objects by index, while the
 * warnings and fixes handed out carry ids. A stable sort by severity ends the run, so the order of
 * the passes still shows among equals.
 */
#include "stitch/diagnostics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <span>

#include "polyops/polyops.hpp"

namespace stitch::diagnostics {
namespace {

using design::params::Style;
using geom::Pt;

// The target machine's limits.
constexpr std::size_t kMaxColourSteps = 200;
// Exceeding this is what warns: 15 different threads pass, 16 do not.
constexpr std::size_t kNeedles = 15;
constexpr std::size_t kJumpsBeforeTrim = 3;  // the machine cuts after this many jumps in a row

// Object checks.
constexpr double kMinAreaMm2 = 1.0;         // smaller fills may not sew cleanly
constexpr double kSmallLetteringMm = 5.0;   // below this only simple fonts stay legible
constexpr double kThinSatinMm = 0.8;        // a run stitch looks cleaner below this width
constexpr double kSnagSatinMm = 8.0;        // wider satin stitches can snag
constexpr double kSafeMaxLenMm = 7.0;       // the fix for stitches that can snag or not fit

// Stitch lengths.
constexpr double kShortStitchMm = 0.3;      // shorter stitches pile up
constexpr std::size_t kShortStitchesAllowed = 3;
constexpr double kLongStitchMm = 12.1;      // the longest move a DST record stores
constexpr double kSafeMinLenMm = 0.4;
constexpr double kLongJumpMm = 12.0;        // an untrimmed move this long lies across the fabric

// Density.
constexpr double kDensityCellMm = 2.0;
constexpr double kMaxDensity = 11.0;        // stitches per mm²
constexpr double kSpacingFactor = 1.25;     // the fix opens the spacing by this much

// Indexed by the numeric value of Category, so the order here must follow the enum.
constexpr std::array<std::string_view, 6> kCategoryNames = {"Shape", "Stitch length", "Density",
                                                            "Travel", "Hoop",          "Threads"};

// The attribute has the compiler check the arguments against the format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It works on a copy because a va_list cannot be read again once
  // vsnprintf has consumed it.
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // A formatting error makes n negative; the clamp turns that into an empty string instead of a
  // huge size.
  std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
  // The extra byte is for the terminator, which lands on the string's own closing zero.
  std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  va_end(args);
  return out;
}

// True when the font's smallest recommended height is above zero: a declared
// minimum, or the scaling limit of fixed stitched letters (their design height
// is never zero). Fonts stitched afresh at any size recommend none.
bool recommends_a_minimum(const lettering::StitchFont& f) {
  if (f.min_height_mm) return *f.min_height_mm > 0.0;
  return !f.is_vector();
}

Pt pos_mm(const Stitch& s) { return {s.x / 10.0, s.y / 10.0}; }

// Whether opening the object's `spacing` thins its stitches: running stitches
// and hand-placed stitches do not read it, graded fills space their rows by
// the gradient instead.
bool spacing_sets_density(const design::EmbObject& o) {
  if (o.manual || o.style == Style::Run || o.style == Style::Bean) return false;
  return !(o.params.gradient && design::params::fills_area(o.style));
}

// Length of the move into entry i, so i must be at least 1. The subtraction is done in double and
// cannot overflow the coordinate type.
double length_mm(const Pattern& plan, std::size_t i) {
  const Stitch& a = plan.stitches[i - 1];
  const Stitch& b = plan.stitches[i];
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y) / 10.0;
}

// The object index of entry i when it names one of the design's objects.
std::optional<std::size_t> object_of(const Pattern& plan, std::size_t i, std::size_t count) {
  // Negative and out-of-range indices both give none, so callers can index the design's objects
  // with the result unchecked.
  const std::int32_t o = plan.meta_at(i).object;
  if (o < 0 || static_cast<std::size_t>(o) >= count) return std::nullopt;
  return static_cast<std::size_t>(o);
}

std::optional<Pt> centre_of(const geom::BBox& b) {
  // An empty box has no usable centre; the warning then goes out without a position.
  if (b.is_empty()) return std::nullopt;
  return b.centre();
}

// State of one check run. The design, plan and font cache are held by reference and must outlive
// it; boxes runs parallel to d.objects and has to be filled before the first pass.
struct Checker {
  const design::Design& d;
  const Pattern& plan;
  lettering::FontCache& fonts;
  std::vector<geom::BBox> boxes;
  std::vector<Warning> out;

  // Takes obj as an index into d.objects and stores that object's id, which stays valid when the
  // list is reordered.
  void add(std::optional<std::size_t> obj, std::optional<Pt> at, std::optional<Fix> fix, std::string msg,
           Severity sev, Category cat) {
    std::optional<std::uint64_t> id;
    if (obj) id = d.objects[*obj].id;
    out.push_back({id, at, fix, std::move(msg), sev, cat});
  }

  // ---- objects ----

  void lettering(std::size_t i, const design::Lettering& l) {
    const auto& o = d.objects[i];
    const lettering::StitchFont* font = nullptr;
    // Other fonts, and stitch fonts the cache does not find, leave the pointer null and fall
    // through to the general 5 mm rule.
    if (l.font && l.font->starts_with(lettering::STITCH_FONT_PREFIX)) {
      font = fonts.stitch_font(l.font->substr(lettering::STITCH_FONT_PREFIX.size()));
    }
    if (font) {
      // The font's own verdict replaces the general rule, so one text gets at most one size
      // warning.
      if (auto problem = font->size_problem(l.height)) {
        add(i, centre_of(boxes[i]), {}, format("%s is %.1f mm tall. %s", o.name.c_str(), l.height, problem->c_str()),
            Severity::Warning, Category::Shape);
        return;
      }
      // Such a font has just accepted this height, so 4 mm letters within its range are not
      // flagged by the 5 mm rule.
      if (recommends_a_minimum(*font)) return;
    }
    if (l.height < kSmallLetteringMm) {
      add(i, centre_of(boxes[i]), {},
          format("%s is %.1f mm tall. Under 5 mm, use a simple sans font and satin; under 4 mm detail fills in.",
                 o.name.c_str(), l.height),
          Severity::Warning, Category::Shape);
    }
  }

  // Checks the geometry by its kind, then applies the satin width limits to paths on top; one
  // object can therefore get several warnings.
  void shape(std::size_t i) {
    const auto& o = d.objects[i];
    const char* name = o.name.c_str();
    const std::optional<Pt> at = centre_of(boxes[i]);
    if (const auto* p = o.shape.get_if<design::Path>()) {
      if (p->nodes.size() < 2) {
        add(i, at, {}, format("%s needs at least two points.", name), Severity::Error, Category::Shape);
      }
    } else if (const auto* a = o.shape.get_if<design::Area>()) {
      // A ring needs three points to enclose anything; one such ring is enough to go on and
      // measure the area.
      const bool has_ring = std::any_of(a->rings.begin(), a->rings.end(), [](const auto& r) { return r.size() >= 3; });
      if (!has_ring) {
        add(i, at, {}, format("%s has no area to fill.", name), Severity::Error, Category::Shape);
      } else if (const double area = polyops::area(o.rings()); area < kMinAreaMm2) {
        add(i, at, {}, format("%s is only %.1f mm\u00b2 and may not sew cleanly.", name, area), Severity::Warning,
            Category::Shape);
      }
    } else if (const auto* t = o.shape.get_if<design::Text>()) {
      if (!o.manual) lettering(i, t->lettering);
    }
    if (o.style == Style::Satin && o.shape.is<design::Path>()) {
      const double w = o.params.width;
      if (w < kThinSatinMm) {
        add(i, at, {}, format("%s is a %.1f mm satin; under 0.8 mm a run stitch looks cleaner.", name, w),
            Severity::Warning, Category::Shape);
      }
      // Both values must exceed 8 mm. A 10 mm wide satin with max_len 7 passes, which is why the
      // fix lowers max_len and leaves the width alone.
      if (w > kSnagSatinMm && o.params.max_len > kSnagSatinMm) {
        add(i, at, SetMaxLen{o.id, kSafeMaxLenMm}, format("%s has satin stitches up to %.1f mm, which can snag.", name, w),
            Severity::Warning, Category::StitchLength);
      }
    }
  }

  void objects() {
    for (std::size_t i = 0; i < d.objects.size(); ++i) {
      if (d.objects[i].visible) shape(i);
    }
  }

  // ---- stitch pass: lengths and untrimmed moves ----

  struct Move {
    // The needle point that ends the move; object is the one that stitch belongs to, not the one
    // sewn before.
    Pt at;
    double jump_mm = 0.0;
    std::size_t jumps = 0;
    std::optional<std::size_t> object;
  };

  // Adds up the jumps since the last needle point in one walk over the plan. A Stitch closes the
  // move and judges it, while a trim, stop or colour change discards it. Short and long stitches
  // are tallied per object, so an object gets one warning with a count rather than one per stitch.
  void stitches() {
    const auto& s = plan.stitches;
    const std::size_t n_obj = d.objects.size();
    std::vector<std::size_t> shorts(n_obj, 0), longs(n_obj, 0);
    std::vector<Move> moves;
    // True while the thread still runs from an earlier needle point. Jumps before the first stitch
    // or right after a cut leave it false, so they are not reported.
    bool sewn = false;
    std::size_t jumps = 0;
    double jump_mm = 0.0;
    if (!s.empty()) {
      sewn = s[0].cmd == Cmd::Stitch;
      // Entry 0 has no predecessor to measure from, so a jump there counts but adds no length, and
      // the loop starts at 1.
      jumps = s[0].cmd == Cmd::Jump ? 1 : 0;
    }
    for (std::size_t i = 1; i < s.size(); ++i) {
      switch (s[i].cmd) {
        case Cmd::Trim:
        case Cmd::Stop:
        case Cmd::ColorChange:
          sewn = false;
          jumps = 0;
          jump_mm = 0.0;
          break;
        case Cmd::End: break;
        case Cmd::Jump:
          // Lengths add up along the path: two jumps of 7 mm make 14 mm and pass the 12 mm limit
          // together.
          jump_mm += length_mm(plan, i);
          ++jumps;
          break;
        case Cmd::Stitch: {
          const auto obj = object_of(plan, i, n_obj);
          const Stage stage = plan.meta_at(i).stage;
          // Travel and tie stitches are left out, since ties are short by nature and would swamp
          // the count. Entries beyond the end of the metadata are not tallied either.
          if (obj && i < plan.meta.size() && stage != Stage::Travel && stage != Stage::Tie) {
            const double len = length_mm(plan, i);
            // Zero-length stitches are not counted as short, nor is one of exactly 0.3 mm.
            if (len > 0.0 && len < kShortStitchMm) ++shorts[*obj];
            if (len > kLongStitchMm) ++longs[*obj];
          }
          // Either limit is enough: one 13 mm jump is caught by length, three 1 mm jumps by their
          // number.
          if (sewn && (jump_mm > kLongJumpMm || jumps >= kJumpsBeforeTrim)) {
            moves.push_back({pos_mm(s[i]), jump_mm, jumps, obj});
          }
          sewn = true;
          jumps = 0;
          jump_mm = 0.0;
          break;
        }
      }
    }
    stitch_lengths(shorts, longs);
    branches();
    untrimmed(moves);
  }

  void stitch_lengths(const std::vector<std::size_t>& shorts, const std::vector<std::size_t>& longs) {
    for (std::size_t i = 0; i < d.objects.size(); ++i) {
      const auto& o = d.objects[i];
      const std::optional<Pt> at = centre_of(boxes[i]);
      // Three short stitches are tolerated and the fourth brings the warning, whereas a single
      // overlong stitch below is already an error.
      if (shorts[i] > kShortStitchesAllowed) {
        add(i, at, SetMinLen{o.id, kSafeMinLenMm},
            format("%s has %zu stitches under 0.3 mm; they pile up and can break thread.", o.name.c_str(), shorts[i]),
            Severity::Warning, Category::StitchLength);
      }
      if (longs[i] > 0) {
        add(i, at, SetMaxLen{o.id, kSafeMaxLenMm},
            format("%s has %zu stitches over 12.1 mm, longer than DST can store.", o.name.c_str(), longs[i]),
            Severity::Error, Category::StitchLength);
      }
    }
  }

  // Branched objects whose thread is cut before the next object.
  void branches() {
    const auto& s = plan.stitches;
    std::optional<std::size_t> prev;
    Pt prev_at;
    // Set by any cut and cleared by the next stitch that counts here, so a trim inside one object
    // is forgotten when that object goes on sewing.
    bool cut = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const Cmd c = s[i].cmd;
      if (c == Cmd::Trim || c == Cmd::Stop || c == Cmd::ColorChange) cut = true;
      // Travel stitches are passed over without touching cut or prev, so a trim followed by travel
      // still counts as a cut between the two objects.
      if (c != Cmd::Stitch || (i < plan.meta.size() && plan.meta[i].stage == Stage::Travel)) continue;
      if (plan.meta_at(i).object < 0) continue;
      // An index beyond the design names no object: it ends the branch too.
      const auto cur = object_of(plan, i, d.objects.size());
      // Compares the last object sewn with the one starting now. With A set to branch, the
      // sequence A, Trim, B warns once, at B's first stitch; A, B without a cut stays silent.
      if (cur && prev && *prev != *cur && d.objects[*prev].seq.branch && cut) {
        const auto& a = d.objects[*prev];
        const auto& b = d.objects[*cur];
        // Halfway between the last needle point of one object and the first of the next, in mm.
        const Pt mid = (prev_at + pos_mm(s[i])) * 0.5;
        std::string msg =
            a.color == b.color
                ? format("%s branches into %s, but no route between them stays inside the shapes, so the thread is "
                         "cut there. Make them touch or overlap.",
                         a.name.c_str(), b.name.c_str())
                : format("%s branches into %s, but they're different threads, so the thread is cut between them.",
                         a.name.c_str(), b.name.c_str());
        // Filed under the earlier object, because its branch setting is the one not honoured.
        add(prev, mid, {}, std::move(msg), Severity::Warning, Category::Travel);
      }
      cut = false;
      prev = cur;
      prev_at = pos_mm(s[i]);
    }
  }

  void untrimmed(const std::vector<Move>& moves) {
    for (const Move& m : moves) {
      // The fix needs an object id, so a move into a stitch that names no object is reported as "A
      // jump" without one.
      std::optional<Fix> fix;
      std::string name = "A jump";
      if (m.object) {
        name = d.objects[*m.object].name;
        fix = TrimBefore{d.objects[*m.object].id};
      }
      std::string msg =
          m.jumps >= kJumpsBeforeTrim
              ? format("%s starts after a %.0f mm move with no trim. It takes %zu jumps, and the Poolin EOX trims after "
                       "%zu jumps in a row, so the thread is cut there anyway.",
                       name.c_str(), m.jump_mm, m.jumps, kJumpsBeforeTrim)
              : format("%s starts after a %.0f mm jump with no trim; the thread will lie across the fabric.",
                       name.c_str(), m.jump_mm);
      add(m.object, m.at, fix, std::move(msg), Severity::Warning, Category::Travel);
    }
  }

  // ---- density ----

  // The visible object with the most stitches in the cell (the earlier on a
  // tie); none when no stitch there names one.
  std::optional<std::size_t> busiest_in(const DensityMap& map, std::uint32_t col, std::uint32_t row) const {
    // Walks the whole plan for a single cell, which is affordable because density asks for the
    // worst cell alone.
    std::vector<std::size_t> count(d.objects.size(), 0);
    for (std::size_t i = 0; i < plan.stitches.size(); ++i) {
      if (plan.stitches[i].cmd != Cmd::Stitch) continue;
      // The same lookup that filled the map, so a stitch is credited to the cell it was counted
      // in.
      const auto cell = map.cell_at(pos_mm(plan.stitches[i]));
      if (!cell || cell->first != col || cell->second != row) continue;
      if (const auto o = object_of(plan, i, d.objects.size()); o && d.objects[*o].visible) ++count[*o];
    }
    const auto best = std::ranges::max_element(count);  // the first of equal counts
    // Without objects the list is empty and max_element returns end, which must not be
    // dereferenced; the order of the two tests matters.
    if (best == count.end() || *best == 0) return std::nullopt;
    return static_cast<std::size_t>(best - count.begin());
  }

  // For a plan without stitch records: the visible object whose box centre is
  // nearest; an object without a box (a NaN distance) is taken only when no
  // other is visible.
  std::optional<std::size_t> nearest_visible(Pt at) const {
    std::optional<std::size_t> nearest;
    double best = 0.0;
    for (std::size_t i = 0; i < d.objects.size(); ++i) {
      if (!d.objects[i].visible) continue;
      const double dist = boxes[i].centre().dist(at);
      // The first visible object is taken whatever its distance. After that a real distance
      // replaces a NaN one, and the strict comparison keeps the earlier object on a tie.
      if (!nearest || (!std::isnan(dist) && (std::isnan(best) || dist < best))) {
        nearest = i;
        best = dist;
      }
    }
    return nearest;
  }

  // Reports the whole map as one warning: the number of cells over the limit, with position,
  // object and fix taken from the worst cell.
  void density() {
    const DensityMap map = DensityMap::of(plan, kDensityCellMm);
    std::size_t over = 0;
    double worst = 0.0;
    std::uint32_t worst_c = 0, worst_r = 0;
    for (std::uint32_t r = 0; r < map.rows; ++r) {
      for (std::uint32_t c = 0; c < map.cols; ++c) {
        const double dens = map.density(c, r);
        // At the 2 mm cell, which covers 4 mm², 44 needle points give exactly 11 and pass; 45 give
        // 11.25 and count as a spot.
        if (dens <= kMaxDensity) continue;
        if (over == 0 || dens > worst) {
          worst = dens;
          worst_c = c;
          worst_r = r;
        }
        ++over;
      }
    }
    if (over == 0) return;
    // Centre of the worst cell: column 3 of 2 mm cells lies 7 mm from the origin. The map's own
    // cell size is used because of() may have enlarged it.
    const Pt at = map.origin + Pt{worst_c + 0.5, worst_r + 0.5} * map.cell;
    std::optional<std::size_t> culprit = busiest_in(map, worst_c, worst_r);
    if (!culprit) culprit = nearest_visible(at);
    std::optional<Fix> fix;
    // Where spacing does not govern the stitches the warning still goes out, just without a fix.
    if (culprit && spacing_sets_density(d.objects[*culprit])) {
      const auto& o = d.objects[*culprit];
      // The fix holds the resulting spacing, not the factor: 0.4 mm becomes 0.5 mm.
      fix = SetSpacing{o.id, o.params.spacing * kSpacingFactor};
    }
    add(culprit, at, fix,
        format("%zu spots are denser than %.0f stitches/mm\u00b2 (worst %.0f). Layers stack up there; open the "
               "spacing or remove overlaps.",
               over, kMaxDensity, worst),
        Severity::Warning, Category::Density);
  }

  // ---- hoop ----

  void hoop() {
    const design::Hoop& h = d.hoop;
    geom::BBox all;
    // Boxes of hidden objects count too, in line with the centring fix, which moves every object.
    for (const geom::BBox& b : boxes) all.extend(b);
    const HoopPlacement placed = hoop_fit(plan, h, all.is_empty() ? Pt{0.0, 0.0} : all.centre());
    if (placed.fit == HoopFit::Inside) return;
    // Centring would cure this case, so it carries the fix and points at the first needle point
    // outside. The case after it has no fix, as centring does not help.
    if (placed.fit == HoopFit::Outside) {
      add({}, placed.first_outside, CentreInHoop{},
          format("Part of the design is outside the %s hoop.", h.name.c_str()), Severity::Error, Category::Hoop);
      return;
    }
    const Extents e = extents(plan);
    const double w = static_cast<double>(e.width()) / 10.0;
    const double ht = static_cast<double>(e.height()) / 10.0;
    const Pt at{e.min_x / 10.0 + w / 2.0, e.min_y / 10.0 + ht / 2.0};
    // A round hoop can be too small although width and height are both below its diameter: a 90 mm
    // square has a 127 mm diagonal and does not fit a 100 mm circle. Hence the separate wording.
    std::string msg =
        h.shape == design::HoopShape::Round
            ? format("The design is %.1f \u00d7 %.1f mm and doesn't fit inside the round %s hoop, even centred.", w,
                     ht, h.name.c_str())
            : format("The design is %.1f \u00d7 %.1f mm, bigger than the %s hoop.", w, ht, h.name.c_str());
    add({}, at, {}, std::move(msg), Severity::Error, Category::Hoop);
  }

  // ---- machine limits and threads ----

  void threads() {
    // Changes separate steps, so the count starts at one: 199 changes make 200 steps and pass, 200
    // make 201 and do not.
    std::size_t steps = 1;
    for (const Stitch& s : plan.stitches) {
      if (s.cmd == Cmd::ColorChange || s.cmd == Cmd::Stop) ++steps;
    }
    if (steps > kMaxColourSteps) {
      add({}, {}, {}, format("%zu colour steps (thread changes plus pauses); the EOX takes at most 200 per design.", steps),
          Severity::Error, Category::Threads);
    }
    // The set drops repeats, so a thread used in several steps takes one needle, and it lists the
    // missing numbers in index order.
    const std::set<std::size_t> used(plan.threads.begin(), plan.threads.end());
    if (used.size() > kNeedles) {
      add({}, {}, {},
          format("%zu different threads, more than the EOX's 15 needles; some will need re-threading.", used.size()),
          Severity::Warning, Category::Threads);
    }
    std::string missing;
    for (std::size_t t : used) {
      const design::Thread th = d.thread(t);
      if (!th.code.empty()) continue;
      if (!missing.empty()) missing += ", ";
      missing += th.name;
    }
    if (!missing.empty()) {
      add({}, {}, {}, format("No thread number for %s; worksheets will show the colour only.", missing.c_str()),
          Severity::Note, Category::Threads);
    }
  }
};

}  // namespace

namespace {

// The corners of the box of the plan's Stitch entries, mm; none without any.
std::optional<std::array<Pt, 4>> needle_corners(const Pattern& plan) {
  std::optional<Extents> e;
  for (const Stitch& s : plan.stitches) {
    if (s.cmd != Cmd::Stitch) continue;
    // Seeded from the first Stitch entry; starting from zeros would pull the origin into the box.
    if (!e) e = Extents{s.x, s.y, s.x, s.y};
    e->min_x = std::min(e->min_x, s.x);
    e->min_y = std::min(e->min_y, s.y);
    e->max_x = std::max(e->max_x, s.x);
    e->max_y = std::max(e->max_y, s.y);
  }
  if (!e) return std::nullopt;
  const double x0 = e->min_x / 10.0, y0 = e->min_y / 10.0, x1 = e->max_x / 10.0, y1 = e->max_y / 10.0;
  return std::array<Pt, 4>{Pt{x0, y0}, Pt{x1, y0}, Pt{x0, y1}, Pt{x1, y1}};
}

// Whether every needle point lies in the hoop centred there. The hoops are
// convex, so the box's corners inside settle it; a frame hoop tests each axis
// alone, so a corner outside means the needle point at that extreme is too.
bool all_inside(const Pattern& plan, const std::array<Pt, 4>& corners, const design::Hoop& hoop, Pt centre) {
  // The four corners settle the common case without a walk over the plan.
  if (hoop.fits_centred(corners, centre)) return true;
  if (hoop.shape != design::HoopShape::Round) return false;
  // In a round hoop the corners can lie outside while every needle point is inside. A stitched
  // circle 90 mm across in a 100 mm hoop has box corners about 64 mm from the centre, but its
  // points are 45 mm away.
  return std::ranges::all_of(plan.stitches, [&](const Stitch& s) {
    const Pt p = pos_mm(s);
    return s.cmd != Cmd::Stitch || hoop.fits_centred(std::span<const Pt>(&p, 1), centre);
  });
}

}  // namespace

// Tests the plan against the hoop at the origin, then against the hoop moved to design_centre,
// which is equivalent to shifting the design there. A plan without Stitch entries counts as
// Inside.
HoopPlacement hoop_fit(const Pattern& plan, const design::Hoop& hoop, Pt design_centre) {
  const auto corners = needle_corners(plan);
  const Pt origin{0.0, 0.0};
  if (!corners || all_inside(plan, *corners, hoop, origin)) return {};
  HoopPlacement out;
  for (const Stitch& s : plan.stitches) {
    const Pt p = pos_mm(s);
    // Jumps may pass outside the hoop; only needle points are tested.
    if (s.cmd != Cmd::Stitch || hoop.fits_centred(std::span<const Pt>(&p, 1), origin)) continue;
    out.first_outside = p;
    break;
  }
  out.fit = all_inside(plan, *corners, hoop, design_centre) ? HoopFit::Outside : HoopFit::TooLarge;
  return out;
}

std::string_view category_name(Category c) { return kCategoryNames[static_cast<std::size_t>(c)]; }

std::vector<Warning> check(const design::Design& design, const Pattern& plan, lettering::FontCache& fonts) {
  // Aggregate initialisation goes by position, so these values must keep the order of Checker's
  // members.
  Checker ch{design, plan, fonts, {}, {}};
  ch.boxes.reserve(design.objects.size());
  // Has to finish before the first pass, since the passes index boxes by object without checking
  // its size.
  for (const auto& o : design.objects) ch.boxes.push_back(design::object_bbox(o));

  ch.objects();
  ch.stitches();
  // The density and hoop passes have nothing to judge in an empty plan, while the object and
  // thread checks still apply.
  if (!plan.stitches.empty()) {
    ch.density();
    ch.hoop();
  }
  ch.threads();
  // Most severe first. Stability keeps warnings of equal severity in the order the passes found
  // them.
  std::stable_sort(ch.out.begin(), ch.out.end(),
                   [](const Warning& a, const Warning& b) { return a.severity > b.severity; });
  // out is a member, not a local variable, so without the move the return would copy the list.
  return std::move(ch.out);
}

}  // namespace stitch::diagnostics
