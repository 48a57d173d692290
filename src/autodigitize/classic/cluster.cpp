// Colour clustering of the working image: sampling, k-means++ seeded from a
// fixed generator, twelve Lloyd iterations and per-pixel labelling. Distances
// are 32-bit floats throughout; only the centre sums are 64-bit.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "autodigitize/classic/classic.hpp"

namespace autodigitize::classic {

namespace {

// Multiplier and increment of the generator (Knuth's MMIX constants).
constexpr std::uint64_t LCG_MUL = 6364136223846793005ull;
constexpr std::uint64_t LCG_INC = 1442695040888963407ull;
// A draw keeps the state's top 31 bits.
constexpr int LCG_SHIFT = 33;
// A draw divided by this lies in [0, 1).
constexpr float DRAW_RANGE = 2147483648.0f;
// About this many samples once the image has this many opaque pixels or more.
constexpr std::size_t SAMPLE_TARGET = 20000;
// Lloyd iterations: a fixed count keeps the result independent of convergence tests.
constexpr int LLOYD_ITERATIONS = 12;

float dist2(const Colour& a, const Colour& b) {
  const float dr = a[0] - b[0];
  const float dg = a[1] - b[1];
  const float db = a[2] - b[2];
  return dr * dr + dg * dg + db * db;
}

// Index of the nearest centre; the lower index on equal distances.
std::size_t nearest(const Colour& c, std::span<const Colour> centres) {
  std::size_t best = 0;
  float best_d = dist2(c, centres[0]);
  for (std::size_t j = 1; j < centres.size(); ++j) {
    const float d = dist2(c, centres[j]);
    if (d < best_d) {
      best_d = d;
      best = j;
    }
  }
  return best;
}

bool opaque(const imageio::Image& image, std::size_t i) { return image.rgba[4 * i + 3] >= OPAQUE_ALPHA; }

Colour colour_at(const imageio::Image& image, std::size_t i) {
  const std::uint8_t* p = &image.rgba[4 * i];
  return {float(p[0]), float(p[1]), float(p[2])};
}

std::size_t pixel_total(const imageio::Image& image) {
  const std::size_t n = std::size_t{image.width} * image.height;
  return image.rgba.size() >= 4 * n ? n : 0;  // a short buffer counts as no pixels
}

std::vector<Colour> seed(std::span<const Colour> samples, unsigned k) {
  Lcg rng;
  std::vector<Colour> centres{samples[rng.next() % samples.size()]};
  std::vector<float> d(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) d[i] = dist2(samples[i], centres[0]);
  while (centres.size() < k) {
    float total = 0.0f;
    for (float v : d) total += v;
    if (!(total > 0.0f)) break;  // every sample sits on a centre
    float t = (float(rng.next()) / DRAW_RANGE) * total;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      t -= d[i];
      if (t <= 0.0f) {
        chosen = i;
        break;
      }
    }
    centres.push_back(samples[chosen]);
    for (std::size_t i = 0; i < samples.size(); ++i) d[i] = std::min(d[i], dist2(samples[i], centres.back()));
  }
  return centres;
}

void lloyd_step(std::span<const Colour> samples, std::vector<Colour>& centres) {
  std::vector<std::array<double, 3>> sums(centres.size(), {0.0, 0.0, 0.0});
  std::vector<std::size_t> counts(centres.size(), 0);
  for (const Colour& c : samples) {
    const std::size_t j = nearest(c, centres);
    for (int ch = 0; ch < 3; ++ch) sums[j][ch] += double(c[ch]);
    ++counts[j];
  }
  for (std::size_t j = 0; j < centres.size(); ++j) {
    if (counts[j] == 0) continue;  // an empty cluster keeps its colour
    for (int ch = 0; ch < 3; ++ch) centres[j][ch] = float(sums[j][ch] / double(counts[j]));
  }
}

}  // namespace

std::uint32_t Lcg::next() {
  state = state * LCG_MUL + LCG_INC;
  return static_cast<std::uint32_t>(state >> LCG_SHIFT);
}

unsigned cluster_count(unsigned requested) { return std::clamp(requested, 1u, MAX_CLUSTERS); }

std::vector<Colour> sample(const imageio::Image& image) {
  const std::size_t total = pixel_total(image);
  std::size_t n = 0;
  for (std::size_t i = 0; i < total; ++i) n += opaque(image, i) ? 1 : 0;
  const std::size_t step = std::max<std::size_t>(n / SAMPLE_TARGET, 1);
  std::vector<Colour> out;
  out.reserve(n / step + 1);
  std::size_t number = 0;
  for (std::size_t i = 0; i < total; ++i) {
    if (!opaque(image, i)) continue;
    if (number % step == 0) out.push_back(colour_at(image, i));
    ++number;
  }
  return out;
}

std::vector<Colour> kmeans(std::span<const Colour> samples, unsigned k) {
  if (samples.empty()) return {};
  std::vector<Colour> centres = seed(samples, cluster_count(k));
  for (int it = 0; it < LLOYD_ITERATIONS; ++it) lloyd_step(samples, centres);
  return centres;
}

std::vector<std::uint16_t> label(const imageio::Image& image, std::span<const Colour> centres) {
  const std::size_t total = std::size_t{image.width} * image.height;
  std::vector<std::uint16_t> out(total, EMPTY);
  if (centres.empty() || pixel_total(image) != total) return out;
  for (std::size_t i = 0; i < total; ++i) {
    if (opaque(image, i)) out[i] = static_cast<std::uint16_t>(nearest(colour_at(image, i), centres));
  }
  return out;
}

}  // namespace autodigitize::classic
