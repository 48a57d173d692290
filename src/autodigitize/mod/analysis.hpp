#pragma once
// The analysis stage: artwork to detected colours, labels, regions with
// suggested kinds, gradients, words kept for lettering and notes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "autodigitize/color/color.hpp"
#include "autodigitize/mod/model.hpp"
#include "autodigitize/raster/grid.hpp"
#include "design/design.hpp"
#include "geom/geom.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"

namespace autodigitize {

// The analysis of the artwork with the options; chart (may be null) gives the
// threads when the options list none. Nothing when the progress callback cancels.
std::optional<Analysis> analyze(const imageio::Image& image, const AutoOpts& opts, const production::Palette* chart,
                                const Progress& progress);

// The options with every unusable number mended: a non-finite number takes
// its preset's default, a negative or non-finite speck size acts as 0, and a
// colour count beyond what labels can hold is lowered to MAX_COLOURS.
AutoOpts usable_options(const AutoOpts& opts);

// Most detected colours labels can tell apart (0xFFFF stands for none).
inline constexpr std::size_t MAX_COLOURS = 255;
// Most working pixels an analysis works on; larger artwork is worked at a lower scale.
inline constexpr std::uint64_t MAX_WORKING_PIXELS = 16'000'000;

// --- Working image ---

enum class Resample : std::uint8_t { Keep, Reduce, Enlarge };

// The working size and scale of an artwork of wa × ha pixels.
struct WorkingSize {
  std::size_t w = 0;
  std::size_t h = 0;
  double s = 1.0;        // working pixels per millimetre
  double natural = 1.0;  // artwork pixels per millimetre
  Resample resample = Resample::Keep;
};
WorkingSize working_size(std::size_t wa, std::size_t ha, const AutoOpts& opts);

// The nearest thread of the list by CIEDE2000 (the first of equals); none for an empty list.
std::optional<design::Thread> nearest_thread(Rgb colour, std::span<const design::Thread> threads);
// The swatch nearest the colour by CIEDE2000 (the first of equals); none for an empty list.
std::optional<std::size_t> nearest_swatch(std::span<const color::Swatch> swatches, Rgb colour);

// Four box-blur passes (horizontal, vertical, horizontal, vertical) of the
// given radius, each window cut at the image edges.
std::vector<color::Oklab> soften(std::span<const color::Oklab> image, std::size_t w, std::size_t h,
                                 std::size_t radius);

// --- Regions ---

// The bounding box of the pixels grown by the margin and clipped to the image,
// with the listed pixels set; x0, y0 is the box's top-left pixel in the image.
struct Crop {
  raster::Mask mask;
  std::size_t x0 = 0;
  std::size_t y0 = 0;
};
Crop crop(std::span<const std::uint32_t> pixels, std::size_t w, std::size_t h, std::size_t margin);

// The body mask arms stick out of, with its distance field made on first
// need and kept for the next arm judged against it.
class ArmBody {
 public:
  explicit ArmBody(const raster::Mask& mask) : mask_(mask) {}
  const raster::Mask& mask() const { return mask_; }
  const raster::Distances& away();

 private:
  const raster::Mask& mask_;
  std::optional<raster::Distances> away_;
};

// Whether an arm (row-major pixel indices of a grid `width` wide) sticking out
// of the body mask, opened with radius r, is worth a satin of its own.
bool arm_is_real(std::span<const std::uint32_t> arm, std::size_t width, ArmBody& body, float r, double s);
bool arm_is_real(std::span<const std::uint32_t> arm, std::size_t width, const raster::Mask& body, float r, double s);

// Where the working pixels lie in the design.
struct Geometry {
  std::size_t w = 0;
  std::size_t h = 0;
  geom::Pt origin;
  double mm_per_px = 1.0;
};

// The working pixel under a design point, when it lies on the image.
std::optional<std::size_t> pixel_at(const Geometry& g, geom::Pt p);

// The subject test of logos and line art: regions mostly outside the subject
// mask (at working size) whose colour lies mostly outside too are not sewn,
// unless the user chose a kind for them.
void read_subject(std::vector<Region>& regions, const raster::Mask& subject, std::size_t colour_count,
                  const AutoOpts& opts, const Geometry& g);

// Whether the analysed artwork looks like a photograph rather than a logo or
// a drawing: many colours after quantisation, or much of its sewn area in
// gradient groups or shaded colours. The command suggests the photo preset for it.
bool looks_photographic(const Analysis& analysis);

// --- Gradients ---

// Groups colours that k-means cut out of one smooth gradient,
// relabels every member with its group's kept colour and returns the groups.
// A group is a ramp of bounded spread; two colours meeting along a mostly
// sharp edge of the artwork's own colours (`edge_image`) never join.
struct GradientRule {
  float q;              // boundaries smoother than this share of the colours' distance join them
  double max_spread_de;  // CIEDE2000 between a group's two ends, at most
  // The share of a group's colour variation that must follow one direction
  // across the artwork (the R² of a plane fitted to its shade); 0 takes any.
  double min_linear_fit;
};
// Photos are always graded, other artwork when asked. A photo's label image is
// softened, so every boundary looks smooth there and its ramps are held shorter.
// A ramp is sewn as one blend along one direction: artwork's highlights and
// round shading, which no direction explains, keep their colours; a photo's
// shading is sewn as density however it runs.
inline constexpr GradientRule ARTWORK_GRADIENTS{0.15f, 45.0, 0.5};
inline constexpr GradientRule PHOTO_GRADIENTS{0.35f, 30.0, 0.0};
// `shaded`, when given, takes the colours that shade smoothly into another but
// whose shading no one direction explains.
std::vector<std::vector<std::size_t>> find_gradients(raster::Labels& labels, std::span<const color::Swatch> swatches,
                                                     std::span<const color::Oklab> label_image,
                                                     std::span<const color::Oklab> edge_image, GradientRule rule,
                                                     std::vector<std::size_t>* shaded = nullptr);

// The thread candidates and the detected colours' threads a ramp's ends choose from.
struct RampThreads {
  std::span<const design::Thread> candidates;
  std::span<const design::Thread> detected;
};

// The gradient of one region, when it has one.
std::optional<Ramp> ramp_of(const Region& region, std::span<const color::Oklab> label_image, std::size_t w,
                            Preset preset, const RampThreads& threads);

// --- Words ---

// Takes one word out of the labels, its pixels given the colour around it;
// the word's ink colour, or nothing when it is not lifted.
std::optional<std::uint16_t> lift_text(const Rebuild& word, raster::Labels& labels, const Geometry& g);

}  // namespace autodigitize
