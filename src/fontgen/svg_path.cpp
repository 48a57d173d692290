/*
 * Parses SVG path data and transform lists into absolute segments and one matrix. Both parsers
 * drive the same cursor, which applies SVG's rules for numbers and separators. Path commands run
 * through a state holding the current point, the subpath start and the last control points, so
 * relative and smooth forms can be resolved as they are read. The two differ on bad input: path
 * data yields a marker and goes on at the next command letter, while a transform list is rejected
 * as a whole.
 */
#include "fontgen/svg_path.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace fontgen::svg {
namespace {

bool is_wsp(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view COMMANDS = "MmZzLlHhVvCcSsQqTtAa";
bool is_command(char c) { return COMMANDS.find(c) != std::string_view::npos; }

// A cursor over the text with the number and separator rules of SVG.
struct Reader {
  std::string_view s;
  std::size_t i = 0;

  bool done() const { return i >= s.size(); }
  char peek() const { return s[i]; }
  void skip_wsp() {
    while (!done() && is_wsp(peek())) ++i;
  }
  // White space with at most one comma.
  void skip_separator() {
    // Only one comma is taken, so in 1,,2 the next number read meets the second one and fails.
    skip_wsp();
    if (!done() && peek() == ',') {
      ++i;
      skip_wsp();
    }
  }
  bool at_number() const {
    return !done() && (is_digit(peek()) || peek() == '-' || peek() == '+' || peek() == '.');
  }

  // A finite number; the cursor stays put when none reads.
  std::optional<double> number() {
    const std::size_t start = i;
    std::size_t j = i;
    bool negative = false;
    // The sign is taken by hand because from_chars accepts no leading plus.
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    const std::size_t body = j;
    std::size_t digits = 0;
    while (j < s.size() && is_digit(s[j])) ++j, ++digits;
    // The scan stops at a second dot or a sign, so 1.5.5 reads as 1.5 then .5, and 1-2 as 1 then
    // -2.
    if (j < s.size() && s[j] == '.') {
      ++j;
      while (j < s.size() && is_digit(s[j])) ++j, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
      // An e without digits after it is left in the text, so 2em reads as 2.
      std::size_t k = j + 1;
      if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
      if (k < s.size() && is_digit(s[k])) {
        while (k < s.size() && is_digit(s[k])) ++k;
        j = k;
      }
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data() + body, s.data() + j, v);
    // An out-of-range value such as 1e999 is refused, so no infinity reaches the geometry.
    if (ec != std::errc() || end != s.data() + j || !std::isfinite(v)) {
      i = start;
      return std::nullopt;
    }
    i = j;
    return negative ? -v : v;
  }

  // An arc flag: one character, 0 or 1.
  std::optional<bool> flag() {
    // Exactly one character is consumed, so packed flags work: 01.5 gives 0, then 1, then the
    // number .5.
    if (done() || (peek() != '0' && peek() != '1')) return std::nullopt;
    return s[i++] == '1';
  }
};

// Numbers of one command, each after an optional separator.
template <std::size_t N>
std::optional<std::array<double, N>> numbers(Reader& r) {
  std::array<double, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    if (k > 0) r.skip_separator();
    const auto v = r.number();
    // On failure the cursor stays after the numbers already read, and parse_path_data resumes from
    // there.
    if (!v) return std::nullopt;
    out[k] = *v;
  }
  return out;
}

geom::Pt at(geom::Pt base, double x, double y, bool relative) {
  return relative ? geom::Pt{base.x + x, base.y + y} : geom::Pt{x, y};
}

// Largest arc turned into one cubic: a quarter turn keeps the error far below
// a stitch's width.
constexpr double ARC_PIECE = std::numbers::pi / 2;

double angle_between(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// An elliptical arc as cubic curves, by the endpoint-to-centre conversion.
void arc_to_cubics(geom::Pt p0, double rx, double ry, double phi_deg, bool large, bool sweep, geom::Pt p,
                   std::vector<Segment>& out) {
  if (p0.x == p.x && p0.y == p.y) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0.0 || ry == 0.0) {
    out.push_back(LineTo{p});
    return;
  }
  const double phi = phi_deg * std::numbers::pi / 180.0;
  const double cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (p0.x - p.x) / 2, dy = (p0.y - p.y) / 2;
  const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // The radii are too small to span the endpoints and grow just enough. Radii of 1 with endpoints
  // 4 apart give lambda 4, so both become 2.
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Two centres fit the endpoints, and the flags choose between them by the sign. After radii were
  // enlarged the numerator is zero up to rounding, so max keeps a tiny negative from the square
  // root.
  const double coef = (large == sweep ? -1.0 : 1.0) * std::sqrt(std::max(0.0, den > 0 ? num / den : 0.0));
  const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  const double cx = cs * cxp - sn * cyp + (p0.x + p.x) / 2;
  const double cy = sn * cxp + cs * cyp + (p0.y + p.y) / 2;
  const double t1 = angle_between(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  double dt = angle_between((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  // The raw angle is the shorter way round; a full turn is added or removed when the sweep flag
  // wants the other direction, so -90 degrees with sweep set becomes 270.
  if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (sweep && dt < 0) dt += 2 * std::numbers::pi;
  // 270 degrees gives three pieces. The small subtraction keeps rounding from splitting an exact
  // quarter turn in two, and the lower bound keeps n from being zero.
  const auto n = static_cast<int>(std::max(1.0, std::ceil(std::abs(dt) / ARC_PIECE - 1e-9)));
  const double step = dt / n;
  // Length of the control arms on a unit circle, about 0.552 for a quarter turn; it takes the sign
  // of step, so the curve bends properly in either direction.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto map = [&](double u, double v) {
    return geom::Pt{cx + rx * cs * u - ry * sn * v, cy + rx * sn * u + ry * cs * v};
  };
  for (int i = 0; i < n; ++i) {
    const double a = t1 + step * i, b = a + step;
    const geom::Pt c1 = map(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a));
    const geom::Pt c2 = map(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b));
    // The last piece ends on p itself, so rounding leaves no gap before the next segment.
    out.push_back(CubicTo{c1, c2, i + 1 == n ? p : map(std::cos(b), std::sin(b))});
  }
}

struct PathState {
  geom::Pt current;
  geom::Pt start;                      // of the current subpath
  std::optional<geom::Pt> last_cubic;  // second control point of a cubic just drawn
  std::optional<geom::Pt> last_quad;   // control point of a quadratic just drawn
};

// Mirrors the control through p: (2, 3) about (5, 5) gives (8, 7). With no control to mirror, p
// itself is the control point.
geom::Pt reflect(const std::optional<geom::Pt>& c, geom::Pt p) {
  return c ? geom::Pt{2 * p.x - c->x, 2 * p.y - c->y} : p;
}

// Reads the arguments of one command and appends its segments; false when
// they do not read.
bool read_command(char cmd, Reader& r, PathState& st, std::vector<Segment>& out) {
  // Each case reads its numbers before touching st, so a failed command leaves the state as it
  // was.
  const bool rel = cmd >= 'a' && cmd <= 'z';
  const char up = static_cast<char>(rel ? cmd - 'a' + 'A' : cmd);
  // Left empty by all but the curve commands, so the assignments at the end forget the old control
  // points: S after a line or an arc has nothing to mirror.
  std::optional<geom::Pt> cubic, quad;
  switch (up) {
    case 'M': {
      const auto v = numbers<2>(r);
      if (!v) return false;
      st.current = st.start = at(st.current, (*v)[0], (*v)[1], rel);
      out.push_back(MoveTo{st.current});
      break;
    }
    case 'L': {
      const auto v = numbers<2>(r);
      if (!v) return false;
      st.current = at(st.current, (*v)[0], (*v)[1], rel);
      out.push_back(LineTo{st.current});
      break;
    }
    case 'H': {
      const auto v = numbers<1>(r);
      if (!v) return false;
      st.current.x = rel ? st.current.x + (*v)[0] : (*v)[0];
      out.push_back(LineTo{st.current});
      break;
    }
    case 'V': {
      const auto v = numbers<1>(r);
      if (!v) return false;
      st.current.y = rel ? st.current.y + (*v)[0] : (*v)[0];
      out.push_back(LineTo{st.current});
      break;
    }
    case 'C': {
      const auto v = numbers<6>(r);
      if (!v) return false;
      // Relative control points are measured from the point where the curve starts, so they are
      // computed before current moves.
      const geom::Pt c1 = at(st.current, (*v)[0], (*v)[1], rel), c2 = at(st.current, (*v)[2], (*v)[3], rel);
      st.current = at(st.current, (*v)[4], (*v)[5], rel);
      out.push_back(CubicTo{c1, c2, st.current});
      cubic = c2;
      break;
    }
    case 'S': {
      const auto v = numbers<4>(r);
      if (!v) return false;
      const geom::Pt c1 = reflect(st.last_cubic, st.current), c2 = at(st.current, (*v)[0], (*v)[1], rel);
      st.current = at(st.current, (*v)[2], (*v)[3], rel);
      out.push_back(CubicTo{c1, c2, st.current});
      cubic = c2;
      break;
    }
    case 'Q': {
      const auto v = numbers<4>(r);
      if (!v) return false;
      const geom::Pt c = at(st.current, (*v)[0], (*v)[1], rel);
      st.current = at(st.current, (*v)[2], (*v)[3], rel);
      out.push_back(QuadTo{c, st.current});
      quad = c;
      break;
    }
    case 'T': {
      const auto v = numbers<2>(r);
      if (!v) return false;
      const geom::Pt c = reflect(st.last_quad, st.current);
      st.current = at(st.current, (*v)[0], (*v)[1], rel);
      out.push_back(QuadTo{c, st.current});
      quad = c;
      break;
    }
    case 'A': {
      const auto radii = numbers<3>(r);
      if (!radii) return false;
      r.skip_separator();
      const auto large = r.flag();
      r.skip_separator();
      const auto sweep = large ? r.flag() : std::nullopt;
      r.skip_separator();
      const auto end = sweep ? numbers<2>(r) : std::nullopt;
      if (!end) return false;
      const geom::Pt p = at(st.current, (*end)[0], (*end)[1], rel);
      arc_to_cubics(st.current, (*radii)[0], (*radii)[1], (*radii)[2], *large, *sweep, p, out);
      st.current = p;
      break;
    }
    case 'Z':
      out.push_back(ClosePath{});
      // A relative command after Z starts here: M1 1 l2 0 z l0 3 ends at (1, 4).
      st.current = st.start;
      break;
    default: return false;
  }
  st.last_cubic = cubic;
  st.last_quad = quad;
  return true;
}

}  // namespace

std::vector<Segment> parse_path_data(std::string_view d, std::size_t max_segments) {
  std::vector<Segment> out;
  Reader r{d};
  PathState st;
  char previous = 0;  // command repeated by bare numbers; none after Z or an error
  r.skip_wsp();
  while (!r.done() && out.size() < max_segments) {
    char cmd = 0;
    if (is_command(r.peek())) {
      cmd = r.s[r.i++];
      r.skip_wsp();
    } else if (previous && r.at_number()) {
      cmd = previous;
    }
    const std::size_t before = r.i;
    if (cmd == 0 || !read_command(cmd, r, st, out)) {
      // One marker stands for the whole unreadable stretch: M0 0 L5 x L9 9 gives a move, a marker
      // and a line to (9, 9).
      out.push_back(Malformed{});
      previous = 0;
      // Resume at the next command letter, always past at least one character.
      r.i = std::max(before, r.i) + (cmd == 0 ? 1 : 0);
      while (!r.done() && !is_command(r.peek())) ++r.i;
      continue;
    }
    // After a move, bare numbers draw lines.
    previous = cmd == 'M' ? 'L' : cmd == 'm' ? 'l' : (cmd == 'Z' || cmd == 'z') ? 0 : cmd;
    r.skip_separator();
  }
  return out;
}

// Order matters: translating by 10 after scaling by 2 takes x = 1 to 12, the other order to 22.
Affine compose(const Affine& o, const Affine& n) {
  return {o.a * n.a + o.c * n.b,       o.b * n.a + o.d * n.b,       o.a * n.c + o.c * n.d,
          o.b * n.c + o.d * n.d,       o.a * n.e + o.c * n.f + o.e, o.b * n.e + o.d * n.f + o.f};
}

namespace {

// The numbers inside one pair of brackets.
std::optional<std::vector<double>> bracket_numbers(Reader& r) {
  r.skip_wsp();
  if (r.done() || r.peek() != '(') return std::nullopt;
  ++r.i;
  std::vector<double> v;
  r.skip_wsp();
  // Empty brackets give an empty list, which one_transform then refuses for every name.
  while (!r.done() && r.peek() != ')') {
    if (!v.empty()) r.skip_separator();
    const auto n = r.number();
    if (!n) return std::nullopt;
    v.push_back(*n);
    r.skip_wsp();
  }
  if (r.done()) return std::nullopt;
  ++r.i;
  return v;
}

double radians(double deg) { return deg * std::numbers::pi / 180.0; }

std::optional<Affine> one_transform(std::string_view name, const std::vector<double>& v) {
  const auto n = v.size();
  if (name == "matrix" && n == 6) return Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
  if (name == "translate" && (n == 1 || n == 2)) return Affine{1, 0, 0, 1, v[0], n == 2 ? v[1] : 0.0};
  if (name == "scale" && (n == 1 || n == 2)) return Affine{v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0};
  if (name == "rotate" && (n == 1 || n == 3)) {
    const double a = radians(v[0]);
    const Affine rot{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
    if (n == 1) return rot;
    // Read from the inside out: the pivot moves to the origin, the turn happens, and the pivot
    // moves back.
    return compose(Affine{1, 0, 0, 1, v[1], v[2]}, compose(rot, Affine{1, 0, 0, 1, -v[1], -v[2]}));
  }
  if (name == "skewX" && n == 1) return Affine{1, 0, std::tan(radians(v[0])), 1, 0, 0};
  if (name == "skewY" && n == 1) return Affine{1, std::tan(radians(v[0])), 0, 1, 0, 0};
  return std::nullopt;
}

}  // namespace

std::optional<Affine> parse_transform(std::string_view list) {
  Reader r{list};
  Affine m;
  r.skip_separator();
  while (!r.done()) {
    const std::size_t start = r.i;
    while (!r.done() && ((r.peek() >= 'a' && r.peek() <= 'z') || (r.peek() >= 'A' && r.peek() <= 'Z'))) ++r.i;
    const std::string_view name = list.substr(start, r.i - start);
    const auto args = bracket_numbers(r);
    if (name.empty() || !args) return std::nullopt;
    const auto t = one_transform(name, *args);
    if (!t) return std::nullopt;
    // Later entries act first on a point, so translate(10) scale(2) takes x = 1 to 12.
    m = compose(m, *t);
    r.skip_separator();
  }
  return m;
}

}  // namespace fontgen::svg
