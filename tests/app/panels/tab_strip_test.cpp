#include "app/panels/tab_strip.hpp"

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "production/library.hpp"
#include "text/utf8.hpp"
#include "ui/access.hpp"

namespace {

using apptest::Harness;
namespace tabs = app::tabs;

using apptest::setup_done;

TEST(TabStrip, LayoutByAvailableWidth) {
  const struct {
    float available;
    std::size_t n, front;
    tabs::StripLayout want;
  } cases[] = {
      {1000, 3, 0, {3, 0, 200, false, 0}},   // capped at 200 each
      {400, 8, 0, {3, 0, 96, true, 0}},      // W = 372: three of 96 and "5 more"
      {400, 8, 6, {3, 4, 96, true, 0}},      // the active tab shows at the right end
      {400, 8, 2, {3, 0, 96, true, 0}},
      {150, 8, 5, {0, 0, 0, false, 118}},    // the menu button only
      {60, 1, 0, {0, 0, 0, false, 40}},      // never narrower than 40
      {128, 1, 0, {1, 0, 100, false, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tabs::strip_layout(c.available, c.n, c.front), c.want) << c.available << " " << c.n << " " << c.front;
  }
}

TEST(TabStrip, DropPositions) {
  // Dropped on its own slot: unchanged.
  EXPECT_EQ(tabs::drop_position(5, 4, 1), 5u);
  EXPECT_EQ(tabs::drop_position(0, 0, 0), 0u);
  // Right of the last shown tab, and to the front.
  EXPECT_EQ(tabs::drop_position(0, 0, 3), 2u);
  EXPECT_EQ(tabs::drop_position(2, 0, 0), 0u);
  EXPECT_EQ(tabs::drop_position(1, 0, 2), 1u);  // just right of itself
}

float chars(std::string_view s) { return static_cast<float>(text::utf8::decode(s).size()); }

TEST(TabStrip, ElideMiddleKeepsHeadAndTail) {
  EXPECT_EQ(tabs::elide_middle("Rose", 4, chars), "Rose");
  EXPECT_EQ(tabs::elide_middle("Sunflowers", 7, chars), "Sun\u2026ers");
  // Multi-byte characters are never split.
  EXPECT_EQ(tabs::elide_middle("\u00e9t\u00e9 \u00e0 Z\u00fcrich", 5, chars), "\u00e9t\u2026ch");
  // White space beside the ellipsis is dropped.
  EXPECT_EQ(tabs::elide_middle("ab cd ef", 6, chars), "ab\u2026ef");
  EXPECT_EQ(tabs::elide_middle("Sunflowers", 1, chars), "\u2026");
  EXPECT_EQ(tabs::elide_middle("Sunflowers", 0, chars), "\u2026");
}

// Three tabs named A, B and C; B unsaved.
void three(app::App& a) {
  a.design.name = "A";
  for (const char* n : {"B", "C"}) {
    design::Design d;
    d.name = n;
    a.docs.push_back(app::Doc::with_design(d, a.next_tab_id++));
  }
  a.docs[0].unsaved = true;
}

TEST(TabStrip, TabsActivateCloseAndAdd) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  three(a);
  h.frame();
  ASSERT_NE(ui::access::find("A"), nullptr);
  ASSERT_NE(ui::access::find("B, edited"), nullptr);
  EXPECT_EQ(ui::access::find("A")->selected, std::optional<bool>(true));
  h.click("B, edited");
  EXPECT_EQ(a.front, 1u);
  h.frame();
  h.click("Close C");
  EXPECT_EQ(a.tab_count(), 2u);
  h.frame();
  h.click("New design");
  EXPECT_EQ(a.tab_count(), 3u);
  EXPECT_EQ(a.front, 2u);
}

TEST(TabStrip, NarrowWindowsShowTheMenus) {
  // The title band's logo, menus and commands leave the strip a few tabs' room.
  Harness wide(1100, 700, setup_done);
  for (int i = 0; i < 7; ++i) wide.app->new_design();
  wide.frame();
  wide.frame();
  const auto& nodes = ui::access::nodes();
  const bool more = std::ranges::any_of(nodes, [](const auto& n) { return n.name.ends_with(" more designs"); });
  EXPECT_TRUE(more);
}

}  // namespace
