#pragma once
// The properties panel's rows and cards as free functions: the stitch-settings
// rows of every stitch type with their descriptions, the underlay and applique
// rows, the stitch-type tiles, the saved styles, the multi-selection settings
// and their write-back, and the summaries the cards show while collapsed.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/menu.hpp"
#include "design/design.hpp"
#include "design/params.hpp"
#include "lettering/stitch_font.hpp"
#include "production/library.hpp"
#include "stitch/arrivals.hpp"
#include "ui/param.hpp"

namespace app {
class App;
}

namespace app::properties {

using design::params::Params;
using design::params::Style;

// Whether and why the stitch direction of an object can be set.
enum class DirectionState : std::uint8_t { Free = 0, Guide = 1, Across = 2, Outline = 3, AlongPath = 4, HandEdited = 5 };

// What the stitch-settings rows ask the caller to do.
enum class SettingsAction : std::uint8_t { None = 0, DrawGuide = 1, RemoveGuides = 2 };

// Per parameter: differs across a multi-selection (input), or was changed by
// the user this frame (output).
struct Mixed {
  bool spacing = false, angle = false, stitch_len = false, width = false, pull_comp = false, pull_pct = false,
       overlap = false, max_len = false, min_len = false, motif_scale = false, corner = false, motif = false;
  bool operator==(const Mixed&) const = default;
  bool any() const { return *this != Mixed{}; }
  // Flags what differs between consecutive records; nothing for fewer than two.
  static Mixed of(std::span<const Params> params);
};

// The Mixed field a row reports to.
enum class Flag : std::uint8_t {
  None, Spacing, Angle, StitchLen, Width, PullComp, PullPct, Overlap, MaxLen, MinLen, MotifScale, Corner, Motif
};
bool flag_of(const Mixed& m, Flag f);
void raise_flag(Mixed& m, Flag f);

// The numeric fields of the parameters that rows edit.
enum class Field : std::uint8_t {
  StitchLen, Width, WidthEnd, Spacing, PullComp, PullPct, MaxLen, MinLen, Angle, Overlap, MotifScale, GradientFrom,
  GradientTo
};

// What a row of the stitch settings is.
enum class Item : std::uint8_t {
  Number,       // a parameter row
  Direction,    // the stitch-direction row or its note
  Passes,       // whole-number field of running-stitch passes
  Strands,      // whole-number field of bean strands
  Taper,        // check box "Taper to a different width"
  Corners,      // choice of satin corners
  ShortStitch,  // check box "Shorten inner stitches on curves"
  Foam,         // check box "3D foam (raised satin)"
  Note,         // faint note
  Gradient,     // spacing gradient and blend block
  Guide,        // guide-curve buttons
  MotifChoice,  // choice of motif
  Pattern,      // stipple pattern number and "Shuffle"
};

// When a row is drawn.
enum class Cond : std::uint8_t { Always, Line, Tapered, FoamOn };

using Ends = std::pair<std::string_view, std::string_view>;
inline constexpr Ends DENSER_LIGHTER{"Denser", "Lighter"};

// One row of a style's settings. Number rows carry the description of their
// parameter; other items use the label as caption or note text.
struct Row {
  Item item = Item::Number;
  std::string_view label;
  Field field = Field::StitchLen;
  ui::widgets::Range typical, hard;
  double step = 0.01;
  std::string_view help;
  std::optional<Ends> ends;
  Flag flag = Flag::None;
  ui::widgets::Unit unit = ui::widgets::Unit::Length;
  bool has_default = true;
  Cond cond = Cond::Always;
};

// The rows of one stitch type, in order.
const std::vector<Row>& style_rows(Style s);
// The "Rows from" and "Rows to" rows of the spacing gradient.
const std::vector<Row>& gradient_rows();
// The gradient rows as an object's own rows are spaced: a second share's
// "Rows from" is the spacing its rows start at.
std::vector<Row> gradient_rows(const Params& p);
// Whether a row's condition holds.
bool row_shown(Cond c, bool is_line, const Params& p);
// The Param a number row draws, its default taken from the reset record.
ui::widgets::Param row_param(const Row& row, const Params& defaults);
// The value a field names (the gradient's fields need a gradient).
double& field_ref(Params& p, Field f);
double field_value(const Params& p, Field f);

// The angle row of the stitch direction with its reset angle.
ui::widgets::Param direction_param(double default_angle);
// The direction row's note for every state but Free and AlongPath.
std::string_view direction_note(DirectionState d);
// The direction of one object: hand-edited, guided, else by its style.
DirectionState direction_state(const design::EmbObject& object);
DirectionState style_direction(Style s);

// Draws the rows of a style, editing `params`; flags changed parameters in
// `edited` and returns the action of a guide button.
SettingsAction settings_rows(Style style, bool is_line, DirectionState direction, Params& params,
                             const std::vector<design::Thread>& threads, bool inches, const Mixed& mixed,
                             Mixed& edited, std::optional<bool> guides);
// The collapsed card's summary.
std::string settings_summary(Style style, const Params& params, bool inches);
// The text with its first character lower-cased (full mapping).
std::string lower_first(std::string_view text);
// A length as "{:.1} mm", or "{:.2} in" with the inch display.
std::string length_text(double mm, bool inches);

// Toggles of the settings rows, as the rows apply them.
void toggle_taper(Params& p, bool on);
void toggle_gradient(Params& p, bool on);
void toggle_blend(Params& p, bool on, std::size_t threads);
std::uint64_t shuffled(std::uint64_t seed);

// Underlay: the per-kind defaults and names, the card body and its summary.
design::params::UnderlayLayer underlay_default(design::params::UnderlayKind kind);
std::string_view underlay_name(design::params::UnderlayKind kind);
// A layer action waiting until the list has been drawn: step -1 earlier, +1 later, 0 remove.
struct LayerAction {
  std::size_t index = 0;
  int step = 0;
};
void apply_layer_action(std::vector<design::params::UnderlayLayer>& layers, const LayerAction& action);
// Replaces a layer by a kind's defaults when the kind differs.
void change_layer_kind(design::params::UnderlayLayer& layer, design::params::UnderlayKind kind);
bool underlay_rows(std::vector<design::params::UnderlayLayer>& layers, bool inches, bool stages_shown);
std::string underlay_summary(const std::vector<design::params::UnderlayLayer>& layers, bool inches);
bool applique_rows(design::params::Applique& applique, bool inches);

// Stitch-type tiles: their side for a count and a width, the tooltip, and the strip.
float tile_side(float available, std::size_t count);
std::string tile_tooltip(Style s);
std::string_view style_description(Style s);
std::optional<Style> style_tiles(std::span<const Style> styles, std::optional<Style> current);

// The object's label: its style's, or "Plain stitches" for hand-placed stitches.
std::string_view object_kind_label(const design::EmbObject& object);

// Saved styles: the offered list (built-in first, only the allowed styles),
// the card body's outcome, and a save into the library's list.
std::vector<production::SavedStyle> offered_styles(const std::vector<production::SavedStyle>& library,
                                                   design::ShapeKind kind);
struct SavedOutcome {
  std::optional<production::SavedStyle> picked;
  bool save = false;
};
bool can_save(std::string_view name);
SavedOutcome saved_styles_body(const std::vector<production::SavedStyle>& offered, std::string& name);
// Replaces every style of that name by the new one at the end.
void store_style(std::vector<production::SavedStyle>& styles, production::SavedStyle style);

// The selected ids sorted once, so that one pass over the design finds every
// selected object (a large selection is not searched once per object).
struct IdSet {
  std::vector<std::uint64_t> sorted;
  explicit IdSet(std::span<const std::uint64_t> ids);
  bool has(std::uint64_t id) const;
};

// Multi-selection settings: what is drawn and how the edit is written back.
// Targets: selected objects in design order without hand edits or stitches.
std::vector<design::EmbObject*> multi_targets(design::Design& design, std::span<const std::uint64_t> selection);
// Count of targets whose direction can be set (for a mixed-type selection).
std::size_t direction_count(std::span<design::EmbObject* const> targets);
// Writes what the user changed to every target; false when nothing changed.
bool multi_write_back(std::span<design::EmbObject* const> targets, bool common_style, Params working,
                      const Params& snapshot, const Mixed& edited);
// Draws the stitch settings card of several selected objects (their common
// stitch type, or none) and writes what the user changed to each of them.
void multi_settings(App& app, std::optional<Style> common);
// The style every selected object shares, if any.
std::optional<Style> common_style(const design::Design& design, std::span<const std::uint64_t> selection);
// The direction note of a mixed-type selection.
std::string multi_direction_note(std::size_t count);

// The underlay card is shown for these stitch types.
bool has_underlay_card(Style s);
// Stores a changed working copy, validated, and drops the object's caches;
// false when nothing changed.
bool write_back(design::EmbObject& object, Params working, const Params& reference);
// Saves the object's settings under the trimmed name into the library and
// writes it; the name saved, or the message of a failed write (the style stays
// in memory). The name text is emptied either way.
std::expected<std::string, std::string> save_style(production::Library& library, const design::EmbObject& object,
                                                   std::string& name);
// What the stitch-type card asked for: a stitch type, a conversion command.
struct StylePick {
  std::optional<Style> style;
  std::optional<menu::Cmd> command;
};
// Applies the pick to the object of that id; false when the object is no
// longer the selected one afterwards, and the frame's cards must end.
bool apply_style_pick(App& app, std::uint64_t id, const StylePick& pick);

// The identity of the object-name field, for a focus request.
unsigned object_name_id();

// Thread card: the status of a thread against the thread charts, in a tone of
// the theme; a chart number as it is compared (trimmed, without leading zeros,
// lower case); the card of the selection, whose picks run after it.
enum class Tone : std::uint8_t { Text, Faint, Warning };
struct ThreadStatus {
  std::string text;
  Tone tone = Tone::Text;
  bool operator==(const ThreadStatus&) const = default;
};
ThreadStatus thread_status(const production::Library& library, const design::Thread& thread);
std::string chart_number(std::string_view number);
// The collapsed card's summary: "Mixed", the selection's thread label, or nothing.
std::string thread_summary(const App& app);
void thread_card(App& app);

// Lettering card: the stitch-font folders offered (the application's, then the
// library's) with their names; a folder's last name; an outline font's file
// name without extension; the name the font menu shows for a font value; the
// outline fonts a search matches (lower-cased full path, at most the first
// 400); the size advice for a cap height; the first arc radius of a cap
// height; the hand-adjusted letters' note. The card draws on a working copy
// and writes it back once, then runs its requests.
struct StitchChoice {
  std::string folder;
  std::string name;
};
std::vector<StitchChoice> stitch_choices(App& app);
std::string folder_name(std::string_view folder);
std::string outline_name(std::string_view path);
std::string font_display(App& app, const std::optional<std::string>& font);
std::vector<std::size_t> font_matches(const std::vector<std::string>& fonts, std::string_view search);
enum class SizeFix : std::uint8_t { None, SmallText, Tatami };
struct SizeAdvice {
  std::string text;
  bool warning = true;  // a warning row, else a faint note
  SizeFix fix = SizeFix::None;
  bool operator==(const SizeAdvice&) const = default;
};
// `font` is the loaded stitch font, or none for outline fonts and folders that don't load.
std::optional<SizeAdvice> size_advice(const lettering::StitchFont* font, double cap_height, Style style);
double arc_radius(double cap_height);
std::string adjusted_letters(std::size_t n);
void lettering_card(App& app, std::uint64_t id);

// Sequence card: the arrival sentence of the object, the sentence of the next
// object sewn (none: the last), an object moved to a place in the order
// counted after its removal, and the card of the object at `index`.
std::string arrival_text(const stitch::plan::Arrival& arrival, bool inches);
std::string next_text(std::string_view name, const stitch::plan::Arrival* next, bool inches);
void move_object(design::Design& design, std::size_t from, std::size_t to);
void sequence_card(App& app, std::size_t index);

// Several selected objects: the styles every one of them allows, in the order
// of the first in sewing order; the whole view.
std::vector<Style> common_styles(const design::Design& design, std::span<const std::uint64_t> selection);
void multi_properties(App& app);

// Shape card summaries.
std::string path_summary(const design::Path& path, bool inches);
std::string area_summary(const design::EmbObject& object);
std::string column_summary(const design::Column& column);

}  // namespace app::properties
