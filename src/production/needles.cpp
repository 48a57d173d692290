/*
 * Turns a stitch plan into sewing steps that each have a needle, and gives design threads without
 * a code the closest palette row. Both plan functions go through all_steps, which walks the
 * stitches once and asks one Chooser for a needle at the start and at each colour change. The
 * Chooser remembers earlier answers, so steps must be chosen in sewing order. Empty steps are
 * dropped only after the choosing, which keeps needle_plan and block_needles in agreement for the
 * same input.
 */
#include "production/needles.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "production/palettes.hpp"

namespace production {

namespace {

// Ignores the case of ASCII letters only; spaces and leading zeros count, so "0123" and "123"
// differ. The sizes are compared first because std::equal reads as many characters from b as a
// has.
bool same_code(std::string_view a, std::string_view b) {
  auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return low(x) == low(y); });
}

std::string_view trim_white(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

// Chooses needles for the steps of one plan.
class Chooser {
 public:
  Chooser(const design::Design& d, std::uint8_t needles, const std::vector<std::string>& loaded)
      : design_(d), loaded_(loaded), n_(needles == 0 ? 1 : needles) {
    // Pinned needles and those loaded with a design thread are set aside before any choice, so
    // that an early thread without a needle does not take one a later thread needs.
    for (const auto& t : d.threads)
      if (t.needle != 0) taken_.push_back(t.needle);
    for (const auto& t : d.threads)
      if (auto k = loaded_needle(t.code)) taken_.push_back(*k);
  }

  std::uint8_t choose(std::optional<std::size_t> thread) {
    const std::uint8_t needle = pick(thread);
    memory_.emplace_back(thread, needle);
    return needle;
  }

 private:
  // Needle holding the code, looking only at the machine's own needles so
  // that a long list can never name a needle the machine lacks.
  std::optional<std::uint8_t> loaded_needle(std::string_view code) const {
    // Without this a thread with no code would match an empty entry in the loaded list.
    if (code.empty()) return std::nullopt;
    const std::size_t count = std::min<std::size_t>(loaded_.size(), n_);
    for (std::size_t k = 0; k < count; ++k)
      if (same_code(loaded_[k], code)) return static_cast<std::uint8_t>(k + 1);
    return std::nullopt;
  }

  // Tries the thread's earlier needle, then its pinned one, then the one loaded with its code, and
  // last a free one. A step without a thread goes straight to next_free each time.
  std::uint8_t pick(std::optional<std::size_t> thread) {
    if (thread) {
      for (const auto& [t, needle] : memory_)
        if (t == thread) return needle;
      if (*thread < design_.threads.size()) {
        const design::Thread& t = design_.threads[*thread];
        if (t.needle != 0) return t.needle;
        if (auto k = loaded_needle(t.code)) return *k;
      }
    }
    return next_free();
  }

  // Goes round needles 1 to n_ from where the last call ended, passing over taken ones: with 4
  // needles and 1 and 3 taken, calls give 2, 4, 2. When all are taken the search comes back to its
  // start after n_ steps and shares that needle.
  std::uint8_t next_free() {
    auto advance = [this](unsigned g) { return static_cast<std::uint8_t>(g % n_ + 1); };
    std::uint8_t g = counter_;
    for (unsigned steps = 0; steps < n_ && std::ranges::find(taken_, g) != taken_.end(); ++steps) g = advance(g);
    counter_ = advance(g);
    return g;
  }

  const design::Design& design_;
  const std::vector<std::string>& loaded_;
  unsigned n_;
  std::vector<std::uint8_t> taken_;
  std::uint8_t counter_ = 1;
  std::vector<std::pair<std::optional<std::size_t>, std::uint8_t>> memory_;
};

// Every step of the plan, the empty ones included.
std::vector<NeedleStop> all_steps(const design::Design& design, const stitch::Pattern& plan, std::uint8_t needles,
                                  const std::vector<std::string>& loaded) {
  Chooser chooser(design, needles, loaded);
  std::size_t block = 0;
  auto block_thread = [&]() -> std::optional<std::size_t> {
    if (block < plan.threads.size()) return plan.threads[block];
    return std::nullopt;
  };
  std::vector<NeedleStop> steps;
  // The first block has no colour change before it, so its step is opened here; steps.back() is
  // then valid throughout the loop.
  steps.push_back({block_thread(), std::nullopt, 0, chooser.choose(block_thread())});
  for (std::size_t i = 0; i < plan.stitches.size(); ++i) {
    switch (plan.stitches[i].cmd) {
      case stitch::Cmd::Stitch: ++steps.back().stitches; break;
      case stitch::Cmd::Stop: {
        auto rec = std::ranges::find_if(plan.stops, [&](const stitch::StopEntry& s) { return s.index == i; });
        std::string text = rec != plan.stops.end() && !rec->text.empty() ? rec->text : "Stop";
        // A stop stays in the same block and copies its needle instead of asking the chooser,
        // which could move a block without a thread to another needle.
        steps.push_back({steps.back().thread, std::move(text), 0, steps.back().needle});
        break;
      }
      case stitch::Cmd::ColorChange:
        ++block;
        steps.push_back({block_thread(), std::nullopt, 0, chooser.choose(block_thread())});
        break;
      case stitch::Cmd::Jump:
      case stitch::Cmd::Trim:
      case stitch::Cmd::End: break;
    }
  }
  return steps;
}

}  // namespace

void match_threads(design::Design& design, const Palette& palette) {
  if (design.threads.empty() || palette.threads.empty()) return;
  for (design::Thread& t : design.threads) {
    // A code of nothing but white space counts as missing.
    if (!trim_white(t.code).empty()) continue;
    const PaletteThread& row = palette.threads[nearest_row(palette, t.rgb)];
    t.name = row.name;
    t.code = row.code;
    t.rgb = row.rgb;
    t.brand = palette.brand;
  }
}

std::vector<NeedleStop> needle_plan(const design::Design& design, const stitch::Pattern& plan, std::uint8_t needles,
                                    const std::vector<std::string>& loaded) {
  std::vector<NeedleStop> steps = all_steps(design, plan, needles, loaded);
  // The step after a stop is kept even with no stitches, because it carries the pause.
  std::erase_if(steps, [](const NeedleStop& s) { return s.stitches == 0 && !s.pause; });
  return steps;
}

std::vector<std::uint8_t> block_needles(const design::Design& design, const stitch::Pattern& plan,
                                        std::uint8_t needles, const std::vector<std::string>& loaded) {
  std::vector<std::uint8_t> out;
  for (const NeedleStop& s : all_steps(design, plan, needles, loaded)) out.push_back(s.needle);
  return out;
}

}  // namespace production
