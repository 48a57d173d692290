/*
 * Builds the font atlas and a light and a dark style once, then copies the chosen style into the
 * toolkit. Install runs the whole chain: fonts, then palette plus base for each style, then
 * refresh, which settles the light or dark flag and applies the matching style. Later frames need
 * refresh alone, as it reads the stored styles and leaves the fonts as they are. The font pointers
 * are null and the stored styles blank until install has run.
 */
#include "ui/theme.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <cassert>
#include <cmath>

extern const unsigned char velmora_font_atkinson[];
extern const std::size_t velmora_font_atkinson_size;
extern const unsigned char velmora_font_atkinson_semibold[];
extern const std::size_t velmora_font_atkinson_semibold_size;
extern const unsigned char velmora_font_atkinson_original[];
extern const std::size_t velmora_font_atkinson_original_size;
extern const unsigned char velmora_font_phosphor[];
extern const std::size_t velmora_font_phosphor_size;

namespace ui::theme {
namespace {

// Text sizes in points.
constexpr float SMALL_PT = 11, BODY_PT = 13, HEADING_PT = 15;
// Icon buttons draw their glyph at 0.58 of their side; 18 points serves the
// usual 28-32 point buttons without scaling far.
constexpr float LARGE_PT = 18;
// Popup shadows are this much lighter than the window shadow.
constexpr int POPUP_SHADOW_LESS = 20;

// Interface text: Latin with its extensions, the capital delta of colour
// differences, general punctuation (dashes, ellipsis), arrows, the minus sign and
// the small triangle of menu paths.
constexpr ImWchar TEXT_RANGES[] = {0x0020, 0x024F, 0x0394, 0x0394, 0x2010, 0x2027, 0x2190,
                                   0x2193, 0x2212, 0x2212, 0x25B8, 0x25B8, 0};
// The toolkit reads a range list as pairs of first and last code point ended by a zero, and keeps
// the pointer until the atlas is built, so these arrays must have static storage.
constexpr ImWchar ICON_RANGES[] = {static_cast<ImWchar>(ICON_FIRST), static_cast<ImWchar>(ICON_LAST), 0};

Fonts g_fonts;
Style g_light, g_dark;

// Maps bytes to the toolkit's 0 to 1 range: 60 becomes about 0.235. The alpha is passed on without
// dividing it out of the channels, which is exact for opaque colours.
ImVec4 v4(Rgba c) { return ImVec4(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f); }

// Takes the line height in pixels, not the em size. With merge set the glyphs join the font added
// just before, so a family must begin with a call that does not merge.
ImFont* add_face(const unsigned char* data, std::size_t size, float px, bool merge, const ImWchar* ranges) {
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;  // the bytes are static
  cfg.MergeMode = merge;
  cfg.OversampleH = 1;  // FreeType hinting renders crisp at 1:1
  cfg.PixelSnapH = true;
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data), static_cast<int>(size), px,
                                                    &cfg, ranges);
}

// A family at one size: its faces in order, later faces filling the gaps.
ImFont* family_at(Family family, float points) {
  const float px = text_px(points);
  ImFont* f = nullptr;
  // Merges into whichever font was added last, so it has to run after the family's first face.
  auto icons_at = [px] {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.MergeMode = true;
    cfg.PixelSnapH = true;
    cfg.GlyphMinAdvanceX = px;  // icons keep a square advance
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(velmora_font_phosphor),
                                                      static_cast<int>(velmora_font_phosphor_size), px, &cfg,
                                                      ICON_RANGES);
  };
  switch (family) {
    case Family::Proportional:
      f = add_face(velmora_font_atkinson, velmora_font_atkinson_size, px, false, TEXT_RANGES);
      icons_at();
      break;
    case Family::Semibold:
      f = add_face(velmora_font_atkinson_semibold, velmora_font_atkinson_semibold_size, px, false, TEXT_RANGES);
      icons_at();
      // Merging keeps glyphs that are already present, so the regular face supplies only the
      // characters the semibold face and the icons lack.
      add_face(velmora_font_atkinson, velmora_font_atkinson_size, px, true, TEXT_RANGES);
      break;
    case Family::Keys:
      f = add_face(velmora_font_atkinson_original, velmora_font_atkinson_original_size, px, false, TEXT_RANGES);
      icons_at();
      break;
    case Family::Monospace: {
      ImFontConfig cfg;
      // At 13 points the text face is 13 pixels here, while the icons merged into it still use
      // text_px, which gives 16.9.
      cfg.SizePixels = points;  // the built-in bitmap face is sized by its line already
      f = ImGui::GetIO().Fonts->AddFontDefault(&cfg);
      icons_at();
      break;
    }
  }
  return f;
}

std::uint64_t g_fonts_built = 0;

// Clearing the atlas destroys its fonts, so a font pointer kept from an earlier build is dead
// afterwards. That is why each field of g_fonts is assigned again, and why the counter goes up for
// code that remembers glyph positions.
void build_fonts() {
  ++g_fonts_built;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  // A set width replaces the one the toolkit would pick from the total glyph area.
  io.Fonts->TexDesiredWidth = 4096;
  // The first font added is the toolkit's default: body text.
  g_fonts.proportional_13 = family_at(Family::Proportional, BODY_PT);
  g_fonts.proportional_11 = family_at(Family::Proportional, SMALL_PT);
  g_fonts.proportional_18 = family_at(Family::Proportional, LARGE_PT);
  g_fonts.semibold_13 = family_at(Family::Semibold, BODY_PT);
  g_fonts.semibold_15 = family_at(Family::Semibold, HEADING_PT);
  g_fonts.monospace_13 = family_at(Family::Monospace, BODY_PT);
  g_fonts.keys_13 = family_at(Family::Keys, BODY_PT);
  // The call stands outside the assert because NDEBUG removes the assert's whole expression, and
  // the atlas would then not be built here.
  const bool built = io.Fonts->Build();
  assert(built);
  (void)built;
}

// Fixes what the interaction states share: a foreground stroke of 1 and a corner radius of 6.
// Apply takes its rounding for frames, tabs, grabs and scrollbars from that radius.
WidgetVisuals state(Rgba fill, float bgw, Rgba bg, Rgba fg, float expansion) {
  return {fill, bgw, bg, 1.0f, fg, 6.0f, expansion};
}

}  // namespace

// An explicit preference wins outright. With System, a reported Light gives false and a reported
// Dark true, and only Unknown reaches the fallback.
bool resolve_dark(Preference pref, SystemAppearance system, bool fallback_dark) {
  switch (pref) {
    case Preference::Dark: return true;
    case Preference::Light: return false;
    case Preference::System: break;
  }
  if (system == SystemAppearance::Unknown) return fallback_dark;
  return system == SystemAppearance::Dark;
}

// Of the values set here, style() carries over the dark flag, the open state's stroke and the two
// expansions, and replaces the rest. Sizes and spacings are zero at this point, so the result is a
// base for style() and not ready to apply.
Style base_style(bool dark) {
  Style s{};
  s.dark = dark;
  // The open state's stroke keeps the toolkit default: light 1.0 #a0a0a0, dark 1.0 #3c3c3c.
  s.open.bg_stroke_width = 1.0f;
  s.open.bg_stroke = dark ? hex(0x3c3c3c) : hex(0xa0a0a0);
  s.open.expansion = 0;
  s.noninteractive.expansion = 0;
  return s;
}

// Starts from a copy of the base so that the dark flag survives, since apply uses it to pick both
// the toolkit's defaults and the palette. A field added to Style needs a value here or in
// base_style, or it stays zero.
Style style(const ThemePalette& p, const Style& base) {
  Style s = base;
  s.small = {SMALL_PT, Family::Proportional};
  s.body = {BODY_PT, Family::Proportional};
  s.button = {BODY_PT, Family::Proportional};
  s.heading = {HEADING_PT, Family::Semibold};
  s.monospace = {BODY_PT, Family::Monospace};
  s.item_spacing_x = 8;
  s.item_spacing_y = 6;
  s.button_padding_x = 10;
  s.button_padding_y = 4;
  s.interact_width = 36;
  s.interact_height = 26;
  s.window_margin = 12;
  s.menu_margin = 6;
  s.slider_width = 150;
  s.combo_width = 140;
  s.noninteractive = state(p.panel_fill, 1.0f, p.hairline, p.text, base.noninteractive.expansion);
  s.inactive = state(p.raised_fill, 1.0f, p.weak_text, p.strong_text, 0);
  s.hovered = state(p.hover_fill, 1.0f, p.faint_text, p.strong_text, 0);
  s.active = state(p.accent_soft, 1.5f, p.accent, p.strong_text, 0);
  // The open state takes its fill and text from the palette but keeps the base's stroke.
  s.open = state(p.hover_fill, base.open.bg_stroke_width, base.open.bg_stroke, p.strong_text, base.open.expansion);
  s.selection_bg = p.selection_fill;
  s.selection_stroke_width = 1.0f;
  s.selection_stroke = p.strong_text;
  s.hyperlink = p.accent;
  s.faint_bg = p.stripe_fill;
  s.extreme_bg = p.extreme_bg;
  s.code_bg = p.raised_fill;
  s.warn_fg = p.warning;
  s.error_fg = p.error;
  s.window_radius = 10;
  s.window_fill = p.panel_fill;
  s.window_stroke_width = 1.0f;
  s.window_stroke = p.hairline;
  s.window_shadow = {0, 6, 24, 0, Rgba{0, 0, 0, p.shadow_alpha}};
  // The subtraction is done in int and stops at 0, because a negative result would wrap to a
  // strong shadow when cast to a byte. The light palette gives 40 - 20 = 20, the dark one 110 - 20
  // = 90.
  const int popup_alpha = p.shadow_alpha < POPUP_SHADOW_LESS ? 0 : p.shadow_alpha - POPUP_SHADOW_LESS;
  s.popup_shadow = {0, 4, 14, 0, Rgba{0, 0, 0, static_cast<std::uint8_t>(popup_alpha)}};
  s.menu_radius = 8;
  s.panel_fill = p.panel_fill;
  s.striped = false;
  s.slider_trailing_fill = true;
  return s;
}

const Style& light_style() { return g_light; }
const Style& dark_style() { return g_dark; }

// Frame padding is worked out so that a framed widget with body text comes to the interact height:
// (26 - 16.9) / 2 = 4.55 above and below a 16.9 pixel line.
void apply(const Style& s, ImGuiStyle& out) {
  // Each call starts from the toolkit's defaults, so changes made to the record elsewhere, such as
  // scaled sizes, are lost at the next refresh.
  out = ImGuiStyle();
  if (s.dark) {
    ImGui::StyleColorsDark(&out);
  } else {
    ImGui::StyleColorsLight(&out);
  }
  // The palette follows the style passed in rather than DARK_MODE, so either style can be applied
  // to any record with matching colours.
  const ThemePalette& p = s.dark ? DARK_PALETTE : LIGHT_PALETTE;
  out.ItemSpacing = ImVec2(s.item_spacing_x, s.item_spacing_y);
  out.ItemInnerSpacing = ImVec2(6, 4);
  // Frames reach the interact height with body text inside.
  out.FramePadding = ImVec2(s.button_padding_x, (s.interact_height - text_px(s.body.size)) / 2);
  out.WindowPadding = ImVec2(s.window_margin, s.window_margin);
  out.WindowRounding = s.window_radius;
  out.WindowBorderSize = s.window_stroke_width;
  out.ChildRounding = s.inactive.radius;
  out.FrameRounding = s.inactive.radius;
  out.FrameBorderSize = s.inactive.bg_stroke_width;
  out.PopupRounding = s.menu_radius;
  out.PopupBorderSize = 1.0f;
  out.GrabRounding = s.inactive.radius;
  out.GrabMinSize = 12;
  out.ScrollbarRounding = s.inactive.radius;
  out.ScrollbarSize = 12;
  out.TabRounding = s.inactive.radius;
  out.IndentSpacing = 10;
  out.AntiAliasedLines = out.AntiAliasedFill = true;
  ImVec4* c = out.Colors;
  c[ImGuiCol_Text] = v4(s.noninteractive.fg_stroke);
  c[ImGuiCol_TextDisabled] = v4(p.faint_text);
  c[ImGuiCol_WindowBg] = v4(s.window_fill);
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = v4(s.window_fill);
  c[ImGuiCol_Border] = v4(s.window_stroke);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  // The three frame states share one colour, so input fields do not change their background under
  // the pointer or while being edited.
  c[ImGuiCol_FrameBg] = v4(s.extreme_bg);
  c[ImGuiCol_FrameBgHovered] = v4(s.extreme_bg);
  c[ImGuiCol_FrameBgActive] = v4(s.extreme_bg);
  c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] = v4(s.panel_fill);
  c[ImGuiCol_MenuBarBg] = v4(s.panel_fill);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = v4(s.hovered.fill);
  c[ImGuiCol_ScrollbarGrabHovered] = v4(s.hovered.bg_stroke);
  c[ImGuiCol_ScrollbarGrabActive] = v4(s.active.bg_stroke);
  c[ImGuiCol_CheckMark] = v4(s.inactive.fg_stroke);
  c[ImGuiCol_SliderGrab] = v4(p.accent);
  c[ImGuiCol_SliderGrabActive] = v4(p.accent);
  c[ImGuiCol_Button] = v4(s.inactive.fill);
  c[ImGuiCol_ButtonHovered] = v4(s.hovered.fill);
  c[ImGuiCol_ButtonActive] = v4(s.active.fill);
  c[ImGuiCol_Header] = v4(s.open.fill);
  c[ImGuiCol_HeaderHovered] = v4(s.hovered.fill);
  c[ImGuiCol_HeaderActive] = v4(s.active.fill);
  c[ImGuiCol_Separator] = c[ImGuiCol_SeparatorHovered] = c[ImGuiCol_SeparatorActive] = v4(p.hairline);
  c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ResizeGripHovered] = c[ImGuiCol_ResizeGripActive] = v4(p.hairline);
  c[ImGuiCol_PlotHistogram] = c[ImGuiCol_PlotHistogramHovered] = v4(p.accent);
  c[ImGuiCol_PlotLines] = c[ImGuiCol_PlotLinesHovered] = v4(p.accent);
  c[ImGuiCol_TableHeaderBg] = v4(s.faint_bg);
  c[ImGuiCol_TableBorderStrong] = c[ImGuiCol_TableBorderLight] = v4(p.hairline);
  c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
  // The alternate row colour shows only in a striped style; style() turns striping off, so
  // alternate rows are transparent.
  c[ImGuiCol_TableRowBgAlt] = s.striped ? v4(s.faint_bg) : ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TextSelectedBg] = v4(s.selection_bg);
  c[ImGuiCol_DragDropTarget] = v4(p.accent);
  c[ImGuiCol_NavHighlight] = v4(p.accent);
  c[ImGuiCol_NavWindowingHighlight] = v4(p.accent);
  c[ImGuiCol_NavWindowingDimBg] = c[ImGuiCol_ModalWindowDimBg] =
      ImVec4(0, 0, 0, static_cast<float>(p.backdrop_alpha) / 255.f);
  c[ImGuiCol_Tab] = v4(s.inactive.fill);
  c[ImGuiCol_TabHovered] = v4(s.hovered.fill);
  c[ImGuiCol_TabActive] = c[ImGuiCol_TabUnfocused] = c[ImGuiCol_TabUnfocusedActive] = v4(p.raised_fill);
}

const Fonts& fonts() { return g_fonts; }

// Picks the built size nearest to the one asked for, changing over at the midpoints: proportional
// text up to 12 uses the 11 point face, up to 15.5 the 13 point face, and above that the 18 point
// face. Semibold changes at 14. The caller still draws at its own size and the glyphs are scaled.
ImFont* font(Family family, float size) {
  switch (family) {
    case Family::Proportional:
      if (size <= (SMALL_PT + BODY_PT) / 2) return g_fonts.proportional_11;
      if (size <= (BODY_PT + LARGE_PT) / 2) return g_fonts.proportional_13;
      return g_fonts.proportional_18;
    case Family::Semibold: return size <= (BODY_PT + HEADING_PT) / 2 ? g_fonts.semibold_13 : g_fonts.semibold_15;
    case Family::Monospace: return g_fonts.monospace_13;
    case Family::Keys: return g_fonts.keys_13;
  }
  // Reached only by a value outside the enumerators, which the switch has no case for.
  return g_fonts.proportional_13;
}

std::uint64_t fonts_built() { return g_fonts_built; }

// Both styles must be filled before refresh, which copies one of them into the toolkit.
void install(Preference pref, SystemAppearance system) {
  build_fonts();
  g_dark = style(DARK_PALETTE, base_style(true));
  g_light = style(LIGHT_PALETTE, base_style(false));
  refresh(pref, system);
}

void refresh(Preference pref, SystemAppearance system) {
  // The toolkit's fallback theme is dark.
  DARK_MODE = resolve_dark(pref, system, true);
  // The flag is set before this, so palette() and the applied style agree for the rest of the
  // frame.
  apply(DARK_MODE ? g_dark : g_light, ImGui::GetStyle());
}

}  // namespace ui::theme
