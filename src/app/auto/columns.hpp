#pragma once
// The auto-digitize dialog's columns beyond the preview: the choices behind
// the settings column, the colour list, the thread picker and the part card,
// and their drawing routines over the application.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/auto/workspace.hpp"

namespace app {
class App;
}

namespace app::workspace {

// The kinds of artwork with their captions.
inline const std::vector<std::pair<autodigitize::Preset, std::string>> PRESET_CHOICES = {
    {autodigitize::Preset::Logo, "Logo"},
    {autodigitize::Preset::LineArt, "Line art"},
    {autodigitize::Preset::Photo, "Photo"},
};

// A section heading: 13-point semibold and a 2-point gap; with an info marker.
void section(std::string_view title);
void section_with_note(std::string_view title, std::string_view note);
// A colour dot taking a size × size square of the layout.
void chip(const autodigitize::Rgb& colour, float size);

// A mask with no byte of 128 or more: no subject stands out.
bool finds_nothing(const autodigitize::Subject& s);

// --- The settings column, the colour list, the thread picker and the part card ---

// Colours that differ by less than this CIEDE2000 are the same colour for edits.
inline constexpr double SAME_COLOUR_DE = 10.0;
bool same_colour(const autodigitize::Rgb& a, const autodigitize::Rgb& b);
// "Thread colours": the fewest and most colours a run may keep, and the count
// that "Count the colours for me" leaves without a preview.
inline constexpr std::size_t MIN_COLOURS = 1, MAX_COLOURS = 15, DEFAULT_COLOURS = 6;
// The count that unticking "Count the colours for me" sets.
std::size_t counted_colours(const Preview* shown);
// A typed colour count: halves away from zero, within MIN_COLOURS … MAX_COLOURS.
std::size_t typed_colours(double v);
// The notes of a current preview, the dense-spot sentence last.
std::vector<std::string> notes_of(const Preview& p);

// The detected colour i as sRGB bytes.
autodigitize::Rgb detected_rgb(const autodigitize::Analysis& a, std::size_t i);
// Detected colours dropped, or used by a region or a lifted word.
std::vector<bool> colours_in_use(const autodigitize::Analysis& a);
// The colours a row may be sewn as part of: in use and not dropped.
std::vector<std::size_t> merge_targets(const autodigitize::Analysis& a);
// The colours that get a row: in use and not a later member of a gradient.
std::vector<std::size_t> colour_rows(const autodigitize::Analysis& a);
bool is_dropped(const autodigitize::Analysis& a, std::size_t i);
// A sewn row's label: "{} (a gradient)", "{code} {name}" or the name.
std::string row_label(const autodigitize::Analysis& a, std::size_t i);

// What the rows of one frame asked for; a later row's request replaces an earlier one.
struct ListRequests {
  std::optional<autodigitize::ColourEdit> edit;
  std::optional<autodigitize::Rgb> bring_back;
  bool sew_background = false;
  std::optional<autodigitize::Rgb> pick;
};
// Carries the frame's requests out, in the list's order.
void apply_requests(const ListRequests& r, autodigitize::AutoOpts& o, AutoState& s);

// The picker's candidates: chart rows matching the query (lower case, in the
// name or the code), nearest first, equal differences in chart order, at most
// PICK_ROWS of them; each with its CIEDE2000 difference.
inline constexpr std::size_t PICK_ROWS = 40;
std::vector<std::pair<std::size_t, double>> thread_candidates(const production::Palette& chart, std::string_view query,
                                                              const autodigitize::Rgb& colour);
// A chosen thread replaces any Assign of the same colour.
void assign_thread(autodigitize::AutoOpts& o, const autodigitize::Rgb& colour, design::Thread thread);

// Regions by area, largest first, equal areas by index.
std::vector<std::size_t> parts_order(const autodigitize::Analysis& a);
// The region a design point lies on in the preview.
std::optional<std::size_t> region_at(const Preview& p, geom::Pt point);
// The parts "Next part" and "Previous part" step to, from the chosen one.
std::size_t next_part(const std::vector<std::size_t>& order, std::optional<std::size_t> chosen);
std::size_t previous_part(const std::vector<std::size_t>& order, std::optional<std::size_t> chosen);
// Regions wider than this are sewn as a fill with satin arms rather than a satin, mm.
inline constexpr double ARMS_WIDTH_MM = 7.0;
// The card's caption of a kind for a region, " (suggested)" on its suggestion.
std::string kind_caption(const autodigitize::Region& r, autodigitize::RegionKind k);
// A kind chosen for the part at the point: entries on the same part go, and
// the choice stays only when it differs from the suggestion.
void choose_kind(autodigitize::AutoOpts& o, const Preview& p, geom::Pt point, autodigitize::RegionKind kind,
                 autodigitize::RegionKind suggested);


// The drawing routines, on the active tab of the application.
void subject_row(App& app);
void colour_list(App& app);
void thread_picker(App& app, const autodigitize::Rgb& colour);
void part_card(App& app);

}  // namespace app::workspace
