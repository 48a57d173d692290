#pragma once
// The interface's look: two fixed palettes, the flag choosing between them, the
// embedded fonts with their families, and the toolkit styles of both themes.
#include <array>
#include <cstdint>
#include <filesystem>

struct ImGuiStyle;
struct ImFont;

namespace ui::theme {

// An sRGB colour with alpha, premultiplied (palette colours are opaque, so the
// premultiplied and straight values coincide).
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// An opaque colour from red, green and blue bytes (a thread's or the fabric's).
constexpr Rgba opaque(const std::array<std::uint8_t, 3>& c) { return {c[0], c[1], c[2], 255}; }

// Every channel, alpha included, times f, rounded: the translucent variant of a colour.
constexpr Rgba scaled(Rgba c, double f) {
  auto ch = [f](std::uint8_t v) { return static_cast<std::uint8_t>(static_cast<int>(v * f + 0.5)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

constexpr Rgba hex(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb), 255};
}

// One theme's colours by role.
struct ThemePalette {
  Rgba extreme_bg, backdrop, panel_fill, raised_fill, hover_fill, hairline, strong_text, text, faint_text,
      weak_text, accent, accent_soft, selection_fill, on_accent, thumb_fill, error, warning, stripe_fill;
  std::uint8_t shadow_alpha;    // black window shadow; popups use it minus 20
  std::uint8_t backdrop_alpha;  // black dim behind modal dialogs
};

inline constexpr ThemePalette LIGHT_PALETTE{
    hex(0xffffff), hex(0xd5dce6), hex(0xf2f4f7), hex(0xffffff), hex(0xe4e9f0), hex(0xd2d9e2),
    hex(0x1a2130), hex(0x3f4a5c), hex(0x566174), hex(0x7a8699), hex(0x8a5a0a), hex(0xf5e4c3),
    hex(0xd9e0ea), hex(0xffffff), hex(0xffffff), hex(0xb42318), hex(0x8a5300), hex(0xeaeef3),
    40, 35};

inline constexpr ThemePalette DARK_PALETTE{
    hex(0x151a24), hex(0x151a24), hex(0x1d2431), hex(0x283143), hex(0x323c51), hex(0x384358),
    hex(0xe9e6df), hex(0xb0b8c7), hex(0x929cb0), hex(0x64718c), hex(0xd9a441), hex(0x4b3c20),
    hex(0x36415a), hex(0x151a24), hex(0xe9e6df), hex(0xe06c5a), hex(0xe8b85c), hex(0x222a38),
    110, 60};

// True when the resolved interface theme is dark; true until the theme is
// installed. Written and read on the interface thread only.
inline bool DARK_MODE = true;

// The palette in force.
inline const ThemePalette& palette() { return DARK_MODE ? DARK_PALETTE : LIGHT_PALETTE; }

// The appearance the user asked for.
enum class Preference : std::uint8_t { System, Light, Dark };
// What the system reports, when it reports anything.
enum class SystemAppearance : std::uint8_t { Unknown, Light, Dark };

// Which theme is in force: the preference, else the system, else the fallback.
bool resolve_dark(Preference pref, SystemAppearance system, bool fallback_dark);

// Text styles (size in points) and their families.
enum class Family : std::uint8_t { Proportional, Monospace, Semibold, Keys };
struct TextStyle {
  float size;
  Family family;
  bool operator==(const TextStyle&) const = default;
};

// The look of widgets in one interaction state.
struct WidgetVisuals {
  Rgba fill;  // background fill and weak background fill
  float bg_stroke_width;
  Rgba bg_stroke;
  float fg_stroke_width;
  Rgba fg_stroke;  // text and glyph colour of the state
  float radius;
  float expansion;
  bool operator==(const WidgetVisuals&) const = default;
};

struct Shadow {
  float offset_x, offset_y, blur, spread;
  Rgba colour;
  bool operator==(const Shadow&) const = default;
};

// Everything the theme sets in a toolkit style, as plain values.
struct Style {
  TextStyle small, body, button, heading, monospace;
  // Spacing.
  float item_spacing_x, item_spacing_y, button_padding_x, button_padding_y;
  float interact_width, interact_height, window_margin, menu_margin, slider_width, combo_width;
  // Visuals.
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  Rgba selection_bg;
  float selection_stroke_width;
  Rgba selection_stroke, hyperlink, faint_bg, extreme_bg, code_bg, warn_fg, error_fg;
  float window_radius;
  Rgba window_fill;
  float window_stroke_width;
  Rgba window_stroke;
  Shadow window_shadow, popup_shadow;
  float menu_radius;
  Rgba panel_fill;
  bool striped, slider_trailing_fill;
  bool dark;  // built on the toolkit's dark defaults
};

// The toolkit's own defaults for the settings the theme does not name.
Style base_style(bool dark);

// Fills a style from a palette on top of a base (the toolkit's light or dark set).
Style style(const ThemePalette& palette, const Style& base);

// The two styles built at install.
const Style& light_style();
const Style& dark_style();

// Copies a theme style into the toolkit's style record.
void apply(const Style& s, ImGuiStyle& out);

// Fonts built at install, by family and size. Other sizes scale the nearest one.
struct Fonts {
  ImFont* proportional_13 = nullptr;
  ImFont* proportional_11 = nullptr;
  ImFont* proportional_18 = nullptr;
  ImFont* semibold_13 = nullptr;
  ImFont* semibold_15 = nullptr;
  ImFont* monospace_13 = nullptr;
  ImFont* keys_13 = nullptr;
};
const Fonts& fonts();
ImFont* font(Family family, float size);
// How many times the fonts were built: glyphs keep their places in the atlas
// until it changes.
std::uint64_t fonts_built();

// Text sizes are given in points of em; the toolkit sizes a face by its line
// (ascender to descender), which for the interface face is 1.3 em.
inline constexpr float LINE_PER_EM = 1.3f;
constexpr float text_px(float points) { return points * LINE_PER_EM; }

// First and last code point of the icon font's glyphs.
inline constexpr unsigned ICON_FIRST = 0xE000;
inline constexpr unsigned ICON_LAST = 0xEE83;

// Registers the fonts and families, builds both styles, applies the one in
// force and sets DARK_MODE. Call once per toolkit context, before the first frame.
void install(Preference pref = Preference::System, SystemAppearance system = SystemAppearance::Unknown);

// Resolves the theme again (start of every frame) and applies the matching style.
void refresh(Preference pref, SystemAppearance system);

}  // namespace ui::theme
