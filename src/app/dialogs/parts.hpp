#pragma once
// Pure parts of the dialogs: counts, captions and derivations their bodies show.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "imageio/imageio.hpp"
#include "lettering/lettering.hpp"
#include "formats/format.hpp"
#include "production/library.hpp"
#include "production/needles.hpp"
#include "production/presets.hpp"

namespace app::dialogs {

// Recover dialog: the preview scale in pixels per millimetre for a design
// whose stitches span `extent` mm on their longer side.
float recover_scale(double extent);
// The preview square's side: one copy large, several small.
inline float recover_side(std::size_t copies) { return copies == 1 ? 150.0f : 72.0f; }
// "{} object{}, {} stitch{}": the object count plain, the stitches grouped;
// the objects alone while the stitches are not counted yet.
std::string objects_and_stitches(std::size_t objects, std::optional<std::uint64_t> stitches);
// A picture of a design's stitches on its fabric, and its stitch count. Made
// from a copy; the stitch plan is not kept.
struct RecoverPreview {
  imageio::Image image;
  std::uint64_t stitches = 0;
  float scale = 1;
};
RecoverPreview recover_preview(const design::Design& design, lettering::FontCache& fonts);

}  // namespace app::dialogs

namespace app::dialogs {

// Threads dialog.
// Equal letter for letter, ASCII letters in either case.
bool same_ignoring_case(std::string_view a, std::string_view b);
// Objects whose colour or blend is the thread, each counted once.
std::size_t thread_uses(const design::Design& design, std::size_t thread);
// The other thread nearest in colour (CIEDE2000, the earliest on ties); 0 when there is none.
std::size_t nearest_thread(const std::vector<design::Thread>& threads, std::size_t thread);
// The palette row nearest in colour, the earliest on ties; none for an empty palette.
std::optional<std::size_t> nearest_row(const production::Palette& palette, design::Rgb rgb);
// "{number}  {code} {name}", or the name alone without a code.
std::string thread_label(std::size_t index, const design::Thread& t);
// The line above the choice of the thread that takes a removed one's objects.
std::string removal_caption(std::size_t uses);
// The remove button's hover text.
std::string remove_hover(std::size_t threads, std::size_t uses);
// Whether a chart row passes the search: in its code or name, ignoring case.
bool search_passes(std::string_view search, const production::PaletteThread& row);
// The codes in sewing order loaded on `needles` needles: each thread once
// (codes equal but for case are one), empty codes skipped, empty needles after.
std::vector<std::string> needles_in_order(const std::vector<std::string>& codes, std::size_t needles);

}  // namespace app::dialogs

namespace app::dialogs {

// Library dialog.
// One row of a list section: the title, the row's buttons, the note under it.
void list_row(std::string_view title, std::string_view note, const std::function<void()>& buttons);
// A thread chart's row: the title, the note behind an info glyph, the buttons.
void list_row_noted(std::string_view title, std::string_view note, const std::function<void()>& buttons);
// A chart's name from its file: the last component up to its last ".".
std::string chart_stem(const std::filesystem::path& path);
// The built-in chart a name corrects (trimmed, ignoring ASCII case), as that chart spells it.
std::optional<std::string> chart_to_correct(std::string_view name, const std::vector<production::Palette>& builtins);
// Whether CSV text holds anything but white space.
bool has_lines(std::string_view csv);
// "Corrected {} colour{} of {} ({} already matched)".
std::string corrected_toast(std::size_t corrections, std::string_view chart, std::size_t matched);
// A chart file's text, or the whole sentence why not (a file over 4 MB is not read).
std::expected<std::string, std::string> read_chart_csv(const std::filesystem::path& path);

}  // namespace app::dialogs

namespace app::dialogs {

// Export dialog.
// A machine family's caption: its name, three spaces, its format's extension in capitals.
std::string machine_caption(const production::MachinePreset& m);
// A format's caption: the extension in capitals, two spaces, its label.
std::string format_caption(formats::Format f);
// One warning over the needle plan; `error` when the machine cannot take the file.
struct PlanNote {
  std::string text;
  bool error = false;
  bool operator==(const PlanNote&) const = default;
};
// The warnings over a multi-needle plan: more threads than needles, more steps
// than the machine takes.
std::vector<PlanNote> plan_notes(const std::vector<production::NeedleStop>& plan, std::size_t needles);
// "{} check{} failing".
std::string failing_caption(std::size_t failing);

// Sequence-optimisation dialog.
// Whether the proposed order moves any object (an empty order moves none).
bool order_changed(const std::vector<std::size_t>& order);
// A jump length: "{:.1} mm", or "{:.2} in" with the inch display.
std::string jump_length(double mm, bool inches);

}  // namespace app::dialogs

namespace app::dialogs {

// Offset dialog.
// "{Grown|Shrunk} by {:.1} mm", or "{:.2} in" with the inch display.
std::string offset_done(double distance, bool inches);
// What removing overlaps says after cutting that many shapes.
std::string overlaps_done(std::size_t cut);

}  // namespace app::dialogs

namespace app::dialogs {

// Personalization dialog.
// The field token: the field name in braces, "{name}" for "name".
std::string field_token(std::string_view field);
// Whether some lettering's text holds the token (case-sensitive).
bool has_field(const design::Design& design, std::string_view token);
// "{} name{}.".
std::string names_caption(std::size_t names);
// The footer's hint: which of the field and the names is missing; empty when ready.
std::string personalize_hint(bool has_field, std::size_t names);

}  // namespace app::dialogs

namespace app::dialogs {

// Patch dialog.
// The built-in templates, then the library's own.
std::vector<production::PatchTemplate> patch_list(const production::Library& library);
// The template the dialog shows: the edited one, else the chosen entry (clamped to the list).
production::PatchTemplate working_template(const std::vector<production::PatchTemplate>& list, std::size_t chosen,
                                           const std::optional<production::PatchTemplate>& edit);
// A template name holds more than white space.
bool template_name_ok(std::string_view name);
// Keeps a template under the trimmed name among the own ones, replacing own
// templates of that name; built-in templates are never touched.
void keep_template(production::Library& library, production::PatchTemplate t, std::string_view name);
// Exactly one selected object, and a filled shape.
bool applique_offered(const design::Design& design, const std::vector<std::uint64_t>& selection);

}  // namespace app::dialogs

namespace app::dialogs {

// Setup wizard.
inline constexpr std::size_t SETUP_PAGES = 4;
// The page shown: any value past the last shows the last.
std::size_t setup_page(std::size_t page);
// "Step {} of 4: {}" with the page's title.
std::string setup_subtitle(std::size_t page);
// "1 needle", "{} needles".
std::string needles_text(std::size_t needles);
// A machine family's entry: "{}   {}, {}" with its name, needles and file extension.
std::string machine_entry(const production::MachinePreset& m);
// A chart's entry: "{} ({} colours)".
std::string chart_entry(const production::Palette& p);
// The preset equal to the hoop in name, size and shape; none for a hoop of its own.
std::optional<std::size_t> hoop_entry(const std::vector<design::Hoop>& presets, const design::Hoop& hoop);

}  // namespace app::dialogs

namespace app::dialogs {

// Tutorials dialog.
struct Tutorial {
  const char* title;
  std::string_view sample;
  std::vector<const char*> steps;
};
// The tutorials in the order they are listed.
const std::vector<Tutorial>& tutorials();
// The tutorial shown for an index: past the last, the last.
std::size_t tutorial_shown(std::size_t index);
// The samples of the "All samples" row, in order.
const std::vector<std::string_view>& sample_names();

}  // namespace app::dialogs
