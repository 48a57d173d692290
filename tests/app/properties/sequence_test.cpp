/*
 * Tests the sequence card: the sentences on how an object joins its neighbours, the buttons that
 * move it in the sewing order, its ties, and its start and end points. Most tests open a panel on
 * one of three squares, act on the card, and compare the order of the design's objects or the
 * object's sequence settings. Lookups within the card go by position, because another card has
 * buttons of the same names.
 */
#include <gtest/gtest.h>

#include "app/canvas_harness.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/harness.hpp"

namespace {

namespace pr = app::properties;
using apptest::Panel;
using design::params::Style;
using design::params::Tie;
using ui::access::Role;

// Three squares far apart, named A, B and C in sewing order.
design::Design three() {
  // The squares span 0 to 15, 40 to 55 and 80 to 95 across, so there are 25 units of empty space
  // between neighbours.
  design::Design d;
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    const auto id = d.add(apptest::square(40.0 * i, 0, 40.0 * i + 15, 15), Style::Tatami, 0);
    d.find(id)->name = names[i];
  }
  return d;
}

// The first control of that name in the sequence card (the underlay card has
// buttons of the same names).
const ui::access::Node& in_card(const Panel& p, std::string_view name) {
  // Everything that starts below the card's header counts as inside it, so the card with the same
  // button names has to come above this one.
  const float top = p.node("Sequence", Role::Button).y0;
  for (const auto& n : ui::access::nodes()) {
    if (n.name == name && n.role == Role::Button && p.in_panel(n) && n.y0 > top) return n;
  }
  throw std::runtime_error("no control named " + std::string(name) + " in the sequence card");
}

// Scrolling moves the button, so it is looked up again afterwards, and copied because settling
// draws new nodes. The pointer is moved and settled before the click, so the button is hovered by
// then.
void click_in_card(Panel& p, std::string_view name) {
  ui::access::request(in_card(p, name).id, ui::access::Action::ScrollIntoView);
  p.settle();
  const auto n = in_card(p, name);
  const float x = (n.x0 + n.x1) / 2, y = (n.y0 + n.y1) / 2;
  p.queue.move(x, y);
  p.settle();
  p.queue.click(x, y);
  p.settle();
}

std::vector<std::string> order(const Panel& p) {
  std::vector<std::string> out;
  // Objects are stored in sewing order, so their names in turn are the order.
  for (const auto& o : p.app->design.objects) out.push_back(o.name);
  return out;
}

TEST(SequenceTexts, ArrivalSentencesLowerCasedAfterTheirLead) {
  stitch::plan::Arrival first;
  first.first = true;
  EXPECT_EQ(pr::arrival_text(first, false), "It's the first object sewn.");
  stitch::plan::Arrival jump;
  jump.trims = 1;
  jump.jump_mm = 12.3;
  EXPECT_EQ(pr::arrival_text(jump, false), "Coming in: the thread is trimmed, then a 12.3 mm jump.");
  // The same arrival wording follows two different leads, and a null arrival stands for no next
  // object.
  EXPECT_EQ(pr::next_text("Leaf", &jump, false), "Then into \u201cLeaf\u201d: the thread is trimmed, then a 12.3 mm jump.");
  EXPECT_EQ(pr::next_text("Leaf", nullptr, false), "It's the last object sewn.");
}

TEST(SequenceCard, SaysHowTheObjectJoinsItsNeighbours) {
  const design::Design d = three();
  {
    Panel p(d, d.objects[0].id);
    EXPECT_TRUE(p.shown("It's the first object sewn.", Role::Label));
    // Checks the lead alone, since the rest of the sentence depends on where the stitches happen
    // to start and end.
    EXPECT_TRUE(std::ranges::any_of(ui::access::nodes(), [](const auto& n) {
      return n.name.starts_with("Then into \u201cB\u201d: ");
    }));
    // At the front both backward moves are disabled, and the last object mirrors this with the
    // forward ones.
    EXPECT_FALSE(in_card(p, "Sew earlier").enabled);
    EXPECT_FALSE(in_card(p, "Sew first").enabled);
    EXPECT_TRUE(in_card(p, "Sew later").enabled);
  }
  {
    Panel p(d, d.objects[1].id);
    EXPECT_TRUE(std::ranges::any_of(ui::access::nodes(), [](const auto& n) { return n.name.starts_with("Coming in: "); }));
    EXPECT_TRUE(p.shown("Sewn 2 of 3", Role::Label));
  }
  {
    Panel p(d, d.objects[2].id);
    EXPECT_TRUE(p.shown("It's the last object sewn.", Role::Label));
    EXPECT_FALSE(in_card(p, "Sew later").enabled);
    EXPECT_FALSE(in_card(p, "Sew last").enabled);
  }
}

TEST(SequenceCard, MovesCountPlacesAfterRemoval) {
  struct Case {
    std::size_t selected;
    const char* button;
    std::vector<std::string> want;
  } cases[] = {
      {0, "Sew later", {"B", "A", "C"}},
      {0, "Sew last", {"B", "C", "A"}},
      {2, "Sew earlier", {"A", "C", "B"}},
      {2, "Sew first", {"C", "A", "B"}},
  };
  for (const Case& c : cases) {
    const design::Design d = three();
    const auto id = d.objects[c.selected].id;
    Panel p(d, id);
    click_in_card(p, c.button);
    EXPECT_EQ(order(p), c.want) << c.button;
    // The selection follows the object by id, not the place it used to have.
    EXPECT_EQ(p.app->selection, std::vector<std::uint64_t>{id});
    EXPECT_EQ(p.app->design.find(id)->name, d.objects[c.selected].name);
  }
}

TEST(SequenceCard, ATieChangeWritesOnlyThatField) {
  const design::Design d = three();
  Panel p(d, d.objects[1].id);
  const auto before = p.app->design.objects[1].seq;
  p.settle();
  // Drawing the card with no input must not write anything to the design.
  EXPECT_FALSE(p.app->unsaved);
  p.click("Lock", Role::RadioButton);
  auto want = before;
  want.tie_in = Tie::Lock;
  // Compares the whole sequence settings, so a click that also changed the other tie, or any other
  // field, would fail.
  EXPECT_EQ(p.app->design.objects[1].seq, want);
  EXPECT_TRUE(p.app->unsaved);
}

TEST(SequenceCard, PickWaitsForTheNextCanvasClick) {
  const design::Design d = three();
  const auto id = d.objects[1].id;
  Panel p(d, id);
  // Starts from another tool to show that Pick itself goes back to Select.
  p.app->tool = app::Tool::Fill;
  p.settle();
  p.click("\uE1D6  Pick");
  EXPECT_EQ(p.app->tool, app::Tool::Select);
  ASSERT_TRUE(p.app->marker_pick);
  EXPECT_EQ(p.app->marker_pick->object, id);
  EXPECT_EQ(p.app->marker_pick->end, app::MarkerPick::End::Entry);
  // Pick only notes which object and which end is wanted; the point is not written until the
  // canvas is clicked.
  EXPECT_FALSE(p.app->design.find(id)->seq.entry);

  // A place inside B, turned into screen coordinates. The way through the screen is not exact, so
  // the result may be off by up to 1.
  const ImVec2 at = p.app->screen_at({45, 5});
  p.queue.move(at.x, at.y);
  p.settle();
  p.queue.click(at.x, at.y);
  p.settle();
  const auto entry = p.app->design.find(id)->seq.entry;
  ASSERT_TRUE(entry);
  EXPECT_NEAR(entry->x, 45, 1);
  EXPECT_NEAR(entry->y, 5, 1);
  EXPECT_EQ(p.app->toasts.back().text, "Entry point set");
  EXPECT_TRUE(p.shown("Starts at X", Role::NumericField));
}

TEST(SequenceCard, TheExitNoteFollowsTheEndPoint) {
  constexpr std::string_view NOTE = "An end point is honoured when the object sews as one piece (no underlay).";
  design::Design d = three();
  // The end point is set directly in the design, while the start stays automatic, so there is one
  // point to put back.
  d.objects[1].seq.exit = geom::Pt{50, 10};
  Panel p(d, d.objects[1].id);
  EXPECT_TRUE(p.shown(NOTE, Role::Label));
  EXPECT_TRUE(p.shown("Ends at Y", Role::NumericField));
  p.click("Back to automatic");
  EXPECT_FALSE(p.app->design.objects[1].seq.exit);
  EXPECT_FALSE(p.shown(NOTE, Role::Label));
  // Clearing the end must leave the start as it was, still unset.
  EXPECT_EQ(p.app->design.objects[1].seq.entry, std::nullopt);
}

}  // namespace
