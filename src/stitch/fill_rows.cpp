// Row positions and the scan of an area into sections.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "stitch/fill.hpp"
#include "stitch/fill_frame.hpp"

namespace stitch::fill {
namespace {

using geom::Pt;

// Guards the graded spacing's division when the extent is flat.
constexpr double kMinExtent = 1e-9;
// A span narrower than this is dropped (mm).
constexpr double kMinSpanWidth = 0.2;
// Pull compensation grows each end by at most this share of the span's width.
constexpr double kPullShare = 0.2;
// Satin fill: spans wider than kSatinMinSource but narrower than kSatinWidth
// are widened to kSatinWidth so a narrow tip still gets a visible stitch.
constexpr double kSatinMinSource = 0.02;
constexpr double kSatinWidth = 0.35;
// The whole scan keeps no more spans than this, so that a pathological
// outline cannot exhaust memory; rows beyond it are left out.
constexpr std::size_t kMaxSpans = 2'000'000;

double at_least(double v, double floor) { return std::isfinite(v) ? std::max(v, floor) : floor; }
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Rows anchor + k·spacing inside [lo, hi].
std::vector<double> lattice(double spacing, double anchor, double lo, double hi) {
  const double first = std::ceil((lo - anchor) / spacing);
  const double last = std::floor((hi - anchor) / spacing);
  std::vector<double> out;
  if (!(first <= last)) return out;
  const double count = std::min(last - first + 1.0, static_cast<double>(kMaxRows));
  out.reserve(static_cast<std::size_t>(count));
  for (double k = first; k <= last && out.size() < kMaxRows; k += 1.0) out.push_back(anchor + k * spacing);
  return out;
}

std::vector<double> even(double spacing, double offset, bool centred, double lo, double hi) {
  const double s = at_least(spacing, kMinSpacing);
  const double anchor = (centred ? lo + (hi - lo) / 2.0 : s / 2.0) + offset;
  return lattice(s, anchor, lo, hi);
}

std::vector<double> graded(const Rows::Graded& g, double lo, double hi) {
  std::vector<double> out;
  const double span = std::max(hi - lo, kMinExtent);
  for (double p = lo + std::max(g.from, kMinSpacing) / 2.0; p <= hi && out.size() < kMaxRows;) {
    out.push_back(p);
    p += std::max(g.from + (g.to - g.from) * (p - lo) / span, kMinSpacing);
  }
  return out;
}

// Error diffusion over the fine lattice: each row goes to the thread whose
// accumulated share of the local row density is due.
std::vector<double> blend(const Rows::Blend& b, bool centred, double lo, double hi) {
  std::vector<double> out;
  const double span = std::max(hi - lo, kMinExtent);
  double acc = 0.0;
  for (double p : even(b.fine, 0.0, centred, lo, hi)) {
    const double g = std::clamp((p - lo) / span, 0.0, 1.0);
    const double da = 1.0 / std::max(b.from + (b.to - b.from) * g, kMinSpacing);
    const double db = 1.0 / std::max(b.to + (b.from - b.to) * g, kMinSpacing);
    acc += da / (da + db);
    const bool first_thread = acc >= 0.5;
    if (first_thread) acc -= 1.0;
    if (first_thread != b.second) out.push_back(p);
  }
  return out;
}

}  // namespace

Rows Rows::sanitized() const {
  const auto len = [](double v) { return finite_or(v, kMinSpacing); };
  const auto lattice_spacing = [](double v) { return at_least(v, kMinSpacing); };
  return std::visit(
      [&](const auto& k) -> Rows {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Even>) return {Even{lattice_spacing(k.spacing)}};
        if constexpr (std::is_same_v<K, Offset>) {
          return {Offset{lattice_spacing(k.spacing), finite_or(k.offset, 0.0)}};
        }
        if constexpr (std::is_same_v<K, Graded>) return {Graded{len(k.from), len(k.to)}};
        if constexpr (std::is_same_v<K, Blend>) {
          return {Blend{lattice_spacing(k.fine), len(k.from), len(k.to), k.second}};
        }
      },
      kind);
}

std::vector<double> Rows::positions(bool centred, double lo, double hi) const {
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return {};
  const Rows r = sanitized();
  if (const auto* e = std::get_if<Even>(&r.kind)) return even(e->spacing, 0.0, centred, lo, hi);
  if (const auto* o = std::get_if<Offset>(&r.kind)) return even(o->spacing, o->offset, centred, lo, hi);
  if (const auto* g = std::get_if<Graded>(&r.kind)) return graded(*g, lo, hi);
  return blend(std::get<Blend>(r.kind), centred, lo, hi);
}

Rows Rows::halved() const {
  return std::visit(
      [](const auto& k) -> Rows {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Even>) return {Even{k.spacing / 2.0}};
        if constexpr (std::is_same_v<K, Offset>) return {Offset{k.spacing / 2.0, k.offset / 2.0}};
        if constexpr (std::is_same_v<K, Graded>) return {Graded{k.from / 2.0, k.to / 2.0}};
        if constexpr (std::is_same_v<K, Blend>) return {Blend{k.fine / 2.0, k.from / 2.0, k.to / 2.0, k.second}};
      },
      kind);
}

double Rows::effective_spacing() const {
  const Rows r = sanitized();
  if (const auto* e = std::get_if<Even>(&r.kind)) return e->spacing;
  if (const auto* o = std::get_if<Offset>(&r.kind)) return o->spacing;
  if (const auto* g = std::get_if<Graded>(&r.kind)) return std::max(g->from, g->to);
  const auto& b = std::get<Blend>(r.kind);
  // Each thread takes about every n-th fine row where it is sparsest.
  const double n = std::max(std::ceil(std::max(b.from, b.to) / std::max(std::min(b.from, b.to), kMinSpacing)), 1.0);
  return 2.0 * b.fine * n;
}

namespace {

struct Edge {
  Pt a, b;
  double lo, hi;  // the edge crosses rows y with lo <= y < hi
};

// Every ring edge that is not horizontal, sorted by its lower end.
std::vector<Edge> edges_of(const geom::RingSet& rotated) {
  std::vector<Edge> edges;
  for (const auto& ring : rotated) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Pt a = ring[i], b = ring[(i + 1) % n];
      if (a.y == b.y) continue;
      edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
    }
  }
  std::ranges::sort(edges, {}, &Edge::lo);
  return edges;
}

// The spans of one row before grouping: crossings paired by the even-odd
// rule, pulled, widened (satin), thinned and merged (one-to-one).
struct RowCutter {
  bool satin;
  bool one_to_one;
  double pull;
  std::vector<double> crossings;

  void cut(const std::vector<const Edge*>& active, double y, std::uint64_t row, std::vector<Span>& out) {
    crossings.clear();
    for (const Edge* e : active) {
      if ((y >= e->a.y) != (y >= e->b.y)) {
        crossings.push_back(e->a.x + (y - e->a.y) * (e->b.x - e->a.x) / (e->b.y - e->a.y));
      }
    }
    std::ranges::sort(crossings);
    out.clear();
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double s = crossings[i], e = crossings[i + 1];
      const double w = e - s;
      const double grow = std::min(pull, kPullShare * w);
      Span span{row, y, s - grow, e + grow};
      if (satin && w > kSatinMinSource && span.x1 - span.x0 < kSatinWidth) {
        const double mid = span.x0 + (span.x1 - span.x0) / 2.0;
        span.x0 = mid - kSatinWidth / 2.0;
        span.x1 = mid + kSatinWidth / 2.0;
      }
      if (span.x1 - span.x0 < kMinSpanWidth) continue;
      if (one_to_one && !out.empty() && span.x0 <= out.back().x1) {
        out.back().x1 = std::max(out.back().x1, span.x1);
        continue;
      }
      out.push_back(span);
    }
  }
};

bool overlap(const Span& a, const Span& b) { return a.x0 < b.x1 && a.x1 > b.x0; }

// Sections being grown row by row.
class Grouper {
 public:
  Grouper(bool one_to_one, double turn) : one_to_one_(one_to_one), turn_(turn) {}

  void add_row(std::uint64_t row, const std::vector<Span>& spans) {
    pairs_of(row, spans);
    std::vector<std::size_t> next_open;
    next_open.reserve(spans.size());
    std::vector<char> continued(open_.size(), 0);
    for (std::size_t si = 0; si < spans.size(); ++si) {
      const std::size_t oi = one_to_one_ ? only_match(si, spans[si], continued) : first_match(si, spans[si], continued);
      std::size_t sec;
      if (oi != kNone) {
        continued[oi] = 1;
        sec = open_[oi];
      } else {
        sec = sections_.size();
        sections_.emplace_back();
      }
      sections_[sec].push_back(spans[si]);
      next_open.push_back(sec);
    }
    for (std::size_t oi = 0; oi < open_.size(); ++oi) {
      if (!continued[oi]) closed_.push_back(open_[oi]);
    }
    open_ = std::move(next_open);
  }

  std::vector<Section> finish() && {
    closed_.insert(closed_.end(), open_.begin(), open_.end());
    std::vector<Section> out;
    out.reserve(closed_.size());
    for (std::size_t i : closed_) {
      if (!sections_[i].empty()) out.push_back(std::move(sections_[i]));
    }
    return out;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  const Span& last(std::size_t oi) const { return sections_[open_[oi]].back(); }

  // The thread turns at the right end after an odd number of rows, else at the left.
  bool lines_up(std::size_t oi, const Span& s) const {
    const Span& l = last(oi);
    const bool odd = sections_[open_[oi]].size() % 2 == 1;
    return odd ? std::abs(l.x1 - s.x1) <= turn_ : std::abs(l.x0 - s.x0) <= turn_;
  }

  // Every (span, open section) pair whose spans overlap on adjacent rows, found
  // by a sweep over the open spans sorted by start; lists per span hold the
  // open sections in open-list order.
  void pairs_of(std::uint64_t row, const std::vector<Span>& spans) {
    by_span_.assign(spans.size(), {});
    per_open_.assign(open_.size(), 0);
    if (open_.empty() || spans.empty()) return;
    order_.clear();
    for (std::size_t oi = 0; oi < open_.size(); ++oi) {
      if (last(oi).row + 1 == row) order_.push_back(oi);
    }
    std::ranges::sort(order_, [&](std::size_t a, std::size_t b) { return last(a).x0 < last(b).x0; });
    reach_.resize(order_.size());
    double reach = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < order_.size(); ++k) reach_[k] = reach = std::max(reach, last(order_[k]).x1);
    for (std::size_t si = 0; si < spans.size(); ++si) {
      const Span& s = spans[si];
      // Open spans starting before s ends; walk back while any of them reaches s.
      std::size_t k = static_cast<std::size_t>(
          std::ranges::partition_point(order_, [&](std::size_t oi) { return last(oi).x0 < s.x1; }) -
          order_.begin());
      auto& list = by_span_[si];
      while (k > 0 && reach_[k - 1] > s.x0) {
        --k;
        if (overlap(last(order_[k]), s)) list.push_back(order_[k]);
      }
      std::ranges::sort(list);
      for (std::size_t oi : list) ++per_open_[oi];
    }
  }

  std::size_t first_match(std::size_t si, const Span& s, const std::vector<char>& continued) const {
    for (std::size_t oi : by_span_[si]) {
      if (!continued[oi] && lines_up(oi, s)) return oi;
    }
    return kNone;
  }

  std::size_t only_match(std::size_t si, const Span& s, const std::vector<char>& continued) const {
    if (by_span_[si].size() != 1) return kNone;
    const std::size_t oi = by_span_[si].front();
    if (per_open_[oi] != 1 || continued[oi] || !lines_up(oi, s)) return kNone;
    return oi;
  }

  bool one_to_one_;
  double turn_;
  std::vector<Section> sections_;
  std::vector<std::size_t> open_;    // indices into sections_, in open-list order
  std::vector<std::size_t> closed_;  // in closing order
  std::vector<std::vector<std::size_t>> by_span_;
  std::vector<std::size_t> per_open_;
  std::vector<std::size_t> order_;
  std::vector<double> reach_;
};

}  // namespace

std::vector<Section> scan(const geom::RingSet& rings, const Rows& rows, bool centred, bool one_to_one,
                          double angle, double pull, double turn) {
  const Frame frame(angle);
  const geom::RingSet rotated = frame.turn(rings);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const auto& ring : rotated) {
    for (const Pt& p : ring) {
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
  }
  if (lo > hi) return {};
  const std::vector<double> ys = rows.positions(centred, lo, hi);
  if (ys.empty()) return {};

  const std::vector<Edge> edges = edges_of(rotated);
  std::vector<const Edge*> active;
  std::size_t next_edge = 0;
  RowCutter cutter{centred, one_to_one, finite_or(pull, 0.0), {}};
  Grouper grouper(one_to_one, std::isnan(turn) ? 0.0 : turn);
  std::vector<Span> spans;
  std::size_t total = 0;
  for (std::size_t r = 0; r < ys.size() && total < kMaxSpans; ++r) {
    const double y = ys[r];
    while (next_edge < edges.size() && edges[next_edge].lo <= y) active.push_back(&edges[next_edge++]);
    std::erase_if(active, [y](const Edge* e) { return e->hi <= y; });
    cutter.cut(active, y, r, spans);
    total += spans.size();
    grouper.add_row(r, spans);
  }
  return std::move(grouper).finish();
}

}  // namespace stitch::fill
