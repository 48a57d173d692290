// The fill of one region: body and real arms, tuck-under, held-back corners,
// the angle that sews best, photo and gradient settings, see-through patches,
// and the arms sewn first as satins.
#include <algorithm>
#include <cmath>
#include <optional>

#include "autodigitize/mod/regions.hpp"
#include "autodigitize/mod/trial_pool.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize {

namespace {

using design::params::UnderlayKind;
using design::params::UnderlayLayer;

// The body of a region with arms: opened by 3.5 mm.
constexpr float BODY_RADIUS_MM = 3.5f;
// Crops and patch windows reach this many pixels beyond the underlap.
constexpr std::size_t CROP_EXTRA_PX = 2;
// Progress of the build's entries: from 0.4, over 0.55 of the range.
constexpr float ENTRIES_FROM = 0.4f;
constexpr float ENTRIES_SPAN = 0.55f;
constexpr float MID_ENTRY = 0.5f;
// Photo fills: a name after their thread and one edge walk.
constexpr std::string_view PHOTO_NAME = "Photo stitch: ";
constexpr UnderlayLayer PHOTO_UNDERLAY{UnderlayKind::Edge, 0.4, 2.0, 0.0, 2.5};
// A gradient's rows open to four times the spacing at its light end.
constexpr double GRADIENT_OPENS = 4.0;
constexpr double DEG_PER_RAD = 57.29577951308232;
// See-through patches smaller than this get no underlay, mm².
constexpr double PATCH_UNDERLAY_MM2 = 25.0;

std::size_t margin_px(const RunConstants& k) { return static_cast<std::size_t>(k.u_px) + CROP_EXTRA_PX; }

Geometry grid_of(const Analysis& a) { return Geometry{a.labels.w, a.labels.h, a.origin, a.mm_per_px}; }

// The crop pixels owned by an entry after `entry`.
raster::Mask later_in(const raster::Ids& owners, const Crop& crop, std::size_t entry) {
  raster::Mask later = raster::Mask::like(crop.mask);
  for (std::size_t y = 0; y < crop.mask.h; ++y)
    for (std::size_t x = 0; x < crop.mask.w; ++x) {
      const std::uint32_t o = owners.at(crop.x0 + x, crop.y0 + y);
      later.set(x, y, o != raster::NO_COMPONENT && o > entry);
    }
  return later;
}

// The fill mask and the real arms of a region with arms; the rejected arms
// join the body.
struct BodyAndArms {
  raster::Mask body;
  raster::Mask arms;
};
BodyAndArms split_arms(const raster::Mask& m, double s) {
  const float radius = BODY_RADIUS_MM * static_cast<float>(s);
  BodyAndArms out{raster::opening(m, radius), raster::Mask::like(m)};
  raster::Labels arm_labels = raster::Labels::like(m, raster::NO_LABEL);
  for (std::size_t k = 0; k < m.data.size(); ++k)
    if (m.data[k] && !out.body.data[k]) arm_labels.data[k] = 0;
  const raster::Components comps = raster::components(arm_labels, false);
  const raster::Mask opened = out.body;  // every arm is judged against the opened body
  ArmBody judged(opened);
  for (const auto& px : comps.pixels) {
    raster::Mask& into = arm_is_real(px, m.w, judged, radius, s) ? out.arms : out.body;
    for (const std::uint32_t k : px) into.data[k] = 1;
  }
  return out;
}

// Gradient settings: the darker thread blends into the lighter main thread,
// rows running across the ramp.
void apply_gradient(design::EmbObject& o, const Ramp& ramp, design::Design& design) {
  const double la = color::cielab(ramp.from_thread.rgb)[0], lb = color::cielab(ramp.to_thread.rgb)[0];
  const bool a_darker = la < lb;
  const design::Thread& main = a_darker ? ramp.to_thread : ramp.from_thread;
  const design::Thread& blend = a_darker ? ramp.from_thread : ramp.to_thread;
  const geom::Pt d = a_darker ? -ramp.direction : ramp.direction;
  o.color = thread_index(design, main);
  o.params.blend = thread_index(design, blend);
  o.params.gradient = design::params::Gradient{o.params.spacing, GRADIENT_OPENS * o.params.spacing};
  o.params.angle = std::atan2(-d.x, d.y) * DEG_PER_RAD;
}

// A blended fill as two objects over one row grid, each sewing its own
// thread's rows, so that each can join its thread's colour block. The second
// follows the first, which lays the underlay under both.
void add_shares(design::EmbObject& fill, bool photo, std::size_t region, design::Design& design,
                std::vector<Made>& made) {
  using design::params::BlendShare;
  const std::size_t first_thread = fill.color, second_thread = *fill.params.blend;
  design::EmbObject second = new_object(design, fill.shape, fill.style, second_thread);
  second.params = fill.params;
  second.params.blend = first_thread;
  second.params.share = BlendShare::Second;
  second.params.underlay.clear();
  fill.params.share = BlendShare::First;
  if (photo) {
    fill.name = std::string(PHOTO_NAME) + design.threads[first_thread].name;
    second.name = std::string(PHOTO_NAME) + design.threads[second_thread].name;
  }
  const std::uint64_t first_id = fill.id;
  made.push_back(Made{fill, {}, region, Layer::Fill});
  made.push_back(Made{std::move(second), {first_id}, region, Layer::Fill});
}

// The window around a hole, its mask and frame.
Crop hole_window(const Analysis& a, const Region& hole, std::size_t margin) {
  return crop(hole.pixels, a.labels.w, a.labels.h, margin);
}

void add_patches(const BuildScene& scene, const RegionEntry& entry, const design::EmbObject& fill,
                 design::Design& design, std::vector<Made>& made) {
  const Analysis& a = scene.analysis;
  for (const std::size_t h : entry.holes) {
    if (h >= a.regions.size()) continue;
    const Crop window = hole_window(a, a.regions[h], margin_px(scene.k));
    if (window.mask.empty()) continue;
    const raster::Mask growable = later_in(scene.owners, window, entry.entry);
    const raster::Mask grown = grow_into(window.mask, growable, scene.k.u_px);
    auto rings = trace_pieces(grown, frame_of(a, window), scene.k.trace);
    if (rings.empty()) continue;
    design::EmbObject patch = new_object(design, design::Shape(design::Area{std::move(rings)}),
                                         design::params::Style::Tatami, entry.thread);
    patch.params.spacing = fill.params.spacing;
    patch.params.angle = fill.params.angle;
    patch.params.pull_comp = scene.k.pull_comp;
    if (a.regions[h].area < PATCH_UNDERLAY_MM2) patch.params.underlay.clear();
    made.push_back(Made{std::move(patch), {}, entry.region, Layer::Fill});
  }
}

// The real arms as satins, sewn before the region's fill and patches; false
// when the progress callback cancels, asked again before each piece (a piece
// measures distances over the whole region's window).
bool add_arms(const BuildScene& scene, const RegionEntry& entry, const raster::Mask& arms, const raster::Mask& body,
              design::Design& design, std::vector<Made>& made, const Progress& progress) {
  const float mark = entry_progress(entry.entry, entry.entries);
  std::vector<std::size_t> first;
  for (std::size_t k = 0; k < made.size(); ++k)
    if (made[k].region == entry.region) first.push_back(k);
  const std::size_t from = made.size();
  const SatinJob job{frame_of(scene.analysis, entry.crop), scene.k.trace, entry.thread, entry.region, scene.k.s,
                     scene.k.pull_comp, scene.k.density, scene.k.underlap, scene.k.artwork_px_mm};
  const std::vector<raster::Mask> arm_pieces = pieces(arms);
  // Every piece is sewn against the same body: its distance field is made once.
  std::optional<raster::Distances> body_distance;
  if (!arm_pieces.empty() && body.w == arms.w && body.h == arms.h) body_distance = raster::distance_to(body);
  for (const raster::Mask& piece : arm_pieces) {
    if (!progress(mark)) return false;
    satins(piece, &body, job, design, made, body_distance ? &*body_distance : nullptr);
  }
  std::vector<std::uint64_t> ids;
  for (std::size_t k = from; k < made.size(); ++k) ids.push_back(made[k].object.id);
  for (const std::size_t k : first) made[k].after.insert(made[k].after.end(), ids.begin(), ids.end());
  return true;
}

}  // namespace

trace::PixelFrame frame_of(const Analysis& analysis, const Crop& crop) {
  return {analysis.origin + geom::Pt{double(crop.x0), double(crop.y0)} * analysis.mm_per_px, analysis.mm_per_px};
}

float entry_progress(std::size_t entry, std::size_t entries) {
  return ENTRIES_FROM + ENTRIES_SPAN * (static_cast<float>(entry) + MID_ENTRY) / static_cast<float>(entries);
}

RegionEntry region_entry(const BuildScene& scene, std::size_t entry, std::size_t entries, std::size_t region,
                         std::size_t thread, std::vector<std::size_t> holes) {
  RegionEntry e;
  e.entry = entry;
  e.entries = entries;
  e.region = region;
  e.thread = thread;
  e.holes = std::move(holes);
  const Analysis& a = scene.analysis;
  if (region < a.regions.size()) e.crop = crop(a.regions[region].pixels, a.labels.w, a.labels.h, margin_px(scene.k));
  e.later = later_in(scene.owners, e.crop, entry);
  return e;
}

bool fill_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design, std::vector<Made>& made,
               const Progress& progress) {
  PendingAngles angles(scene.trials ? *scene.trials : TrialPool::shared(), 0);
  const std::size_t before = made.size();
  if (fill_path(scene, entry, design, made, progress, angles)) return true;
  made.erase(made.begin() + static_cast<std::ptrdiff_t>(before), made.end());
  return false;
}

bool fill_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design, std::vector<Made>& made,
               const Progress& progress, PendingAngles& angles) {
  const Analysis& a = scene.analysis;
  const RunConstants& k = scene.k;
  if (entry.region >= a.regions.size() || entry.crop.mask.empty()) return true;
  const Region& region = a.regions[entry.region];
  const trace::PixelFrame frame = frame_of(a, entry.crop);

  BodyAndArms parts{entry.crop.mask, raster::Mask::like(entry.crop.mask)};
  if (region.arms) parts = split_arms(entry.crop.mask, k.s);
  raster::Mask growable = entry.later;
  for (std::size_t i = 0; i < growable.data.size(); ++i) growable.data[i] |= parts.arms.data[i];

  raster::Mask grown = grow_into(parts.body, growable, k.u_px);
  close_gaps(grown, growable, k.r);
  auto rings = trace_pieces(grown, frame, k.trace);
  hold_back_points(rings, k.hold_back, sewn_before(scene.owners, grid_of(a), static_cast<std::uint32_t>(entry.entry)));

  if (!rings.empty()) {
    design::EmbObject fill = new_object(design, design::Shape(design::Area{std::move(rings)}),
                                        design::params::Style::Tatami, entry.thread);
    fill.params.spacing = k.spacing;
    fill.params.pull_comp = k.pull_comp;
    fill.params.angle = k.colour_angle(region.colour);
    const float mark = entry_progress(entry.entry, entry.entries);
    // Noise merged down by the region bound has no direction to find, and its
    // ragged regions cost the most to sew at every angle.
    std::optional<AngleTrials> trials;
    if (!region.gradient && !a.regions_bounded) {
      if (!progress(mark)) return false;
      trials = start_trials(fill, design, angles.pool);
    }
    if (scene.opts.preset == Preset::Photo) {
      const std::string thread_name = region.colour < a.threads.size() ? a.threads[region.colour].name : "";
      fill.name = std::string(PHOTO_NAME) + thread_name;
      fill.params.underlay = {PHOTO_UNDERLAY};
    }
    const std::size_t first = made.size();
    if (region.gradient) {
      apply_gradient(fill, *region.gradient, design);
      add_shares(fill, scene.opts.preset == Preset::Photo, entry.region, design, made);
    } else {
      made.push_back(Made{fill, {}, entry.region, Layer::Fill});
    }
    add_patches(scene, entry, fill, design, made);
    if (trials) {
      angles.fills.push_back(PendingFill{std::move(*trials), first, made.size() - first});
      if (!settle_until(angles, angles.ahead, made, progress, mark)) return false;
    }
  }
  return !region.arms || add_arms(scene, entry, parts.arms, parts.body, design, made, progress);
}

}  // namespace autodigitize
