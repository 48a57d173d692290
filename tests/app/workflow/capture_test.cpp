// The capture of a frame: the kit's registry as a tree with layers, the
// hovered set the toolkit reports, and actions asked of widgets.
#include "app/workflow/capture.hpp"

#include <gtest/gtest.h>

#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

namespace wf = app::workflow;

// The bounds are 10 by 10, so the node has a visible area, and the label is set even when it is
// empty, which differs from having no label at all.
wf::Node node(std::uint64_t id, wf::Role role, std::string label, std::vector<std::uint64_t> children = {}) {
  wf::Node n;
  n.id = id;
  n.role = role;
  n.label = std::move(label);
  n.bounds = wf::RectF{0, 0, 10, 10};
  n.children = std::move(children);
  return n;
}

TEST(WorkflowCapture, TreeOrderLayersAndMissingIds) {
  wf::Tree t;
  t.root = 1;
  t.nodes = {node(1, wf::Role::Window, "", {2, 3, 9}), node(2, wf::Role::Button, "Cancel"),
             node(3, wf::Role::Dialog, "Export", {4, 5}), node(4, wf::Role::Button, "Cancel"),
             node(5, wf::Role::Menu, "More", {6}), node(6, wf::Role::Button, "Open")};
  // The walk goes parent first, then children in order: 1, 2, 3, 4, 5, 6. A dialog or a menu
  // raises the layer by one for itself and what it holds, so Export and its Cancel are on 1, while
  // More and Open inside it are on 2.
  const auto cs = wf::controls(t);
  std::vector<std::string> names;
  std::vector<int> layers;
  for (const auto& c : cs) {
    names.push_back(c.name);
    layers.push_back(c.layer);
  }
  // 9 has no node: skipped.
  EXPECT_EQ(names, (std::vector<std::string>{"", "Cancel", "Export", "Cancel", "More", "Open"}));
  EXPECT_EQ(layers, (std::vector<int>{0, 0, 1, 1, 2, 2}));
  // Two controls are named Cancel, id 2 on layer 0 and id 4 on layer 1; the higher layer wins
  // although the other comes first.
  EXPECT_EQ(wf::find(cs, "Cancel")->id, 4u);
  // Without a tree part the walk starts at the focused node.
  t.root.reset();
  // Starting from node 3 the walk reaches 3, 4, 5 and 6, hence four controls. With neither a root
  // nor a focus, as in the empty tree below, there is nowhere to start and the list is empty.
  t.focus = 3;
  EXPECT_EQ(wf::controls(t).size(), 4u);
  EXPECT_TRUE(wf::controls(wf::Tree{}).empty());
}

TEST(WorkflowCapture, LabelsAndComboBoxesAreNamedByTheirValue) {
  wf::Tree t;
  t.root = 1;
  wf::Node combo = node(2, wf::Role::ComboBox, "");
  // The combo box has no label, so its value becomes its name, with outer spaces dropped and inner
  // runs reduced to one. The slider has an empty label and keeps an empty name; its value stays in
  // the value field.
  combo.label.reset();
  combo.value = "  Tatami  fill ";
  wf::Node slider = node(3, wf::Role::Slider, "");
  slider.value = "2.5";
  slider.toggled = true;
  t.nodes = {node(1, wf::Role::Window, "", {2, 3}), combo, slider};
  const auto cs = wf::controls(t);
  EXPECT_EQ(cs[1].name, "Tatami fill");
  EXPECT_EQ(cs[2].name, "");
  EXPECT_EQ(cs[2].value, "2.5");
  // toggled has three states: 1 is on, 0 is off, and 2 marks a node that reports no toggle state,
  // like the combo box here.
  EXPECT_EQ(cs[2].toggled, 1);
  EXPECT_EQ(cs[1].toggled, 2);
}

// The real window's frame, headless: a stand-in dialog over the panels.
struct CapturedFrame : ::testing::Test {
  apptest::Harness h;
  // This reads what the last drawn frame registered, so a test has to run a frame after changing
  // the application and before calling it.
  std::vector<wf::Control> controls() { return wf::controls(wf::capture_registry()); }
  app::platform::RawInput pointer_at(float x, float y) {
    app::platform::RawInput raw;
    app::platform::Event e;
    e.kind = app::platform::Event::Kind::Pointer;
    e.pointer = {x, y};
    raw.events.push_back(e);
    return raw;
  }
};

TEST_F(CapturedFrame, DialogCardsAreALayerAboveTheWindowAndShowTheirTexts) {
  h.app->forms.dialog = app::Dialog::Setup;
  h.settle();
  const auto cs = controls();
  const auto skip = wf::find(cs, "Skip");
  ASSERT_TRUE(skip);
  EXPECT_EQ(skip->layer, 1);
  EXPECT_TRUE(skip->clickable);
  // The card, then its title text inside it.
  const auto card = std::ranges::find(cs, std::string("Set up Velmora"), &wf::Control::name);
  ASSERT_NE(card, cs.end());
  EXPECT_EQ(card->role, wf::Role::Dialog);
  // The card and its title text carry the same name. The card comes first because parents precede
  // their children, so the search for the title starts one past it.
  const auto title = std::find_if(card + 1, cs.end(), [](const wf::Control& c) { return c.name == "Set up Velmora"; });
  ASSERT_NE(title, cs.end());
  EXPECT_EQ(title->role, wf::Role::Label);
  EXPECT_EQ(title->layer, 1);
  const auto canvas = std::ranges::find(cs, std::string("Design canvas"), &wf::Control::name);
  ASSERT_NE(canvas, cs.end());
  EXPECT_EQ(canvas->role, wf::Role::Canvas);
  // The canvas behind the dialog is still captured, on the window's own layer; the dialog outranks
  // it but does not remove it.
  EXPECT_EQ(canvas->layer, 0);
  EXPECT_NE(std::ranges::find(cs, std::string("Which machine will sew these designs? You can change it any time."), &wf::Control::name),
            cs.end());
}

TEST_F(CapturedFrame, TheHoveredSetComesFromTheToolkitNotFromRectangles) {
  h.app->forms.dialog = app::Dialog::None;
  h.settle();
  const auto canvas = wf::find(controls(), "Design canvas");
  ASSERT_TRUE(canvas);
  // The point is halfway across but just 20 below the canvas's upper edge, not at its centre.
  const float x = (canvas->rect->x0 + canvas->rect->x1) / 2, y = canvas->rect->y0 + 20;
  h.frame(pointer_at(x, y));
  h.settle();
  const auto over = wf::capture_registry().hovered;
  EXPECT_NE(std::ranges::find(over, canvas->id), over.end());
  // A modal dialog over it: the canvas is on screen but not under the pointer.
  h.app->forms.dialog = app::Dialog::Setup;
  // No new pointer event is sent: the pointer rests where it was, so the dialog alone takes the
  // canvas out of the hovered set.
  h.settle();
  const auto hovered = wf::capture_registry().hovered;
  EXPECT_EQ(std::ranges::find(hovered, canvas->id), hovered.end());
  EXPECT_TRUE(wf::find(controls(), "Design canvas"));
}

TEST_F(CapturedFrame, AClickAskedOfAWidgetIsCarriedOutInTheNextFrame) {
  h.app->forms.dialog = app::Dialog::Setup;
  h.settle();
  const auto skip = wf::find(controls(), "Skip");
  ASSERT_TRUE(skip);
  // The request is only noted here. The widget acts on it when it is next drawn, so the dialog
  // closes in the frame below, without a pointer event.
  ui::access::request(skip->id, ui::access::Action::Click);
  h.frame();
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::None);
}

}  // namespace
