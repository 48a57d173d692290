#pragma once
// The status bar of the bottom bar: the design's counts fitted to the width,
// and the small shared pieces of the bars (stats, chips, separators, counts
// with thousands separators, the pictogram of an object's kind).
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "production/library.hpp"
#include "stitch/diagnostics.hpp"
#include "stitch/types/types.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace app::panels {

// What a click on a stat does.
enum class StatTarget : std::uint8_t { FitDesign = 0, ShowMarkers = 1, Threads = 2, Checks = 3 };

// One count of the bar, built fresh every frame.
struct Stat {
  std::string value;
  std::string tooltip;
  std::string_view label;
  std::optional<StatTarget> target;  // none: not clickable
  bool optional = false;             // may be hidden when the bar is too narrow
  std::uint8_t priority = 0;         // among optional stats the lowest goes first
};

// The stats' places in the list.
enum StatIndex : std::size_t { STITCHES, COLOURS, TRIMS, STOPS, SIZE, SEW_TIME, STAT_COUNT };

// What the bar counts of a stitch plan, in one pass.
struct Counts {
  std::uint64_t stitches = 0, trims = 0, stops = 0, colours = 0;
  double width_mm = 0, height_mm = 0;  // extent of the Stitch and Jump entries
};
Counts count(const stitch::Pattern& pattern);

// The centre of the union of the objects' boxes (the origin without any).
// With a memo, the boxes of objects whose generated stitches are unchanged
// since the last call are taken from it.
struct BoxMemo;
geom::Pt objects_centre(const design::Design& design, BoxMemo* memo = nullptr);

// Where the plan's needle points lie in the design's hoop, by the checks' own
// test, so the bar, the Checks tab and the checks agree.
stitch::diagnostics::HoopFit hoop_fit(const stitch::Pattern& pattern, const design::Design& design,
                                      BoxMemo* memo = nullptr);

// Minutes of sewing at a machine speed: stitches, 4 s a trim, 18 s a colour change.
double sew_minutes(const Counts& c, std::uint32_t stitches_per_minute);
// "–" without stitches, "under 1 min" below a minute, else "~N min".
std::string sew_time_text(std::uint64_t stitches, double minutes);
// "W × H" in the display units.
std::string size_text(double width_mm, double height_mm, production::Units units);

// What the stats are built from.
struct StatInputs {
  Counts counts;
  stitch::diagnostics::HoopFit hoop_fit = stitch::diagnostics::HoopFit::Inside;
  bool markers_shown = false;
  production::Units units = production::Units::Millimetres;
  std::uint32_t machine_speed = 0;  // stitches a minute
  const design::Hoop* hoop = nullptr;
};
// The size stat's label by the hoop fit, and whether a label is one of the
// warnings a design not inside the hoop shows.
std::string_view size_label(stitch::diagnostics::HoopFit fit);
bool hoop_warning(std::string_view label);
// The six stats in bar order.
std::vector<Stat> build_stats(const StatInputs& in);

// Which stats are drawn: the stop stat only with stops; optional stats hidden
// by priority until the sum of (width + spacing) fits the budget.
std::vector<bool> fit_stats(const std::vector<Stat>& stats, const std::vector<float>& widths, float budget,
                            bool has_stops);

// Width kept for the simulation controls, by whether the simulation is shown.
float stats_budget(float available, bool simulating);

// The decimal digits with "," before every third from the end.
std::string format_thousands(std::uint64_t n);
// The text without the icon font's characters (U+E000 to U+F8FF).
std::string widgets_plain(std::string_view text);

// A stat: value and label, clickable when asked; and the width it takes.
ui::widgets::Response stat(std::string_view value, std::string_view label, std::string_view tooltip, bool clickable);
float stat_width(std::string_view value, std::string_view label);
// A pill-shaped clickable chip, and its width.
ui::widgets::Response chip(std::string_view text, ui::theme::Rgba colour, std::string_view tooltip);
float chip_width(std::string_view text);
// A 13 × 20 slot with a vertical hairline.
inline constexpr float VSEP_W = 13, VSEP_H = 20;
void vsep();
// The pictogram of an object's kind in a rectangle.
void kind_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, const design::EmbObject& object, ui::theme::Rgba colour);

// The boxes of objects by their generated stitches, kept while those live.
struct BoxMemo {
  struct Entry {
    std::shared_ptr<const design::BlockList> blocks;  // held, so its address is never reused meanwhile
    geom::BBox box;
  };
  std::vector<Entry> entries;
};

// Items laid out leftwards from a right edge on one row; the toolkit lays out
// left to right only.
struct RightToLeft {
  float right = 0;         // the next item's right edge
  float top = 0, row = 0;  // the row; items are centred on it
  float spacing = 0;
  // Puts the cursor where an item of that size goes and moves past it.
  void place(ImVec2 size);
};

}  // namespace app::panels
