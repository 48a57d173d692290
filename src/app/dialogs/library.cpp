// The production library: fabrics, thread charts, styles, patch templates and
// hoops, with chart import, export and corrections.
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "design/params.hpp"
#include "files/files.hpp"
#include "production/apply.hpp"
#include "production/csv.hpp"
#include "production/palettes.hpp"
#include "production/presets.hpp"
#include "text/utf8.hpp"
#include "ui/cards.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

// A chosen or dropped chart file is read on the interface thread: no larger.
constexpr std::uint64_t MAX_CHART_BYTES = 4 * files::MIB;
// List rows: the room the buttons keep, and the title's least width.
constexpr float ROW_BUTTONS = 150, CHART_BUTTONS = 170, MIN_TITLE = 80, ICON = 24, NOTE_PT = 11;
// ROW_GAP follows the rows of list_row and CHART_GAP those of list_row_noted; SECTION_GAP lies
// between the section switch and its hairline.
constexpr float ROW_GAP = 1, CHART_GAP = 2, SECTION_GAP = 4;
// The import area.
constexpr float NAME_W = 220, CSV_MAX_H = 120;
// The default chart name a chosen file's stem replaces.
constexpr std::string_view DEFAULT_CHART_NAME = "My threads";

// The numbers are the values kept in forms.library_section and matched by the switch in
// library_body. A new section needs an entry here and a case there, since a number without a case
// falls through to the hoops.
const std::vector<std::pair<std::size_t, std::string>> SECTIONS = {
    {0, "Fabrics"}, {1, "Thread charts"}, {2, "Styles"}, {3, "Patches"}, {4, "Hoops"}};

// The returned views point at string literals, so they stay valid after the call. The empty text
// is reached only by a value outside the listed kinds.
std::string_view shape_label(shapes::ShapeKind k) {
  switch (k) {
    case shapes::ShapeKind::Rect: return "Rectangle";
    case shapes::ShapeKind::Ellipse: return "Ellipse";
    case shapes::ShapeKind::Polygon: return "Polygon";
    case shapes::ShapeKind::Star: return "Star";
  }
  return "";
}

std::string_view hoop_label(design::HoopShape s) {
  switch (s) {
    case design::HoopShape::Rect: return "Rectangle";
    case design::HoopShape::Round: return "Round or oval";
    case design::HoopShape::Cap: return "Cap frame";
  }
  return "";
}

// Always two decimals, so 0.4 reads "0.40" and the figures in a list look alike. snprintf cuts off
// a value too long for the buffer instead of writing past it.
std::string fixed2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Changes only the letters A to Z. The bytes of multi-byte UTF-8 characters fall outside that
// range and pass through whole, so accented capitals keep their case.
std::string lowered(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A wrapping semibold title in `width`.
void row_title(std::string_view title, float width) {
  // Grouping makes a title that wraps over several lines count as one item. The SameLine at the
  // end then puts the buttons level with its first line, not its last.
  ImGui::BeginGroup();
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, 13));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  w::text(title);
  ImGui::PopTextWrapPos();
  ImGui::PopFont();
  ImGui::EndGroup();
  // The buttons start at a fixed column whatever the title's length: with content starting at 8, a
  // width of 350 and a spacing of 8, that is 366. Buttons therefore line up from row to row.
  ImGui::SameLine(ImGui::GetCursorStartPos().x + width + ImGui::GetStyle().ItemSpacing.x);
}

// Compact row buttons.
template <class F>
void row_buttons(F&& buttons) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 2));
  ImGui::AlignTextToFramePadding();
  buttons();
  // Takes back both style changes above; the count must match the number of pushes.
  ImGui::PopStyleVar(2);
}

// Returns true in the frame of the click. Callers note the row and erase it after their loop.
bool trash(std::string_view hover) {
  return w::icon_button_sized(ui::icons::glyph(dlg::GLYPH_TRASH), hover, false, ICON).clicked;
}

// A disabled plain button.
void disabled_button(const char* caption) {
  ImGui::BeginDisabled();
  w::button(caption);
  ImGui::EndDisabled();
}

}  // namespace

namespace dialogs {

// Draws a wrapping title, the caller's buttons beside it and a faint note below. The buttons
// callback runs before this returns, so it may capture the caller's locals by reference.
void list_row(std::string_view title, std::string_view note, const std::function<void()>& buttons) {
  // Both ends of the title are passed because a string_view need not end in a zero. Rows with
  // equal titles would share an ID, which is why lists that mix in the user's own entries push an
  // index around this call.
  ImGui::PushID(title.data(), title.data() + title.size());
  const float width = ImGui::GetContentRegionAvail().x;
  // Leaves ROW_BUTTONS for the buttons: 500 wide gives the title 350. At 200 only 50 would be
  // left, so MIN_TITLE raises it to 80 and the buttons move out further.
  row_title(title, std::max(width - ROW_BUTTONS, MIN_TITLE));
  row_buttons(buttons);
  if (!note.empty()) {
    ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, NOTE_PT));
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().faint_text));
    ImGui::PushTextWrapPos(0);
    w::text(note);
    // The note is passed as data with its length, so a percent sign in it prints as written and a
    // missing terminator does no harm.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(note.size()), note.data());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  ImGui::Dummy(ImVec2(0, ROW_GAP));
  ImGui::PopID();
}

// The one-line variant of list_row for long notes: the text moves behind an info glyph after the
// title, and the title itself isn't wrapped.
void list_row_noted(std::string_view title, std::string_view note, const std::function<void()>& buttons) {
  ImGui::PushID(title.data(), title.data() + title.size());
  const float width = ImGui::GetContentRegionAvail().x;
  const float title_w = std::max(width - CHART_BUTTONS, MIN_TITLE);
  // Taken before the title is drawn, since the button column is measured from the row's left edge.
  const ImVec2 start = ImGui::GetCursorPos();
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, 13));
  ImGui::AlignTextToFramePadding();
  w::text(title);
  ImGui::PopFont();
  if (!note.empty()) {
    ImGui::SameLine();
    info(note);
  }
  ImGui::SameLine(start.x + title_w + ImGui::GetStyle().ItemSpacing.x);
  row_buttons(buttons);
  ImGui::Dummy(ImVec2(0, CHART_GAP));
  ImGui::PopID();
}

// Cuts at the last dot only, so "reds.v2.csv" becomes "reds.v2".
std::string chart_stem(const std::filesystem::path& path) {
  const std::string name = text::utf8::lossy(path.filename().string());
  const std::size_t dot = name.rfind('.');
  // A name without a dot, or with its only dot at the front like ".csv", is kept whole; cutting
  // there would leave an empty chart name.
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

// Decides whether a typed name means a built-in chart, ignoring outer white space and case. It
// returns the built-in's own spelling, not the typed one: with a built-in called Basic, " basic "
// gives "Basic". chart_import counts on that for its exact search. An empty name or an unknown one
// gives no value, which means a new chart.
std::optional<std::string> chart_to_correct(std::string_view name, const std::vector<production::Palette>& builtins) {
  std::string_view t = name;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  for (const production::Palette& p : builtins) {
    if (same_ignoring_case(t, p.name)) return p.name;
  }
  return std::nullopt;
}

// Lines of nothing but white space count as empty, so the add button stays disabled for them.
bool has_lines(std::string_view csv) {
  return std::ranges::any_of(csv, [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
}

// One correction and twelve matches on a chart called Basic read "Corrected 1 colour of Basic (12
// already matched)".
std::string corrected_toast(std::size_t corrections, std::string_view chart, std::size_t matched) {
  return "Corrected " + std::to_string(corrections) + " colour" + plural(corrections) + " of " + std::string(chart) +
         " (" + std::to_string(matched) + " already matched)";
}

std::expected<std::string, std::string> read_chart_csv(const std::filesystem::path& path) {
  const std::string name = text::utf8::lossy(path.filename().string());
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // Catches an oversized file before reading it and gives a plain reason. When the size can't be
  // found out, the read below goes ahead and reports its own error. The 4 MB in the text is
  // written by hand and has to follow MAX_CHART_BYTES.
  if (!ec && size > MAX_CHART_BYTES) return std::unexpected("Couldn't read " + name + ": it is larger than 4 MB");
  // The limit is passed again because the file may have grown since its size was checked.
  auto bytes = files::read_regular(path, MAX_CHART_BYTES);
  if (!bytes) return std::unexpected("Couldn't read " + name + ": " + bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace dialogs

void App::library_dialog() {
  shell(
      Dialog::Library, [&](float width) { library_body(width); },
      [&](float) {
        dlg::faint("Saved for every design.");
        ImGui::SameLine();
        w::push_right(dlg::primary_width("Done"), [&] {
          // Closing needs no save here, because library_body saves in the frame a change is made.
          if (primary(true, "Done")) forms.dialog = Dialog::None;
        });
      });
}

void App::library_body(float) {
  w::segmented("Library section", forms.library_section, SECTIONS);
  ImGui::Dummy(ImVec2(0, SECTION_GAP));
  w::hairline();
  bool changed = false;
  // The sections that edit the library return whether they did. fabrics_section returns nothing:
  // it changes the design and calls mark_edited itself.
  switch (forms.library_section) {
    case 0: fabrics_section(); break;
    case 1: changed = charts_section(); break;
    case 2: changed = styles_section(); break;
    case 3: changed = patches_section(); break;
    default: changed = hoops_section(); break;
  }
  if (changed) {
    // A failed save is reported, but the change stays in memory for this session.
    if (auto r = library.save(); !r) toast_err("Couldn't save the library: " + r.error());
  }
}

void App::fabrics_section() {
  dlg::heading_with_note("Fabrics", "Applying one sets pull compensation and spacing on every object, and notes it on the worksheet.");
  // The list is rebuilt each frame as a copy, built-in fabrics first and the user's own after
  // them.
  std::vector<production::FabricPreset> fabrics = production::builtin_fabrics();
  fabrics.insert(fabrics.end(), library.fabrics.begin(), library.fabrics.end());
  // The row callbacks only note which button was pressed. The design is changed after the loop, so
  // the rows of one frame are all drawn from the same state.
  std::optional<std::size_t> apply;
  for (std::size_t i = 0; i < fabrics.size(); ++i) {
    const auto& f = fabrics[i];
    const std::string note = "Pull compensation " + fixed2(f.pull_comp) + " mm, spacing \u00d7" + fixed2(f.density) +
                             ", " + lowered(f.stabilizer) + ". " + f.notes;
    ImGui::PushID(static_cast<int>(i));
    dlg::list_row(f.name, note, [&] {
      if (w::button("Apply")) apply = i;
    });
    ImGui::PopID();
  }
  if (apply) {
    production::apply_fabric(design, fabrics[*apply]);
    mark_edited();
    toast("Set up for " + fabrics[*apply].name);
  }
  dlg::heading("Stabilizers");
  // Holds its own copy of the name, which outlives the list the loop walks over.
  std::optional<std::string> use;
  for (const production::StabilizerPreset& s : production::builtin_stabilizers()) {
    dlg::list_row(s.name, s.note, [&] {
      // Compared by name, so a stabilizer text in the design that matches no preset leaves each
      // row with a "Use" button.
      if (design.info.stabilizer == s.name) {
        disabled_button("In use");
      } else if (w::button("Use")) {
        use = s.name;
      }
    });
  }
  if (use) {
    design.info.stabilizer = *use;
    mark_edited();
  }
  dlg::heading("Thread weight");
  // Read once before the rows, so the "In use" mark can't shift while they are drawn.
  const std::uint16_t weight = production::thread_weight_of(design.info);
  std::optional<production::ThreadPreset> take;
  for (const production::ThreadPreset& t : production::builtin_thread_weights()) {
    dlg::list_row(t.name, "Spacing \u00d7" + fixed2(t.factor), [&] {
      if (weight == t.weight) {
        disabled_button("In use");
      } else if (w::button("Use")) {
        // Copies the whole preset, because the factor and name are needed after the loop has
        // ended.
        take = t;
      }
    });
  }
  if (take) {
    production::apply_thread_weight(design, *take);
    mark_edited();
    toast("Spacing adjusted for " + take->name);
  }
}

// Lists the charts, carries out at most one removal, one dropped correction and one export per
// frame, then draws the import area. Returns true when the library has changed and needs saving.
bool App::charts_section() {
  bool changed = false;
  dlg::heading("Thread charts");
  const std::vector<production::Palette> builtins = production::builtin_palettes();
  const std::size_t b = builtins.size();
  // The index arithmetic below relies on all_palettes listing the built-in charts first and the
  // user's own after them, in the order of library.palettes.
  const std::vector<production::Palette> charts = library.all_palettes();
  std::optional<std::size_t> remove, drop, save;
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const production::Palette& p = charts[i];
    ImGui::PushID(static_cast<int>(i));
    dlg::list_row_noted(p.name + "  (" + std::to_string(p.threads.size()) + " threads)", p.notes, [&] {
      if (i >= b) {
        // Turns the row into an index into library.palettes: with three built-in charts, row 4 is
        // entry 1. Built-in charts get no trash button, so the subtraction can't go below zero.
        if (trash("Remove this chart")) remove = i - b;
        ImGui::SameLine();
      }
      if (w::icon_button_sized(ui::icons::glyph(dlg::GLYPH_EXPORT), "Save this chart as CSV, to edit and bring back",
                               false, ICON)
              .clicked) {
        save = i;
      }
      // Corrections are tied to a chart by its name, not its position.
      const bool corrected = std::ranges::any_of(library.palette_fixes, [&](const production::PaletteFix& f) {
        return f.palette == p.name;
      });
      if (i < b && corrected) {
        ImGui::SameLine();
        if (w::button("Drop my corrections")) drop = i;
      }
    });
    ImGui::PopID();
  }
  // The bounds check keeps erase from being given a position past the end if the two lists ever
  // disagree.
  if (remove && *remove < library.palettes.size()) {
    library.palettes.erase(library.palettes.begin() + static_cast<std::ptrdiff_t>(*remove));
    changed = true;
  }
  if (drop) {
    // The reference points into the local charts list, so erasing the fixes doesn't touch it.
    const std::string& name = charts[*drop].name;
    std::erase_if(library.palette_fixes, [&](const production::PaletteFix& f) { return f.palette == name; });
    toast(name + " is back to the chart's own names and colours");
    changed = true;
  }
  if (save) export_chart(charts[*save]);
  // The import area has to be drawn in every frame. With || in place of |= it would be skipped,
  // and vanish for a frame, whenever a removal had already set changed.
  changed |= chart_import(builtins);
  return changed;
}

void App::export_chart(const production::Palette& chart) {
  auto chosen = ask_file({platform::FileDialog::Kind::Save, "CSV", {"csv"}, chart.name + ".csv", ""});
  // No chosen path means there is nothing to write, so this ends without a message.
  if (!chosen) return;
  // Through a temporary sibling: a failed write leaves the chosen file as it was.
  if (auto r = files::write_atomic(*chosen, production::palette_to_csv(chart), files::Links::Follow); !r) {
    toast_err("Couldn't save the chart: " + r.error());
    return;
  }
  toast("Saved " + text::utf8::lossy(chosen->filename().string()));
}

// Draws the name and lines fields and, on the button, either corrects a built-in chart or adds a
// new one. Returns true only when something was stored. On a parse error the typed lines stay in
// place for the user to mend, with the reason shown above the button from the next frame on.
bool App::chart_import(const std::vector<production::Palette>& builtins) {
  dlg::heading_with_note("Add your own from CSV",
                         "One thread per line: number,name,#rrggbb or number,name,r,g,b. A header line is fine. To "
                         "correct a built-in chart from your own spools, give its name: matching codes take your "
                         "names and colours, and the codes stay the chart's.");
  ImGui::SetNextItemWidth(NAME_W);
  w::text_field("##chart_name", "Chart name", forms.chart_name);
  ImGui::SameLine();
  const std::string choose = ui::icons::label(ui::icons::glyph(dlg::GLYPH_FOLDER), "Choose a CSV file\u2026");
  if (w::button(choose.c_str())) choose_chart_file();
  // The lines: a field that scrolls itself, with its hint while empty.
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::PushID("csv");
  w::text_area("##chart_csv", "CSV lines", forms.chart_csv, ImVec2(width, CSV_MAX_H));
  ImGui::PopID();
  if (forms.chart_csv.empty()) {
    // Asks for the rectangle of the last item, so no other widget may be drawn between the text
    // area and this hint.
    const ImVec2 at = ImGui::GetItemRectMin();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    w::paint_text(ImVec2(at.x + pad.x, at.y + pad.y), ui::theme::Family::Proportional, 13, palette().weak_text,
                  "1001,Snow White,#ffffff");
  }
  if (forms.chart_error) dlg::note(dlg::GLYPH_WARNING, palette().error, *forms.chart_error);
  const bool ready = dlg::has_lines(forms.chart_csv);
  const std::optional<std::string> correct = dlg::chart_to_correct(forms.chart_name, builtins);
  // The caption tells the user beforehand which of the two the button will do, and changes as the
  // name is typed.
  const std::string caption = correct ? "Correct " + *correct : "Add chart";
  if (!ready) ImGui::BeginDisabled();
  const bool go = dlg::plain_button(caption.c_str());
  if (!ready) ImGui::EndDisabled();
  if (!go || !ready) return false;
  if (correct) {
    // The search always finds its chart: correct was taken from this same list, in the same
    // spelling.
    const auto chart = std::ranges::find(builtins, *correct, &production::Palette::name);
    auto fixes = production::palette_fixes_from_csv(*chart, forms.chart_csv);
    if (!fixes) {
      forms.chart_error = fixes.error();
      return false;
    }
    library.fix_palette(fixes->fixes);
    toast(dlg::corrected_toast(fixes->fixes.size(), chart->name, fixes->already_matching));
  } else {
    auto p = production::palette_from_csv(forms.chart_name, forms.chart_name, forms.chart_csv);
    if (!p) {
      forms.chart_error = p.error();
      return false;
    }
    // The message is put together before the chart is moved into the library, as p is left without
    // its contents afterwards.
    toast("Added " + p->name + " (" + std::to_string(p->threads.size()) + " threads)");
    library.palettes.push_back(std::move(*p));
  }
  // Only the lines and the error are cleared. The name stays, so another batch of corrections to
  // the same chart can follow.
  forms.chart_csv.clear();
  forms.chart_error.reset();
  return true;
}

void App::choose_chart_file() {
  auto chosen = ask_file({platform::FileDialog::Kind::Open, "CSV", {"csv", "txt"}, "", ""});
  if (!chosen) return;
  auto text = dlg::read_chart_csv(*chosen);
  if (!text) {
    // Old lines are dropped on a failed read, so they can't be added by mistake under the
    // impression that they came from the chosen file.
    forms.chart_csv.clear();
    forms.chart_error = text.error();
    return;
  }
  forms.chart_csv = std::move(*text);
  // A name the user typed is kept; only an empty field or the default gives way to the file's
  // stem.
  if (forms.chart_name.empty() || forms.chart_name == DEFAULT_CHART_NAME) forms.chart_name = dlg::chart_stem(*chosen);
}

bool App::styles_section() {
  dlg::heading_with_note("Stitch styles", "Apply styles from an object's panel, and save your own there too.");
  std::vector<production::SavedStyle> styles = production::builtin_styles();
  const std::size_t b = styles.size();
  styles.insert(styles.end(), library.styles.begin(), library.styles.end());
  std::optional<std::size_t> remove;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const auto& s = styles[i];
    const std::size_t layers = s.params.underlay.size();
    const std::string note = std::string(design::params::style_label(s.style)) + ", spacing " +
                             fixed2(s.params.spacing) + " mm, " + std::to_string(layers) + " underlay layer" +
                             dlg::plural(layers);
    ImGui::PushID(static_cast<int>(i));
    dlg::list_row(s.name, note, [&] {
      // The index test comes first, so the trash button is neither drawn nor clickable on a
      // built-in style. As with the charts, subtracting b turns the row into an index into
      // library.styles.
      if (i >= b && trash("Remove this style")) remove = i - b;
    });
    ImGui::PopID();
  }
  // Covers both an untouched list and an index past the end; in either case nothing changed and no
  // save is needed.
  if (!remove || *remove >= library.styles.size()) return false;
  library.styles.erase(library.styles.begin() + static_cast<std::ptrdiff_t>(*remove));
  return true;
}

bool App::patches_section() {
  dlg::heading_with_note("Patch templates", "Make your own in Object, New patch: set the size and save it as a template.");
  std::vector<production::PatchTemplate> patches = production::builtin_patches();
  const std::size_t b = patches.size();
  patches.insert(patches.end(), library.patches.begin(), library.patches.end());
  std::optional<std::size_t> remove;
  // Sizes are stored once and only formatted in the user's unit, so switching units doesn't alter
  // a template.
  const production::Units u = library.units;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const auto& p = patches[i];
    const std::string note = std::string(shape_label(p.spec.kind)) + ", " + production::fmt(u, p.width) + " \u00d7 " +
                             production::fmt(u, p.height) + ", " + production::fmt(u, p.border) + " border" +
                             (p.precut ? ", precut" : "");
    ImGui::PushID(static_cast<int>(i));
    dlg::list_row(p.name, note, [&] {
      // Removal is held back until the loop is done and reaches only the user's own templates.
      if (i >= b && trash("Remove this template")) remove = i - b;
    });
    ImGui::PopID();
  }
  if (!remove || *remove >= library.patches.size()) return false;
  library.patches.erase(library.patches.begin() + static_cast<std::ptrdiff_t>(*remove));
  return true;
}

bool App::hoops_section() {
  bool changed = false;
  dlg::heading_with_note("Your hoops",
                         "Enter the sewing field, not the outer frame. On the EOX that's 30 mm less than the frame each way.");
  const production::Units u = library.units;
  std::optional<std::size_t> remove;
  if (library.hoops.empty()) dlg::faint("None saved yet.");
  // There are no built-in hoops in this list, so the row number is the library index and needs no
  // offset.
  for (std::size_t i = 0; i < library.hoops.size(); ++i) {
    const design::Hoop& h = library.hoops[i];
    ImGui::PushID(static_cast<int>(i));
    dlg::list_row(h.name, std::string(hoop_label(h.shape)) + ", " + production::fmt(u, h.width) + " \u00d7 " +
                              production::fmt(u, h.height),
                  [&] {
                    if (trash("Remove this hoop")) remove = i;
                  });
    ImGui::PopID();
  }
  if (remove) {
    // Erasing inside the loop would invalidate the reference h that the row still uses.
    library.hoops.erase(library.hoops.begin() + static_cast<std::ptrdiff_t>(*remove));
    changed = true;
  }
  const design::Hoop& current = design.hoop;
  // Checked after the removal, so deleting the current hoop brings the save button back in the
  // same frame. All four fields must match: the same size under another name counts as a different
  // hoop and can be saved too.
  const bool saved = std::ranges::any_of(library.hoops, [&](const design::Hoop& h) {
    return h.name == current.name && h.width == current.width && h.height == current.height && h.shape == current.shape;
  });
  if (saved) {
    disabled_button("The current hoop is saved");
  } else if (w::button("Save the current hoop to the library")) {
    // Copies exactly the four fields compared above, so the next frame finds the hoop and shows it
    // as saved.
    library.hoops.push_back(design::Hoop{current.name, current.width, current.height, current.shape});
    changed = true;
  }
  return changed;
}

}  // namespace app
