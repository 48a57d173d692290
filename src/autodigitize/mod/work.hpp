#pragma once
// Working data of one analysis, passed between its steps.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "autodigitize/color/color.hpp"
#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/raster/grid.hpp"
#include "imageio/imageio.hpp"

namespace autodigitize::work {

struct Work {
  WorkingSize size;
  Geometry geometry;
  imageio::Image image;                  // working image
  std::vector<std::uint8_t> opaque;      // alpha at least 128
  std::vector<color::Oklab> colour;      // OKLab of every pixel, alpha ignored
  std::vector<color::Oklab> softened;    // the label image of photos; empty otherwise
  std::vector<std::uint8_t> flat;
  std::optional<raster::Mask> subject;   // the subject mask at working size (logos and line art)
  raster::Labels labels;
  std::vector<color::Swatch> swatches;

  // The colours labels are computed from.
  const std::vector<color::Oklab>& label_image() const { return softened.empty() ? colour : softened; }
};

// Asked between the steps of a stage that works on the whole image; false stops it.
using GoOn = std::function<bool()>;

// Working image, subject, opacity, colours, denoising and flat flags; `go_on`
// is asked after each of these steps, and nothing is returned when it stops.
std::optional<Work> prepare(const imageio::Image& artwork, const AutoOpts& opts, const GoOn& go_on);
// The detected colours and their count before the requested count applied;
// nothing when there is no opaque pixel.
struct Quantised {
  std::vector<color::Swatch> swatches;
  std::size_t found = 0;
};
std::optional<Quantised> quantise(const Work& w, const AutoOpts& opts);
// The label image and the nearest detected colour of every opaque pixel.
void label_pixels(Work& w, const AutoOpts& opts);
// The nearest detected colour of every opaque pixel of the image; none elsewhere.
raster::Labels nearest_labels(const Work& w, const std::vector<color::Oklab>& image);
// The thread of the first Assign edit for the detected colour, if any.
std::optional<design::Thread> assigned_thread(Rgb colour, std::span<const ColourEdit> edits);
// One thread per detected colour.
std::vector<design::Thread> choose_threads(const std::vector<color::Swatch>& swatches, const AutoOpts& opts,
                                           const production::Palette* chart);
// The thread candidates: the options' threads, else the chart's rows, else none.
std::vector<design::Thread> thread_candidates(const AutoOpts& opts, const production::Palette* chart);
// A new thread of the colour, named after the nearest chart colour.
design::Thread named_thread(Rgb colour);

// Label clean-up before the words: blends, dropped colours, background, edges.
// The squared distance from m to the blend of a and b, when m lies between 5 %
// and 95 % of the way from a to b; none otherwise.
std::optional<float> blend_residual(const color::Oklab& m, const color::Oklab& a, const color::Oklab& b);
// Whether m is a blend of a and b: between them and close to their mixture.
bool is_blend(const color::Oklab& m, const color::Oklab& a, const color::Oklab& b);

// The straight distance between two OKLab colours.
float oklab_distance(const color::Oklab& a, const color::Oklab& b);
// The CIEDE2000 difference between two OKLab colours.
double de_between(const color::Oklab& a, const color::Oklab& b);
void dissolve_blends(Work& w);
// Anti-aliased edges of enlarged artwork: a pixel that is not flat, whose
// colour lies on the blend of two other colours found within two artwork
// pixels of it and fits that blend better than its own colour, takes the
// nearer of the two; so the edge between two colours forms no band of a third.
// Artwork worked at its own scale or reduced is left as it is.
void unblend_edges(Work& w);
std::vector<std::size_t> dropped_colours(const std::vector<color::Swatch>& swatches, const AutoOpts& opts);
// The ground the artwork lies on: the colour holding most of the border that
// also covers a good share of the image and holds the ring `band_px` further in.
std::optional<std::size_t> border_ground(const raster::Labels& labels, std::size_t colour_count,
                                         std::size_t band_px);
// Whether a colour can be the page: light and nearly grey.
bool is_page(const color::Oklab& c);
// The background: the border's ground when it is a page, or the only colour;
// a coloured field running to the image's edge is artwork.
std::optional<std::size_t> find_background(const raster::Labels& labels, const std::vector<color::Swatch>& swatches,
                                           std::size_t band_px);
// How far in (pixels) the background must reach at scale s (px/mm).
std::size_t background_band_px(double s);
// Pieces of the background's colour inside the artwork whose own colour is
// visibly not the page's (a light patch k-means put with a white page) take
// the nearest other colour, so that they are sewn.
void keep_enclosed_marks(Work& w, std::size_t background);
void clear_dropped(raster::Labels& labels, const std::vector<std::size_t>& dropped);
// Edge pixels whose colour has no flat pixel within two pixels take the
// nearest flat colour there. With `keep_outlines`, a pixel of an outline drawn
// in its own colour keeps it where that colour would join two pieces the
// outline parts, so a thin stretch of a blob's ring never opens a gap between
// its inside and a like-coloured outside (never for photographs, whose
// texture draws no outlines).
void relabel_edges(Work& w, bool keep_outlines);
// Speck merging; the number of specks merged.
std::size_t merge_specks(raster::Labels& labels, double speck_mm2, double s);
// A highlight or shadow inside a blob, matched to a detected colour that merely
// is nearest to it, takes the blob's colour: an enclosed piece whose mean
// colour lies well off its detected colour, and whose shading runs on smoothly
// into a larger neighbouring piece along a good part of its edge, takes that
// neighbour's colour (repeated over a few passes for bands of several colours).
void fold_shades(Work& w);
// Specks merged and the size they were merged under, mm².
struct Specks {
  std::size_t count = 0;
  double mm2 = 0.0;
  bool bounded = false;  // the artwork broke into more than MAX_REGIONS regions
};
// Most colour regions an analysis hands on: each becomes an object to stitch
// and to place in the sewing order.
inline constexpr std::size_t MAX_REGIONS = 150;
// Whether the artwork is noise rather than drawn parts: most of its pixels,
// labelled by their own colour, lie in specks too small to sew or to have
// been drawn at the artwork's resolution. Called with the labels of label_pixels.
bool looks_like_noise(const Work& w);
// Noise leaves thousands of regions: specks of twice, four times … the size
// merge until at most MAX_REGIONS remain, then the smallest of any left over
// (islands in empty space) are dropped. Artwork within the cap is untouched.
Specks bound_regions(raster::Labels& labels, Specks merged, double s);
// The same, asking `go_on` after each round of merging; nothing when it stops.
std::optional<Specks> bound_regions(raster::Labels& labels, Specks merged, double s, const GoOn& go_on);
// The regions with their kinds; nothing when the progress callback cancels.
std::optional<std::vector<Region>> make_regions(const Work& w, const AutoOpts& opts, const Progress& progress);
// The notes of the analysis, in order.
std::vector<std::string> region_notes(std::size_t specks, double speck_mm2, const std::vector<Region>& regions);

}  // namespace autodigitize::work

namespace autodigitize::work {
// Ramps of the candidate regions (every region of a photo, else the kept colours of gradient groups).
void add_ramps(std::vector<Region>& regions, const std::vector<std::vector<std::size_t>>& groups,
               std::span<const color::Oklab> label_image, std::size_t w, Preset preset, const RampThreads& threads);
// Threads the user assigned to colours of a ramp reach it: each assigned colour
// of the region's group gives its thread to the ramp end nearer it. A ramp whose
// ends then share a thread is a plain fill.
void assign_ramp_threads(std::vector<Region>& regions, const std::vector<std::vector<std::size_t>>& groups,
                         std::span<const color::Swatch> swatches, std::span<const ColourEdit> edits);
}  // namespace autodigitize::work
