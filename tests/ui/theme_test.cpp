/*
 * Checks the two constant palettes value by value, then the scaling, preference and style
 * functions built on them, and last what an installed theme leaves in ImGui. The tests of fonts
 * and of ImGui::GetStyle() create a uitest::Harness first, which sets up the toolkit and installs
 * the light theme; the others run without one. DARK_MODE is global state that the harness and
 * refresh() change, so its starting value is captured before the tests run.
 */
#include "ui/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "harness.hpp"
#include "ui/widgets.hpp"

namespace {

using ui::theme::DARK_PALETTE;
using ui::theme::hex;
using ui::theme::LIGHT_PALETTE;
using ui::theme::Rgba;
using ui::theme::ThemePalette;

// Read during static initialisation, before any test installs the theme.
const bool DARK_BEFORE_INSTALL = ui::theme::DARK_MODE;

// The captured copy is tested because DARK_MODE itself depends on which tests ran earlier:
// creating a harness turns it to false.
TEST(Theme, DarkModeIsTrueBeforeInstall) { EXPECT_TRUE(DARK_BEFORE_INSTALL); }

// One palette role with its expected colour in both themes. The pointer to member lets one test
// body read the same field from either palette. The role also becomes the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct RoleCase {
  const char* role;
  Rgba ThemePalette::*member;
  std::uint32_t light, dark;
};

class PaletteRoles : public ::testing::TestWithParam<RoleCase> {};

TEST_P(PaletteRoles, MatchTheTable) {
  const RoleCase& c = GetParam();
  EXPECT_EQ(LIGHT_PALETTE.*c.member, hex(c.light));
  EXPECT_EQ(DARK_PALETTE.*c.member, hex(c.dark));
  // The expected values above take their alpha from hex() as well, so opacity is stated here as a
  // number of its own.
  EXPECT_EQ((LIGHT_PALETTE.*c.member).a, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Theme, PaletteRoles,
    ::testing::Values(RoleCase{"extreme_bg", &ThemePalette::extreme_bg, 0xffffff, 0x151a24},
                      RoleCase{"backdrop", &ThemePalette::backdrop, 0xd5dce6, 0x151a24},
                      RoleCase{"panel_fill", &ThemePalette::panel_fill, 0xf2f4f7, 0x1d2431},
                      RoleCase{"raised_fill", &ThemePalette::raised_fill, 0xffffff, 0x283143},
                      RoleCase{"hover_fill", &ThemePalette::hover_fill, 0xe4e9f0, 0x323c51},
                      RoleCase{"hairline", &ThemePalette::hairline, 0xd2d9e2, 0x384358},
                      RoleCase{"strong_text", &ThemePalette::strong_text, 0x1a2130, 0xe9e6df},
                      RoleCase{"text", &ThemePalette::text, 0x3f4a5c, 0xb0b8c7},
                      RoleCase{"faint_text", &ThemePalette::faint_text, 0x566174, 0x929cb0},
                      RoleCase{"weak_text", &ThemePalette::weak_text, 0x7a8699, 0x64718c},
                      RoleCase{"accent", &ThemePalette::accent, 0x8a5a0a, 0xd9a441},
                      RoleCase{"accent_soft", &ThemePalette::accent_soft, 0xf5e4c3, 0x4b3c20},
                      RoleCase{"selection_fill", &ThemePalette::selection_fill, 0xd9e0ea, 0x36415a},
                      RoleCase{"on_accent", &ThemePalette::on_accent, 0xffffff, 0x151a24},
                      RoleCase{"thumb_fill", &ThemePalette::thumb_fill, 0xffffff, 0xe9e6df},
                      RoleCase{"error", &ThemePalette::error, 0xb42318, 0xe06c5a},
                      RoleCase{"warning", &ThemePalette::warning, 0x8a5300, 0xe8b85c},
                      RoleCase{"stripe_fill", &ThemePalette::stripe_fill, 0xeaeef3, 0x222a38}),
    [](const auto& tp) { return std::string(tp.param.role); });

TEST(Theme, ShadowAndBackdropAlphas) {
  EXPECT_EQ(LIGHT_PALETTE.shadow_alpha, 40);
  EXPECT_EQ(DARK_PALETTE.shadow_alpha, 110);
  EXPECT_EQ(LIGHT_PALETTE.backdrop_alpha, 35);
  EXPECT_EQ(DARK_PALETTE.backdrop_alpha, 60);
}

// The last check is a round trip: 0x80 is 128, and 128 × 0.6 = 76.8 is stored as 77 beside an
// alpha of 153. Dividing the alpha out again gives 77 × 255 / 153 = 128.3, so 128. A truncated 76
// would come back as 126.7 and fail.
TEST(Theme, TranslucentVariantsScaleEveryChannel) {
  // 255 × 0.6 = 153 in the colour channels and in alpha alike.
  EXPECT_EQ(ui::theme::scaled(hex(0xffffff), 0.6), (Rgba{153, 153, 153, 153}));
  EXPECT_EQ(ui::theme::scaled(LIGHT_PALETTE.accent, 0.8).a, 204);
  // 255 × 0.55 = 140.25, which ends as 140.
  EXPECT_EQ(ui::theme::scaled(LIGHT_PALETTE.weak_text, 0.55).a, 140);
  // Premultiplied colours go to the toolkit as straight alpha.
  EXPECT_EQ(ui::widgets::col(ui::theme::scaled(hex(0x808080), 0.6)), IM_COL32(128, 128, 128, 153));
}

TEST(Theme, ResolvesPreferenceThenSystemThenFallback) {
  using ui::theme::Preference;
  using ui::theme::SystemAppearance;
  // In this and the next three cases the last argument, the fallback, is the opposite of the
  // expected result, so a fallback consulted too early would fail them. Only the Unknown case lets
  // it decide.
  EXPECT_TRUE(ui::theme::resolve_dark(Preference::Dark, SystemAppearance::Light, false));
  EXPECT_FALSE(ui::theme::resolve_dark(Preference::Light, SystemAppearance::Dark, true));
  EXPECT_TRUE(ui::theme::resolve_dark(Preference::System, SystemAppearance::Dark, false));
  EXPECT_FALSE(ui::theme::resolve_dark(Preference::System, SystemAppearance::Light, true));
  EXPECT_TRUE(ui::theme::resolve_dark(Preference::System, SystemAppearance::Unknown, true));
}

TEST(Theme, StyleValuesOfBothThemes) {
  for (bool dark : {false, true}) {
    const ThemePalette& p = dark ? DARK_PALETTE : LIGHT_PALETTE;
    // Colours are compared through p rather than as literals, so the loop proves that each theme's
    // style draws on its own palette. The sizes are literals because both themes share them.
    const ui::theme::Style s = ui::theme::style(p, ui::theme::base_style(dark));
    using ui::theme::Family;
    EXPECT_EQ(s.small, (ui::theme::TextStyle{11, Family::Proportional}));
    EXPECT_EQ(s.body, (ui::theme::TextStyle{13, Family::Proportional}));
    EXPECT_EQ(s.heading, (ui::theme::TextStyle{15, Family::Semibold}));
    EXPECT_EQ(s.monospace, (ui::theme::TextStyle{13, Family::Monospace}));
    EXPECT_EQ(s.item_spacing_x, 8);
    EXPECT_EQ(s.item_spacing_y, 6);
    EXPECT_EQ(s.button_padding_x, 10);
    EXPECT_EQ(s.button_padding_y, 4);
    EXPECT_EQ(s.interact_height, 26);
    EXPECT_EQ(s.interact_width, 36);
    EXPECT_EQ(s.window_margin, 12);
    EXPECT_EQ(s.menu_margin, 6);
    EXPECT_EQ(s.slider_width, 150);
    EXPECT_EQ(s.combo_width, 140);
    EXPECT_EQ(s.noninteractive, (ui::theme::WidgetVisuals{p.panel_fill, 1, p.hairline, 1, p.text, 6, 0}));
    EXPECT_EQ(s.inactive, (ui::theme::WidgetVisuals{p.raised_fill, 1, p.weak_text, 1, p.strong_text, 6, 0}));
    EXPECT_EQ(s.hovered, (ui::theme::WidgetVisuals{p.hover_fill, 1, p.faint_text, 1, p.strong_text, 6, 0}));
    EXPECT_EQ(s.active, (ui::theme::WidgetVisuals{p.accent_soft, 1.5f, p.accent, 1, p.strong_text, 6, 0}));
    EXPECT_EQ(s.open.fill, p.hover_fill);
    // This outline is compared with a fixed grey for each theme, not with a palette role.
    EXPECT_EQ(s.open.bg_stroke, dark ? hex(0x3c3c3c) : hex(0xa0a0a0));
    EXPECT_EQ(s.window_radius, 10);
    EXPECT_EQ(s.menu_radius, 8);
    EXPECT_EQ(s.window_shadow, (ui::theme::Shadow{0, 6, 24, 0, Rgba{0, 0, 0, p.shadow_alpha}}));
    // The popup's shadow has its own alphas, 90 and 20, where the window's shadow takes 110 and 40
    // from the palette.
    EXPECT_EQ(s.popup_shadow.colour.a, dark ? 90 : 20);
    EXPECT_EQ(s.popup_shadow.blur, 14);
    EXPECT_EQ(s.selection_bg, p.selection_fill);
    EXPECT_EQ(s.hyperlink, p.accent);
    EXPECT_EQ(s.faint_bg, p.stripe_fill);
    EXPECT_FALSE(s.striped);
    EXPECT_TRUE(s.slider_trailing_fill);
  }
}

TEST(Theme, InstallBuildsFontsWithIconFallbackInEveryFamily) {
  uitest::Harness h;
  EXPECT_FALSE(ui::theme::DARK_MODE);  // the harness asks for light
  using ui::theme::Family;
  for (Family f : {Family::Proportional, Family::Monospace, Family::Semibold, Family::Keys}) {
    ImFont* font = ui::theme::font(f, 13);
    ASSERT_NE(font, nullptr);
    // FindGlyphNoFallback returns null for a missing glyph. FindGlyph would return the fallback
    // glyph instead, and a font without icons would pass.
    EXPECT_NE(font->FindGlyphNoFallback(0xE13A), nullptr);  // a chevron
    EXPECT_NE(font->FindGlyphNoFallback(0xEE83), nullptr);  // the last icon
  }
  // Interface digits have equal advances.
  ImFont* body = ui::theme::font(Family::Proportional, 13);
  // Numbers that change in place would shift sideways if a narrow 1 took less room than an 8.
  EXPECT_FLOAT_EQ(body->GetCharAdvance('1'), body->GetCharAdvance('8'));
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, LIGHT_PALETTE.panel_fill.r / 255.f);
}

TEST(Theme, TextFacesDrawTheInterfacesOwnCharacters) {
  uitest::Harness h;
  using ui::theme::Family;
  // Beyond ASCII: degrees, square millimetres, times, dashes, quotes, the
  // ellipsis, the minus sign, the delta of colour differences, the arrows of
  // "9 → 4" and the triangle of menu paths ("View ▸ Appearance").
  const ImWchar characters[] = {0x00B0, 0x00B2, 0x00D7, 0x2013, 0x201C, 0x201D, 0x2026,
                                0x2212, 0x0394, 0x2190, 0x2191, 0x2192, 0x2193, 0x25B8};
  for (Family f : {Family::Proportional, Family::Semibold}) {
    ImFont* font = ui::theme::font(f, 13);
    ASSERT_NE(font, nullptr);
    // On failure the message shows the character's code point in hexadecimal.
    for (const ImWchar c : characters) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c;
  }
}

TEST(Theme, RefreshSwitchesThemeInTheNextFrame) {
  uitest::Harness h;
  // No frame is drawn between the call and the checks: the flag, the palette and, further down,
  // ImGui's colours have already changed when refresh() returns.
  ui::theme::refresh(ui::theme::Preference::System, ui::theme::SystemAppearance::Dark);
  EXPECT_TRUE(ui::theme::DARK_MODE);
  // The addresses are compared, so palette() must refer to the constant itself and not to a copy
  // with equal colours.
  EXPECT_EQ(&ui::theme::palette(), &DARK_PALETTE);
  ui::theme::refresh(ui::theme::Preference::System, ui::theme::SystemAppearance::Light);
  EXPECT_FALSE(ui::theme::DARK_MODE);
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, LIGHT_PALETTE.panel_fill.r / 255.f);
}

}  // namespace
