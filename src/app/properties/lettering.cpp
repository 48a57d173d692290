// The lettering card: the text, its font, size advice with one-click fixes,
// the layout rows and personalization, edited on a working copy that is
// written back once at the end of the frame.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "lettering/lettering.hpp"
#include "production/apply.hpp"
#include "production/presets.hpp"
#include "text/path.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using lettering::STITCH_FONT_PREFIX;
using ui::theme::palette;

// The text field shows two rows.
constexpr float TEXT_ROWS = 2;
// The font drop-down: its menu's greatest height, and the room it leaves at the row's end.
constexpr float FONT_MENU_MAX_HEIGHT = 380, FONT_FACE_INSET = 8;
// Outline fonts listed at most: a system can hold thousands.
constexpr std::size_t FONT_MENU_LIMIT = 400;
// Cap heights (mm) that change the advice.
constexpr double TOO_SMALL_MM = 4, SMALL_TEXT_MM = 7, LONG_SATIN_MM = 25;
// An arc's first radius: four cap heights, never tighter than 20 mm.
constexpr double ARC_PER_HEIGHT = 4, ARC_MIN_RADIUS = 20;
constexpr char32_t PERSONALIZE_GLYPH = 0xE4D6;

// Both style names are matched letter for letter, en dash included, in apply_named_style; a name
// found nowhere changes nothing and shows no message.
constexpr std::string_view SMALL_TEXT_STYLE = "Small text satin (4\u20137 mm)";
constexpr std::string_view TATAMI_STYLE = "Light tatami";
constexpr std::string_view FOLDER_TITLE = "Folder with letter files named U+0041.dst and a font.json";

const w::Param CAP_HEIGHT{12, {4, 60}, {2, 300}, "Cap height", "Height of capital letters.", 0.1, {}, w::Unit::Length};
const w::Param LETTER_SPACING{0, {-2, 5}, {-10, 50}, "Letter spacing", "Extra space between letters.", 0.05, {},
                              w::Unit::Length};
const w::Param LINE_SPACING{1.2, {0.8, 2}, {0.5, 4}, "Line spacing",
                            "Distance between lines, as a multiple of the cap height.", 0.01, {}, w::Unit::Factor};
const w::Param ROTATION{0, {-90, 90}, {-180, 180}, "Rotation", "Turns the lettering as a whole.", 0.5, {},
                        w::Unit::Angle};
const w::Param ARC_RADIUS{std::nullopt, {10, 200}, {5, 1000}, "Arc radius", "", 0.2, {}, w::Unit::Length};

// Whether the text holds `wanted`, given in lower case, ignoring ASCII case.
bool holds(std::string_view s, std::string_view wanted) {
  // The projection lowers the characters of `s` alone, so capitals in `wanted` would never match.
  // An empty `wanted` gives an empty range and so counts as not found, which is why font_matches
  // tests for an empty search first.
  return !std::ranges::search(s, wanted, {}, [](char c) { return text::ascii_lower(c); }).empty();
}

// The folder part of a font value that carries the stitch-font prefix; nothing for the built-in
// font (no value) and for outline fonts (a plain path). The view points into the string inside
// `font`, so it must not outlive that string or a change to it.
std::optional<std::string_view> stitch_folder(const std::optional<std::string>& font) {
  if (!font || !font->starts_with(STITCH_FONT_PREFIX)) return std::nullopt;
  return std::string_view(*font).substr(STITCH_FONT_PREFIX.size());
}

// The stitch font the lettering uses, loaded once through the cache.
const lettering::StitchFont* loaded_stitch_font(App& app, const design::Lettering& l) {
  // Null both for fonts that aren't stitch fonts and for a stitch folder that can't be loaded;
  // size_advice treats the two alike and falls back on its general limits.
  const auto folder = stitch_folder(l.font);
  return folder ? app.fonts.stitch_font(std::string(*folder)) : nullptr;
}

// What the card body asks of the panel.
struct Requests {
  // Set while the card is drawn and acted on by lettering_card afterwards: the folder choice
  // before the working copy is written back, the other three after it.
  bool choose_folder = false, small_text = false, tatami = false, personalize = false;
};

// A text field with a hint, growing with its text.
void search_field(std::string& text) {
  ImGui::SetNextItemWidth(-FLT_MIN);
  w::text_field("##search", "Search fonts", text, "Search fonts");
}

// Each pick goes straight into the working copy: no value for the built-in sans, prefix and folder
// for a stitch font, the bare file path for an outline font. The search narrows the outline fonts
// only; the entries above the separator stay listed whatever is typed.
void font_menu(App& app, design::Lettering& l, Requests& req) {
  search_field(app.font_search);
  if (menu_entry(lettering::BUILTIN_SANS, !l.font)) l.font.reset();
  for (const StitchChoice& c : stitch_choices(app)) {
    const std::string value = std::string(STITCH_FONT_PREFIX) + c.folder;
    if (menu_entry(fill("{} (predigitized)", {c.name}), l.font == value)) l.font = value;
  }
  if (w::selectable("Add a predigitized font folder\u2026", false)) req.choose_folder = true;
  ImGui::Separator();
  for (std::size_t i : font_matches(app.system_fonts, app.font_search)) {
    const std::string& path = app.system_fonts[i];
    // Two font files in different folders can share a stem and so a caption; the index keeps their
    // ids apart. It is the place in system_fonts, not in the filtered list, so an entry's id stays
    // the same while the search narrows.
    ImGui::PushID(static_cast<int>(i));
    if (menu_entry(outline_name(path), l.font == path)) l.font = path;
    ImGui::PopID();
  }
}

void font_row(App& app, design::Lettering& l, Requests& req) {
  row_caption("Font");
  const std::string shown = font_display(app, l.font);
  // ImGui reads a width of 0 as the default and a negative one as a distance from the right edge,
  // so in a very narrow panel the width is held at 1 pixel.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - FONT_FACE_INSET, 1.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, FONT_MENU_MAX_HEIGHT));
  const bool open = ImGui::BeginCombo("##font", shown.c_str());
  w::register_item(w::Role::ComboBox, fill("Font {}", {shown}));
  if (open) {
    font_menu(app, l, req);
    ImGui::EndCombo();
  }
}

void font_note(App& app, const design::Lettering& l) {
  if (const auto folder = stitch_folder(l.font)) {
    const lettering::StitchFont* f = app.fonts.stitch_font(std::string(*folder));
    if (!f) {
      faint_note("This predigitized font folder couldn't be read.");
    } else {
      faint_note(fill("{}: {}", {f->name, f->license.empty() ? "no licence given in font.json" : f->license}));
    }
  } else if (l.font) {
    faint_note("Outline font, stitched by Velmora. Check its licence allows embroidery.");
  }
}

void advice_rows(App& app, const design::Lettering& l, Style style, Requests& req) {
  const std::optional<SizeAdvice> advice = size_advice(loaded_stitch_font(app, l), l.height, style);
  if (!advice) return;
  if (!advice->warning) {
    faint_note(advice->text);
    return;
  }
  warn(advice->text);
  // The && keeps a button from being drawn unless its fix was advised, so at most one of the two
  // shows. The click is only recorded, since a style is applied to the object, not to the working
  // copy.
  if (advice->fix == SizeFix::SmallText && small_button("Use small-text settings")) req.small_text = true;
  if (advice->fix == SizeFix::Tatami && small_button("Use tatami fill")) req.tatami = true;
}

void baseline_rows(design::Lettering& l, bool inches) {
  bool arc = std::holds_alternative<design::BaselineArc>(l.baseline);
  if (w::choice<bool>("Baseline", arc, {{false, "Straight"}, {true, "Arc"}})) {
    // Runs only when the choice changes, so an existing arc keeps its radius and side. Going to
    // Straight drops both, and coming back starts again at arc_radius of the current height, over
    // the top.
    l.baseline = arc ? design::Baseline{design::BaselineArc{arc_radius(l.height), false}}
                     : design::Baseline{design::BaselineStraight{}};
  }
  auto* a = std::get_if<design::BaselineArc>(&l.baseline);
  if (!a) return;
  w::param(a->radius, ARC_RADIUS, inches, false);
  w::choice<bool>("Arc side", a->inside, {{false, "Over the top"}, {true, "Along the bottom"}});
}

void adjustments_row(design::Lettering& l) {
  if (l.glyphs.empty()) {
    faint_note("Pick single letters with the points tool (A) to move, scale or turn them.");
    return;
  }
  const std::string text = adjusted_letters(l.glyphs.size());
  w::faint(text);
  w::register_item(w::Role::Label, text);
  wrap_next(small_button_width("Reset letters"), false);
  if (small_button("Reset letters")) l.glyphs.clear();
}

void personalize_row(design::Lettering& l, Requests& req) {
  if (small_button("Insert {name} field", true, "A placeholder filled in for each name when you personalize")) {
    l.text += "{name}";
  }
  const std::string caption = ui::icons::label(ui::icons::glyph(PERSONALIZE_GLYPH), "Personalize\u2026");
  wrap_next(small_button_width(caption), false);
  if (small_button(caption)) req.personalize = true;
}

Requests card_body(App& app, design::Lettering& l, Style style, bool inches) {
  Requests req;
  const float line = ImGui::GetTextLineHeight();
  const float pad = 2 * ImGui::GetStyle().FramePadding.y;
  w::text_area("##lettering_text", "Lettering text", l.text,
               ImVec2(ImGui::GetContentRegionAvail().x, TEXT_ROWS * line + pad));
  font_row(app, l, req);
  font_note(app, l);
  w::param(l.height, CAP_HEIGHT, inches, false);
  advice_rows(app, l, style, req);
  w::param(l.letter_spacing, LETTER_SPACING, inches, false);
  w::param(l.line_spacing, LINE_SPACING, false, false);
  row_caption("Kerning");
  w::checkbox(l.kerning, "Use the font's pairs");
  w::choice<design::Align>("Align", l.align,
                           {{design::Align::Left, "Left"}, {design::Align::Center, "Centre"},
                            {design::Align::Right, "Right"}});
  w::param(l.rotation, ROTATION, false, false);
  baseline_rows(l, inches);
  adjustments_row(l);
  personalize_row(l, req);
  return req;
}

// The chosen folder loaded, listed once in the library and selected in the copy.
void add_font_folder(App& app, design::Lettering& working) {
  platform::FileDialog dialog;
  dialog.kind = platform::FileDialog::Kind::Folder;
  dialog.title = FOLDER_TITLE;
  const auto folder = app.ask_file(dialog);
  if (!folder) return;
  const std::string path = folder->string();
  auto font = lettering::StitchFont::load(path);
  if (!font) {
    app.toast_err(fill("That folder isn't a predigitized font: {}", {font.error()}));
    return;
  }
  auto& listed = app.library.stitch_fonts;
  if (std::ranges::find(listed, path) == listed.end()) listed.push_back(path);
  working.font = std::string(STITCH_FONT_PREFIX) + path;
  // Has to come before the move in the next statement, after which the font's name and letters
  // can't be relied on.
  app.toast(fill("Added {} ({} letters)", {font->name, num(font->len())}));
  // Replaces an entry already held for that path, so choosing a folder again puts the freshly
  // loaded font in its place. The key is the bare path, without the prefix that the lettering's
  // value carries.
  app.fonts.fonts.insert_or_assign(path, std::move(*font));
}

// The first style of that name, built-in before the library's, applied.
void apply_named_style(App& app, design::EmbObject& o, std::string_view name) {
  std::vector<production::SavedStyle> styles = production::builtin_styles();
  styles.insert(styles.end(), app.library.styles.begin(), app.library.styles.end());
  const auto it = std::ranges::find_if(styles, [&](const production::SavedStyle& s) { return s.name == name; });
  if (it == styles.end()) return;
  production::apply_style(o, *it);
  app.mark_edited();
}

}  // namespace

// Trailing slashes go first, as the part after the last slash would otherwise be empty:
// "/fonts/script/" becomes "/fonts/script" and gives "script". A name without a slash comes back
// whole.
std::string folder_name(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  const auto slash = folder.rfind('/');
  return std::string(slash == std::string_view::npos ? folder : folder.substr(slash + 1));
}

std::string outline_name(std::string_view path) {
  return std::filesystem::path(path).stem().string();
}

std::vector<StitchChoice> stitch_choices(App& app) {
  std::vector<StitchChoice> out;
  auto add = [&](const std::string& folder) {
    const lettering::StitchFont* f = app.fonts.stitch_font(folder);
    out.push_back({folder, f ? f->name : folder_name(folder)});
  };
  for (const std::string& folder : app.resource_fonts) add(folder);
  for (const std::string& folder : app.library.stitch_fonts) add(folder);
  return out;
}

std::string font_display(App& app, const std::optional<std::string>& font) {
  if (!font) return std::string(lettering::BUILTIN_SANS);
  if (const auto folder = stitch_folder(font)) {
    const lettering::StitchFont* f = app.fonts.stitch_font(std::string(*folder));
    return f ? f->name : folder_name(*folder);
  }
  return outline_name(*font);
}

// Returns indexes into `fonts`, in their order. The limit counts matches, not fonts looked at, so
// a search still reaches the 1000th font when fewer than 400 before it match. The whole path is
// searched, so a folder's name matches too.
std::vector<std::size_t> font_matches(const std::vector<std::string>& fonts, std::string_view search) {
  const std::string wanted = text::ascii_lower(search);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < fonts.size() && out.size() < FONT_MENU_LIMIT; ++i) {
    if (wanted.empty() || holds(fonts[i], wanted)) out.push_back(i);
  }
  return out;
}

std::optional<SizeAdvice> size_advice(const lettering::StitchFont* font, double h, Style style) {
  // A stitch font judges the height itself: its own limits replace the general ones below, and the
  // style plays no part.
  if (font) {
    if (auto problem = font->size_problem(h)) return SizeAdvice{std::move(*problem), true, SizeFix::None};
    return SizeAdvice{font->size_note(), false, SizeFix::None};
  }
  // The tests for small sizes run from the tightest up, as 3 mm is also under 7. Exactly 4 mm
  // already counts as small text, 7 to 25 mm inclusive gives no advice, and 25.1 mm warns only
  // with a satin fill.
  if (h < TOO_SMALL_MM) {
    return SizeAdvice{"Under 4 mm letters fill in on most fabrics. Use 5 mm or more.", true, SizeFix::None};
  }
  if (h < SMALL_TEXT_MM) {
    return SizeAdvice{
        "Small text: use a simple sans font, satin fill around 0.42 mm with a centre underlay, and open spacing.",
        true, SizeFix::SmallText};
  }
  if (h > LONG_SATIN_MM && style == Style::SatinFill) {
    return SizeAdvice{"Satin strokes this tall get long and loose. A tatami fill wears better.", true,
                      SizeFix::Tatami};
  }
  return std::nullopt;
}

// A 12 mm cap height starts at 4 × 12 = 48 mm; below 5 mm the floor takes over, so 4 mm gives 20
// rather than 16.
double arc_radius(double cap_height) { return std::max(ARC_PER_HEIGHT * cap_height, ARC_MIN_RADIUS); }

std::string adjusted_letters(std::size_t n) {
  return fill("{} letter{} adjusted by hand.", {num(n), n == 1 ? "" : "s"});
}

void lettering_card(App& app, std::uint64_t id) {
  design::EmbObject* o = app.design.find(id);
  const auto* text = o ? o->shape.get_if<design::Text>() : nullptr;
  if (!text) return;
  // The rows edit this copy and the object stays untouched while they are drawn; `reference` keeps
  // the values from the start of the frame to tell whether anything changed.
  design::Lettering working = text->lettering;
  const design::Lettering reference = working;
  const Style style = o->style;
  const bool inches = app.library.units == production::Units::Inches;
  const Requests req = w::card("card_text", "Lettering", true, [&] {
                         return card_body(app, working, style, inches);
                       }).value_or(Requests{});
  // Before the comparison below, because it sets the font in the working copy: the new font is
  // then written back with the frame's other edits.
  if (req.choose_folder) add_font_folder(app, working);
  // Without a difference nothing is invalidated or marked as edited, so merely showing the card
  // leaves the design alone.
  if (auto* t = o->shape.get_if<design::Text>(); t && working != reference) {
    t->lettering = std::move(working);
    o->invalidate();
    app.mark_edited();
  }
  // After the write-back, so the style lands on an object that already holds the new lettering.
  if (req.small_text) apply_named_style(app, *o, SMALL_TEXT_STYLE);
  if (req.tatami) apply_named_style(app, *o, TATAMI_STYLE);
  if (req.personalize) app.forms.dialog = Dialog::Personalize;
}

}  // namespace app::properties
