// Path data and transform lists of the SVG reader.
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "formats/svg_tree.hpp"

namespace formats::svg {

namespace {

using geom::Pt;

// Reads numbers, flags and separators from path data and transform lists.
struct Scanner {
  std::string_view s;
  std::size_t i = 0;

  static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
  void skip_space() {
    while (i < s.size() && space(s[i])) ++i;
  }
  // Whitespace with at most one comma.
  void skip_separator() {
    skip_space();
    if (i < s.size() && s[i] == ',') {
      ++i;
      skip_space();
    }
  }
  bool done() {
    skip_space();
    return i >= s.size();
  }
  char peek() const { return i < s.size() ? s[i] : '\0'; }
  bool starts_number() {
    skip_space();
    const char c = peek();
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
  }
  // One number in the SVG grammar: "1.5.5" is 1.5 then .5, "1e-3" an exponent.
  std::optional<double> number() {
    skip_space();
    // Looks ahead with j and moves i only on success, so a failed read leaves the scanner in front
    // of the bad number.
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t digits_start = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j < s.size() && s[j] == '.') {
      ++j;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    }
    // At least one digit is needed: "+", "." and "-." stop here, while "5." and ".5" pass.
    if (j == digits_start || (j == digits_start + 1 && s[digits_start] == '.')) return std::nullopt;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
      // An exponent counts if a digit follows it; in "2e" the number ends after the 2 and the
      // letter is left for the next read.
      if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
        j = k;
      }
    }
    std::size_t from = i;
    if (s[from] == '+') ++from;  // from_chars takes no leading plus
    double v = 0.0;
    const auto r = std::from_chars(s.data() + from, s.data() + j, v);
    if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    i = j;
    return v;
  }
  // An arc flag: a single 0 or 1, with or without separators after it.
  std::optional<bool> flag() {
    // One character is read because flags may be run together: "0110" after the rotation is flag
    // 0, flag 1 and the x coordinate 10, which number() would take as one value.
    skip_space();
    const char c = peek();
    if (c != '0' && c != '1') return std::nullopt;
    ++i;
    return c == '1';
  }
};

// Control points of the cubics of an elliptical arc, each at most a quarter turn.
void arc_to(std::vector<Segment>& out, Pt p0, double rx, double ry, double angle_deg, bool large, bool sweep, Pt p) {
  if (p0 == p) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // A zero radius would divide by zero below, so the arc becomes a straight line.
  if (rx == 0.0 || ry == 0.0) {
    out.push_back({SegmentKind::LineTo, {p, {}, {}}});
    return;
  }
  const double phi = angle_deg * std::numbers::pi / 180.0;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  // Endpoint to centre parameterisation.
  const double dx2 = (p0.x - p.x) / 2.0, dy2 = (p0.y - p.y) / 2.0;
  // Half the chord, turned into the ellipse's own axes, where the centre is found before it is
  // turned back.
  const double x1 = cphi * dx2 + sphi * dy2;
  const double y1 = -sphi * dx2 + cphi * dy2;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // The radii are too small to span the endpoints, so both grow by the same factor until they just
  // do. From (0,0) to (10,0) with radii 1, lambda is 25, the radii become 5 and the centre is
  // (5,0).
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After scaling, num is zero in exact arithmetic and may round below it, so it is clamped before
  // the root.
  double coef = den > 0.0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  // Two such ellipses pass through both points; the sign picks the centre that gives the requested
  // size and direction.
  if (large == sweep) coef = -coef;
  const double cx1 = coef * rx * y1 / ry;
  const double cy1 = -coef * ry * x1 / rx;
  const double cx = cphi * cx1 - sphi * cy1 + (p0.x + p.x) / 2.0;
  const double cy = sphi * cx1 + cphi * cy1 + (p0.y + p.y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double t1 = angle(1.0, 0.0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // atan2 returns the short way round, from -pi to pi; a full turn is added or taken off so that
  // the sign of dt follows sweep.
  if (!sweep && dt > 0.0) dt -= 2.0 * std::numbers::pi;
  if (sweep && dt < 0.0) dt += 2.0 * std::numbers::pi;

  // A quarter turn per cubic keeps the approximation within 0.03 % of the radius.
  constexpr double QUARTER = std::numbers::pi / 2.0;
  // The small allowance keeps a quarter turn that rounded slightly up from being split in two.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / QUARTER - 1e-9)));
  const double step = dt / n;
  // Handle length that makes a cubic follow the arc. For the unit circle from (1,0) to (0,1), step
  // is pi/2 and k about 0.5523, giving control points (1, 0.5523) and (0.5523, 1).
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  auto on_ellipse = [&](double t) {
    return Pt{cx + rx * cphi * std::cos(t) - ry * sphi * std::sin(t),
              cy + rx * sphi * std::cos(t) + ry * cphi * std::sin(t)};
  };
  auto derivative = [&](double t) {
    return Pt{-rx * cphi * std::sin(t) - ry * sphi * std::cos(t), -rx * sphi * std::sin(t) + ry * cphi * std::cos(t)};
  };
  double t = t1;
  Pt from = p0;
  for (int j = 0; j < n; ++j) {
    const double t2 = t + step;
    // The last cubic ends exactly on p, so rounding in the angles leaves no gap before the next
    // segment.
    const Pt to = j + 1 == n ? p : on_ellipse(t2);
    out.push_back({SegmentKind::CubicTo, {from + derivative(t) * k, to - derivative(t2) * k, to}});
    from = to;
    t = t2;
  }
}

// How many numbers each command takes per repetition.
int arity(char cmd) {
  switch (std::tolower(static_cast<unsigned char>(cmd))) {
    case 'm': case 'l': case 't': return 2;
    case 'h': case 'v': return 1;
    case 'c': return 6;
    case 's': case 'q': return 4;
    case 'a': return 7;
    case 'z': return 0;
    default: return -1;
  }
}

}  // namespace

// The product applies o first and this transform after it. {1,0,0,1,10,0} * {2,0,0,2,0,0} is
// {2,0,0,2,10,0}, which takes x = 1 to 2 and then to 12.
Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b,     b * o.a + d * o.b,     a * o.c + c * o.d,
          b * o.c + d * o.d,     a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

// Reads until the first error or the limit and returns the segments gathered so far; an empty
// result is possible.
std::vector<Segment> parse_path_data(std::string_view d, std::size_t max_segments) {
  std::vector<Segment> out;
  Scanner sc{d};
  Pt cur{}, start{};
  // These hold stale points after other commands; S and T look at prev before using them.
  Pt last_cubic_ctrl{}, last_quad_ctrl{};
  char prev = '\0';   // previous command, for S and T reflections
  bool open = false;  // a subpath has been started
  char cmd = '\0';
  while (!sc.done() && out.size() < max_segments) {
    const char c = sc.peek();
    if (std::isalpha(static_cast<unsigned char>(c))) {
      cmd = c;
      ++sc.i;
      if (arity(cmd) < 0) break;
    } else if (cmd == '\0' || cmd == 'z' || cmd == 'Z') {
      break;  // numbers need a command; none may follow a close
    }
    const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    if (up != 'M' && !open) break;  // data must begin with a move
    if (up == 'Z') {
      out.push_back({SegmentKind::Close, {}});
      cur = start;
      prev = 'Z';
      continue;
    }
    // After a close, drawing goes on from the subpath's start, which needs its own move: "M1 1 H5
    // Z V9" gives move, line, close, move to (1,1), line.
    if (prev == 'Z' && up != 'M') out.push_back({SegmentKind::MoveTo, {start, {}, {}}});
    // One repetition of the command's numbers.
    double v[7];
    const int n = arity(cmd);
    bool ok = true;
    for (int k = 0; k < n && ok; ++k) {
      if (k > 0) sc.skip_separator();
      if (up == 'A' && (k == 3 || k == 4)) {
        const auto f = sc.flag();
        ok = f.has_value();
        v[k] = f.value_or(false) ? 1.0 : 0.0;
      } else {
        const auto x = sc.number();
        ok = x.has_value();
        v[k] = x.value_or(0.0);
      }
    }
    if (!ok) break;
    sc.skip_separator();
    const Pt base = rel ? cur : Pt{};
    switch (up) {
      case 'M':
        cur = base + Pt{v[0], v[1]};
        start = cur;
        out.push_back({SegmentKind::MoveTo, {cur, {}, {}}});
        open = true;
        cmd = rel ? 'l' : 'L';  // further pairs are line-tos
        break;
      case 'L':
        cur = base + Pt{v[0], v[1]};
        out.push_back({SegmentKind::LineTo, {cur, {}, {}}});
        break;
      case 'H':
        cur = {rel ? cur.x + v[0] : v[0], cur.y};
        out.push_back({SegmentKind::LineTo, {cur, {}, {}}});
        break;
      case 'V':
        cur = {cur.x, rel ? cur.y + v[0] : v[0]};
        out.push_back({SegmentKind::LineTo, {cur, {}, {}}});
        break;
      case 'C': {
        const Pt c1 = base + Pt{v[0], v[1]}, c2 = base + Pt{v[2], v[3]};
        cur = base + Pt{v[4], v[5]};
        out.push_back({SegmentKind::CubicTo, {c1, c2, cur}});
        last_cubic_ctrl = c2;
        break;
      }
      case 'S': {
        // The reflected handle continues the curve smoothly: with cur (10,10) and the last one at
        // (8,6), c1 is (12,14). After other commands it falls on cur.
        const Pt c1 = (prev == 'C' || prev == 'S') ? cur * 2.0 - last_cubic_ctrl : cur;
        const Pt c2 = base + Pt{v[0], v[1]};
        cur = base + Pt{v[2], v[3]};
        out.push_back({SegmentKind::CubicTo, {c1, c2, cur}});
        last_cubic_ctrl = c2;
        break;
      }
      case 'Q': {
        const Pt q = base + Pt{v[0], v[1]};
        cur = base + Pt{v[2], v[3]};
        out.push_back({SegmentKind::QuadTo, {q, cur, {}}});
        last_quad_ctrl = q;
        break;
      }
      case 'T': {
        const Pt q = (prev == 'Q' || prev == 'T') ? cur * 2.0 - last_quad_ctrl : cur;
        cur = base + Pt{v[0], v[1]};
        out.push_back({SegmentKind::QuadTo, {q, cur, {}}});
        // The reflected point is kept, so a run of T commands reflects each from the one before.
        last_quad_ctrl = q;
        break;
      }
      case 'A': {
        const Pt to = base + Pt{v[5], v[6]};
        arc_to(out, cur, v[0], v[1], v[2], v[3] != 0.0, v[4] != 0.0, to);
        cur = to;
        break;
      }
      default:
        break;
    }
    // Must not stay 'Z' after a move, or the next command would add a second move.
    prev = up == 'M' ? 'L' : up;
  }
  return out;
}

// Unlike path data, one malformed or unknown function rejects the whole list. Text without
// functions returns the default Affine.
std::optional<Affine> parse_transform(std::string_view text) {
  Affine m;
  Scanner sc{text};
  while (!sc.done()) {
    std::size_t j = sc.i;
    while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
    const std::string_view name = text.substr(sc.i, j - sc.i);
    sc.i = j;
    sc.skip_space();
    if (sc.peek() != '(') return std::nullopt;
    ++sc.i;
    double v[6];
    int n = 0;
    while (n < 6 && sc.starts_number()) {
      const auto x = sc.number();
      if (!x) return std::nullopt;
      v[n++] = *x;
      sc.skip_separator();
    }
    sc.skip_space();
    if (sc.peek() != ')') return std::nullopt;
    ++sc.i;
    sc.skip_separator();
    constexpr double DEG = std::numbers::pi / 180.0;
    Affine t;
    if (name == "matrix" && n == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      t = Affine::translate(v[0], n == 2 ? v[1] : 0.0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
      t = Affine::scale(v[0], n == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double a = v[0] * DEG;
      const Affine r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0.0, 0.0};
      // With three numbers, (v[1], v[2]) is moved to the origin, turned and moved back; read the
      // product from right to left.
      t = n == 3 ? Affine::translate(v[1], v[2]) * r * Affine::translate(-v[1], -v[2]) : r;
    } else if (name == "skewX" && n == 1) {
      t = {1.0, 0.0, std::tan(v[0] * DEG), 1.0, 0.0, 0.0};
    } else if (name == "skewY" && n == 1) {
      t = {1.0, std::tan(v[0] * DEG), 0.0, 1.0, 0.0, 0.0};
    } else {
      return std::nullopt;
    }
    // Appending on the right makes the last function in the text act on points first:
    // "translate(10) scale(2)" takes x = 1 to 12.
    m = m * t;
  }
  return m;
}

}  // namespace formats::svg
