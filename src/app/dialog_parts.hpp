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
// "{} object{}, {} stitches": the object count plain, the stitches grouped.
std::string objects_and_stitches(std::size_t objects, std::uint64_t stitches);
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
