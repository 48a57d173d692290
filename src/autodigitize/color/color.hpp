#pragma once
// Colour science shared by the whole program: sRGB <-> OKLab, CIELAB (D65),
// the CIEDE2000 difference, and k-means palette quantisation in OKLab.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace autodigitize::color {

// Three 8-bit sRGB channels: red, green, blue.
using Rgb = std::array<std::uint8_t, 3>;
// OKLab L, a, b. L is about 0 for black and 1 for white.
using Oklab = std::array<float, 3>;
// CIELAB L*, a*, b* under D65 (L* from 0 to 100).
using Lab = std::array<double, 3>;

// --- Colour spaces and differences (pure, allocation-free, thread-safe) ---

Oklab oklab(Rgb rgb) noexcept;
// Out-of-gamut colours are clipped per linear channel, never wrapped.
Rgb oklab_to_rgb(const Oklab& lab) noexcept;
Lab cielab(Rgb rgb) noexcept;
// CIEDE2000 with kL = kC = kH = 1; the reference colour comes first.
double ciede2000(const Lab& reference, const Lab& other) noexcept;

// --- Palette quantisation (deterministic: equal inputs give equal results) ---

struct Swatch {
  Oklab lab{0.0f, 0.0f, 0.0f};
  std::uint64_t count = 0;  // samples this swatch stands for

  bool operator==(const Swatch&) const = default;
};

// k-means++ seeding from a fixed pseudo-random sequence, then at most
// `max_iterations` Lloyd iterations. Returns at most k centres in seeding
// order; fewer when the samples run out of distinct colours.
std::vector<Oklab> kmeans(std::span<const Oklab> samples, unsigned k, unsigned max_iterations);

// One swatch per centre, in centre order, counting the samples nearest to it.
// With no centres the result is empty.
std::vector<Swatch> swatches(std::span<const Oklab> samples, std::span<const Oklab> centres);

// Drops empty swatches, then repeatedly absorbs swatches holding less than
// `min_share` of all samples into their nearest neighbour, then merges the
// closest pair while its CIEDE2000 difference is below `threshold`.
std::vector<Swatch> merge_similar(std::vector<Swatch> list, double threshold, double min_share);

// Merges the closest pair until at most `target` swatches (at least 1) remain.
std::vector<Swatch> merge_to(std::vector<Swatch> list, unsigned target);

}  // namespace autodigitize::color
