#pragma once
// Stitch parameters of an object, its sequencing settings and the design-wide
// joining settings, with per-style defaults and range validation.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "geom/geom.hpp"

namespace design::params {

enum class Style : std::uint8_t {
  Run = 0,
  Bean = 1,
  Zigzag = 2,
  Satin = 3,
  Tatami = 4,
  SatinFill = 5,
  Contour = 6,
  Guided = 7,
  Motif = 8,
  Stipple = 9,
  Applique = 10,
};

inline constexpr std::size_t kStyleCount = 11;

// Every style in discriminant order.
inline constexpr Style kAllStyles[kStyleCount] = {
    Style::Run,      Style::Bean,    Style::Zigzag, Style::Satin, Style::Tatami,  Style::SatinFill,
    Style::Contour,  Style::Guided,  Style::Motif,  Style::Stipple, Style::Applique,
};

static_assert([] {
  for (std::size_t i = 0; i < kStyleCount; ++i) {
    if (static_cast<std::size_t>(kAllStyles[i]) != i) return false;
  }
  return true;
}(), "kAllStyles lists the styles in discriminant order; stored documents use these numbers");

// The styles from Tatami on fill an area; those before it sew along a line.
constexpr bool fills_area(Style s) { return s >= Style::Tatami; }
static_assert(!fills_area(Style::Satin) && fills_area(Style::Tatami) && fills_area(Style::Applique) &&
                  Style::Applique == kAllStyles[kStyleCount - 1],
              "every line style comes before every area style");

// The label a new object of this style is named with ("Satin", "Tatami fill", ...).
std::string_view style_label(Style s);

enum class Corner : std::uint8_t { Blunt = 0, Miter = 1 };
enum class MotifKind : std::uint8_t { Wave = 0, Zigzag = 1, Diamond = 2, Scallop = 3 };
enum class UnderlayKind : std::uint8_t { Center = 0, Edge = 1, Zigzag = 2, Fill = 3 };
enum class Tack : std::uint8_t { Run = 0, Zigzag = 1, Double = 2 };
enum class Tie : std::uint8_t { Off = 0, Small = 1, Lock = 2 };
enum class Trim : std::uint8_t { Auto = 0, Always = 1, Never = 2 };
enum class Travel : std::uint8_t { Auto = 0, Jump = 1 };

struct UnderlayLayer {
  UnderlayKind kind = UnderlayKind::Center;
  double inset = 0.0;       // distance in from the edge
  double spacing = 2.0;
  double angle = 0.0;       // degrees
  double stitch_len = 2.5;
  bool operator==(const UnderlayLayer&) const = default;
};

// Which rows of a blended fill an object sews: all of them in both threads,
// or one thread's share of the same row grid, so that the two shares can be
// sewn as two objects, each in its own thread's colour block. A share's own
// colour is its thread; `blend` names the other thread of the pair.
enum class BlendShare : std::uint8_t {
  Both = 0,
  First = 1,   // the rows of the first thread (the fill's colour when sewn whole)
  Second = 2,  // the rows of the blend thread
};

// Row spacing at the start and at the end of a fill.
struct Gradient {
  double from = 0.4;
  double to = 2.0;
  bool operator==(const Gradient&) const = default;
};

struct Applique {
  bool precut = false;       // the fabric is a precut blank: no trimming stop
  bool placement = true;     // sew a placement line first
  Tack tack = Tack::Zigzag;
  double tack_inset = 0.6;
  double tack_width = 1.2;   // zigzag width of the tack-down
  double cut_offset = 0.0;   // positive cuts the fabric larger than the shape
  bool cover = true;         // satin cover over the raw edge
  double cover_width = 3.0;
  bool frame_out = false;    // move the frame forward at stops
  double frame_out_mm = 60.0;
  bool operator==(const Applique&) const = default;
};

// Stitch parameters. Default construction gives the base parameters that every
// style's defaults start from.
struct Params {
  double stitch_len = 2.5;
  std::uint8_t repeats = 1;     // passes of a running stitch, 1..9
  std::uint8_t bean = 3;        // strands of a bean stitch, odd 3..9
  double width = 3.5;
  std::optional<double> width_end;  // width at the end of a line; none = constant
  double spacing = 0.4;
  double pull_comp = 0.2;
  double pull_pct = 0.0;        // extra pull compensation, percent of the width
  double max_len = 6.5;         // longer stitches are split
  double min_len = 0.3;         // shorter stitches are skipped
  bool short_stitch = true;
  Corner corner = Corner::Blunt;
  double angle = 45.0;          // fill direction, degrees
  double row_shift = 0.0;
  double overlap = 0.0;         // grow edges
  std::optional<Gradient> gradient;
  std::optional<std::size_t> blend;  // palette index of a second thread
  BlendShare share = BlendShare::Both;  // the rows sewn when blending
  MotifKind motif = MotifKind::Wave;
  double motif_scale = 4.0;
  std::uint64_t seed = 1;
  bool foam = false;
  Applique applique;
  std::vector<UnderlayLayer> underlay;

  bool operator==(const Params&) const = default;

  // Base parameters followed by the style's defaults.
  static Params for_style(Style s);
  // Overwrites the style-dependent values (spacing, stitch length, width, underlay).
  void apply_style_defaults(Style s);
  // Brings every number into its range; non-finite values get a replacement.
  void validate();
};

// Sequencing settings of one object.
struct Seq {
  Tie tie_in = Tie::Small;
  Tie tie_off = Tie::Small;
  Trim trim = Trim::Auto;        // trim after the object
  Travel travel = Travel::Auto;  // how the thread travels to the object
  bool stop_after = false;
  std::optional<geom::Pt> entry;
  std::optional<geom::Pt> exit;
  bool locked = false;           // keeps its place when the sequence is optimised
  bool branch = false;           // sews with its neighbours as one branched run
  bool operator==(const Seq&) const = default;
};

// Design-wide joining settings.
struct Sewing {
  double trim_len = 3.0;
  double max_move = 12.0;
  bool ties = true;
  bool hidden_travel = true;
  double sew_gap = 2.0;
  bool return_to_start = true;
  bool operator==(const Sewing&) const = default;
};

// Clamps a finite value into [lo, hi]; a non-finite one becomes the replacement.
void clamp_or(double& v, double lo, double hi, double replacement);

}  // namespace design::params
