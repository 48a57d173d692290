// The finishing steps of the build: stitches made once per object, the
// candidate sewing orders sewn and mended with trims, and the best appended.
#include <expected>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "autodigitize/mod/build.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "stitch/travel.hpp"

namespace autodigitize {

namespace {

// Progress of the stitch step: from 0.95 over 0.04, every 8th object.
constexpr float STITCHES_FROM = 0.95f;
constexpr float STITCHES_SPAN = 0.04f;
constexpr std::size_t STITCHES_EVERY = 8;
// Reported after every trim fix and every candidate.
constexpr float CHOOSING = 0.99f;
constexpr float DONE = 1.0f;
// A trim costs 40, a visible millimetre 40 / 1.5, as in the sewing-order charges.
constexpr double TRIM_COST = 40.0;
constexpr double VISIBLE_MM_COST = 40.0 / 1.5;
// A later candidate must beat the best by more than this.
constexpr double TIE_MARGIN = 1e-9;

using Plan = std::expected<stitch::Pattern, std::string>;

std::size_t trims_in(const stitch::Pattern& plan) {
  std::size_t n = 0;
  for (const auto& s : plan.stitches) n += s.cmd == stitch::Cmd::Trim;
  return n;
}

// Stitches of every made object, generated once.
bool make_stitches(std::vector<Made>& made, lettering::FontCache& fonts, const Progress& progress) {
  const std::size_t m = made.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (i % STITCHES_EVERY == 0 &&
        !progress(STITCHES_FROM + STITCHES_SPAN * static_cast<float>(i) / static_cast<float>(m)))
      return false;
    auto& o = made[i].object;
    if (o.has_cache()) continue;
    auto [blocks, outline] = stitch::generate(o, fonts);
    o.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
    o.outline = std::make_shared<const design::OutlineList>(std::move(outline));
  }
  return true;
}

}  // namespace

std::optional<Plan> fix_trims(design::Design& design, std::size_t first, const Progress& progress) {
  // Each fix changes one object: the assembly after it sews again only from there.
  stitch::plan::Memory memory;
  Plan plan = stitch::plan::assemble(design, design.sewing, memory);
  for (std::size_t fix = 0; fix < MAX_TRIM_FIXES && plan; ++fix) {
    const auto showing = stitch::plan::travel_showing(*plan, design.objects.size());
    const auto k = trim_fix(design.objects, first, showing);
    if (!k) break;
    apply_fix(design.objects[*k]);
    if (!progress(CHOOSING)) return std::nullopt;
    plan = stitch::plan::assemble(design, design.sewing, memory);
  }
  return plan;
}

std::optional<std::size_t> trim_fix(const std::vector<design::EmbObject>& objects, std::size_t first,
                                    const std::vector<std::pair<double, double>>& showing) {
  std::optional<std::size_t> best;
  double longest = 0.0;
  for (std::size_t k = first; k + 1 < objects.size(); ++k) {
    if (objects[k].seq.trim == design::params::Trim::Always || k + 1 >= showing.size()) continue;
    const double into = showing[k + 1].first;
    if (!(into > FIX_ABOVE_MM) || (best && into < longest)) continue;
    best = k;
    longest = into;
  }
  return best;
}

void apply_fix(design::EmbObject& object) {
  if (object.seq.branch)
    object.seq.branch = false;
  else
    object.seq.trim = design::params::Trim::Always;
}

double order_score(const std::vector<std::pair<double, double>>& showing, std::size_t trims) {
  double visible = 0.0;
  for (const auto& [before, after] : showing) visible += before + after;
  return VISIBLE_MM_COST * visible + TRIM_COST * static_cast<double>(trims);
}

bool beats(std::optional<double> best, double score) { return !best || score < *best - TIE_MARGIN; }

std::optional<AutoResult> finish(std::vector<Made> made, AutoResult result, design::Design& design,
                                 const Progress& progress, lettering::FontCache& fonts) {
  const std::size_t saved = design.objects.size();
  if (!make_stitches(made, fonts, progress)) return std::nullopt;
  const auto candidates = group_by_thread(std::move(made), progress, design.sewing.trim_len);
  if (!candidates) return std::nullopt;

  std::optional<double> best_score;
  std::vector<design::EmbObject> best;
  for (const Candidate& candidate : *candidates) {
    design.objects.resize(saved);
    design.objects.insert(design.objects.end(), candidate.begin(), candidate.end());
    const auto plan = fix_trims(design, saved, progress);
    if (!plan) return std::nullopt;
    // A candidate that cannot be sewn scores worst but still stands when it is the only one.
    double score = std::numeric_limits<double>::infinity();
    if (*plan) score = order_score(stitch::plan::travel_showing(**plan, design.objects.size()), trims_in(**plan));
    if (beats(best_score, score)) {
      best_score = score;
      best.assign(design.objects.begin() + static_cast<std::ptrdiff_t>(saved), design.objects.end());
    }
    if (!progress(CHOOSING)) return std::nullopt;
  }
  design.objects.resize(saved);
  design.objects.insert(design.objects.end(), std::make_move_iterator(best.begin()),
                        std::make_move_iterator(best.end()));
  (void)progress(DONE);
  return result;
}

}  // namespace autodigitize
