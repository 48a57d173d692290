/*
 * Builds two SVG texts by string appending: a drawing of a stitch plan and the cutting outlines of
 * design objects. The drawing walks the stitches once, collecting points into a run and writing it
 * out as a polyline whenever a command interrupts the sewing. The cutting lines first gather the
 * offset rings of the chosen objects, then write one path per object that has rings left. The two
 * use different units: the drawing keeps the plan's 0.1 mm integers, while the cutting lines are
 * in millimetres with the hoop centre at the origin.
 */
#include "formats/svg.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "formats/markup.hpp"
#include "polyops/polyops.hpp"

namespace formats::svg {

namespace {

constexpr std::string_view SVG_NS = "http://www.w3.org/2000/svg";

// Shortest decimal text that reads back to the same double (100, 126.5),
// never in exponent form (100000, not 1e+05).
std::string shortest(double v) {
  // Also catches negative zero, which to_chars would write as "-0".
  if (v == 0.0) return "0";
  // Fixed notation of a double can need over 300 characters, at either end of its range.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string fixed3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s(buf);
  // A tiny negative such as -0.0004 rounds to "-0.000"; the sign is dropped.
  if (s == "-0.000") s = "0.000";
  return s;
}

std::string hex_rgb(const stitch::Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", c[0], c[1], c[2]);
  return buf;
}

std::string num(std::int64_t v) { return std::to_string(v); }

// Most points of a ring handed to the offset: its self-intersections cost up to
// the square of the points, and a cutting line needs no more detail than this.
constexpr std::size_t kMaxCutPoints = 500;
// First simplification tolerance (mm), doubled until a ring is small enough:
// below what a cutter or scissors can follow.
constexpr double kCutTolerance = 0.01;
// The last tolerance tried is 0.01 * 2^11 = 20.48 mm.
constexpr int kCutToleranceSteps = 12;

// The rings with every ring of more than kMaxCutPoints points simplified (then
// thinned, if simplifying is not enough) down to at most that many.
geom::RingSet bounded(geom::RingSet rings) {
  for (geom::Ring& ring : rings) {
    double tol = kCutTolerance;
    // Each pass simplifies the previous pass's result, and a ring already within the limit is left
    // untouched.
    for (int i = 0; i < kCutToleranceSteps && ring.size() > kMaxCutPoints; ++i, tol *= 2.0) {
      ring = geom::simplify_ring(ring, tol);
    }
    if (ring.size() > kMaxCutPoints) {
      // Rounded up so the kept points never exceed the limit: 1201 points give k = 3 and keep 401.
      const std::size_t k = (ring.size() + kMaxCutPoints - 1) / kMaxCutPoints;
      geom::Ring kept;
      for (std::size_t j = 0; j < ring.size(); j += k) kept.push_back(ring[j]);
      ring = std::move(kept);
    }
  }
  return rings;
}

}  // namespace

Bytes stitch_drawing(const stitch::Pattern& plan) {
  const Extents e = extents(plan);
  // 20 units of margin on both sides; a plan 1000 units wide gives 1040, written as 104 mm.
  const std::int64_t w = static_cast<std::int64_t>(e.max_x) - e.min_x + 40;
  const std::int64_t h = static_cast<std::int64_t>(e.max_y) - e.min_y + 40;
  std::string out;
  out.reserve(256 + plan.stitches.size() * 12);
  out += "<svg xmlns=\"" + std::string(SVG_NS) + "\" viewBox=\"" + num(static_cast<std::int64_t>(e.min_x) - 20) + " " +
         num(static_cast<std::int64_t>(e.min_y) - 20) + " " + num(w) + " " + num(h) + "\" width=\"" +
         shortest(static_cast<double>(w) / 10.0) + "mm\" height=\"" + shortest(static_cast<double>(h) / 10.0) +
         "mm\">\n";

  std::size_t block = 0;
  // Points into plan.stitches, which stays unchanged while the run is collected.
  std::vector<const stitch::Stitch*> run;
  auto flush = [&] {
    // A single point draws no line, so a jump followed directly by another jump or a trim leaves
    // nothing behind.
    if (run.size() > 1) {
      const stitch::Rgb c = block < plan.colors.size() ? plan.colors[block].rgb : stitch::Rgb{0, 0, 0};
      out += "<polyline fill=\"none\" stroke=\"#" + hex_rgb(c) +
             "\" stroke-width=\"3.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"";
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (i) out.push_back(' ');
        out += num(run[i]->x);
        out.push_back(',');
        out += num(run[i]->y);
      }
      out += "\"/>\n";
    }
    run.clear();
  };
  for (const stitch::Stitch& s : plan.stitches) {
    if (s.cmd == stitch::Cmd::End) break;
    switch (s.cmd) {
      case stitch::Cmd::Stitch: run.push_back(&s); break;
      case stitch::Cmd::Jump:
        flush();
        // The landing point of the jump starts the next run, so the first stitch after it is drawn
        // from there.
        run.push_back(&s);
        break;
      case stitch::Cmd::Trim:
      case stitch::Cmd::Stop: flush(); break;
      case stitch::Cmd::ColorChange:
        // Flushed before block moves on, so the finished run keeps its own colour.
        flush();
        ++block;
        break;
      case stitch::Cmd::End: break;
    }
  }
  // The last run has no later command to close it.
  flush();
  out += "</svg>\n";
  return Bytes(out.begin(), out.end());
}

std::string cut_lines(const design::Design& design, std::optional<std::span<const std::uint64_t>> ids) {
  struct Cut {
    // Borrowed from the design, which outlives the list.
    const std::string* name;
    geom::RingSet rings;
  };
  std::vector<Cut> cuts;
  for (const design::EmbObject& obj : design.objects) {
    // An empty id list selects nothing, unlike an absent one. Given ids select objects of any
    // style, and the output follows the order of the objects, not of the ids.
    const bool chosen = ids ? std::find(ids->begin(), ids->end(), obj.id) != ids->end()
                            : obj.style == design::params::Style::Applique;
    if (!chosen) continue;
    geom::RingSet rings = polyops::offset(bounded(obj.rings()), obj.params.applique.cut_offset);
    // An offset can leave no rings, for instance when a shape shrinks away.
    if (rings.empty()) continue;
    cuts.push_back({&obj.name, std::move(rings)});
  }

  const double w = design.hoop.width, h = design.hoop.height;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Width and viewBox share the same numbers, so one user unit is 1 mm; a 100 by 100 hoop gets the
  // viewBox "-50 -50 100 100".
  out += "<svg xmlns=\"" + std::string(SVG_NS) + "\" width=\"" + shortest(w) + "mm\" height=\"" + shortest(h) +
         "mm\" viewBox=\"" + shortest(-w / 2.0) + " " + shortest(-h / 2.0) + " " + shortest(w) + " " + shortest(h) +
         "\">\n";
  out += "<title>" + xml_escape(design.name) + " cutting lines</title>\n";
  out += "<path d=\"M-3 0 L3 0 M0 -3 L0 3\" fill=\"none\" stroke=\"#d11\" stroke-width=\"0.1\"/>\n";
  for (const Cut& cut : cuts) {
    // All rings of an object go into one path, each as its own closed M ... Z part.
    std::string d;
    for (const geom::Ring& ring : cut.rings) {
      if (ring.size() < 3) continue;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        d += i == 0 ? "M" : "L";
        d += fixed3(ring[i].x) + " " + fixed3(ring[i].y) + " ";
      }
      d += "Z ";
    }
    while (!d.empty() && d.back() == ' ') d.pop_back();
    out += "<path id=\"" + xml_escape(*cut.name) + "\" d=\"" + d +
           "\" fill=\"none\" fill-rule=\"evenodd\" stroke=\"#000\" stroke-width=\"0.1\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace formats::svg
