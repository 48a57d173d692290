// The view of several selected objects: their heading, the thread card, one
// stitch type for all, the shared settings, and the commands on the selection
// as a whole (arranging, combining shapes, sequencing).
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/panels/status_bar.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "ops/arrange.hpp"
#include "ops/region.hpp"
#include "ui/cards.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using ui::theme::palette;

constexpr float HEADING_PT = 15, ICON_BUTTON = 32, HEADING_GAP = 4;
constexpr char32_t GROUP_GLYPH = 0xE2E2, UNGROUP_GLYPH = 0xE2E4, BRANCH_GLYPH = 0xE278, KEEP_GLYPH = 0xE2FA,
                   FREE_GLYPH = 0xE306;
// Spacing evenly needs objects between the two that stay.
constexpr std::size_t SPACING_MIN = 3;

// Both tables below fill `tip` from string literals. It is a view, so text built at run time would
// have to outlive the command.
struct IconCommand {
  char32_t glyph;
  std::string_view tip;
};

// The align buttons, in the order of their modes.
constexpr IconCommand ALIGNS[] = {
    {0xE50E, "Align left edges"},  {0xE50A, "Align centres across"}, {0xE510, "Align right edges"},
    {0xE512, "Align top edges"},   {0xE50C, "Align centres down"},   {0xE506, "Align bottom edges"},
};

// The operation is stored beside its icon, so rows of BOOLEANS can be reordered freely. ALIGNS
// differs: there the position in the table is the mode.
struct BooleanCommand {
  IconCommand icon;
  polyops::BoolOp op;
};
constexpr BooleanCommand BOOLEANS[] = {
    {{0xE87E, "Union"}, polyops::BoolOp::Union},
    {{0xEBD6, "Subtract the front shapes from the back one"}, polyops::BoolOp::Subtract},
    {{0xE2D2, "Keep only the overlap"}, polyops::BoolOp::Intersect},
    {{0xE882, "Remove the overlap"}, polyops::BoolOp::Exclude},
};

// Returns true in the frame of the click. `first` marks the opening button of a run, which has no
// button before it to sit beside.
bool icon_button(const IconCommand& c, bool first) {
  wrap_next(ICON_BUTTON, first);
  return w::icon_button_sized(ui::icons::glyph(c.glyph), c.tip, false, ICON_BUTTON).clicked;
}

std::string glyph_caption(char32_t glyph, std::string_view caption) {
  return ui::icons::label(ui::icons::glyph(glyph), caption);
}

// Adds up the points of the selected objects' blocks: two blocks of 10 and 5 points give 15. An
// object without blocks adds nothing. The ids go into an IdSet once, so each object costs a binary
// search instead of a walk through the selection.
std::uint64_t stitches_together(const App& app) {
  std::uint64_t n = 0;
  const IdSet chosen(app.selection);
  for (const design::EmbObject& o : app.design.objects) {
    if (!chosen.has(o.id) || !o.blocks) continue;
    for (const auto& b : *o.blocks) n += b.points.size();
  }
  return n;
}

// `grouped` changes nothing but the wording: three objects give "3 objects" or "3 objects,
// grouped". The pushed colour and font must both be popped before the stitch note, or it would be
// drawn in the heading's style.
void heading(const App& app, bool grouped) {
  const std::string count = fill("{} objects{}", {num(app.selection.size()), grouped ? ", grouped" : ""});
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, HEADING_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(w::col(palette().strong_text)));
  w::text(count);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  const std::string together = fill("{} stitches together", {panels::format_thousands(stitches_together(app))});
  wrap_next(w::text_size(ui::theme::Family::Proportional, NOTE_PT, together).x, false);
  ImGui::AlignTextToFramePadding();
  note(together, palette().faint_text);
  ImGui::Dummy(ImVec2(0, HEADING_GAP));
  w::hairline();
}

// Offers the styles that all the selected objects allow, and draws no card when they share none.
// The body only reports the tile clicked; objects are changed after the card is done.
void style_card(App& app) {
  const std::vector<Style> styles = common_styles(app.design, app.selection);
  if (styles.empty()) return;
  const std::optional<Style> current = common_style(app.design, app.selection);
  const std::string summary(current ? design::params::style_label(*current) : w::MIXED);
  // The body returns an optional and the card wraps it in another. `value_or` flattens the two, so
  // a body that gave no result and a body without a click both end as nullopt.
  const std::optional<Style> picked =
      w::card_showing("card_style_multi", "Stitch type", true, summary, [&] { return style_tiles(styles, current); })
          .value_or(std::nullopt);
  if (!picked) return;
  for (std::uint64_t id : app.selection) {
    design::EmbObject* o = app.design.find(id);
    // An id without an object is passed over, and objects that already have the picked style are
    // left alone.
    if (o && o->style != *picked) o->set_style(*picked);
  }
  app.mark_edited();
}

// What the arrange card asked for.
struct Arrange {
  std::optional<ops::AlignMode> align;
  // Empty when no spacing was asked for, true for across, false for down. Test it with has-value
  // first, as arrange_card does, because false is a real request.
  std::optional<bool> space_across;
  bool group = false, ungroup = false;
};

// The body records what was clicked and the design is changed afterwards, so objects and groups
// stay put while the buttons are being drawn.
void arrange_card(App& app, bool grouped) {
  const bool can_space = app.selection.size() >= SPACING_MIN;
  const Arrange a = w::card("card_arrange", "Arrange", true, [&] {
                      Arrange out;
                      for (std::size_t i = 0; i < std::size(ALIGNS); ++i) {
                        // The index becomes the mode, so ALIGNS must keep the order of
                        // ops::AlignMode. Index 3, "Align top edges", becomes the mode with value
                        // 3.
                        if (icon_button(ALIGNS[i], i == 0)) out.align = static_cast<ops::AlignMode>(i);
                      }
                      if (small_button("Space across", can_space)) out.space_across = true;
                      wrap_next(small_button_width("Space down"), false);
                      if (small_button("Space down", can_space)) out.space_across = false;
                      const std::string caption =
                          grouped ? glyph_caption(UNGROUP_GLYPH, "Ungroup") : glyph_caption(GROUP_GLYPH, "Group");
                      wrap_next(small_button_width(caption), false);
                      // The conditional yields a reference to one of the two flags, so a click
                      // sets `ungroup` for a grouped selection and `group` otherwise.
                      if (small_button(caption)) (grouped ? out.ungroup : out.group) = true;
                      return out;
                    }).value_or(Arrange{});
  // One command is carried out per frame, the first that matches in this chain.
  if (a.align) {
    ops::align(app.design, app.selection, *a.align);
  } else if (a.space_across) {
    ops::distribute(app.design, app.selection, *a.space_across);
  } else if (a.ungroup) {
    // Ungrouping clears the group of the selected objects alone; an object outside the selection
    // keeps its own.
    for (std::uint64_t id : app.selection) {
      if (design::EmbObject* o = app.design.find(id)) o->group.reset();
    }
  } else if (a.group) {
    ops::group(app.design, app.selection);
  } else {
    // A frame without a request leaves here, so that merely drawing the card doesn't mark the
    // design as edited.
    return;
  }
  app.prune_selection();
  app.mark_edited();
}

// What the combine card asked for.
struct Combine {
  std::optional<polyops::BoolOp> boolean;
  bool with_holes = false;
  std::optional<bool> offset_overlaps;  // the offset dialog, removing overlaps or not
};

// Works in two steps like arrange_card: the body collects a request, and the shapes are touched
// once the card has returned.
void combine_card(App& app) {
  const Combine c =
      w::card("card_combine", "Combine shapes", true, [&] {
        Combine out;
        for (std::size_t i = 0; i < std::size(BOOLEANS); ++i) {
          if (icon_button(BOOLEANS[i].icon, i == 0)) out.boolean = BOOLEANS[i].op;
        }
        // Passes false to wrap_next, as these captions always follow the row of boolean icons.
        const auto button = [](std::string_view caption, std::string_view tip) {
          wrap_next(small_button_width(caption), false);
          return small_button(caption, true, tip);
        };
        if (button("With holes", "Combine into one object; overlaps become holes")) out.with_holes = true;
        if (button("Remove overlaps\u2026", "Stop layers stacking up, keeping a small overlap")) {
          out.offset_overlaps = true;
        }
        // Both this button and "Remove overlaps" open the offset dialog. The value tells them
        // apart, so false here still means that the dialog was asked for.
        if (button("Offset\u2026", {})) out.offset_overlaps = false;
        faint_note("Back to front in sewing order. The result keeps the back shape's settings.");
        return out;
      }).value_or(Combine{});
  if (c.boolean) app.boolean(*c.boolean);
  if (c.with_holes) {
    // The selection is replaced by the combined object when `op` returns an id. Without one, this
    // function leaves the selection as it is.
    if (auto id = app.op("Combined: overlaps are now holes",
                         [](design::Design& d, const std::vector<std::uint64_t>& ids) { return ops::combine(d, ids); })) {
      app.selection = {*id};
    }
  }
  if (c.offset_overlaps) {
    // Nothing is offset here: the form is told which variant was chosen and the dialog takes over.
    app.forms.offset_overlaps = *c.offset_overlaps;
    app.forms.dialog = Dialog::Offset;
  }
}

void sequence_multi_card(App& app) {
  struct Out {
    bool branch = false;
    // Three states: empty leaves the objects' locks alone, true locks them, false frees them. A
    // plain bool would unlock the selection in each frame without a click.
    std::optional<bool> locked;
  };
  const Out o = w::card("card_seq_multi", "Sequence", true, [&] {
                  Out out;
                  out.branch = small_button(glyph_caption(BRANCH_GLYPH, "Branch: one thread, no trims"), true,
                                            "Sew these one after another, travelling inside the shapes instead of "
                                            "trimming");
                  const std::string keep = glyph_caption(KEEP_GLYPH, "Keep in place");
                  const std::string free = glyph_caption(FREE_GLYPH, "Let optimize move them");
                  if (small_button(keep, true, "Optimization won't move these")) out.locked = true;
                  wrap_next(small_button_width(free), false);
                  if (small_button(free)) out.locked = false;
                  return out;
                }).value_or(Out{});
  if (o.branch) app.branch_selection();
  if (o.locked) {
    // Writes the lock into each selected object and leaves the rest of its sequence settings, such
    // as ties and trims, untouched.
    for (std::uint64_t id : app.selection) {
      if (design::EmbObject* obj = app.design.find(id)) obj->seq.locked = *o.locked;
    }
    app.mark_edited();
  }
}

}  // namespace

// Starts from the styles the first chosen object allows and strikes out those another one refuses.
// If the first allows A, B and C and the second B, C and D, the result is B, C. The order is that
// of the first object's list, and "first" means first in the design, not in the selection.
std::vector<Style> common_styles(const design::Design& design, std::span<const std::uint64_t> selection) {
  std::vector<const design::EmbObject*> chosen;
  const IdSet ids(selection);
  for (const design::EmbObject& o : design.objects) {
    if (ids.has(o.id)) chosen.push_back(&o);
  }
  // `front()` below needs at least one object; an empty selection, or one whose ids match nothing,
  // ends here.
  if (chosen.empty()) return {};
  const auto first = design::allowed_styles(chosen.front()->shape.kind());
  std::vector<Style> out(first.begin(), first.end());
  for (const design::EmbObject* o : chosen) {
    std::erase_if(out, [&](Style s) { return !design::style_allowed(o->shape.kind(), s); });
  }
  return out;
}

void multi_properties(App& app) {
  // Nothing before the arrange card changes the groups.
  const bool grouped = app.selection_is_one_group();
  heading(app, grouped);
  thread_card(app);
  style_card(app);
  // The common style is worked out again here, after style_card, so a stitch type picked in this
  // frame already decides which settings are shown.
  multi_settings(app, common_style(app.design, app.selection));
  arrange_card(app, grouped);
  combine_card(app);
  sequence_multi_card(app);
}

}  // namespace app::properties
