// Conversions, boolean combinations and branching of the selected objects.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/harness.hpp"

namespace {

using design::params::Style;
using design::geometry::Node;
using Conversion = app::menu::Conversion;

// Four corners in order round the outline, without repeating the first at the end. square(10, 10,
// 20) spans 10 to 30 both ways.
design::geometry::Nodes square(double x0, double y0, double side) {
  return {Node::corner({x0, y0}), Node::corner({x0 + side, y0}), Node::corner({x0 + side, y0 + side}),
          Node::corner({x0, y0 + side})};
}

// GoogleTest builds a new fixture for each test, so no design or toast carries over. A test adds
// its objects, calls start(), sets the selection, runs a command and then reads toasts() and
// edited(). `h` must stay declared before `a`, which is bound to the app inside it.
struct ShapeCommands : ::testing::Test {
  apptest::Harness h{1600, 1000, apptest::setup_done};
  app::App& a = *h.app;

  std::uint64_t fill(double x0, double y0, double side, std::size_t colour = 0) {
    return a.design.add(design::Shape{design::Area{{square(x0, y0, side)}}}, Style::Tatami, colour);
  }
  // The `false` leaves the path open, which makes it a line from (0, 0) to (20, 5) and not an
  // outline.
  std::uint64_t open_line() {
    return a.design.add(design::Shape{design::Path{design::geometry::corners({{0, 0}, {20, 5}}), false}}, Style::Run,
                        0);
  }
  // The design as the user starts from: stitches generated, nothing unsaved.
  void start() {
    // Objects are added straight to the design, so the history has to take that design as its
    // starting point. The flag and the toasts are cleared only after settling, so that what a test
    // sees later comes from its command.
    a.history.reset(a.design);
    a.needs_rebuild = true;
    h.settle();
    a.unsaved = false;
    a.toasts.clear();
  }
  // Either flag counts as an edit, so EXPECT_FALSE on this demands that both are unset.
  bool edited() const { return a.unsaved || a.history.dirty; }
  // Text and error flag of each toast in order. Comparing the whole list also catches a toast too
  // many.
  std::vector<std::pair<std::string, bool>> toasts() const {
    std::vector<std::pair<std::string, bool>> out;
    for (const app::Toast& t : a.toasts) out.emplace_back(t.text, t.error);
    return out;
  }
  using Toasts = std::vector<std::pair<std::string, bool>>;
};

TEST_F(ShapeCommands, ConversionsSelectWhatTheyMadeAndRefusalsChangeNothing) {
  struct Case {
    const char* what;
    bool area;  // else an open line
    Conversion kind;
    std::optional<std::string> done;  // none: refused with `refusal`
    std::string refusal;
    // Read only for rows with `done`; the refused rows leave it at its default.
    design::ShapeKind made = design::ShapeKind::Path;
  };
  // RunOutlines and SatinColumn are each tried on an object they take and on one they refuse.
  const Case cases[] = {
      {"fill to outlines", true, Conversion::RunOutlines, "Now outlines", {}, design::ShapeKind::Path},
      {"fill to satin borders", true, Conversion::SatinBorders, "Now satin borders", {}, design::ShapeKind::Path},
      {"line to outlines", false, Conversion::RunOutlines, std::nullopt, "Only fills turn into outlines."},
      {"line to a column", false, Conversion::SatinColumn,
       "Now a column: drag either edge's points to shape its width", {}, design::ShapeKind::Column},
      {"fill to a column", true, Conversion::SatinColumn, std::nullopt, "Only open satin lines become columns."},
      {"line to letters", false, Conversion::LetterShapes, std::nullopt, "Select lettering first."},
      {"line to plain stitches", false, Conversion::PlainStitches,
       "Now plain stitches: edit them with the stitch tool (E)", {}, design::ShapeKind::Stitches},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.design = design::Design{};
    const std::uint64_t id = c.area ? fill(0, 0, 20) : open_line();
    start();
    a.selection = {id};
    // Copied after start(), so that whatever the rebuild did to the design isn't taken for a
    // change by the command.
    const design::Design before = a.design;
    a.convert(static_cast<std::uint8_t>(c.kind));
    if (c.done) {
      EXPECT_EQ(toasts(), (Toasts{{*c.done, false}}));
      ASSERT_FALSE(a.selection.empty());
      // Goes through the selection and not `id`, because a conversion may put other objects in
      // place of the one it was given. Each selected id has to exist in the design.
      for (std::uint64_t s : a.selection) {
        ASSERT_NE(a.design.find(s), nullptr);
        EXPECT_EQ(a.design.find(s)->shape.kind(), c.made);
      }
      EXPECT_TRUE(edited());
    } else {
      EXPECT_EQ(toasts(), (Toasts{{c.refusal, true}}));
      EXPECT_EQ(a.selection, std::vector<std::uint64_t>{id});
      EXPECT_EQ(a.design, before);
      EXPECT_FALSE(edited());
    }
  }
}

TEST_F(ShapeCommands, PlainStitchesKeepExactlyTheHandEdits) {
  const std::uint64_t id = open_line();
  // These points end at (9, 3) with a trim, while the line itself runs to (20, 5). Stitches
  // generated afresh from the line could not match them.
  const std::vector<design::ManualStitch> hand = {{{1, 1}}, {{4, 2}}, {{9, 3}, design::ManualCmd::Trim}};
  a.design.find(id)->manual = hand;
  a.design.find(id)->spec = shapes::ShapeSpec{};
  start();
  a.selection = {id};
  a.convert(static_cast<std::uint8_t>(Conversion::PlainStitches));
  const design::EmbObject& o = *a.design.find(id);
  ASSERT_EQ(o.shape.kind(), design::ShapeKind::Stitches);
  EXPECT_EQ(o.shape.get_if<design::Stitches>()->pts, hand);
  // The hand edits are now the shape itself, so neither they nor the shape's spec may stay on the
  // object beside it.
  EXPECT_FALSE(o.manual);
  EXPECT_FALSE(o.spec);
  // No toast here, unlike the line without hand edits in the conversions table.
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{id});
  EXPECT_TRUE(edited());
}

TEST_F(ShapeCommands, NothingHappensWithoutExactlyOneObject) {
  const std::uint64_t f = fill(0, 0, 20), g = fill(30, 0, 20);
  start();
  const design::Design before = a.design;
  // Nothing selected, two objects, and one id that no object has: the last has the right count but
  // nothing to convert. No row may change the design, so all three share one.
  for (const std::vector<std::uint64_t>& sel : {std::vector<std::uint64_t>{}, {f, g}, {999}}) {
    a.selection = sel;
    a.convert(static_cast<std::uint8_t>(Conversion::RunOutlines));
    EXPECT_EQ(a.design, before);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(edited());
  }
}

TEST_F(ShapeCommands, BooleansSelectTheResultOrSayWhyNot) {
  // f spans 0 to 20 and g 10 to 30, so they overlap from 10 to 20. `far` spans 100 to 105 and
  // touches neither.
  const std::uint64_t f = fill(0, 0, 20), g = fill(10, 10, 20), far = fill(100, 100, 5);
  start();
  a.selection = {f, far};
  const design::Design before = a.design;
  a.boolean(polyops::BoolOp::Intersect);
  EXPECT_EQ(toasts(), (Toasts{{"That leaves nothing to stitch: the shapes don't overlap.", true}}));
  EXPECT_EQ(a.design, before);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{f, far}));
  EXPECT_FALSE(edited());

  // Without this the refusal above would still be in the list compared below.
  a.toasts.clear();
  a.selection = {f, g};
  a.boolean(polyops::BoolOp::Union);
  EXPECT_EQ(toasts(), (Toasts{{"United", false}}));
  ASSERT_EQ(a.selection.size(), 1u);
  EXPECT_NE(a.design.find(a.selection[0]), nullptr);
  EXPECT_EQ(a.design.objects.size(), 2u);  // the union and the far square
  EXPECT_TRUE(edited());
}

TEST_F(ShapeCommands, BranchingThreeFillsOfOneThreadKeepsThemSelected) {
  const std::uint64_t f = fill(0, 0, 10), g = fill(20, 0, 10), k = fill(40, 0, 10);
  const std::uint64_t other = fill(60, 0, 10, 1);
  start();
  // Two of the three share a thread, yet the whole command is refused; the matching pair isn't
  // branched by itself.
  a.selection = {f, g, other};
  a.branch_selection();
  EXPECT_EQ(toasts(),
            (Toasts{{"Branching joins objects sewn in the same thread; these use different threads.", true}}));
  EXPECT_FALSE(edited());

  a.toasts.clear();
  a.selection = {f, g, k};
  a.branch_selection();
  EXPECT_EQ(toasts(), (Toasts{{"Branched 3 objects: they sew on one thread, travelling inside the shapes", false}}));
  // Branching keeps the three objects and their ids, where a union replaces its inputs with one
  // result.
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{f, g, k}));
  EXPECT_TRUE(edited());
}

TEST_F(ShapeCommands, MenuCommandsReachThem) {
  using app::menu::Tag;
  const std::uint64_t f = fill(0, 0, 20), g = fill(30, 0, 20);
  start();
  // The same commands sent as menu entries. For Convert the second field carries the kind of
  // conversion. Toasts aren't cleared between the two, so only the last one is compared.
  a.selection = {f, g};
  a.run(app::menu::Cmd{Tag::Branch, 0, std::nullopt});
  EXPECT_EQ(toasts().back().first, "Branched 2 objects: they sew on one thread, travelling inside the shapes");
  a.selection = {f};
  a.run(app::menu::Cmd{Tag::Convert, static_cast<std::uint8_t>(Conversion::RunOutlines), std::nullopt});
  EXPECT_EQ(toasts().back().first, "Now outlines");
}

}  // namespace
