// Working image, subject and colour quantisation.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <compare>
#include <limits>
#include <memory>
#include <mutex>

#include "autodigitize/mod/trial_pool.hpp"
#include "autodigitize/mod/work.hpp"
#include "formats/charts.hpp"
#include "stitch/cores.hpp"
#include "vision/vision.hpp"

namespace autodigitize {

namespace {

using color::Oklab;

// The working resolution stays between these (px/mm) unless the pixel cap lowers it.
constexpr double MIN_PX_PER_MM = 6.0;
// An artwork within 2 % of the working scale is used as it is.
constexpr double KEEP_WITHIN = 0.02;
// Lowers a capped scale until the rounded size fits.
constexpr double CAP_STEP = 0.999;

constexpr std::uint8_t OPAQUE_ALPHA = 128;
// Mask values from this up are on the subject.
constexpr std::uint8_t SUBJECT_GREY = 128;
// Noise is measured on every third pixel; above this median-ish distance the
// artwork is denoised.
constexpr std::size_t NOISE_STRIDE = 3;
constexpr float NOISY = 0.012f;
// Flat pixels: every neighbour within an OKLab distance of 0.03.
constexpr float FLAT_DISTANCE2 = 0.0009f;
// k-means sees at most about this many samples.
constexpr std::size_t MAX_SAMPLES = 60000;
constexpr unsigned KMEANS_ITERATIONS = 30;
constexpr unsigned DETAIL_KMEANS_ITERATIONS = 20;
// Cluster counts: photos 2 … 15 (8 when not asked), other artwork 16 unless asked for more.
constexpr std::size_t PHOTO_MIN_K = 2;
constexpr std::size_t PHOTO_MAX_K = 15;
constexpr std::size_t PHOTO_DEFAULT_K = 8;
constexpr std::size_t ARTWORK_K = 16;
constexpr float PHOTO_CONTRAST = 1.15f;
// Swatches closer than this (CIEDE2000) merge; smaller shares fold into a neighbour.
constexpr double PHOTO_MERGE_DE = 3.0;
constexpr double ARTWORK_MERGE_DE = 7.0;
constexpr double MIN_SHARE = 0.0015;
// Small-detail colours: far (0.08) from every swatch and (0.04) from every blend of two.
constexpr std::size_t DETAIL_VISITS = 200000;
constexpr float DETAIL_FAR2 = 0.0064f;
constexpr float DETAIL_OFF_BLEND2 = 0.0016f;
constexpr float SEGMENT_EPS = 1e-9f;
constexpr std::size_t DETAIL_MIN_SHARE_DIV = 2000;
constexpr std::size_t DETAIL_MIN_COUNT = 30;
constexpr unsigned DETAIL_K = 2;
// Photos are labelled from colours softened over half a millimetre.
constexpr double SOFTEN_MM = 0.5;
// Threads of an Assign edit go to detected colours within this CIEDE2000.
constexpr double ASSIGN_DE = 10.0;

float distance2(const Oklab& a, const Oklab& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// Index of the colour nearest c (smallest squared distance, first on ties).
std::size_t nearest_colour(const Oklab& c, const std::vector<Oklab>& colours) {
  std::size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const float d = distance2(c, colours[i]);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// The share of a small-detail colour's pixels, farthest from the flat colours,
// that give its colour: the core of a thin line, not its anti-aliased edges,
// which blend it into the ground.
constexpr std::size_t DETAIL_CORE_DIV = 3;

// The mean of the samples nearest centres[which] that lie farthest from every
// ground colour (the DETAIL_CORE_DIV-th part of them, at least one).
Oklab core_colour(std::span<const Oklab> samples, const std::vector<Oklab>& centres, std::size_t which,
                  const std::vector<Oklab>& ground) {
  std::vector<std::pair<float, std::size_t>> members;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (nearest_colour(samples[i], centres) != which) continue;
    const float apart = ground.empty() ? 0.0f : distance2(samples[i], ground[nearest_colour(samples[i], ground)]);
    members.emplace_back(apart, i);
  }
  if (members.empty()) return centres[which];
  const std::size_t keep = std::max<std::size_t>(members.size() / DETAIL_CORE_DIV, 1);
  // Farthest first; equal distances by sample order, so the result never depends on the sort.
  std::partial_sort(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(keep), members.end(),
                    [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  std::array<double, 3> sum{0, 0, 0};
  for (std::size_t k = 0; k < keep; ++k)
    for (int c = 0; c < 3; ++c) sum[c] += samples[members[k].second][c];
  const double n = static_cast<double>(keep);
  return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
}

// Calls f(i) for the first pixel i whose flag is set and every step-th after
// it, in order: the pixels a list of the flagged ones would give at 0, step, …
template <class F>
void each_nth(const std::vector<std::uint8_t>& flags, std::size_t step, F f) {
  std::size_t skip = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!flags[i]) continue;
    if (skip == 0) {
      f(i);
      skip = step;
    }
    --skip;
  }
}

// OKLab of every pixel. Neighbouring pixels repeat colours, so conversions are
// remembered in a small table indexed by a hash of the colour.
constexpr std::size_t COLOUR_CACHE_BITS = 16;

// Rows of the working image between two askings of the caller in the steps
// over every pixel: a few milliseconds of work at the largest working size.
constexpr std::size_t ROWS_BETWEEN_ASKS = 64;

// Runs `row` for every row 0 … h−1, in bands of ROWS_BETWEEN_ASKS rows shared
// out between the caller and the trial pool, idle while the image is
// prepared; the caller asks `go_on` once a band ends. A row writes only its own
// pixels, so the result is the one a single loop makes. False when it stops.
template <class Row>
bool by_rows(std::size_t h, const work::GoOn& go_on, Row row) {
  const std::size_t bands = (h + ROWS_BETWEEN_ASKS - 1) / ROWS_BETWEEN_ASKS;
  const auto band = [&](std::size_t b) {
    const std::size_t last = std::min(h, (b + 1) * ROWS_BETWEEN_ASKS);
    for (std::size_t y = b * ROWS_BETWEEN_ASKS; y < last; ++y) row(y);
  };
  return TrialPool::shared().share_out(bands, stitch::usable_cores(), band, go_on);
}

// Colour tables lent to the rows converting at once, one to a row at a time:
// a table is large to clear, and a lent one is never shared.
struct ColourCache {
  struct Entry {
    std::uint32_t key = 0xFFFFFFFF;  // no colour has all bits set
    Oklab lab{};
  };
  using Table = std::vector<Entry>;

  std::mutex mutex;
  std::vector<std::unique_ptr<Table>> free;

  std::unique_ptr<Table> lend() {
    {
      std::lock_guard lock(mutex);
      if (!free.empty()) {
        auto t = std::move(free.back());
        free.pop_back();
        return t;
      }
    }
    return std::make_unique<Table>(std::size_t{1} << COLOUR_CACHE_BITS);
  }
  void give_back(std::unique_ptr<Table> t) {
    std::lock_guard lock(mutex);
    free.push_back(std::move(t));
  }
};

std::optional<std::vector<Oklab>> colour_image(const imageio::Image& img, const work::GoOn& go_on) {
  const std::size_t W = img.width;
  // Filled a huge page per fault: a fault per small page made the fill cost
  // more than the conversion it is for.
  std::vector<Oklab> out;
  out.reserve(W * img.height);
  raster::advise_huge_pages(out.data(), out.capacity() * sizeof(Oklab));
  out.resize(W * img.height);
  ColourCache caches;
  const bool done = by_rows(img.height, go_on, [&](std::size_t y) {
    auto cache = caches.lend();
    for (std::size_t i = y * W; i < (y + 1) * W; ++i) {
      const std::uint8_t* p = &img.rgba[4 * i];
      const std::uint32_t key = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      ColourCache::Entry& e = (*cache)[(key * 2654435761u) >> (32 - COLOUR_CACHE_BITS)];
      if (e.key != key) {
        e.key = key;
        e.lab = color::oklab({p[0], p[1], p[2]});
      }
      out[i] = e.lab;
    }
    caches.give_back(std::move(cache));
  });
  if (!done) return std::nullopt;
  return out;
}

float noise_of(const work::Work& w) {
  const std::size_t W = w.size.w, H = w.size.h;
  std::vector<float> values;
  for (std::size_t y = 1; y + 2 <= H; y += NOISE_STRIDE) {
    for (std::size_t x = 1; x + 2 <= W; x += NOISE_STRIDE) {
      const std::size_t i = y * W + x;
      if (!w.opaque[i]) continue;
      const Oklab& c = w.colour[i];
      const float d = std::max({distance2(c, w.colour[i - 1]), distance2(c, w.colour[i + 1]),
                                distance2(c, w.colour[i - W]), distance2(c, w.colour[i + W])});
      values.push_back(std::sqrt(d));
    }
  }
  if (values.empty()) return 0.0f;
  const std::size_t at = 2 * values.size() / 5;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// The median of nine values by a fixed network of 19 compare-exchanges.
std::uint8_t median9(std::array<std::uint8_t, 9> p) {
  const auto sort2 = [&](int a, int b) {
    if (p[a] > p[b]) std::swap(p[a], p[b]);
  };
  sort2(1, 2); sort2(4, 5); sort2(7, 8); sort2(0, 1); sort2(3, 4); sort2(6, 7);
  sort2(1, 2); sort2(4, 5); sort2(7, 8); sort2(0, 3); sort2(5, 8); sort2(4, 7);
  sort2(3, 6); sort2(1, 4); sort2(2, 5); sort2(4, 7); sort2(4, 2); sort2(6, 4);
  sort2(4, 2);
  return p[4];
}

// Red, green and blue each the median of the 3 × 3 neighbourhood (edges clamped).
std::optional<imageio::Image> median3(const imageio::Image& img, const work::GoOn& go_on) {
  imageio::Image out = img;
  const std::size_t W = img.width, H = img.height;
  const bool done = by_rows(H, go_on, [&](std::size_t y) {
    const std::array<std::size_t, 3> rows{y > 0 ? y - 1 : 0, y, std::min(y + 1, H - 1)};
    for (std::size_t x = 0; x < W; ++x) {
      const std::array<std::size_t, 3> cols{x > 0 ? x - 1 : 0, x, std::min(x + 1, W - 1)};
      for (std::size_t ch = 0; ch < 3; ++ch) {
        std::array<std::uint8_t, 9> v{};
        std::size_t k = 0;
        for (const std::size_t yy : rows)
          for (const std::size_t xx : cols) v[k++] = img.rgba[4 * (yy * W + xx) + ch];
        out.rgba[4 * (y * W + x) + ch] = median9(v);
      }
    }
  });
  if (!done) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> flat_flags(const work::Work& w, const work::GoOn& go_on) {
  const std::size_t W = w.size.w, H = w.size.h;
  std::vector<std::uint8_t> flat(W * H, 0);
  const bool done = by_rows(H, go_on, [&](std::size_t y) {
    if (y < 1 || y + 2 > H) return;
    for (std::size_t x = 1; x + 2 <= W; ++x) {
      const std::size_t i = y * W + x;
      if (!w.opaque[i]) continue;
      bool ok = true;
      for (int dy = -1; dy <= 1 && ok; ++dy) {
        for (int dx = -1; dx <= 1 && ok; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const std::size_t j = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) +
                                                         dy * static_cast<std::ptrdiff_t>(W) + dx);
          ok = w.opaque[j] && distance2(w.colour[i], w.colour[j]) < FLAT_DISTANCE2;
        }
      }
      flat[i] = ok;
    }
  });
  if (!done) return std::nullopt;
  return flat;
}

// The subject mask at the working size; none when the options carry none or an empty one.
std::optional<vision::Mask> subject_at(const AutoOpts& opts, std::size_t W, std::size_t H) {
  if (!opts.subject || !opts.subject->mask) return std::nullopt;
  const vision::Mask& m = *opts.subject->mask;
  if (m.width == 0 || m.height == 0 || m.grey.size() != std::size_t{m.width} * m.height) return std::nullopt;
  if (W == 0 || H == 0) return std::nullopt;
  if (m.width == W && m.height == H) return m;
  auto resized = imageio::resize_grey(m.width, m.height, m.grey, static_cast<std::uint32_t>(W),
                                      static_cast<std::uint32_t>(H));
  if (!resized) return std::nullopt;
  return vision::Mask{static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H), std::move(*resized)};
}

imageio::Image working_image(const imageio::Image& artwork, const WorkingSize& ws) {
  const bool usable = artwork.width > 0 && artwork.height > 0 &&
                      artwork.rgba.size() == std::size_t{artwork.width} * artwork.height * 4;
  if (ws.resample == Resample::Keep && usable) return artwork;
  imageio::Image blank{static_cast<std::uint32_t>(ws.w), static_cast<std::uint32_t>(ws.h),
                       std::vector<std::uint8_t>(ws.w * ws.h * 4, 0)};
  if (!usable) return blank;
  auto resized = imageio::resize(artwork, static_cast<std::uint32_t>(ws.w), static_cast<std::uint32_t>(ws.h),
                                 ws.resample == Resample::Enlarge ? imageio::Filter::CatmullRom
                                                                  : imageio::Filter::Triangle);
  // Sizes within the working cap always resize; a failure leaves nothing to sew.
  assert(resized);
  return resized ? std::move(*resized) : blank;
}

std::size_t round_half_away(double v) { return static_cast<std::size_t>(std::round(v)); }

}  // namespace

WorkingSize working_size(std::size_t wa, std::size_t ha, const AutoOpts& opts) {
  WorkingSize ws;
  ws.natural = static_cast<double>(std::max<std::size_t>(wa, 1)) / std::max(opts.width_mm, 1.0);
  ws.s = std::min(std::max(ws.natural, MIN_PX_PER_MM), std::max(opts.max_px_per_mm, MIN_PX_PER_MM));
  // Sides at a scale, in floating point: a huge width must not overflow a size.
  const auto side = [&](std::size_t artwork, double s) {
    return std::max(std::round(static_cast<double>(artwork) * s / ws.natural), 1.0);
  };
  const auto pixels = [&](double s) { return side(wa, s) * side(ha, s); };
  const double cap = static_cast<double>(MAX_WORKING_PIXELS);
  if (std::abs(ws.s - ws.natural) / ws.natural < KEEP_WITHIN) {
    ws.s = ws.natural;
    if (static_cast<double>(wa) * static_cast<double>(ha) <= cap) {
      ws.w = wa;
      ws.h = ha;
      return ws;
    }
  }
  if (pixels(ws.s) > cap) {
    // Capped: the scale drops (below the usual minimum if it must) until the image fits.
    const double area = static_cast<double>(std::max<std::size_t>(wa, 1)) * static_cast<double>(std::max<std::size_t>(ha, 1));
    ws.s = std::isfinite(pixels(ws.s)) ? ws.s * std::sqrt(cap / pixels(ws.s)) : ws.natural * std::sqrt(cap / area);
    while (pixels(ws.s) > cap) ws.s *= CAP_STEP;
  }
  ws.w = static_cast<std::size_t>(side(wa, ws.s));
  ws.h = static_cast<std::size_t>(side(ha, ws.s));
  ws.resample = ws.s > ws.natural ? Resample::Enlarge : Resample::Reduce;
  return ws;
}

std::optional<design::Thread> nearest_thread(Rgb colour, std::span<const design::Thread> threads) {
  if (threads.empty()) return std::nullopt;
  const color::Lab lab = color::cielab(colour);
  std::size_t best = 0;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < threads.size(); ++i) {
    const double d = color::ciede2000(lab, color::cielab(threads[i].rgb));
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return threads[best];
}

std::optional<std::size_t> nearest_swatch(std::span<const color::Swatch> swatches, Rgb colour) {
  if (swatches.empty()) return std::nullopt;
  const color::Lab lab = color::cielab(colour);
  std::size_t best = 0;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    const double d = color::ciede2000(lab, color::cielab(color::oklab_to_rgb(swatches[i].lab)));
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

std::vector<Oklab> soften(std::span<const Oklab> image, std::size_t w, std::size_t h, std::size_t radius) {
  std::vector<Oklab> a(image.begin(), image.end());
  std::vector<Oklab> b(a.size());
  if (w == 0 || h == 0) return a;
  // Each output pixel is the mean over the window [i - radius, i + radius] cut
  // at the edges, kept as running sums while the window slides.
  const auto window = [radius](std::size_t i, std::size_t n) {
    return std::pair{i > radius ? i - radius : 0, std::min(n, i + radius + 1)};
  };
  const auto horizontal = [&](const std::vector<Oklab>& src, std::vector<Oklab>& dst) {
    for (std::size_t y = 0; y < h; ++y) {
      const Oklab* row = &src[y * w];
      std::array<double, 3> sum{0, 0, 0};
      std::size_t lo = 0, hi = 0;
      for (std::size_t x = 0; x < w; ++x) {
        const auto [want_lo, want_hi] = window(x, w);
        for (; hi < want_hi; ++hi)
          for (int c = 0; c < 3; ++c) sum[c] += row[hi][c];
        for (; lo < want_lo; ++lo)
          for (int c = 0; c < 3; ++c) sum[c] -= row[lo][c];
        const double count = static_cast<double>(hi - lo);
        for (int c = 0; c < 3; ++c) dst[y * w + x][c] = static_cast<float>(sum[c] / count);
      }
    }
  };
  // Columns advance together, a row at a time, so memory is read in order.
  std::vector<std::array<double, 3>> sums(w);
  const auto vertical = [&](const std::vector<Oklab>& src, std::vector<Oklab>& dst) {
    std::fill(sums.begin(), sums.end(), std::array<double, 3>{0, 0, 0});
    std::size_t lo = 0, hi = 0;
    for (std::size_t y = 0; y < h; ++y) {
      const auto [want_lo, want_hi] = window(y, h);
      for (; hi < want_hi; ++hi)
        for (std::size_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) sums[x][c] += src[hi * w + x][c];
      for (; lo < want_lo; ++lo)
        for (std::size_t x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) sums[x][c] -= src[lo * w + x][c];
      const double count = static_cast<double>(hi - lo);
      for (std::size_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) dst[y * w + x][c] = static_cast<float>(sums[x][c] / count);
    }
  };
  horizontal(a, b);
  vertical(b, a);
  horizontal(a, b);
  vertical(b, a);
  return a;
}

namespace work {

std::optional<Work> prepare(const imageio::Image& artwork, const AutoOpts& opts, const GoOn& go_on) {
  Work w;
  const bool usable = artwork.rgba.size() == std::size_t{artwork.width} * artwork.height * 4;
  const std::size_t wa = usable ? artwork.width : 0, ha = usable ? artwork.height : 0;
  w.size = working_size(wa, ha, opts);
  const std::size_t W = w.size.w, H = w.size.h;
  const double mm_per_px = 1.0 / w.size.s;
  w.geometry = {W, H,
                geom::Pt{opts.centre.x - static_cast<double>(W) / 2.0 * mm_per_px,
                         opts.centre.y - static_cast<double>(H) / 2.0 * mm_per_px},
                mm_per_px};
  w.image = working_image(artwork, w.size);
  if (!go_on()) return std::nullopt;

  if (auto grey = subject_at(opts, W, H)) {
    if (opts.preset == Preset::Photo) {
      w.image = vision::cut_out(w.image, *grey);
    } else {
      w.subject = raster::Mask::sized(W, H);
      for (std::size_t i = 0; i < grey->grey.size(); ++i) w.subject->data[i] = grey->grey[i] >= SUBJECT_GREY;
    }
    if (!go_on()) return std::nullopt;
  }

  const std::size_t n = W * H;
  w.opaque.resize(n);
  for (std::size_t i = 0; i < n; ++i) w.opaque[i] = w.image.rgba[4 * i + 3] >= OPAQUE_ALPHA;
  auto colour = colour_image(w.image, go_on);
  if (!colour || !go_on()) return std::nullopt;
  w.colour = std::move(*colour);

  if (noise_of(w) > NOISY) {
    auto denoised = median3(w.image, go_on);
    if (!denoised || !go_on()) return std::nullopt;
    w.image = std::move(*denoised);
    colour = colour_image(w.image, go_on);
    if (!colour || !go_on()) return std::nullopt;
    w.colour = std::move(*colour);
  }
  auto flat = flat_flags(w, go_on);
  if (!flat) return std::nullopt;
  w.flat = std::move(*flat);
  return w;
}

std::optional<Quantised> quantise(const Work& w, const AutoOpts& opts) {
  const bool photo = opts.preset == Preset::Photo;
  const auto count = [](const std::vector<std::uint8_t>& flags) {
    return static_cast<std::size_t>(std::count_if(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; }));
  };
  const std::size_t opaque = count(w.opaque), flat = count(w.flat);
  const bool flat_sampled = flat > opaque / 5;
  const std::size_t sampled = flat_sampled ? flat : opaque;
  const std::size_t step = std::max<std::size_t>(sampled / MAX_SAMPLES, 1);
  std::vector<Oklab> samples;
  samples.reserve(sampled / step + 1);
  each_nth(flat_sampled ? w.flat : w.opaque, step, [&](std::size_t i) { samples.push_back(w.colour[i]); });
  if (samples.empty()) return std::nullopt;

  std::size_t k = ARTWORK_K;
  if (photo) k = opts.colours ? std::clamp(*opts.colours, PHOTO_MIN_K, PHOTO_MAX_K) : PHOTO_DEFAULT_K;
  else if (opts.colours && *opts.colours > ARTWORK_K) k = std::min(*opts.colours, MAX_COLOURS);
  std::vector<Oklab> centres = color::kmeans(samples, static_cast<unsigned>(k), KMEANS_ITERATIONS);

  if (photo && centres.size() >= 2) {
    Oklab mean{0, 0, 0};
    for (const auto& c : centres)
      for (int i = 0; i < 3; ++i) mean[i] += c[i];
    for (int i = 0; i < 3; ++i) mean[i] /= static_cast<float>(centres.size());
    for (auto& c : centres) {
      c[0] = std::clamp(mean[0] + PHOTO_CONTRAST * (c[0] - mean[0]), 0.0f, 1.0f);
      c[1] = mean[1] + PHOTO_CONTRAST * (c[1] - mean[1]);
      c[2] = mean[2] + PHOTO_CONTRAST * (c[2] - mean[2]);
    }
  }

  std::vector<color::Swatch> list =
      color::merge_similar(color::swatches(samples, centres), photo ? PHOTO_MERGE_DE : ARTWORK_MERGE_DE, MIN_SHARE);

  if (!photo) {
    std::vector<Oklab> refs;
    for (const auto& s : list) refs.push_back(s.lab);
    const auto far = [&](const Oklab& c) {
      for (const auto& r : refs)
        if (!(distance2(c, r) > DETAIL_FAR2)) return false;
      for (std::size_t i = 0; i < refs.size(); ++i) {
        for (std::size_t j = i + 1; j < refs.size(); ++j) {
          const Oklab& a = refs[i];
          const Oklab d{refs[j][0] - a[0], refs[j][1] - a[1], refs[j][2] - a[2]};
          const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
          const float t = std::clamp(
              ((c[0] - a[0]) * d[0] + (c[1] - a[1]) * d[1] + (c[2] - a[2]) * d[2]) / std::max(len2, SEGMENT_EPS),
              0.0f, 1.0f);
          const Oklab on{a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
          if (distance2(c, on) < DETAIL_OFF_BLEND2) return false;
        }
      }
      return true;
    };
    std::vector<Oklab> collected;
    const std::size_t visit = std::max<std::size_t>(opaque / DETAIL_VISITS, 1);
    each_nth(w.opaque, visit, [&](std::size_t i) {
      if (far(w.colour[i])) collected.push_back(w.colour[i]);
    });
    const std::size_t m = collected.size();
    if (m >= std::max(opaque / DETAIL_MIN_SHARE_DIV, DETAIL_MIN_COUNT)) {
      const auto detail_centres = color::kmeans(collected, DETAIL_K, DETAIL_KMEANS_ITERATIONS);
      const auto detail = color::swatches(collected, detail_centres);
      for (std::size_t d = 0; d < detail.size(); ++d)
        if (detail[d].count * 3 >= m) list.push_back(color::Swatch{core_colour(collected, detail_centres, d, refs), detail[d].count});
      list = color::merge_similar(std::move(list), ARTWORK_MERGE_DE, 0.0);
    }
  }

  Quantised q;
  q.found = list.size();
  if (opts.colours) list = color::merge_to(std::move(list), static_cast<unsigned>(*opts.colours));

  for (const auto& e : opts.edits) {
    const auto* merge = std::get_if<edit::Merge>(&e);
    if (!merge) continue;
    const auto sa = nearest_swatch(list, merge->from);
    const auto sb = nearest_swatch(list, merge->into);
    if (!sa || !sb || *sa == *sb) continue;
    list[*sb].count += list[*sa].count;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*sa));
  }

  std::stable_sort(list.begin(), list.end(), [](const color::Swatch& a, const color::Swatch& b) {
    if (a.count != b.count) return a.count > b.count;
    return std::strong_order(a.lab[0], b.lab[0]) < 0;
  });
  q.swatches = std::move(list);
  return q;
}

void label_pixels(Work& w, const AutoOpts& opts) {
  if (opts.preset == Preset::Photo) {
    const auto radius = std::max<std::size_t>(round_half_away(SOFTEN_MM * w.size.s), 1);
    w.softened = soften(w.colour, w.size.w, w.size.h, radius);
  }
  w.labels = nearest_labels(w, w.label_image());
}

// Rows are labelled in bands on both cores, each row remembering its own last colour.
raster::Labels nearest_labels(const Work& w, const std::vector<Oklab>& img) {
  std::vector<Oklab> centres;
  for (const auto& s : w.swatches) centres.push_back(s.lab);
  auto labels = raster::Labels::sized(w.size.w, w.size.h, raster::NO_LABEL);
  const std::size_t W = w.size.w;
  by_rows(w.size.h, [] { return true; }, [&](std::size_t y) {
    bool have_last = false;
    Oklab last{};
    std::uint16_t last_label = 0;
    for (std::size_t i = y * W; i < (y + 1) * W; ++i) {
      if (!w.opaque[i]) continue;
      if (!have_last || img[i] != last) {
        last = img[i];
        last_label = static_cast<std::uint16_t>(nearest_colour(last, centres));
        have_last = true;
      }
      labels.data[i] = last_label;
    }
  });
  return labels;
}

design::Thread named_thread(Rgb colour) {
  return design::Thread{formats::charts::nearest_name(colour).first, colour, "", "", 0};
}

std::vector<design::Thread> thread_candidates(const AutoOpts& opts, const production::Palette* chart) {
  if (!opts.threads.empty()) return opts.threads;
  std::vector<design::Thread> out;
  if (chart)
    for (const auto& row : chart->threads) out.push_back(chart->thread(row));
  return out;
}

std::optional<design::Thread> assigned_thread(Rgb colour, std::span<const ColourEdit> edits) {
  const color::Lab lab = color::cielab(colour);
  for (const auto& e : edits) {
    const auto* assign = std::get_if<edit::Assign>(&e);
    if (assign && color::ciede2000(color::cielab(assign->colour), lab) < ASSIGN_DE) return assign->thread;
  }
  return std::nullopt;
}

std::vector<design::Thread> choose_threads(const std::vector<color::Swatch>& swatches, const AutoOpts& opts,
                                           const production::Palette* chart) {
  const auto candidates = thread_candidates(opts, chart);
  std::vector<design::Thread> out;
  for (const auto& s : swatches) {
    const Rgb c = color::oklab_to_rgb(s.lab);
    std::optional<design::Thread> chosen = assigned_thread(c, opts.edits);
    if (!chosen) chosen = nearest_thread(c, candidates);
    if (!chosen) chosen = named_thread(c);
    out.push_back(std::move(*chosen));
  }
  return out;
}

}  // namespace work

}  // namespace autodigitize
