// The choices of the settings column, the colour list, the thread picker and
// the part card, as pure functions over the preview and the options.
#include <algorithm>
#include <cmath>

#include "app/auto/columns.hpp"
#include "autodigitize/color/color.hpp"

namespace app::workspace {
namespace {

using autodigitize::Analysis;
using autodigitize::ColourEdit;
using autodigitize::Rgb;

// A mask byte from which a pixel counts as the subject.
constexpr std::uint8_t SUBJECT_BYTE = 128;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

double difference(const Rgb& a, const Rgb& b) {
  return autodigitize::color::ciede2000(autodigitize::color::cielab(a), autodigitize::color::cielab(b));
}

// The colour an edit is about.
Rgb own_colour(const ColourEdit& e) {
  return std::visit(
      [](const auto& v) -> Rgb {
        if constexpr (requires { v.from; }) {
          return v.from;
        } else {
          return v.colour;
        }
      },
      e);
}

}  // namespace

bool finds_nothing(const autodigitize::Subject& s) {
  return !s.mask || std::ranges::none_of(s.mask->grey, [](std::uint8_t v) { return v >= SUBJECT_BYTE; });
}

bool same_colour(const Rgb& a, const Rgb& b) { return difference(a, b) < SAME_COLOUR_DE; }

std::size_t counted_colours(const Preview* shown) {
  if (shown == nullptr) return DEFAULT_COLOURS;
  return std::clamp(shown->analysis.colours_found, MIN_COLOURS, MAX_COLOURS);
}

std::size_t typed_colours(double v) {
  if (!std::isfinite(v)) return MIN_COLOURS;
  return static_cast<std::size_t>(std::clamp(std::round(v), double(MIN_COLOURS), double(MAX_COLOURS)));
}

std::vector<std::string> notes_of(const Preview& p) {
  std::vector<std::string> notes = p.result.notes;
  const std::size_t n = p.dense_cells;
  if (n > 0) {
    notes.push_back(std::to_string(n) + " spot" + (n == 1 ? "" : "s") + (n == 1 ? " is" : " are") +
                    " denser than the machine likes: stitches there may pucker the fabric or break needles. Lighter "
                    "fill spacing helps.");
  }
  return notes;
}

Rgb detected_rgb(const Analysis& a, std::size_t i) { return autodigitize::color::oklab_to_rgb(a.swatches[i].lab); }

bool is_dropped(const Analysis& a, std::size_t i) { return std::ranges::find(a.dropped, i) != a.dropped.end(); }

std::vector<bool> colours_in_use(const Analysis& a) {
  std::vector<bool> used(a.swatches.size(), false);
  for (std::size_t i = 0; i < used.size(); ++i) {
    used[i] = is_dropped(a, i) ||
              std::ranges::any_of(a.regions, [&](const autodigitize::Region& r) { return r.colour == i; }) ||
              (i < a.threads.size() &&
               std::ranges::any_of(a.words, [&](const auto& w) { return w.second == a.threads[i]; }));
  }
  return used;
}

std::vector<std::size_t> merge_targets(const Analysis& a) {
  const auto used = colours_in_use(a);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i] && !is_dropped(a, i)) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> colour_rows(const Analysis& a) {
  const auto used = colours_in_use(a);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const bool later_member = std::ranges::any_of(a.groups, [&](const std::vector<std::size_t>& g) {
      return std::find(g.begin() + std::min<std::ptrdiff_t>(1, std::ssize(g)), g.end(), i) != g.end();
    });
    if (!later_member && used[i]) out.push_back(i);
  }
  return out;
}

std::string row_label(const Analysis& a, std::size_t i) {
  if (i >= a.threads.size()) return "";
  const design::Thread& t = a.threads[i];
  const bool gradient =
      std::ranges::any_of(a.groups, [&](const std::vector<std::size_t>& g) { return !g.empty() && g.front() == i; });
  if (gradient) return t.name + " (a gradient)";
  if (!t.code.empty()) return t.code + " " + t.name;
  return t.name;
}

void apply_requests(const ListRequests& r, autodigitize::AutoOpts& o, AutoState& s) {
  if (r.edit) o.edits.push_back(*r.edit);
  if (r.bring_back) {
    const Rgb c = *r.bring_back;
    std::erase_if(o.edits, [&](const ColourEdit& e) {
      return !std::holds_alternative<autodigitize::edit::Assign>(e) && same_colour(own_colour(e), c);
    });
    std::erase_if(o.drop, [&](const Rgb& d) { return same_colour(d, c); });
  }
  if (r.sew_background) o.remove_background = false;
  if (r.pick) {
    s.picking = *r.pick;
    s.thread_query.clear();
  }
}

std::vector<std::pair<std::size_t, double>> thread_candidates(const production::Palette& chart, std::string_view query,
                                                              const Rgb& colour) {
  const std::string q = lower(query);
  const auto lab = autodigitize::color::cielab(colour);
  std::vector<std::pair<std::size_t, double>> out;
  for (std::size_t i = 0; i < chart.threads.size(); ++i) {
    const production::PaletteThread& t = chart.threads[i];
    if (!q.empty() && lower(t.name).find(q) == std::string::npos && lower(t.code).find(q) == std::string::npos)
      continue;
    out.emplace_back(i, autodigitize::color::ciede2000(lab, autodigitize::color::cielab(t.rgb)));
  }
  const auto nearest = [](const auto& x, const auto& y) { return std::strong_order(x.second, y.second) < 0; };
  if (out.size() > PICK_ROWS) {
    std::ranges::stable_sort(out, nearest);
    out.resize(PICK_ROWS);
  } else {
    std::ranges::stable_sort(out, nearest);
  }
  return out;
}

void assign_thread(autodigitize::AutoOpts& o, const Rgb& colour, design::Thread thread) {
  std::erase_if(o.edits, [&](const ColourEdit& e) {
    const auto* a = std::get_if<autodigitize::edit::Assign>(&e);
    return a != nullptr && same_colour(a->colour, colour);
  });
  o.edits.push_back(autodigitize::edit::Assign{colour, std::move(thread)});
}

std::vector<std::size_t> parts_order(const Analysis& a) {
  std::vector<std::size_t> order(a.regions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::stable_sort(order, [&](std::size_t x, std::size_t y) {
    return std::strong_order(a.regions[x].area, a.regions[y].area) > 0;
  });
  return order;
}

std::optional<std::size_t> region_at(const Preview& p, geom::Pt point) {
  const auto px = pixel_of(point, p.analysis.origin, p.analysis.mm_per_px, p.analysis.labels.w, p.analysis.labels.h);
  if (!px || *px >= p.regions.size() || p.regions[*px] == NO_REGION) return std::nullopt;
  return p.regions[*px];
}

std::size_t next_part(const std::vector<std::size_t>& order, std::optional<std::size_t> chosen) {
  const auto at = chosen ? std::ranges::find(order, *chosen) : order.end();
  if (at == order.end()) return order.front();
  return order[(static_cast<std::size_t>(at - order.begin()) + 1) % order.size()];
}

std::size_t previous_part(const std::vector<std::size_t>& order, std::optional<std::size_t> chosen) {
  const auto at = chosen ? std::ranges::find(order, *chosen) : order.end();
  if (at == order.end()) return order.back();
  return order[(static_cast<std::size_t>(at - order.begin()) + order.size() - 1) % order.size()];
}

std::string kind_caption(const autodigitize::Region& r, autodigitize::RegionKind k) {
  std::string caption = k == autodigitize::RegionKind::Satin && r.width > ARMS_WIDTH_MM
                            ? std::string(autodigitize::ARMS_LABEL)
                            : std::string(autodigitize::label(k));
  if (k == r.suggested) caption += autodigitize::SUGGESTED_SUFFIX;
  return caption;
}

void choose_kind(autodigitize::AutoOpts& o, const Preview& p, geom::Pt point, autodigitize::RegionKind kind,
                 autodigitize::RegionKind suggested) {
  const auto part = region_at(p, point);
  std::erase_if(o.kinds, [&](const auto& entry) { return region_at(p, entry.first) == part; });
  if (kind != suggested) o.kinds.emplace_back(point, kind);
}

}  // namespace app::workspace
