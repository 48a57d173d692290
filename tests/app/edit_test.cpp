// Editing through the application object: selection and undo, object commands,
// points and stitches, the clipboard, the view and the keyboard shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "stitch/convert/convert.hpp"

namespace {

using apptest::Harness;
using app::Tool;
using app::platform::Event;
using app::platform::Key;
using app::platform::KeyEvent;
using app::platform::Mods;
using app::platform::RawInput;
using design::params::Style;

// The flags are positional: Shift is the first and Ctrl the second.
constexpr Mods SHIFT{true, false, false, false};
constexpr Mods CTRL{false, true, false, false};
constexpr Mods SHIFT_CTRL{true, true, false, false};

// Returns the id given by the design. In a fresh design ids count up from 1 in the order of
// adding, and many tests below write them as literals.
std::uint64_t add_path(design::Design& d, std::vector<geom::Pt> pts, bool closed = false, Style style = Style::Run,
                       std::size_t colour = 0) {
  return d.add(design::Shape{design::Path{design::geometry::corners(pts), closed}}, style, colour);
}

// The corners start at (x0, y0), so first_point shows directly how far a square has moved.
std::uint64_t add_square(design::Design& d, double x0, double y0, double x1, double y1, Style style = Style::Run) {
  return add_path(d, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, style);
}

// The id must name an existing object; the result of find is dereferenced unchecked.
geom::Pt first_point(const design::Design& d, std::uint64_t id) { return d.find(id)->shape.points().front(); }

std::vector<std::string> texts(const app::App& a) {
  std::vector<std::string> out;
  for (const app::Toast& t : a.toasts) out.push_back(t.text);
  return out;
}

// An edit shows in two places, the unsaved mark and the pending undo step. Tests that expect no
// edit must clear both beforehand.
bool edited(const app::App& a) { return a.unsaved || a.history.dirty; }

// A frame with one key press (and its release) with modifiers; `produced` is
// what the layout types.
Event clipboard(Event::Kind kind, std::string text = {}) {
  Event e;
  e.kind = kind;
  // The text matters for a Paste event; a Copy event leaves it empty.
  e.paste = std::move(text);
  return e;
}

RawInput key(Key k, Mods m = {}, Key produced = 0) {
  RawInput raw;
  Event e;
  e.kind = Event::Kind::Keyboard;
  e.key = {k, 0, m, true, false, produced};
  raw.events.push_back(e);
  // The release goes into the same frame, so the key is not still held when the next call presses
  // it again.
  raw.release(k, m);
  return raw;
}

struct Edit : ::testing::Test {
  // Must stay declared before the reference below, which is bound to the app this harness owns.
  Harness h{1600, 1000, apptest::setup_done};
  app::App& a = *h.app;
};

// ---- Selection and undo ----

TEST_F(Edit, AnEditPrunesDeletedIdsKeepingTheOrder) {
  struct Case {
    std::size_t deleted;  // index into the three ids
    std::vector<std::size_t> kept;
  };
  for (const Case& c : std::vector<Case>{{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}}) {
    a.design = {};
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(add_square(a.design, i, 0, i + 1, 1));
    a.selection = {ids[0], ids[1], ids[2]};
    const std::uint64_t gone = ids[c.deleted];
    // op hands the callback the design and a copy of the selection. Afterwards it drops selected
    // ids that no longer exist, so the callback need not tidy up: deleting the middle object of
    // three leaves the first and third in their old order.
    ASSERT_TRUE(a.op("", [&](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
      std::erase_if(d.objects, [&](const design::EmbObject& o) { return o.id == gone; });
      return {};
    }));
    std::vector<std::uint64_t> want;
    for (std::size_t k : c.kept) want.push_back(ids[k]);
    EXPECT_EQ(a.selection, want) << "deleting " << c.deleted;
  }
}

TEST_F(Edit, SelectWithGroupsAndShift) {
  // Objects 1..5; 2, 3 and 4 form group 70.
  for (int i = 0; i < 5; ++i) add_square(a.design, i, 0, i + 1, 1);
  for (std::uint64_t id : {2, 3, 4}) a.design.find(id)->group = 70;
  struct Case {
    std::vector<std::uint64_t> before;
    std::uint64_t clicked;
    bool shift;
    std::vector<std::uint64_t> after;
  };
  const std::vector<Case> cases{
      {{}, 3, false, {2, 3, 4}},           // a click takes the whole group, in sewing order
      {{3, 1}, 2, true, {3, 1, 2, 4}},     // Shift on an unselected member appends the other two
      {{2, 1}, 3, true, {2, 1, 3, 4}},
      {{2, 3, 4, 1}, 3, true, {1}},        // Shift on a selected member drops the whole group
      {{4, 1}, 4, true, {1}},              // ... also members selected one by one
      {{1, 2}, 5, false, {5}},             // no group: the object alone
      {{1, 5}, 5, true, {1}},
      {{1}, 99, false, {99}},              // an id naming nothing is taken as it is
  };
  for (const Case& c : cases) {
    a.selection = c.before;
    // A point, a handle and a stitch are chosen beforehand so the check below can show that select
    // clears them, whichever way the objects were clicked.
    a.selected_node = 2;
    a.selected_handle = 1;
    a.stitch_selection = {4};
    a.select(c.clicked, c.shift);
    EXPECT_EQ(a.selection, c.after) << "clicked " << c.clicked << (c.shift ? " with Shift" : "");
    EXPECT_FALSE(a.selected_node || a.selected_handle || !a.stitch_selection.empty());
  }
  // Choosing objects is not an edit, so it must create neither an undo step nor an unsaved mark.
  EXPECT_FALSE(edited(a));
}

TEST_F(Edit, OneGroupOnlyWhenEverySelectedObjectSharesIt) {
  for (int i = 0; i < 4; ++i) add_square(a.design, i, 0, i + 1, 1);
  a.design.find(1)->group = 7;
  a.design.find(2)->group = 7;
  a.design.find(4)->group = 8;
  struct Case {
    std::vector<std::uint64_t> selection;
    bool one;
  };
  // Object 1 alone counts although its group has a second member: the selected objects must share
  // a group, but need not be the whole of it. An ungrouped object or an id naming nothing makes
  // the answer false.
  for (const Case& c : std::vector<Case>{{{1}, true},
                                         {{1, 2}, true},
                                         {{1, 2, 3}, false},
                                         {{3, 1}, false},
                                         {{1, 4}, false},
                                         {{}, false},
                                         {{3}, false},
                                         {{1, 99}, false}}) {
    a.selection = c.selection;
    EXPECT_EQ(a.selection_is_one_group(), c.one) << ::testing::PrintToString(c.selection);
  }
}

TEST_F(Edit, SelectionBoxSkipsEmptyBoxes) {
  const std::uint64_t empty = a.design.add(design::Shape{design::Path{}}, Style::Run, 0);
  const std::uint64_t sq = add_square(a.design, 2, 3, 6, 9);
  a.selection = {};
  // An empty box is stored inverted, with its minimum above its maximum, so callers must test for
  // that before using its size or centre.
  EXPECT_GT(a.selection_bbox().min_x, a.selection_bbox().max_x);
  a.selection = {empty};
  EXPECT_GT(a.selection_bbox().min_x, a.selection_bbox().max_x);
  // The object without points comes first, so its inverted bounds would spoil the result if they
  // were merged in.
  a.selection = {empty, sq};
  const geom::BBox b = a.selection_bbox();
  EXPECT_LE(b.min_x, 2.0);
  EXPECT_GE(b.max_y, 9.0);
  EXPECT_TRUE(std::isfinite(b.min_x) && std::isfinite(b.max_y));
}

TEST_F(Edit, UndoInTheFrameOfAnEditGoesBackToBeforeIt) {
  const std::uint64_t id = add_square(a.design, 0, 0, 4, 4);
  // Objects added straight to the design bypass the history. The reset makes them the starting
  // state, so undo goes back to this square and not to an empty design.
  a.history.reset(a.design);
  h.frame();
  a.selection = {id};
  a.translate_selected(3, 0);
  ASSERT_EQ(first_point(a.design, id).x, 3.0);
  // No frame has run since the move, so it is still pending. Undo has to turn it into a step
  // first; otherwise there would be nothing to go back over.
  h.frame(key('Z', CTRL));
  EXPECT_EQ(first_point(a.design, id).x, 0.0);
  EXPECT_EQ(texts(a).back(), "Undone");
  h.frame(key('Z', SHIFT_CTRL));
  EXPECT_EQ(first_point(a.design, id).x, 3.0);
  EXPECT_EQ(texts(a).back(), "Redone");
  // Nothing left to redo: no message.
  const std::size_t toasts = a.toasts.size();
  a.redo();
  EXPECT_EQ(a.toasts.size(), toasts);
}

TEST_F(Edit, TheWrapperShowsItsMessageOnceAndFailuresAsErrors) {
  add_square(a.design, 0, 0, 1, 1);
  auto ok = [](design::Design&, std::vector<std::uint64_t>) -> std::expected<int, std::string> { return 4; };
  auto bad = [](design::Design&, std::vector<std::uint64_t>) -> std::expected<int, std::string> {
    return std::unexpected("Select two lines.");
  };
  // The callback's value comes back in an optional. An empty message suppresses the toast, but the
  // edit is still marked, even though this callback changed nothing.
  EXPECT_EQ(a.op("", ok), std::optional<int>(4));
  EXPECT_TRUE(a.toasts.empty());
  EXPECT_TRUE(a.history.dirty);
  a.unsaved = a.history.dirty = false;
  // On failure the result is empty, the callback's text replaces "Done", and nothing is marked as
  // edited.
  EXPECT_FALSE(a.op("Done", bad));
  EXPECT_FALSE(edited(a));
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_EQ(a.toasts[0].text, "Select two lines.");
  EXPECT_TRUE(a.op("Done", ok));
  EXPECT_EQ(texts(a).back(), "Done");
  EXPECT_EQ(a.toasts.size(), 2u);
}

// ---- Object commands ----

TEST_F(Edit, DeletingCountsTheObjectsRemoved) {
  struct Case {
    std::vector<std::uint64_t> selection;
    std::string toast;  // empty: nothing said, nothing marked
  };
  // The number in the toast is that of objects really removed: ids 1, 99 and 98 give "Deleted 1
  // object", since two of them name nothing. The selection is emptied even when nothing could be
  // deleted.
  for (const Case& c : std::vector<Case>{{{1, 2, 3}, "Deleted 3 objects"},
                                         {{2}, "Deleted 1 object"},
                                         {{1, 99, 98}, "Deleted 1 object"},
                                         {{99}, ""},
                                         {{}, ""}}) {
    // A new design restarts the ids at 1, which keeps the literals in the table valid for each
    // case.
    a.design = {};
    a.toasts.clear();
    a.unsaved = a.history.dirty = false;
    for (int i = 0; i < 4; ++i) add_square(a.design, i, 0, i + 1, 1);
    a.selection = c.selection;
    a.delete_selected();
    EXPECT_TRUE(a.selection.empty());
    EXPECT_EQ(texts(a), c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast});
    EXPECT_EQ(edited(a), !c.toast.empty()) << c.toast;
  }
}

TEST_F(Edit, DuplicatesFormFreshGroupsAndSewLast) {
  const std::uint64_t star = add_square(a.design, 0, 0, 2, 2);
  a.design.find(star)->name = "Star 12";
  const std::uint64_t b = add_square(a.design, 3, 0, 5, 2);
  const std::uint64_t c = add_square(a.design, 6, 0, 8, 2);
  const std::uint64_t lone = add_square(a.design, 9, 0, 10, 2);
  a.design.find(star)->group = 4;
  a.design.find(b)->group = 4;
  a.design.find(c)->group = 9;
  // A counter well above the existing ids makes the drawing order of copies and groups readable in
  // the expected numbers.
  a.design.next_id = 20;
  // Copies are made in the order of selection, star, c, b, and not in sewing order. Copies of
  // objects that shared a group share a new one, so they no longer select together with the
  // originals.
  a.selection = {star, c, b};
  a.duplicate_selected();
  // Ids and groups drawn in turn: star copy 20, its group 21, c copy 22, group 23, b copy 24.
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{20, 22, 24}));
  ASSERT_EQ(a.design.objects.size(), 7u);
  // Index 4 is the first place after the four originals, which shows that the copies sew after
  // them.
  EXPECT_EQ(a.design.objects[4].id, 20u);
  const design::EmbObject& copy = *a.design.find(20);
  EXPECT_EQ(copy.name, "Star 12 copy");
  // A copy lies 5 mm to the side in both directions so that it does not hide its original.
  EXPECT_EQ(first_point(a.design, 20), (geom::Pt{5, 5}));
  EXPECT_EQ(copy.group, std::optional<std::uint64_t>(21));
  EXPECT_EQ(a.design.find(24)->group, std::optional<std::uint64_t>(21));
  EXPECT_EQ(a.design.find(22)->group, std::optional<std::uint64_t>(23));
  EXPECT_EQ(a.design.find(star)->group, std::optional<std::uint64_t>(4));
  EXPECT_EQ(a.design.find(c)->group, std::optional<std::uint64_t>(9));
  EXPECT_FALSE(a.design.find(lone)->group);
  EXPECT_TRUE(edited(a));
  EXPECT_TRUE(a.toasts.empty());
}

TEST_F(Edit, HalfATurnKeepsTheBoxCentre) {
  const std::uint64_t l = add_path(a.design, {{0, 0}, {10, 4}});
  const std::uint64_t r = add_path(a.design, {{20, 2}, {30, 6}});
  a.selection = {l, r};
  const geom::BBox before = a.selection_bbox();
  // The four numbers are the matrix of a half turn, applied about the centre of the box around the
  // whole selection and not about each object's own centre.
  a.transform_selected(-1, 0, 0, -1);
  const geom::BBox after = a.selection_bbox();
  // The sum of minimum and maximum is twice the centre, so equal sums mean the centre has not
  // moved.
  EXPECT_NEAR(after.min_x + after.max_x, before.min_x + before.max_x, 1e-9);
  EXPECT_NEAR(after.min_y + after.max_y, before.min_y + before.max_y, 1e-9);
  // (0, 0) turns about the centre (15, 3) to (30, 6).
  EXPECT_NEAR(first_point(a.design, l).x, 30, 1e-9);
  EXPECT_NEAR(first_point(a.design, l).y, 6, 1e-9);
  EXPECT_TRUE(edited(a));
}

TEST_F(Edit, SelectedColourWithinThePalette) {
  const std::uint64_t id = add_square(a.design, 0, 0, 1, 1);
  struct Case {
    std::vector<std::uint64_t> selection;
    std::size_t thread;
    std::size_t current, colour;
    bool marked;
  };
  // With nothing selected, only the thread for new objects changes, which is not an edit. With a
  // selection, the objects take the colour too and the document is marked.
  for (const Case& c : std::vector<Case>{{{}, 3, 3, 0, false},
                                         {{id}, 2, 2, 2, true},
                                         {{id}, 5, 0, 0, false},  // past the five threads: ignored
                                         {{id}, 99, 0, 0, false}}) {
    a.current_thread = 0;
    a.design.find(id)->color = 0;
    a.unsaved = a.history.dirty = false;
    a.selection = c.selection;
    a.set_selected_color(c.thread);
    EXPECT_EQ(a.current_thread, c.current) << c.thread;
    EXPECT_EQ(a.design.find(id)->color, c.colour) << c.thread;
    EXPECT_EQ(edited(a), c.marked) << c.thread;
  }
}

TEST_F(Edit, RemovingAThreadMovesItsObjectsAndKeepsTheCurrentThread) {
  struct Case {
    std::size_t threads, removed, target, current_before, current_after;
    std::string toast;  // empty: refused, nothing changes
  };
  // The target is an index into the list before the removal, while the toast counts from 1 in the
  // list after it. Removing 1 with target 3 slides index 3 down to 2, hence "thread 3, 3 Gold". A
  // current thread above the removed one slides likewise, 4 to 3, and a removed current thread
  // becomes the target. Refused are a target equal to the removed thread, the last remaining
  // thread, and indexes past the end.
  const std::vector<Case> cases{
      {5, 1, 3, 4, 3, "Removed 1 Red; 2 objects moved to thread 3, 3 Gold"},
      {5, 3, 1, 3, 1, "Removed 3 Gold; 1 object moved to thread 2, 1 Red"},
      {5, 4, 0, 4, 0, "Removed 4 White"},
      {5, 1, 1, 1, 1, ""},
      {1, 0, 0, 0, 0, ""},
      {5, 5, 0, 0, 0, ""},
      {5, 0, 7, 0, 0, ""},
  };
  for (const Case& c : cases) {
    a.design = {};
    a.design.threads.resize(c.threads);
    // The code records the old index, so the toast shows which thread was meant after the numbers
    // have shifted.
    for (std::size_t i = 0; i < c.threads; ++i) a.design.threads[i].code = std::to_string(i);
    a.toasts.clear();
    a.unsaved = a.history.dirty = false;
    a.threads_row = 2;
    // The objects use threads 1 and 3, so they are added only where the palette is long enough.
    if (c.threads > 3) {
      add_path(a.design, {{0, 0}, {1, 1}}, false, Style::Run, 1);
      add_path(a.design, {{0, 0}, {1, 1}}, false, Style::Run, 1);
      add_path(a.design, {{0, 0}, {1, 1}}, false, Style::Run, 3);
    }
    a.current_thread = c.current_before;
    a.remove_thread(c.removed, c.target);
    EXPECT_EQ(texts(a), c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast});
    EXPECT_EQ(a.current_thread, c.current_after) << c.toast;
    EXPECT_EQ(a.design.threads.size(), c.toast.empty() ? c.threads : c.threads - 1);
    EXPECT_EQ(edited(a), !c.toast.empty());
    // A successful removal closes the open palette row, since its index could now point at another
    // thread; a refusal leaves it open.
    EXPECT_EQ(a.threads_row.has_value(), c.toast.empty());
  }
}

TEST_F(Edit, GroupingMarksAndTellsOnlyWhenSomethingChanged) {
  for (int i = 0; i < 3; ++i) add_square(a.design, i, 0, i + 1, 1);
  a.history.reset(a.design);
  h.frame();
  struct Case {
    std::vector<std::uint64_t> selection;
    Mods mods;
    std::string toast;
  };
  const std::vector<Case> cases{
      {{}, CTRL, ""},
      {{1}, CTRL, ""},
      {{1}, SHIFT_CTRL, ""},  // nothing grouped yet
      {{1, 2}, CTRL, "Grouped: they now select and move together"},
      {{1, 2}, SHIFT_CTRL, "Ungrouped"},
      {{1, 2}, SHIFT_CTRL, ""},
  };
  for (const Case& c : cases) {
    a.toasts.clear();
    a.unsaved = false;
    // Counted before the key press, because the cases share one design and its undo steps add up.
    // A command that changes something adds one step within its frame, the others none.
    const std::size_t steps = a.history.undo_stack.size();
    a.selection = c.selection;
    h.frame(key('G', c.mods));
    EXPECT_EQ(texts(a), c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast});
    EXPECT_EQ(a.unsaved, !c.toast.empty()) << c.toast;
    EXPECT_EQ(a.history.undo_stack.size(), steps + (c.toast.empty() ? 0 : 1)) << c.toast;
  }
}

// ---- Points, stitches and direction ----

TEST_F(Edit, DeletingAPointKeepsEachListsMinimum) {
  struct Case {
    std::size_t nodes;
    bool closed;
    bool deleted;
  };
  // A closed shape keeps at least three points and an open one two, so with three points deletion
  // works on the open path and is refused on the closed one.
  for (const Case& c : std::vector<Case>{{4, true, true}, {3, true, false}, {3, false, true}, {2, false, false}}) {
    a.design = {};
    a.toasts.clear();
    std::vector<geom::Pt> pts;
    for (std::size_t i = 0; i < c.nodes; ++i) pts.push_back({static_cast<double>(i), static_cast<double>(i * i)});
    const std::uint64_t id = add_path(a.design, pts, c.closed);
    a.selection = {id};
    a.selected_node = 1;
    a.delete_node();
    const std::size_t left = a.design.find(id)->shape.points().size();
    EXPECT_EQ(left, c.deleted ? c.nodes - 1 : c.nodes);
    if (c.deleted) {
      EXPECT_TRUE(a.toasts.empty());
      // The index is cleared after a deletion because it would now name the following point.
      EXPECT_FALSE(a.selected_node);
    } else {
      ASSERT_EQ(a.toasts.size(), 1u);
      EXPECT_EQ(a.toasts[0].text, "A shape needs at least that many points");
      EXPECT_TRUE(a.toasts[0].error);
    }
  }
}

TEST_F(Edit, HandlesOnLineEndsAndZeroTangents) {
  const std::uint64_t line = add_path(a.design, {{0, 0}, {10, 0}, {20, 0}});
  // Node 2 ends an open path and has no segment after it, so it gets an incoming handle only.
  a.add_handles(line, 2);
  const design::geometry::Node& end = a.design.find(line)->shape.get_if<design::Path>()->nodes[2];
  EXPECT_EQ(end.kind, design::geometry::NodeKind::Smooth);
  EXPECT_TRUE(end.h_in.has_value());
  EXPECT_FALSE(end.h_out.has_value());
  // Coming back the way it went: the automatic tangent has no length.
  const std::uint64_t back = add_path(a.design, {{0, 0}, {9, 0}, {0, 0}});
  // Both neighbours of the tip are the same point, so their difference gives no direction. Both
  // handles then fall back to an offset of -3, a third of the 9 mm leg, pointing back along it.
  a.add_handles(back, 1);
  const design::geometry::Node& tip = a.design.find(back)->shape.get_if<design::Path>()->nodes[1];
  ASSERT_TRUE(tip.h_in && tip.h_out);
  EXPECT_NEAR(tip.h_in->x, -3, 1e-9);
  EXPECT_NEAR(tip.h_out->x, -3, 1e-9);
  EXPECT_TRUE(edited(a));
}

TEST_F(Edit, MovingStitchesFreezesTheGeneratedOnes) {
  const std::uint64_t id = add_path(a.design, {{0, 0}, {30, 0}, {30, 20}});
  h.frame();  // generates the blocks
  const design::EmbObject& o = *a.design.find(id);
  ASSERT_TRUE(o.blocks && !o.blocks->empty());
  // The expected result is built from the generated blocks before the move, because freezing
  // discards them.
  std::vector<design::ManualStitch> want = stitch::blocks_to_manual(*o.blocks);
  // Guards the two indexed changes below.
  ASSERT_GT(want.size(), 3u);
  want[0].p.x += 1;
  want[2].p.x += 1;
  a.selection = {id};
  // Index 9999 lies past the end and must be skipped without stopping the other two from moving.
  a.stitch_selection = {0, 2, 9999};
  a.move_stitches(1, 0);
  ASSERT_TRUE(a.design.find(id)->manual.has_value());
  EXPECT_EQ(*a.design.find(id)->manual, want);
  // Once the manual stitches exist the generated blocks are stale, so they must be gone.
  EXPECT_FALSE(a.design.find(id)->blocks);
  EXPECT_TRUE(edited(a));
}

TEST_F(Edit, DeletingStitchesCountsDistinctRemovedOnes) {
  struct Case {
    std::vector<std::size_t> chosen;
    std::size_t left;
    std::string toast;
  };
  // Choosing 5, 3 and 5 removes two stitches, since a repeated index counts once. Indexes past the
  // end are left out of the count, but unlike with objects the toast still appears for zero.
  for (const Case& c : std::vector<Case>{{{5, 3, 5}, 8, "Deleted 2 stitches"},
                                         {{3}, 9, "Deleted 1 stitch"},
                                         {{3, 40, 41}, 9, "Deleted 1 stitch"},
                                         {{40}, 10, "Deleted 0 stitches"}}) {
    a.design = {};
    a.toasts.clear();
    design::Stitches s;
    for (int i = 0; i < 10; ++i) s.pts.push_back({{static_cast<double>(i), 0}, design::ManualCmd::Stitch});
    const std::uint64_t id = a.design.add(design::Shape{s}, Style::Run, 0);
    a.selection = {id};
    a.stitch_selection = c.chosen;
    a.delete_stitches();
    const auto& pts = a.design.find(id)->shape.get_if<design::Stitches>()->pts;
    EXPECT_EQ(pts.size(), c.left);
    EXPECT_EQ(texts(a), std::vector<std::string>{c.toast});
    EXPECT_TRUE(a.stitch_selection.empty());
  }
}

TEST_F(Edit, TurningTheDirectionRoundsAndWraps) {
  struct Case {
    double angle, step, want;
  };
  // Results are whole degrees above -180 and up to 180. Turning 170 by 15 gives 185, which wraps
  // to -175, and -170 by -10 gives 180 rather than -180. A step of 0 just rounds, 44.5 to 45.
  for (const Case& c : std::vector<Case>{{179.6, 1, -179},
                                         {0, -15, -15},
                                         {170, 15, -175},
                                         {-170, -10, 180},
                                         {-179.5, -1, 179},
                                         {44.5, 0, 45}}) {
    a.design = {};
    const std::uint64_t f = add_square(a.design, 0, 0, 10, 10, Style::Tatami);
    const std::uint64_t g = add_square(a.design, 20, 0, 30, 10, Style::SatinFill);
    const std::uint64_t run = add_square(a.design, 40, 0, 50, 10, Style::Run);
    a.design.find(f)->params.angle = c.angle;
    a.design.find(g)->params.angle = 5;
    // The selection starts with g, whose angle is 5, yet f is earlier in the design and so
    // decides. The running-stitch object in between is passed over.
    a.selection = {g, run, f};
    a.turn_direction(c.step);
    // The first target in sewing order sets the angle for all.
    EXPECT_DOUBLE_EQ(a.design.find(f)->params.angle, c.want) << c.angle << " + " << c.step;
    EXPECT_DOUBLE_EQ(a.design.find(g)->params.angle, c.want);
  }
  a.toasts.clear();
  // A selection without a single object that has a direction gives an error, whereas an empty
  // selection, tried next, stays silent.
  a.selection = {a.design.objects[2].id};
  a.turn_direction(1);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_TRUE(a.toasts[0].error);
  a.selection.clear();
  a.turn_direction(1);
  EXPECT_EQ(a.toasts.size(), 1u);
}

TEST_F(Edit, EscapeDuringAnObjectDragLeavesNoUndoStep) {
  const std::uint64_t id = add_square(a.design, 0, 0, 4, 4);
  a.history.reset(a.design);
  h.frame();
  a.selection = {id};
  app::drag::Scale scale;
  // The drag remembers whether an edit was already pending when it began, so cancelling can
  // restore that state instead of simply clearing it.
  scale.pending_before = a.history.dirty;
  scale.snapshot = {*a.design.find(id)};
  a.drag_state = app::Drag{scale};
  // Stands for the movement of the pointer: the drag changes the design directly, and the snapshot
  // is the only way back.
  a.design.find(id)->translate({7, 7});
  a.mark_edited();
  h.frame(key(app::platform::KEY_ESCAPE));
  EXPECT_FALSE(a.drag_state);
  EXPECT_EQ(first_point(a.design, id), (geom::Pt{0, 0}));
  EXPECT_TRUE(a.history.undo_stack.empty());
  // Cancelling restores the pending-edit flag but leaves the unsaved mark set.
  EXPECT_TRUE(a.unsaved);
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{id});  // the drag's Escape does nothing else
}

TEST_F(Edit, DirectionDragsEndOnTheFirstLivingTarget) {
  const std::uint64_t f = add_square(a.design, 0, 0, 10, 10, Style::Tatami);
  const std::uint64_t g = add_square(a.design, 20, 0, 30, 10, Style::Tatami);
  const std::uint64_t k = add_square(a.design, 40, 0, 50, 10, Style::Tatami);
  auto turning = [](bool pending, std::vector<std::pair<std::uint64_t, double>> angles) {
    app::drag::DirectionHandle d;
    d.pending_before = pending;
    d.start_angles = std::move(angles);
    return app::Drag{d};
  };
  a.drag_state = turning(false, {{f, 0}, {g, 10}, {k, 20}});
  // With f deleted, g is the first target still there. Its 400 degrees wrap to 40, and finishing
  // gives that angle to k as well.
  a.design.find(g)->params.angle = 400;
  std::erase_if(a.design.objects, [&](const design::EmbObject& o) { return o.id == f; });
  a.finish_direction_drag();
  EXPECT_FALSE(a.drag_state);
  EXPECT_DOUBLE_EQ(a.design.find(g)->params.angle, 40);
  EXPECT_DOUBLE_EQ(a.design.find(k)->params.angle, 40);
  // Cancelling puts the angles back and says so.
  a.drag_state = turning(true, {{g, 10}, {k, 20}});
  a.cancel_drag();
  EXPECT_DOUBLE_EQ(a.design.find(g)->params.angle, 10);
  EXPECT_DOUBLE_EQ(a.design.find(k)->params.angle, 20);
  EXPECT_EQ(texts(a).back(), "Stitch direction left as it was");
  // The drag was started with an edit already pending, so after the cancel that earlier edit must
  // still be waiting for its undo step.
  EXPECT_TRUE(a.history.dirty);
}

TEST_F(Edit, ANewTabFinishesADirectionDrag) {
  const std::uint64_t f = add_square(a.design, 0, 0, 10, 10, Style::Tatami);
  const std::uint64_t g = add_square(a.design, 20, 0, 30, 10, Style::Tatami);
  app::drag::DirectionHandle d;
  d.start_angles = {{f, 0}, {g, 0}};
  a.drag_state = app::Drag{d};
  a.design.find(f)->params.angle = 370;  // turned by the drag so far
  // Leaving the tab must finish the drag first, while its targets can still be found: 370 wraps to
  // 10 and is passed on to the second object.
  a.new_design();
  a.switch_tab(0);
  EXPECT_FALSE(a.drag_state);
  EXPECT_DOUBLE_EQ(a.design.find(f)->params.angle, 10);
  EXPECT_DOUBLE_EQ(a.design.find(g)->params.angle, 10);
}

// ---- Clipboard ----

TEST_F(Edit, PastesStepFiveMillimetresAndRestartAfterANewCopy) {
  const std::uint64_t id = add_square(a.design, 0, 0, 4, 4);
  struct Step {
    enum { Copy, Cut, Paste } what;
    double x;  // first point of the pasted object
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // A pasted object becomes the selection, so the second copy takes the one at 10 and its first
  // paste lands at 10 + 5 = 15. After a cut the original place is free, so the first paste goes
  // back to 0 and the step begins with the second.
  const std::vector<Case> cases{
      {"copy", {{Step::Copy, 0}, {Step::Paste, 5}, {Step::Paste, 10}, {Step::Copy, 0}, {Step::Paste, 15}}},
      {"cut", {{Step::Cut, 0}, {Step::Paste, 0}, {Step::Paste, 5}}},
  };
  for (const Case& c : cases) {
    a.design = {};
    // Forgets the previous case's copy, so no paste count carries over.
    a.clip.reset();
    a.selection = {add_square(a.design, 0, 0, 4, 4)};
    for (const Step& s : c.steps) {
      if (s.what == Step::Paste) {
        a.paste();
        ASSERT_EQ(a.selection.size(), 1u);
        EXPECT_EQ(first_point(a.design, a.selection[0]).x, s.x) << c.name;
      } else {
        a.copy_selected(s.what == Step::Cut);
      }
    }
  }
  (void)id;
}

TEST_F(Edit, PastingIntoAnotherTabAddsTheMissingThreads) {
  a.design.threads.push_back({"Lime", {120, 200, 40}, "L1", "Brand", 3});
  a.design.threads.push_back({"Teal", {20, 130, 130}, "T1", "Brand", 0});
  // The palette starts with five threads, so the two added ones have the indexes 5 and 6.
  const std::uint64_t lime = add_path(a.design, {{0, 0}, {1, 1}}, false, Style::Run, 5);
  const std::uint64_t teal = add_path(a.design, {{0, 0}, {2, 2}}, false, Style::Run, 6);
  a.selection = {lime};
  a.copy_selected(false);
  a.new_design();
  a.paste();
  EXPECT_EQ(texts(a).back(), "Pasted 1 object, adding its thread");
  // In another tab there is no original to cover, so the first paste keeps its exact place.
  EXPECT_EQ(first_point(a.design, a.selection[0]), (geom::Pt{0, 0}));
  EXPECT_EQ(a.design.find(a.selection[0])->color, 5u);
  // The same thread on another needle is the same thread.
  a.switch_tab(0);
  a.selection = {lime, teal};
  a.copy_selected(false);
  a.switch_tab(1);
  // Threads are matched without regard to the needle. Lime is therefore found again and Teal alone
  // is added; without that rule the toast would speak of two threads.
  a.design.threads[5].needle = 9;
  a.paste();
  EXPECT_EQ(texts(a).back(), "Pasted 2 objects, adding its thread");
  // This third tab has neither thread, so both are added.
  a.new_design();
  a.paste();
  EXPECT_EQ(texts(a).back(), "Pasted 2 objects, adding 2 threads");
}

TEST_F(Edit, PastedGroupsAreFreshAndIdsDrawnInTurn) {
  const std::uint64_t x = add_square(a.design, 0, 0, 1, 1);
  const std::uint64_t y = add_square(a.design, 2, 0, 3, 1);
  a.design.find(x)->group = 50;
  a.design.find(y)->group = 50;
  a.design.next_id = 60;
  a.history.reset(a.design);
  a.selection = {y, x};
  a.copy_selected(false);
  a.paste();
  // One counter serves objects and groups: the first copy takes 60, its new group 61 and the
  // second copy 62.
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{60, 62}));
  EXPECT_EQ(a.design.find(60)->group, std::optional<std::uint64_t>(61));
  EXPECT_EQ(a.design.find(62)->group, std::optional<std::uint64_t>(61));
  EXPECT_EQ(a.design.find(x)->group, std::optional<std::uint64_t>(50));
  // The paste is an undo step of its own at once.
  EXPECT_FALSE(a.history.dirty);
  // Works without a frame or a commit in between because the paste has already closed its own
  // step.
  a.undo();
  EXPECT_EQ(a.design.objects.size(), 2u);
}

TEST_F(Edit, TheMarkerNamesThreeObjectsInSewingOrder) {
  struct Case {
    std::size_t objects;
    std::string marker;
  };
  for (const Case& c : std::vector<Case>{{1, "Velmora objects: A"},
                                         {3, "Velmora objects: A, B, C"},
                                         {4, "Velmora objects: A, B, C and 1 more"},
                                         {5, "Velmora objects: A, B, C and 2 more"}}) {
    a.design = {};
    a.selection.clear();
    for (std::size_t i = 0; i < c.objects; ++i) {
      const std::uint64_t id = add_square(a.design, 0, 0, 1, 1);
      a.design.find(id)->name = std::string(1, static_cast<char>('A' + i));
      // Inserting at the front reverses the selection, so a marker in selection order would read
      // C, B, A and fail.
      a.selection.insert(a.selection.begin(), id);  // selected backwards
    }
    a.copy_selected(false);
    ASSERT_TRUE(a.clip);
    EXPECT_EQ(a.clip->marker, c.marker);
    // The system clipboard receives nothing but this text; the objects themselves stay in a.clip.
    EXPECT_STREQ(ImGui::GetClipboardText(), c.marker.c_str());
  }
}

TEST_F(Edit, OnlyTheExactMarkerPastes) {
  add_square(a.design, 0, 0, 1, 1);
  a.design.objects[0].name = "Heart";
  a.selection = {a.design.objects[0].id};
  RawInput copy;
  copy.events.push_back(clipboard(Event::Kind::Copy));
  h.frame(copy);
  ASSERT_TRUE(a.clip);
  EXPECT_EQ(texts(a).back(), "Copied 1 object");
  // A trailing space, an extra letter, a different case and an empty text must all fail, so that
  // text copied elsewhere does not bring back old objects.
  for (const std::string text : {"Velmora objects: Heart ", "Velmora objects: Hearts", "velmora objects: Heart", ""}) {
    RawInput paste;
    paste.events.push_back(clipboard(Event::Kind::Paste, text));
    h.frame(paste);
    EXPECT_EQ(a.design.objects.size(), 1u) << text;
  }
  RawInput paste;
  paste.events.push_back(clipboard(Event::Kind::Paste, "Velmora objects: Heart"));
  h.frame(paste);
  EXPECT_EQ(a.design.objects.size(), 2u);
}

// ---- View ----

struct View : Edit {
  // Sets the canvas by hand, as the drawing frame that would lay it out is not run in these tests;
  // the expected zooms depend on 800 by 600.
  View() { a.canvas_rect = {0, 0, 800, 600}; }
};

TEST_F(View, FittingRulesAndTheirHistory) {
  struct Case {
    geom::BBox box;
    float zoom;
    std::pair<float, float> pan;
  };
  // A 100 mm box at 5.6 fills 560 of the 800 units, which is 70 percent. By the same share 2000 mm
  // would need 0.28, below the limit, so the zoom stops at 0.3. The 1 mm dot would get 420 from
  // the height and is held at 105. The pan is minus the zoom times the box centre.
  const std::vector<Case> cases{
      {geom::BBox::spanning({10, 10}, {11, 11}), 105.0f, {-105.0f * 10.5f, -105.0f * 10.5f}},  // a 1 mm dot
      {geom::BBox::spanning({-1000, 0}, {1000, 10}), 0.3f, {0, -0.3f * 5.0f}},                   // 2 m long
      {geom::BBox::spanning({0, 0}, {100, 50}), 5.6f, {-5.6f * 50.0f, -5.6f * 25.0f}},
  };
  for (const Case& c : cases) {
    a.fit_box(c.box);
    EXPECT_FLOAT_EQ(a.zoom, c.zoom);
    EXPECT_FLOAT_EQ(a.pan.first, c.pan.first);
    EXPECT_FLOAT_EQ(a.pan.second, c.pan.second);
  }
  // An empty box or a canvas without area records nothing.
  const std::size_t kept = a.view_history.size();
  a.fit_box(geom::BBox::empty());
  // A width of zero leaves nothing to fit into, so even a good box must not change the view
  // history.
  a.canvas_rect = {0, 0, 0, 600};
  a.fit_box(cases[0].box);
  EXPECT_EQ(a.view_history.size(), kept);
}

TEST_F(View, TheSameBoxTwiceIsOneEntryAndThirtyAreKept) {
  const geom::BBox one = geom::BBox::spanning({0, 0}, {10, 10}), two = geom::BBox::spanning({0, 0}, {50, 20});
  a.fit_box(one);
  // The view is already the one asked for, so no entry is added and going back does not appear to
  // do nothing.
  a.fit_box(one);
  EXPECT_EQ(a.view_history.size(), 1u);
  a.view_history.clear();
  std::vector<std::array<float, 3>> seen;
  for (int i = 0; i < 31; ++i) {
    // The view before each fit is noted, since that is what the history stores. Of the 31 views
    // the oldest is dropped, so the walk back below ends at seen[1].
    seen.push_back({a.zoom, a.pan.first, a.pan.second});
    a.fit_box(i % 2 ? one : two);
  }
  ASSERT_EQ(a.view_history.size(), 30u);
  for (int i = 30; i >= 1; --i) {
    a.previous_view();
    EXPECT_EQ((std::array<float, 3>{a.zoom, a.pan.first, a.pan.second}), seen[static_cast<std::size_t>(i)]);
  }
  const float z = a.zoom;
  // With the history used up, going back leaves the view alone.
  a.previous_view();
  EXPECT_EQ(a.zoom, z);
  EXPECT_TRUE(a.view_history.empty());
}

TEST_F(View, FittingNothing) {
  // Cleared first so that the request seen afterwards must come from fit_design, which in an empty
  // design defers the fit and still records the view.
  a.fit_pending = false;
  a.fit_design();
  EXPECT_TRUE(a.fit_pending);
  EXPECT_EQ(a.view_history.size(), 1u);
  a.fit_selection();
  EXPECT_EQ(texts(a), std::vector<std::string>{"Select something to zoom to"});
  EXPECT_TRUE(a.toasts[0].error);
}

TEST_F(View, CentringMovesByTheBoxCentre) {
  const std::uint64_t l = add_path(a.design, {{10, -5}, {20, 15}});
  const std::uint64_t r = add_path(a.design, {{30, 0}, {25, 5}});
  // The two paths together span 10 to 30 by -5 to 15, with the centre at (20, 5). That is taken
  // from both, so they keep their distance from each other.
  a.center_design();
  EXPECT_EQ(first_point(a.design, l), (geom::Pt{-10, -10}));
  EXPECT_EQ(first_point(a.design, r), (geom::Pt{10, -5}));
  EXPECT_EQ(texts(a), std::vector<std::string>{"Centred in the hoop"});
  EXPECT_TRUE(edited(a));
}

TEST_F(View, CentringWithoutABoxDoesNothing) {
  a.center_design();
  EXPECT_FALSE(edited(a));
  const std::uint64_t id = a.design.add(design::Shape{design::Path{}}, Style::Run, 0);
  // A guide alone gives the object no box, so there is nothing to centre and the guide must stay
  // where it is.
  a.design.find(id)->guide = design::geometry::corners({{1, 2}});
  a.center_design();
  EXPECT_FALSE(edited(a));
  EXPECT_TRUE(a.toasts.empty());
  EXPECT_EQ(a.design.find(id)->guide->front().p, (geom::Pt{1, 2}));
}

// ---- Menu commands ----

TEST_F(Edit, MenuCommandsReachTheEditingOperations) {
  using app::menu::Tag;
  const std::uint64_t id = add_square(a.design, 10, -5, 30, 15);
  a.history.reset(a.design);
  // No frame is run here, so the canvas needs a size before the fit command can record a view.
  a.canvas_rect = {0, 0, 800, 600};
  auto run = [&](Tag t) { a.run(app::menu::Cmd{t, 0, std::nullopt}); };
  a.selection = {id};
  run(Tag::Copy);
  run(Tag::Paste);
  EXPECT_EQ(a.design.objects.size(), 2u);
  run(Tag::Duplicate);
  EXPECT_EQ(a.design.objects.size(), 3u);
  // The frame commits each command's edit as its own undo step.
  a.commit_history();
  // The duplicate is selected after being made, so this removes just that one and leaves two
  // objects.
  run(Tag::Delete);
  EXPECT_EQ(a.design.objects.size(), 2u);
  a.commit_history();
  run(Tag::Undo);
  EXPECT_EQ(a.design.objects.size(), 3u);
  run(Tag::Redo);
  EXPECT_EQ(a.design.objects.size(), 2u);
  a.selection = {id};
  run(Tag::Cut);
  EXPECT_EQ(a.design.objects.size(), 1u);
  run(Tag::FitDesign);
  EXPECT_EQ(a.view_history.size(), 1u);
  run(Tag::PreviousView);
  EXPECT_TRUE(a.view_history.empty());
  // Leaves a single square whose centre is (20, 5), which puts its first corner at (-10, -10).
  a.design.objects.clear();
  add_square(a.design, 10, -5, 30, 15);
  run(Tag::CentreInHoop);
  EXPECT_EQ(a.design.objects[0].shape.points()[0], (geom::Pt{-10, -10}));
  // An error toast would mean that a command was refused even though the counts happened to match.
  for (const app::Toast& t : a.toasts) EXPECT_FALSE(t.error) << t.text;
}

// ---- Shortcuts ----

TEST_F(Edit, ShortcutCases) {
  for (int i = 0; i < 3; ++i) add_square(a.design, i * 10, 0, i * 10 + 5, 5);
  h.frame();
  // "A" with three selected: the Points tool with the first kept.
  a.selection = {3, 1, 2};
  // The first in the selection is object 3, although it sews last; the order of choosing decides.
  h.frame(key('A'));
  EXPECT_EQ(a.tool, Tool::Points);
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{3});
  // Escape with half a guide: Select, selection kept; a second Escape empties it.
  a.tool = Tool::Fill;
  a.guide_target = 3;
  a.draft = {{0, 0}, {1, 1}};
  h.frame(key(app::platform::KEY_ESCAPE));
  EXPECT_EQ(a.tool, Tool::Select);
  EXPECT_TRUE(a.draft.empty());
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{3});
  h.frame(key(app::platform::KEY_ESCAPE));
  EXPECT_TRUE(a.selection.empty());
  // Return in Select with two selected does nothing; with one, the Points tool.
  a.selection = {1, 2};
  h.frame(key(app::platform::KEY_ENTER));
  EXPECT_EQ(a.tool, Tool::Select);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{1, 2}));
  a.selection = {2};
  h.frame(key(app::platform::KEY_ENTER));
  EXPECT_EQ(a.tool, Tool::Points);
}

TEST_F(Edit, EscapeAsAFieldLosesFocusKeepsTheSelection) {
  add_square(a.design, 0, 0, 1, 1);
  h.frame();
  // Two separate flags record that a field had the keyboard, and either one alone must keep Escape
  // from reaching the canvas.
  for (int gate = 0; gate < 2; ++gate) {
    a.selection = {1};
    // The field had the keyboard at the end of the last frame.
    (gate == 0 ? a.text_was_focused : a.keyboard_focus_last_frame) = true;
    h.frame(key(app::platform::KEY_ESCAPE));
    EXPECT_EQ(a.selection, std::vector<std::uint64_t>{1}) << gate;
  }
  // The same key now clears the selection, which shows that neither flag stayed set after its
  // frame.
  h.frame(key(app::platform::KEY_ESCAPE));
  EXPECT_TRUE(a.selection.empty());
}

TEST_F(Edit, ShiftOneFitsWhereItTypesSomethingElse) {
  add_square(a.design, 10, 10, 30, 20);
  h.frame();
  // Drops what the first frame may have recorded, so the count below belongs to the shortcut.
  a.view_history.clear();
  // By position: the key typing "!" (or "&" on other layouts) with Shift.
  h.frame(key('1', SHIFT, '!'));
  EXPECT_EQ(a.view_history.size(), 1u);
  const float fitted = a.zoom;
  a.zoom = 2;
  // Without Shift the key types its own digit, so it must not act as the zoom shortcut.
  h.frame(key('1', {}, '1'));
  EXPECT_EQ(a.zoom, 2.0f);
  a.selection = {1};
  // Shift+2 fits the selection. The one object is the whole design, so the zoom must equal the one
  // found by Shift+1.
  h.frame(key('2', SHIFT, '@'));
  EXPECT_EQ(a.zoom, fitted);
}

TEST_F(Edit, CommandDigitsSwitchTabs) {
  for (int i = 0; i < 4; ++i) a.new_design();
  ASSERT_EQ(a.tab_count(), 5u);
  a.switch_tab(0);
  // Nine stands for the last tab however many are open; 7 with five tabs names none and does
  // nothing. The other digits count positions from 1.
  h.frame(key('9', CTRL));
  EXPECT_EQ(a.front, 4u);
  h.frame(key('7', CTRL));
  EXPECT_EQ(a.front, 4u);
  h.frame(key('2', CTRL));
  EXPECT_EQ(a.front, 1u);
  h.frame(key(app::platform::KEY_TAB, SHIFT_CTRL));
  EXPECT_EQ(a.front, 0u);
  // Stepping back from the first tab wraps to the last, and stepping forward from there wraps to
  // the first.
  h.frame(key(app::platform::KEY_TAB, SHIFT_CTRL));
  EXPECT_EQ(a.front, 4u);
  h.frame(key(app::platform::KEY_TAB, CTRL));
  EXPECT_EQ(a.front, 0u);
}

TEST_F(Edit, CanvasZoomStaysInItsRange) {
  h.frame();
  // More presses than needed, so the zoom runs into its limit; the same holds on the way down.
  for (int i = 0; i < 40; ++i) h.frame(key(app::platform::KEY_EQUAL));
  EXPECT_FLOAT_EQ(a.zoom, 120.0f);
  for (int i = 0; i < 60; ++i) h.frame(key(app::platform::KEY_MINUS));
  EXPECT_FLOAT_EQ(a.zoom, 0.3f);
}

TEST_F(Edit, ArrowsMoveTheSelection) {
  const std::uint64_t id = add_square(a.design, 0, 0, 1, 1);
  h.frame();
  h.frame(key('A', CTRL));
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{id});
  // An arrow moves by 0.1 mm, and with Shift by 1 mm.
  h.frame(key(app::platform::KEY_RIGHT));
  EXPECT_NEAR(first_point(a.design, id).x, 0.1, 1e-12);
  h.frame(key(app::platform::KEY_DOWN, SHIFT));
  EXPECT_NEAR(first_point(a.design, id).y, 1.0, 1e-12);
  // Each arrow press was committed in its own frame, so the two moves can be undone separately,
  // and selecting everything added no step.
  EXPECT_EQ(a.history.undo_stack.size(), 2u);
}

}  // namespace
