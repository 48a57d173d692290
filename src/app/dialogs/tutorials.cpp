// Tutorials and samples: short step lists, each tied to a sample design, and
// every sample a click away in a tab of its own.
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "fixtures/samples.hpp"
#include "ui/cards.hpp"
#include "ui/widgets.hpp"

namespace app {

namespace dialogs {

// Each entry is a title, the name of its sample and its steps. The sample name goes unchanged
// through the dialog to fixtures::build, so it must be one that build knows, or the button ends in
// an error toast. The table is built on the first call and lives until the program ends, so
// references into it stay valid between frames. A new entry shows up in the dialog's list without
// further changes, as the dialog loops over the table.
const std::vector<Tutorial>& tutorials() {
  static const std::vector<Tutorial> table = {
      {"Logo to stitches",
       "routed-logo",
       {"Drop a flat-colour logo (PNG or JPG) on the window, or use File, Import artwork.",
        "In Auto-digitize, set the finished width and how many thread colours to keep, then Digitize. It runs in the "
        "background; Cancel leaves the design as it was.",
        "Each colour region becomes a fill (holes stay open). Click one and change its stitch type, spacing or stitch "
        "direction on the right: the stitches regenerate straight away.",
        "Open Design, Optimize sewing order to cut colour changes and jumps. Locked objects stay put.",
        "Open the Checks tab on the left. Fix anything red, then Export DST."}},
      {"Draw and reshape by hand",
       "stitch-sampler",
       {"Pick Fill (F), Satin (S) or Run (R) on the left rail and click points on the fabric. Alt-click makes a curve "
        "point. Click the first point to close a fill; double-click or Enter finishes.",
        "Shapes (U) drags out rectangles, ellipses, polygons and stars at an exact size; the options bar shows the size "
        "as you go.",
        "Edit points (A): drag points, double-click a point to switch corner and curve, double-click an edge to add a "
        "point. Choose Handles in the options bar for B\u00e9zier handles; Alt-drag a handle for a sharp corner.",
        "Zoom in for a finer snap grid, down to 0.1 mm. Arrow keys nudge 0.1 mm, Shift+arrow 1 mm. Type exact X, Y, W "
        "and H in the options bar.",
        "Turn a fill's stitches with the diamond handle across it, or the Stitch direction tool (D). The Object menu "
        "has union, subtract, intersect, offset, break apart, split and join, align and group."}},
      {"Lettering and curved text",
       "curved-satin-text",
       {"Pick Lettering (T) and click where the text starts. Type in the panel on the right.",
        "Choose the font there: the built-in sans, any font installed on this computer, or a folder of predigitized "
        "letters added in the Library.",
        "Set the cap height. Under 7 mm the panel suggests small-text settings; under 4 mm letters fill in.",
        "Arc puts the text on a circle, over the top or along the bottom. Kerning, letter and line spacing and "
        "alignment are there too.",
        "Edit points (A) on lettering picks single letters: drag one, or set its offset, size and turn in the options "
        "bar."}},
      {"Names on a grid",
       "personalized-grid",
       {"Add lettering containing {name}, or use Personalize, Add a name lettering.",
        "In Design, Personalize, paste one name per line.",
        "Lay out as a grid puts every name in one hooping, grouped per name. Or export one machine file per name.",
        "The worksheet lists every name's stitch count and needle plan."}},
      {"Fills with holes and overlaps",
       "fills-with-holes",
       {"Fills keep holes open: draw a shape around another and use Object, Combine shapes, With holes; or subtract "
        "one shape from another.",
        "Grow edges on a fill makes it tuck under its neighbour, so no fabric shows between them.",
        "Remove overlaps cuts hidden layers out of lower shapes, keeping a small overlap, so stitches don't pile up.",
        "The density map (thermometer at the bottom left) shows where stitches stack: red is over the limit."}},
      {"Patches and precut applique",
       "bordered-patch",
       {"Object, New patch: pick a template. It adds an applique base (placement line, stop, tack-down) and a satin "
        "border, grouped and locked so the border always sews last.",
        "Add your decoration; drag it between the base and the border in the sequence list.",
        "For a precut blank, keep Precut on: there's no trimming stop. File, Export cutting lines writes an SVG in "
        "millimetres for your cutter, with holes.",
        "On the Poolin EOX, set the Appliqu\u00e9 flag on the colour step after each pause so the frame moves out and "
        "waits for you."}},
      {"Sequence, trims and stops",
       "routed-logo",
       {"The Sequence tab lists objects in sewing order, by colour block. Drag rows to reorder; arrows move whole "
        "colour blocks.",
        "Select an object to set its tie-in and tie-off, trims, how it travels in, a stop after it, and where it "
        "starts and ends (Pick on canvas). The panel says what each will do in this design.",
        "Locked objects keep their place when you optimize.",
        "Play the sew-out in the timeline. Colour by sewing stage (the stack icon) shows underlay, travel and ties; "
        "the scissors icon shows trims and stops."}},
      {"Edit single stitches",
       "precut-applique",
       {"Pick Edit stitches (E) and click an object. Its needle positions appear.",
        "Click or drag a box to select stitches, drag to move them, double-click a line to add one, and Delete to "
        "remove them.",
        "The options bar turns selected stitches into jumps, trims or stops, and splits long stitches or removes tiny "
        "ones.",
        "Hand edits are kept: changing the object's settings won't regenerate it until you choose Discard hand edits.",
        "Imported DST/PES/JEF files come in as plain stitches you can edit the same way."}},
  };
  return table;
}

// Clamps a remembered index to the table: with eight tutorials, 3 stays 3 and 12 becomes 7. The
// table must keep at least one entry, because size() - 1 would wrap round on an empty one and the
// clamp would let any index through.
std::size_t tutorial_shown(std::size_t index) { return std::min(index, tutorials().size() - 1); }

// The order here is the order of the buttons under "All samples". The views point at string
// literals, so they remain valid after the dialog closes. A sample that no tutorial uses, such as
// "compensated-overlaps", can be reached from the dialog only through this list.
const std::vector<std::string_view>& sample_names() {
  static const std::vector<std::string_view> names = {"stitch-sampler", "curved-satin-text", "fills-with-holes",
                                                      "compensated-overlaps", "bordered-patch", "precut-applique",
                                                      "routed-logo", "personalized-grid"};
  return names;
}

}  // namespace dialogs

namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

constexpr float LIST_W = 240, ENTRY_H = 30, COLUMN_GAP = 16, TITLE_PT = 13, TITLE_GAP = 4, NUMBER_BOX = 18,
                BUTTON_GAP = 8, SECTION_GAP = 10;

// One tutorial's title, numbered steps and its sample's button; the sample
// when that button was clicked.
std::optional<std::string_view> tutorial_column(const dlg::Tutorial& t, float width) {
  dlg::semibold(t.title, TITLE_PT, palette().strong_text, width);
  ImGui::Dummy(ImVec2(0, TITLE_GAP));
  for (std::size_t s = 0; s < t.steps.size(); ++s) {
    const float x0 = ImGui::GetCursorPosX();
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().faint_text));
    ImGui::TextUnformatted((std::to_string(s + 1) + ".").c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine(x0 + NUMBER_BOX);
    // The wrap position is measured in the window's own coordinates, hence the cursor's position
    // plus the room left. The floor of 1 matters when the column is narrower than the number box:
    // a width of 10 would give -8, a wrap position to the left of the text's start.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(width - NUMBER_BOX, 1.0f));
    ImGui::BeginGroup();
    w::text(t.steps[s]);
    ImGui::EndGroup();
    ImGui::PopTextWrapPos();
  }
  ImGui::Dummy(ImVec2(0, BUTTON_GAP));
  const std::string open = "Open the sample: " + std::string(fixtures::title(t.sample));
  // The click is handed back instead of acted on here, because this runs while the dialog is still
  // being drawn.
  if (dlg::plain_button(open.c_str())) return t.sample;
  return std::nullopt;
}

}  // namespace

// Draws the list, the chosen tutorial and the sample buttons through two callbacks given to
// `shell`. A click on a sample, in the column or among the buttons, is only noted in `chosen`; the
// opening waits until `shell` has returned.
void App::tutorials_dialog() {
  std::optional<std::string_view> chosen;
  const auto body = [&](float width) {
    // Read once before the rows are drawn. A click below changes forms.tutorial_index, but the
    // highlight and the column keep to `shown` for the rest of this frame and follow in the next
    // one.
    const std::size_t shown = dlg::tutorial_shown(forms.tutorial_index);
    const auto& table = dlg::tutorials();
    ImGui::BeginGroup();
    for (std::size_t i = 0; i < table.size(); ++i) {
      // The row number goes into the ImGui ID, so two tutorials with the same title would still be
      // separate items.
      ImGui::PushID(static_cast<int>(i));
      const bool clicked = ImGui::Selectable(table[i].title, i == shown, 0, ImVec2(LIST_W, ENTRY_H));
      // register_item has to stay on the left of the `||`. It is then called for each row in each
      // frame; on the right it would be skipped in the frame of a click. Its own true result
      // selects the row just as a click does.
      if (w::register_item(w::Role::Button, table[i].title, i == shown) || clicked) forms.tutorial_index = i;
      ImGui::PopID();
    }
    ImGui::EndGroup();
    ImGui::SameLine(0, COLUMN_GAP);
    ImGui::BeginGroup();
    // The column gets what the list and the gap leave: a body 700 wide gives 700 - 240 - 16 = 444.
    if (auto s = tutorial_column(table[shown], width - LIST_W - COLUMN_GAP)) chosen = s;
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(0, SECTION_GAP));
    w::hairline();
    dlg::heading("All samples");
    // Taken at the start of the first row, so it is the body's right edge in the same window
    // coordinates that GetCursorPosX returns in the loop.
    const float right = ImGui::GetCursorPosX() + width;
    for (std::size_t i = 0; i < dlg::sample_names().size(); ++i) {
      const std::string_view name = dlg::sample_names()[i];
      const std::string caption(fixtures::title(name));
      // Wrap before a button that would pass the body's right edge.
      if (i > 0) {
        // SameLine comes first because only then does the cursor stand where the next button would
        // start. If the button doesn't fit, NewLine drops to the next row. With the edge at 708, a
        // cursor at 600 and a button 120 wide, 720 is past the edge and the button wraps.
        ImGui::SameLine();
        if (ImGui::GetCursorPosX() + dlg::plain_width(caption) > right) ImGui::NewLine();
      }
      if (dlg::plain_button(caption.c_str())) chosen = name;
    }
  };
  const auto footer = [&](float) {
    // The width is needed before the button is drawn, so the caption measured here must be the
    // same as the one drawn inside.
    w::push_right(dlg::primary_width("Close"), [&] {
      if (primary(true, "Close")) forms.dialog = Dialog::None;
    });
  };
  shell(Dialog::Tutorials, body, footer);
  // Opening a sample closes the dialog, may push a tab and replaces the active design. Doing it
  // after `shell` keeps the document from changing halfway through the dialog's drawing.
  if (chosen) open_sample(*chosen);
}

// `name` is used again for the toast, after the design has been replaced, so it must not point
// into the active design or anything else replaced on the way. The views from the sample lists
// point at literals and meet this.
void App::open_sample(std::string_view name) {
  forms.dialog = Dialog::None;
  // The sample is built before any tab is touched. If that fails, the dialog is closed and the
  // error shown, but the tabs and the active design are as they were.
  auto sample = fixtures::build(name, fonts);
  if (!sample) {
    toast_err("That sample is missing");
    return;
  }
  // Must run before set_design, which fills whichever document is active. An untouched tab is used
  // again; otherwise the current document is put away and a fresh one becomes active, so the
  // user's work isn't replaced.
  tab_for_opening();
  set_design(std::move(*sample));
  // The sample belongs to no file on disk. With no path, tab_with_file passes over this tab when
  // it looks for an open file.
  path.reset();
  toast("Opened the sample \u201c" + std::string(fixtures::title(name)) + "\u201d");
}

}  // namespace app
