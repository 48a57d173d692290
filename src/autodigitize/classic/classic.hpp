#pragma once
// The classic auto-digitize pipeline: one pass from RGBA artwork to flat
// colour regions (k-means in RGB), traced outlines and one fill, bean line or
// outline run per region. Kept as the baseline the digitize benchmark
// measures the current engine against; fully deterministic.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"
#include "imageio/imageio.hpp"

namespace autodigitize::classic {

// ---- Colour clustering ----

// Red, green and blue bytes held as floats (0 to 255).
using Colour = std::array<float, 3>;

// The label of a pixel that belongs to no cluster.
inline constexpr std::uint16_t EMPTY = 0xFFFF;
// Most clusters a run asks for.
inline constexpr unsigned MAX_CLUSTERS = 32;

// The 64-bit linear congruential generator of the seeding, starting at its
// fixed seed on every run so that clustering never varies.
struct Lcg {
  std::uint64_t state = 0x5EED;
  // Advances the state and gives its top 31 bits.
  std::uint32_t next();
};

// The requested colour count as k: 0 counts as 1, more than 32 as 32.
unsigned cluster_count(unsigned requested);

// Pixels with at least this alpha are clustered; the rest are empty.
inline constexpr std::uint8_t OPAQUE_ALPHA = 128;

// The colours of the opaque pixels taken as samples, in raster order.
std::vector<Colour> sample(const imageio::Image& image);

// k-means++ seeding from the fixed generator, then exactly 12 Lloyd
// iterations. Samples must not be empty and k lies in 1..32; fewer than k
// centres come back when the samples run out of distinct colours.
std::vector<Colour> kmeans(std::span<const Colour> samples, unsigned k);

// The nearest centre of every opaque pixel (the lower index on ties), EMPTY
// for the others; row-major.
std::vector<std::uint16_t> label(const imageio::Image& image, std::span<const Colour> centres);

// ---- Label-image operations ----

// One 3 × 3 majority pass: a pixel takes a label held by at least 5 cells of
// its window (the window clipped to the image), reading the image as it was
// before the pass.
void majority(std::vector<std::uint16_t>& labels, std::uint32_t w, std::uint32_t h);

// A pixel that belongs to no component.
inline constexpr std::uint32_t NO_COMPONENT = 0xFFFFFFFF;

struct Components {
  std::vector<std::uint32_t> ids;                 // component per pixel, NO_COMPONENT for none
  std::vector<std::vector<std::uint32_t>> list;   // pixel indices, the start pixel (smallest) first
};

// 4-connected regions of equal non-empty labels, numbered in raster order of
// their start pixels.
Components components(std::span<const std::uint16_t> labels, std::uint32_t w, std::uint32_t h);

// A pixel corner: pixel (x, y) spans vertex (x, y) to vertex (x + 1, y + 1).
struct Vertex {
  std::int32_t x = 0;
  std::int32_t y = 0;
  constexpr bool operator==(const Vertex&) const = default;
};
using VertexRing = std::vector<Vertex>;

// The closed boundary walks of one component, every pixel corner on them,
// in the order they close.
std::vector<VertexRing> boundary_walks(std::span<const std::uint32_t> ids, std::uint32_t w, std::uint32_t h,
                                       std::uint32_t id, std::span<const std::uint32_t> pixels);

// The ring without the midpoints of its straight runs.
VertexRing corner_filter(const VertexRing& ring);

// The closed outlines of one component, corners only: the outer boundary
// clockwise on screen first, then the holes counter-clockwise.
std::vector<VertexRing> trace(std::span<const std::uint32_t> ids, std::uint32_t w, std::uint32_t h,
                              std::uint32_t id, std::span<const std::uint32_t> pixels);

// ---- The pipeline ----

// Defaults are the benchmark's baseline settings.
struct ClassicOpts {
  geom::Pt centre;               // design point (mm) under the working image's centre
  unsigned colours = 6;          // clusters asked for
  double width_mm = 100.0;       // width of the whole working image
  double speck_mm2 = 1.5;        // smaller regions are merged away
  double simplify_px = 0.9;      // ring simplification tolerance, working pixels
  double angle = 45.0;           // base fill direction, degrees
  double spacing = 0.42;         // fill row spacing, mm
  std::uint32_t max_px = 420;    // longest side of the working image
  bool remove_background = true; // drop the colour most common along the border
  bool smooth = true;            // Chaikin-smooth every ring
  bool turn_per_colour = true;   // turn the fill direction 60° per colour rank
  bool outline = false;          // a run around every fill in the darkest colour
};

struct ClassicResult {
  std::size_t objects = 0;  // objects added, outline runs included
  std::size_t colours = 0;  // colours that own a region after clean-up
  bool operator==(const ClassicResult&) const = default;
};

// Fraction done (0..1); answering false cancels.
using Progress = std::function<bool(float)>;

// Turns the artwork into objects appended to the design, with a thread per
// colour. Nothing when the progress callback cancelled; threads and objects of
// colours finished before that stay in the design.
std::optional<ClassicResult> auto_digitize_with(const imageio::Image& artwork, const ClassicOpts& opts,
                                                design::Design& design, const Progress& progress);

// The working size of an artwork: the longer side at most max_px (never
// enlarged), each side at least 1 pixel.
std::array<std::uint32_t, 2> working_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_px);

}  // namespace autodigitize::classic
