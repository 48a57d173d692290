// The analysis stage driver, the option presets and the sewn colours.
#include <algorithm>
#include <cmath>

#include "autodigitize/mod/nothing_sewn.hpp"
#include "autodigitize/mod/work.hpp"

namespace autodigitize {

namespace {

// Progress marks of the analysis.
constexpr float MARK_START = 0.01f;
constexpr float MARK_IMAGE = 0.08f;
constexpr float MARK_COLOURS = 0.20f;
constexpr float MARK_LABELS = 0.30f;
constexpr float MARK_DONE = 0.40f;

// A photograph quantises to many colours, much of it lies in gradient groups,
// and its texture breaks every colour into many regions. Photographs measured
// 11-14 colours, 23-57 % graded and 15-36 regions a colour, but the same
// photograph scaled to 512 or 2,000 pixels quantises to 8 or 9; shaded clip
// art comes as graded with as many colours but a region or two a colour, and
// flat logos and drawings with up to 8 colours and no gradient.
constexpr std::size_t PHOTO_COLOURS = 6;
constexpr double PHOTO_GRADED_SHARE = 0.15;
constexpr double PHOTO_REGIONS_PER_COLOUR = 8.0;

constexpr const char* EMPTY_NOTE = "The artwork is empty or fully transparent.";

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

Analysis empty_analysis(const work::Work& w) {
  Analysis a;
  a.labels = raster::Labels::sized(w.size.w, w.size.h, raster::NO_LABEL);
  a.origin = w.geometry.origin;
  a.mm_per_px = w.geometry.mm_per_px;
  a.px_per_mm = w.size.s;
  a.notes.push_back(EMPTY_NOTE);
  return a;
}

}  // namespace

AutoOpts AutoOpts::for_preset(Preset preset) {
  AutoOpts o;
  o.preset = preset;
  switch (preset) {
    case Preset::Logo: break;
    case Preset::LineArt: o.gradients = false; break;
    case Preset::Photo:
      o.spacing = 0.42;
      o.remove_background = false;
      o.satins = false;
      o.gradients = false;
      break;
  }
  return o;
}

std::vector<std::size_t> Analysis::sewn_colours(std::size_t first, std::size_t last) const {
  std::vector<std::size_t> out;
  for (std::size_t c = first; c < last; ++c) {
    if (std::find(dropped.begin(), dropped.end(), c) != dropped.end()) continue;
    const bool region = std::any_of(regions.begin(), regions.end(), [&](const Region& r) {
      return r.colour == c && r.kind != RegionKind::DontSew;
    });
    const bool word = c < threads.size() && std::any_of(words.begin(), words.end(), [&](const auto& w) {
                        return w.second == threads[c];
                      });
    if (region || word) out.push_back(c);
  }
  return out;
}

std::optional<std::string> nothing_sewn_reason(const Analysis& a, const AutoOpts& opts) {
  if (!a.words.empty() || !a.sewn_colours(0, a.swatches.size()).empty()) return std::nullopt;
  const bool marks = a.colours_found >= 2 || (a.colours_found == 1 && !a.background);
  if (!marks) return std::nullopt;
  const bool masked_out = opts.subject && std::any_of(a.regions.begin(), a.regions.end(), [](const Region& r) {
                            return r.suggested == RegionKind::DontSew;
                          });
  if (masked_out || (opts.subject && a.regions.empty()))
    return "The subject mask kept nothing to sew; try again without the subject mask.";
  const bool all_dropped = std::all_of(a.regions.begin(), a.regions.end(), [&](const Region& r) {
    return std::find(a.dropped.begin(), a.dropped.end(), r.colour) != a.dropped.end();
  });
  if (a.swatches.size() <= a.dropped.size() || (all_dropped && !a.regions.empty()))
    return "Every colour was dropped as the background or on request; try more colours, or keep the background.";
  return "Every mark is too small to sew; try a larger width or a smaller speck size.";
}

AutoOpts usable_options(const AutoOpts& opts) {
  const AutoOpts d = AutoOpts::for_preset(opts.preset);
  AutoOpts o = opts;
  if (o.colours) o.colours = std::min(*o.colours, MAX_COLOURS);
  if (o.underlap && !std::isfinite(*o.underlap)) o.underlap = d.underlap;
  o.width_mm = finite_or(o.width_mm, d.width_mm);
  o.centre = {finite_or(o.centre.x, d.centre.x), finite_or(o.centre.y, d.centre.y)};
  o.speck_mm2 = std::isfinite(o.speck_mm2) ? std::max(o.speck_mm2, 0.0) : 0.0;
  o.spacing = finite_or(o.spacing, d.spacing);
  o.angle = finite_or(o.angle, d.angle);
  o.max_px_per_mm = finite_or(o.max_px_per_mm, d.max_px_per_mm);
  return o;
}

bool looks_photographic(const Analysis& a) {
  std::vector<char> graded(a.swatches.size(), 0);
  for (const auto& group : a.groups)
    if (group.size() > 1 && group.front() < graded.size()) graded[group.front()] = 1;
  for (const std::size_t c : a.shaded)
    if (c < graded.size()) graded[c] = 1;
  std::size_t labelled = 0, in_groups = 0;
  for (const auto v : a.labels.data) {
    const auto label = static_cast<std::uint16_t>(v);
    if (label == raster::NO_LABEL) continue;
    ++labelled;
    in_groups += label < graded.size() && graded[label];
  }
  const double share = labelled ? static_cast<double>(in_groups) / static_cast<double>(labelled) : 0.0;
  const double regions_per_colour =
      static_cast<double>(a.regions.size()) / static_cast<double>(std::max<std::size_t>(a.colours_found, 1));
  // Artwork broken into more regions than the bound keeps is broken up however
  // few are left after merging.
  const bool broken_up = a.regions_bounded || regions_per_colour >= PHOTO_REGIONS_PER_COLOUR;
  return a.colours_found >= PHOTO_COLOURS && share >= PHOTO_GRADED_SHARE && broken_up;
}

std::optional<Analysis> analyze(const imageio::Image& image, const AutoOpts& given, const production::Palette* chart,
                                const Progress& progress) {
  if (!progress(MARK_START)) return std::nullopt;
  const AutoOpts opts = usable_options(given);
  // The steps over the whole image repeat the last mark between them, so a
  // cancel is heard after each.
  auto prepared = work::prepare(image, opts, [&] { return progress(MARK_START); });
  if (!prepared) return std::nullopt;
  work::Work w = std::move(*prepared);
  if (!progress(MARK_IMAGE)) return std::nullopt;

  auto quantised = work::quantise(w, opts);
  if (!quantised) return empty_analysis(w);
  w.swatches = std::move(quantised->swatches);
  if (!progress(MARK_COLOURS)) return std::nullopt;

  Analysis a;
  a.colours_found = quantised->found;
  a.origin = w.geometry.origin;
  a.mm_per_px = w.geometry.mm_per_px;
  a.px_per_mm = w.size.natural;

  const auto beat = [&] { return progress(MARK_COLOURS); };
  work::label_pixels(w, opts);
  const bool noise = work::looks_like_noise(w);
  if (!beat()) return std::nullopt;
  if (opts.preset != Preset::Photo) work::unblend_edges(w);
  work::dissolve_blends(w);
  if (!beat()) return std::nullopt;
  a.dropped = work::dropped_colours(w.swatches, opts);
  if (opts.remove_background) {
    a.background = work::find_background(w.labels, w.swatches, work::background_band_px(w.size.s));
    if (a.background) {
      work::keep_enclosed_marks(w, *a.background);
      a.dropped.push_back(*a.background);
    }
  }
  work::clear_dropped(w.labels, a.dropped);
  if (!beat()) return std::nullopt;
  work::relabel_edges(w, opts.preset != Preset::Photo);

  std::vector<std::pair<Rebuild, std::uint16_t>> lifted;
  for (const auto& word : opts.words)
    if (auto ink = lift_text(word, w.labels, w.geometry)) lifted.emplace_back(word, *ink);
  if (!beat()) return std::nullopt;

  work::Specks specks{work::merge_specks(w.labels, opts.speck_mm2, w.size.s), opts.speck_mm2};
  if (!beat()) return std::nullopt;
  if (noise) {
    auto bounded = work::bound_regions(w.labels, specks, w.size.s, beat);
    if (!bounded) return std::nullopt;
    specks = *bounded;
  }
  const bool photo = opts.preset == Preset::Photo;
  if (!photo) work::fold_shades(w);
  if (!beat()) return std::nullopt;

  if (photo || opts.gradients)
    a.groups = find_gradients(w.labels, w.swatches, w.label_image(), w.colour,
                              photo ? PHOTO_GRADIENTS : ARTWORK_GRADIENTS, &a.shaded);
  if (!progress(MARK_LABELS)) return std::nullopt;

  a.threads = work::choose_threads(w.swatches, opts, chart);
  auto regions = work::make_regions(w, opts, progress);
  if (!regions) return std::nullopt;
  a.regions = std::move(*regions);
  if (!photo && w.subject) read_subject(a.regions, *w.subject, w.swatches.size(), opts, w.geometry);
  const auto candidates = work::thread_candidates(opts, chart);
  work::add_ramps(a.regions, a.groups, w.label_image(), w.size.w, opts.preset, {candidates, a.threads});
  work::assign_ramp_threads(a.regions, a.groups, w.swatches, opts.edits);

  a.notes = work::region_notes(specks.count, specks.mm2, a.regions);
  a.regions_bounded = specks.bounded;
  for (auto& [word, ink] : lifted) a.words.emplace_back(std::move(word), a.threads[ink]);
  a.swatches = std::move(w.swatches);
  a.labels = std::move(w.labels);
  if (!progress(MARK_DONE)) return std::nullopt;
  return a;
}

}  // namespace autodigitize
