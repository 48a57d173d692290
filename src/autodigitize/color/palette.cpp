/*
 * Reduces a set of OKLab samples to a short list of weighted colours. kmeans picks centres,
 * swatches counts the samples nearest to each, and merge_similar or merge_to then shrinks that
 * list pair by pair. Clustering works on raw OKLab floats, while merging compares the rounded sRGB
 * colours through CIEDE2000. Nothing is shared between calls: the seed sequence starts afresh in
 * each kmeans run, so equal inputs give equal results.
 */
#include "autodigitize/color/color.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace autodigitize::color {
namespace {

// (dL² + da²) first, then db², all in 32-bit floats.
float distance2(const Oklab& p, const Oklab& q) {
  const float dl = p[0] - q[0];
  const float da = p[1] - q[1];
  const float db = p[2] - q[2];
  const float ab = dl * dl + da * da;
  return ab + db * db;
}

// 64-bit LCG with the MMIX constants, seeded from the golden ratio.
struct SeedSequence {
  // A fixed start value makes every run draw the same numbers, and the unsigned arithmetic wraps
  // modulo 2^64 by definition.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;

  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fill a double's mantissa exactly, so the result lies in [0, 1) and never
    // reaches 1.
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  }
};

// Needs at least one centre, because centres[0] is read unconditionally. The strict comparison
// below gives ties to the lowest index.
std::size_t nearest(const Oklab& sample, std::span<const Oklab> centres) {
  std::size_t best = 0;
  float best_d = distance2(sample, centres[0]);
  for (std::size_t c = 1; c < centres.size(); ++c) {
    const float d = distance2(sample, centres[c]);
    if (d < best_d) {
      best_d = d;
      best = c;
    }
  }
  return best;
}

// Lab of each swatch's displayed sRGB colour, the space all swatch
// differences are measured in.
std::vector<Lab> swatch_labs(const std::vector<Swatch>& list) {
  std::vector<Lab> labs;
  labs.reserve(list.size());
  // Going through 8-bit sRGB means that two centres which round to the same bytes have a
  // difference of 0.
  for (const Swatch& s : list) labs.push_back(cielab(oklab_to_rgb(s.lab)));
  return labs;
}

// Merges list[first] and list[second]: the larger count keeps its place
// (`first` on a tie) and takes the count-weighted mean colour.
void merge_pair(std::vector<Swatch>& list, std::size_t first, std::size_t second,
                bool guard_zero_total) {
  const std::size_t keep = list[second].count > list[first].count ? second : first;
  const std::size_t drop = keep == first ? second : first;
  Swatch& kept = list[keep];
  const Swatch& other = list[drop];
  const std::uint64_t total = kept.count + other.count;
  // Both weights are taken before the count changes. Counts 30 and 10 with L 0.4 and 0.8 give (12
  // + 8) / 40 = 0.5.
  const float own_n = static_cast<float>(kept.count);
  const float other_n = static_cast<float>(other.count);
  float divisor = static_cast<float>(total);
  // Two empty swatches would otherwise divide 0 by 0 and leave NaN in the colour.
  if (guard_zero_total) divisor = static_cast<float>(std::max<std::uint64_t>(total, 1));
  for (std::size_t i = 0; i < 3; ++i) {
    kept.lab[i] = (kept.lab[i] * own_n + other.lab[i] * other_n) / divisor;
  }
  // Must precede the erase, which shifts later elements and so may leave this reference on another
  // swatch.
  kept.count = total;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace

std::vector<Oklab> kmeans(std::span<const Oklab> samples, unsigned k, unsigned max_iterations) {
  std::vector<Oklab> centres;
  const std::size_t n = samples.size();
  if (n == 0 || k == 0) return centres;
  centres.reserve(std::min<std::size_t>(k, n));

  SeedSequence seq;
  // The modulo keeps the index below n however the product rounds.
  const auto first = static_cast<std::size_t>(static_cast<double>(n) * seq.next()) % n;
  centres.push_back(samples[first]);

  // Squared distance from each sample to its closest centre so far, which serves as its weight in
  // the next draw.
  std::vector<float> kept(n);
  for (std::size_t i = 0; i < n; ++i) kept[i] = distance2(samples[i], centres[0]);

  while (centres.size() < k) {
    double sum = 0.0;
    for (float d : kept) sum += d;
    // Practically every sample already sits on a centre, so fewer than k centres are returned.
    if (sum <= 1e-12) break;
    // Walks the weights until the drawn amount is used up. Weights 0, 0.1 and 0.3 with a draw of
    // 0.5 start at 0.2, fall to 0.1 and then below 0, picking index 2.
    double target = seq.next() * sum;
    // Fallback for when rounding in the subtractions leaves a small positive rest after the last
    // sample.
    std::size_t pick = n - 1;
    for (std::size_t i = 0; i < n; ++i) {
      target -= kept[i];
      if (target <= 0.0) {
        pick = i;
        break;
      }
    }
    const Oklab next = samples[pick];
    centres.push_back(next);
    // Only the new centre can shorten a distance, so earlier ones need no second look.
    for (std::size_t i = 0; i < n; ++i) kept[i] = std::min(kept[i], distance2(samples[i], next));
  }

  struct Accumulator {
    double l = 0.0, a = 0.0, b = 0.0, count = 0.0;
  };
  std::vector<Accumulator> acc(centres.size());
  for (unsigned iteration = 0; iteration < max_iterations; ++iteration) {
    std::fill(acc.begin(), acc.end(), Accumulator{});
    for (const Oklab& s : samples) {
      Accumulator& a = acc[nearest(s, centres)];
      a.l += s[0];
      a.a += s[1];
      a.b += s[2];
      a.count += 1.0;
    }
    bool moved = false;
    for (std::size_t c = 0; c < centres.size(); ++c) {
      const Accumulator& a = acc[c];
      // A centre that attracted no samples stays where it is, which also avoids dividing by zero.
      if (a.count == 0.0) continue;
      const Oklab mean{static_cast<float>(a.l / a.count), static_cast<float>(a.a / a.count),
                       static_cast<float>(a.b / a.count)};
      // Compared before the overwrite below; the limit is on the squared distance, so it means a
      // shift of about 0.00001.
      if (distance2(centres[c], mean) > 1e-10f) moved = true;
      centres[c] = mean;
    }
    if (!moved) break;
  }
  return centres;
}

std::vector<Swatch> swatches(std::span<const Oklab> samples, std::span<const Oklab> centres) {
  std::vector<Swatch> out;
  // nearest cannot be called without centres.
  if (centres.empty()) return out;
  out.reserve(centres.size());
  for (const Oklab& c : centres) out.push_back(Swatch{c, 0});
  for (const Oklab& s : samples) ++out[nearest(s, centres)].count;
  return out;
}

std::vector<Swatch> merge_similar(std::vector<Swatch> list, double threshold, double min_share) {
  std::erase_if(list, [](const Swatch& s) { return s.count == 0; });
  while (list.size() > 1) {
    // Rebuilt on each pass because a merge changes both a colour and the indices.
    const std::vector<Lab> labs = swatch_labs(list);
    std::uint64_t total = 0;
    for (const Swatch& s : list) total += s.count;
    // Merging preserves the total, so the limit stays put: a share of 0.25 of 200 samples absorbs
    // a count of 49 but leaves 50.
    const double share_limit = min_share * static_cast<double>(total);

    // Swatches below the minimum share go into their nearest neighbour first.
    std::size_t small = list.size();
    // Finds the smallest count under the limit, the first on ties; list.size() stands for none
    // found.
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (static_cast<double>(list[i].count) < share_limit &&
          (small == list.size() || list[i].count < list[small].count)) {
        small = i;
      }
    }
    if (small < list.size()) {
      std::size_t partner = list.size();
      double best = 0.0;
      for (std::size_t j = 0; j < list.size(); ++j) {
        if (j == small) continue;
        const double d = ciede2000(labs[small], labs[j]);
        if (partner == list.size() || d < best) {
          best = d;
          partner = j;
        }
      }
      // The colour threshold plays no part here. Empty swatches are already gone, so the total
      // cannot be zero.
      merge_pair(list, small, partner, false);
      // Starts over so that no undersized swatch is left when pairs are compared by colour.
      continue;
    }

    std::size_t bp = 0;
    std::size_t bq = 0;
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    for (std::size_t p = 0; p < list.size(); ++p) {
      for (std::size_t q = p + 1; q < list.size(); ++q) {
        const double d = ciede2000(labs[p], labs[q]);
        if (d < threshold && (!found || d < best)) {
          best = d;
          bp = p;
          bq = q;
          found = true;
        }
      }
    }
    if (!found) break;
    merge_pair(list, bp, bq, false);
  }
  return list;
}

std::vector<Swatch> merge_to(std::vector<Swatch> list, unsigned target) {
  // A goal of at least 1 means the loop body sees two or more swatches, so the starting pair 0 and
  // 1 exists.
  const std::size_t goal = std::max(target, 1u);
  while (list.size() > goal) {
    const std::vector<Lab> labs = swatch_labs(list);
    std::size_t bp = 0;
    std::size_t bq = 1;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t p = 0; p < list.size(); ++p) {
      for (std::size_t q = p + 1; q < list.size(); ++q) {
        const double d = ciede2000(labs[p], labs[q]);
        if (d < best) {
          best = d;
          bp = p;
          bq = q;
        }
      }
    }
    // Empty swatches are not dropped in this function, hence the zero guard.
    merge_pair(list, bp, bq, true);
  }
  return list;
}

}  // namespace autodigitize::color
