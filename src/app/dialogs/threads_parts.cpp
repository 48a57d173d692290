// The threads dialog's derivations: uses of a thread, the nearest one, the
// chart search and the needles loaded from the design.
#include <algorithm>
#include <limits>

#include "app/dialogs/parts.hpp"
#include "autodigitize/color/color.hpp"

namespace app::dialogs {
namespace {

// Only the ASCII letters A to Z change. Any other byte, such as part of a UTF-8 sequence, passes
// through, so the result doesn't depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

// The index of the colour nearest to `rgb` by CIEDE2000 among those `take`
// accepts, the earliest winning ties.
template <class Colours, class Take>
std::optional<std::size_t> nearest_of(const Colours& colours, design::Rgb rgb, Take&& take) {
  namespace colour = autodigitize::color;
  const colour::Lab ref = colour::cielab(rgb);
  std::optional<std::size_t> best;
  // Infinity lets the first accepted colour win its comparison, and the strict test below keeps it
  // when a later one is equally far. If `take` accepts none, the result stays empty.
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < colours.size(); ++k) {
    if (!take(k)) continue;
    const double d = colour::ciede2000(ref, colour::cielab(colours[k].rgb));
    if (d < best_d) best_d = d, best = k;
  }
  return best;
}

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

std::size_t thread_uses(const design::Design& design, std::size_t thread) {
  return static_cast<std::size_t>(std::ranges::count_if(design.objects, [&](const design::EmbObject& o) {
    return o.color == thread || o.params.blend == thread;
  }));
}

// Zero is also the answer when there is nothing to choose: an index past the end, or a list of
// one, where the filter rejects the only entry. In that last case the result is `thread` itself,
// so callers can't count on getting a different one.
std::size_t nearest_thread(const std::vector<design::Thread>& threads, std::size_t thread) {
  if (thread >= threads.size()) return 0;
  return nearest_of(threads, threads[thread].rgb, [&](std::size_t k) { return k != thread; }).value_or(0);
}

std::optional<std::size_t> nearest_row(const production::Palette& palette, design::Rgb rgb) {
  return nearest_of(palette.threads, rgb, [](std::size_t) { return true; });
}

std::string thread_label(std::size_t index, const design::Thread& t) {
  return std::to_string(index + 1) + "  " + (t.code.empty() ? t.name : t.code + " " + t.name);
}

std::string removal_caption(std::size_t uses) {
  return uses == 1 ? std::string("1 object uses this thread. Move it to")
                   : std::to_string(uses) + " objects use this thread. Move them to";
}

// The count of threads is tested first, so a lone thread gets the refusal even when nothing uses
// it.
std::string remove_hover(std::size_t threads, std::size_t uses) {
  if (threads < 2) return "A design keeps at least one thread";
  return uses == 0 ? "Remove this thread" : "Remove this thread and move what's sewn in it to another";
}

// Code and name are searched separately. With code "12" and name "Red", "RE" matches but "12 red"
// doesn't.
bool search_passes(std::string_view search, const production::PaletteThread& row) {
  if (search.empty()) return true;
  const std::string s = lowered(search);
  return lowered(row.code).find(s) != std::string::npos || lowered(row.name).find(s) != std::string::npos;
}

// Blank codes don't hold a place: {"A1", "", "a1", "B2"} with three needles gives {"A1", "B2",
// ""}. Codes beyond the last needle are dropped.
std::vector<std::string> needles_in_order(const std::vector<std::string>& codes, std::size_t needles) {
  std::vector<std::string> out;
  for (const std::string& c : codes) {
    if (c.empty() || out.size() == needles) continue;
    // Codes equal but for letter case are one thread, as the needle dots and the plan see them.
    if (std::ranges::none_of(out, [&](const std::string& o) { return same_ignoring_case(o, c); })) out.push_back(c);
  }
  // The loop stops adding at `needles`, so this only pads with empty strings and never cuts.
  out.resize(needles);
  return out;
}

}  // namespace app::dialogs
