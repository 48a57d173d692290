/*
 * Drives the whole application through a Harness, which builds an App on a data folder of its own
 * and steps it frame by frame with made-up input, and then checks the App's public state. The
 * callback given to a Harness prepares the data folder before the App starts; with setup_done no
 * dialog is open, and without it the setup dialog is. Edits go through App::op or the editor's
 * commands, and a frame then replans the stitches and commits the undo step. The replanning tests
 * compare the plan shown with one assembled separately from the same design. Most state is set
 * directly on the App, so the order of assignment, mark_edited and frame matters.
 */
#include "app/app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include "app/harness.hpp"
#include "app/heavy.hpp"
#include "app/layout.hpp"
#include "app/plan_wait.hpp"
#include "app/tabs.hpp"
#include "design/project/project.hpp"
#include "fixtures/samples.hpp"
#include "production/library.hpp"
#include "stitch/generate.hpp"
#include "support/param_name.hpp"

namespace {

using apptest::Harness;
using app::platform::Mods;
using app::platform::RawInput;

// The flags are positional, and the second one is Ctrl.
constexpr Mods CTRL{false, true, false, false};

using apptest::setup_done;

// Moves every object by d through the edit wrapper.
bool move_all(app::App& a, geom::Pt d) {
  // The list of ids handed to the callback is left unnamed and unused, so the whole design moves
  // whatever is selected. An empty result means success, which op reports as true.
  return a.op("", [&](design::Design& design, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
    for (auto& o : design.objects) o.translate(d);
    return {};
  });
}

// The design has no objects, yet the move still counts as an edit because it went through op. Once
// a path is set the title takes the file's name, so "Untitled 2" gives way to "logo.vlm" while the
// mark stays.
TEST(AppObject, DocumentTitleShowsTheEditedMark) {
  Harness h;
  h.app->design.name = "Untitled 2";
  EXPECT_EQ(h.app->document_title(), "Untitled 2.vlm");
  EXPECT_TRUE(move_all(*h.app, {1, 0}));
  EXPECT_EQ(h.app->document_title(), "Untitled 2.vlm (edited)");
  h.app->path = "/work/designs/logo.vlm";
  EXPECT_EQ(h.app->document_title(), "logo.vlm (edited)");
}

// A key is the 16-character session tag, a dash and the tab number padded to four digits, so tab 2
// ends in "-0002".
TEST(AppObject, RecoveryKeysCarryTheSessionTagAndTabNumber) {
  Harness h;
  app::App& a = *h.app;
  EXPECT_EQ(a.session_tag.size(), 16u);
  EXPECT_EQ(a.tab_id, 1u);
  EXPECT_EQ(a.next_tab_id, 2u);
  EXPECT_EQ(a.recovery_key(a.tab_id), a.session_tag + "-0001");
  const app::Doc second = app::Doc::fresh(a.next_tab_id);
  EXPECT_EQ(a.recovery_key(second.tab_id), a.session_tag + "-0002");
}

// Both toasts are raised before any frame runs, so neither may replace the other. The frame must
// also ask for a later repaint, since no input would otherwise bring one.
TEST(AppObject, TwoToastsOfOneFrameAreKeptInOrder) {
  Harness h(1600, 1000, setup_done);
  h.app->toast("first");
  h.app->toast_err("second");
  h.frame();
  ASSERT_EQ(h.app->toasts.size(), 2u);
  EXPECT_EQ(h.app->toasts[0].text, "first");
  EXPECT_TRUE(h.app->toasts[1].error);
  EXPECT_TRUE(h.app->tk.repaint_after.has_value());
}

// The two harnesses differ only in setup_done, which makes it the cause of the dialog staying
// shut.
TEST(StartUp, AFreshDataFolderOpensTheSetup) {
  Harness h;
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::Setup);
  EXPECT_TRUE(h.app->toasts.empty());
  Harness done(1600, 1000, setup_done);
  EXPECT_EQ(done.app->forms.dialog, app::Dialog::None);
}

TEST(StartUp, RecoveryCopiesOpenTheRecoverDialogFirst) {
  // The callback does not mark the setup as done, so this folder would call for the setup dialog
  // too; the recovery dialog has to win. An ASSERT in the lambda ends only the lambda, not the
  // test.
  Harness h(1600, 1000, [](const std::filesystem::path&) {
    design::Design d;
    d.name = "Lost work";
    ASSERT_TRUE(design::project::write_recovery("1765000000000000-0001", d, std::nullopt));
  });
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::Recover);
  ASSERT_EQ(h.app->forms.recovered.size(), 1u);
  EXPECT_EQ(h.app->forms.recovered[0].design.name, "Lost work");
  EXPECT_EQ(h.app->forms.recovered[0].age, "a moment ago");
}

// Exactly one toast is expected, so a library that fails to parse must neither stop the start nor
// be reported again by another step.
TEST(StartUp, ADamagedLibraryIsOneErrorToast) {
  Harness h(1600, 1000, [](const std::filesystem::path& dir) { std::ofstream(dir / "library.json") << "{ not json"; });
  ASSERT_EQ(h.app->toasts.size(), 1u);
  EXPECT_TRUE(h.app->toasts[0].error);
  EXPECT_NE(h.app->toasts[0].text.find("library"), std::string::npos) << h.app->toasts[0].text;
}

TEST(StartUp, ADataFolderThatIsNoFolderIsSaidOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  // Each case puts something else at the data folder's own path. Opening a FIFO for reading blocks
  // until a writer appears, so a start that simply opened the path would hang on that case instead
  // of failing.
  const Case cases[] = {
      {"a file", [](const std::filesystem::path& dir) { std::ofstream(dir) << "x"; }},
      {"a FIFO", [](const std::filesystem::path& dir) { ASSERT_EQ(::mkfifo(dir.c_str(), 0600), 0); }},
      {"a dangling link", [](const std::filesystem::path& dir) { std::filesystem::create_symlink(dir / "gone", dir); }},
  };
  for (const Case& c : cases) {
    Harness h(1600, 1000, [&](const std::filesystem::path& dir) {
      // The harness has already made the folder, and the path must be free before another kind of
      // entry can be created there.
      std::filesystem::remove_all(dir);
      c.make(dir);
    });
    // Counts only the toasts with this message, so other errors that follow from the unusable
    // folder do not upset the test, but saying it twice does.
    const auto said = std::ranges::count_if(h.app->toasts, [](const app::Toast& t) {
      return t.error && t.text.find("is not a folder, so settings, sessions and recovery copies can't be kept.") !=
                            std::string::npos;
    });
    EXPECT_EQ(said, 1) << c.what;
  }
  // The counterpart: a proper folder must raise no toast at all.
  Harness folder(1600, 1000, setup_done);
  EXPECT_TRUE(folder.app->toasts.empty());
}

TEST(StartUp, NamedFilesThatCannotBeReadEachGiveAnErrorToast) {
  Harness h(1600, 1000, setup_done);
  // The files are only queued here; the next frame tries to open them. Each failure gives its own
  // toast, and neither leaves an empty tab behind.
  app::tabs::open_later({"/tmp/velmora-missing/one.vlm", "/tmp/velmora-missing/two.vlm"});
  h.frame();
  ASSERT_EQ(h.app->toasts.size(), 2u);
  EXPECT_TRUE(h.app->toasts[0].error);
  EXPECT_EQ(h.app->toasts[0].text, "Couldn't open the design: No such file or directory");
  EXPECT_EQ(h.app->tab_count(), 1u);
}

TEST(StartUp, FilesWaitWhileADialogIsOpen) {
  Harness h;  // the setup stand-in is open
  app::tabs::open_later({"/tmp/velmora-missing/later.vlm"});
  // With a dialog open the frame must leave the queue alone: no error yet, and the file still
  // pending. The first frame after the dialog closes takes it up, and its failure shows that it
  // was really tried.
  h.frame();
  EXPECT_TRUE(h.app->toasts.empty());
  EXPECT_EQ(h.app->pending_files.size(), 1u);
  h.app->forms.dialog = app::Dialog::None;
  h.frame();
  EXPECT_EQ(h.app->toasts.size(), 1u);
}

TEST(Frame, SidePanelsTakeTheirDefaultWidths) {
  Harness wide(1600, 1000, setup_done);
  wide.frame();
  EXPECT_FLOAT_EQ(wide.app->order_width, 300);
  EXPECT_FLOAT_EQ(wide.app->props_width, 380);
  Harness narrow(1000, 700, setup_done);
  narrow.frame();
  EXPECT_FLOAT_EQ(narrow.app->order_width, 200);
  // Both panels are narrower at 1000 wide than at 1600. With 64 for the rail that leaves the
  // canvas 1000 - 64 - 200 - 260 = 476.
  EXPECT_FLOAT_EQ(narrow.app->props_width, 260);
  // The canvas takes what is left between the rail and the side panels.
  EXPECT_FLOAT_EQ(narrow.app->canvas_rect.width(), 1000 - 64 - 200 - 260);
}

TEST(Frame, APressAndReleaseInOneFrameActOnce) {
  Harness h(1600, 1000, setup_done);
  RawInput raw;
  // Press and release arrive together, as with a quick tap between two frames. Looking only at
  // whether the key is down at the end of the frame would miss it.
  raw.press(app::platform::KEY_EQUAL, CTRL);
  raw.release(app::platform::KEY_EQUAL, CTRL);
  h.frame(raw);
  EXPECT_FLOAT_EQ(h.app->tk.zoom, 1.1f);
  // Further frames without input must not repeat the step.
  h.settle();
  EXPECT_FLOAT_EQ(h.app->tk.zoom, 1.1f);
  RawInput minus;
  // Two full taps in one frame are two steps, from 1.1 through 1.0 to 0.9, so the taps may not be
  // merged into one.
  minus.press(app::platform::KEY_MINUS, CTRL);
  minus.release(app::platform::KEY_MINUS, CTRL);
  minus.press(app::platform::KEY_MINUS, CTRL);
  minus.release(app::platform::KEY_MINUS, CTRL);
  h.frame(minus);
  EXPECT_FLOAT_EQ(h.app->tk.zoom, 0.9f);
}

// Zoom is exempt from the blocking of keys behind a dialog, so the setup left open here must not
// swallow it.
TEST(Frame, ZoomKeysWorkWhileADialogIsOpen) {
  Harness h;  // setup stand-in open
  RawInput raw;
  raw.press(app::platform::KEY_EQUAL, CTRL);
  h.frame(raw);
  EXPECT_FLOAT_EQ(h.app->tk.zoom, 1.1f);
}

TEST(Quit, CtrlQClosesThroughTheCloseGate) {
  Harness h(1600, 1000, setup_done);
  RawInput raw;
  raw.press('Q', CTRL);
  raw.release('Q', CTRL);
  h.frame(raw);
  // The shortcut only raises a command. The harness has no window loop, so the test passes the
  // close request on itself in the next frame.
  ASSERT_TRUE(h.app->tk.close_command);
  // The loop turns the command into the window's close request.
  RawInput close;
  close.close_requested = true;
  h.frame(close);
  EXPECT_TRUE(h.app->tk.close_requested);
  // Nothing is unsaved, so the gate lets the close through.
  EXPECT_FALSE(h.app->tk.close_cancelled);
}

TEST(Quit, AnUnsavedTabWithObjectsIsAskedAboutFirst) {
  Harness h(1600, 1000, setup_done);
  lettering::FontCache fonts;
  auto sample = fixtures::build("bordered-patch", fonts);
  ASSERT_TRUE(sample);
  h.app->design = *sample;
  // Assigning the design goes around op, so the edit has to be marked by hand or the close would
  // find nothing to ask about.
  h.app->mark_edited();
  RawInput close;
  close.close_requested = true;
  h.frame(close);
  EXPECT_TRUE(h.app->tk.close_cancelled);
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::ConfirmDiscard);
  EXPECT_EQ(h.app->pending_discard, (app::CloseTarget{app::CloseTarget::Kind::Quit, 0}));
  // Escape is the dialog's "Cancel": the quit is abandoned.
  h.app->quit_queue = {7};
  // The queue and the staged update are filled by hand so that the cancel has something to clear.
  // If either outlived it, a later close could carry on with a quit the user had called off.
  h.app->staged_update = "/tmp/Velmora-new";
  RawInput esc;
  esc.press(app::platform::KEY_ESCAPE);
  h.frame(esc);
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::None);
  EXPECT_FALSE(h.app->pending_discard);
  EXPECT_TRUE(h.app->quit_queue.empty());
  EXPECT_FALSE(h.app->staged_update);
}

// The edited mark alone does not bring up the question; the tab must also hold objects.
TEST(Quit, AnUnsavedTabWithoutObjectsClosesWithoutAQuestion) {
  Harness h(1600, 1000, setup_done);
  h.app->mark_edited();
  RawInput close;
  close.close_requested = true;
  h.frame(close);
  EXPECT_FALSE(h.app->tk.close_cancelled);
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::None);
}

TEST(Quit, AfterEveryTabIsAnsweredTheWindowCloses) {
  Harness h(1600, 1000, setup_done);
  // One object with an empty path is enough to make the tab count as having content.
  h.app->design.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  h.app->mark_edited();
  // The queue names the front tab as the last one to deal with. Continuing drops its unsaved mark,
  // sets quitting and raises the close command, so the next close request does not ask about it
  // again.
  h.app->quit_queue = {h.app->tab_id};
  h.app->continue_quit();
  EXPECT_TRUE(h.app->quitting);
  EXPECT_FALSE(h.app->unsaved);
  EXPECT_TRUE(h.app->tk.close_command);
}

TEST(Dialogs, EscapeClosesTheSetupButNotTheRecoverDialog) {
  Harness h;
  h.frame();
  RawInput esc;
  esc.press(app::platform::KEY_ESCAPE);
  h.frame(esc);
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::None);
  h.app->forms.recovered.push_back({apptest::named("Lost"), "a moment ago", std::nullopt, {}});
  h.app->forms.dialog = app::Dialog::Recover;
  // Lets a frame see the dialog before the key arrives, so the result does not depend on its being
  // newly opened.
  h.frame();
  h.frame(esc);
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::Recover);
}

// One Enter moves the setup on by one page, to page 1, and does not close it.
TEST(Dialogs, ReturnPressesTheSetupsNext) {
  Harness h;
  h.frame();
  RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::Setup);
  EXPECT_EQ(h.app->forms.setup_page, 1u);
}

TEST(Dialogs, ShortcutsAreGatedWhileADialogIsOpen) {
  Harness h;
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::Setup);
  h.app->forms.dialog = app::Dialog::None;
  h.frame();
  // Each frame records in seen_dialog which dialog was open. When that changes from None to
  // Export, just_opened must be true for that frame.
  EXPECT_EQ(h.app->forms.seen_dialog, app::Dialog::None);
  h.app->forms.dialog = app::Dialog::Export;
  h.frame();
  EXPECT_EQ(h.app->forms.seen_dialog, app::Dialog::Export);
  EXPECT_TRUE(h.app->forms.just_opened);
}

TEST(Frame, SideWidthsAreKeptWithTheWindowState) {
  Harness h(1600, 1000, setup_done);
  h.frame();
  app::panel_memory().order = 250;
  // Copied into a string because ImGui returns a pointer to a buffer of its own, which a later
  // save rewrites.
  const std::string saved = ImGui::SaveIniSettingsToMemory();
  EXPECT_NE(saved.find("order=250"), std::string::npos) << saved;
  // Emptied before loading, so the 250 checked below can only have come from the saved text.
  app::panel_memory() = {};
  ImGui::LoadIniSettingsFromMemory(saved.c_str());
  ASSERT_TRUE(app::panel_memory().order.has_value());
  h.frame();
  EXPECT_FLOAT_EQ(h.app->order_width, 250);
  // "Reset panel sizes" forgets them.
  h.app->reset_panels = true;
  h.frame();
  EXPECT_FLOAT_EQ(h.app->order_width, 300);
}

// A saved width of nan once went through the clamp to the panel's range
// untouched and laid the panels out at no place at all.
TEST(Frame, SideWidthsThatAreNoNumbersGiveTheDefaults) {
  Harness h(1600, 1000, setup_done);
  h.frame();
  app::panel_memory() = {};
  // NaN compares false with every number, so a check for "too small" or "too large" never catches
  // it. Both signs are tried: the order panel must fall back to 300, its default at this window
  // width, and the other width must not be remembered at all.
  ImGui::LoadIniSettingsFromMemory("[VelmoraPanels][widths]\norder=nan\nprops=-nan\n");
  h.frame();
  EXPECT_FLOAT_EQ(h.app->order_width, 300);
  EXPECT_FALSE(app::panel_memory().props.has_value());
}

TEST(Appearance, SettingItStoresAndSavesThePreference) {
  Harness h(1600, 1000, setup_done);
  h.app->set_appearance(production::Appearance::Light);
  h.frame();
  EXPECT_FALSE(ui::theme::DARK_MODE);
  // Reads the library back from disk, which shows that the choice was saved and not just applied.
  EXPECT_EQ(production::Library::load().library.appearance, production::Appearance::Light);
  // Like the system: the system's theme is unknown here, so the interface is dark.
  h.app->set_appearance(production::Appearance::System);
  h.frame();
  EXPECT_TRUE(ui::theme::DARK_MODE);
}

TEST(Rebuild, TheDensityMapIsMadeWithoutReassembling) {
  Harness h(1600, 1000, setup_done);
  h.frame();
  ASSERT_FALSE(h.app->needs_rebuild);
  // A plan that assembling the empty design would never give.
  stitch::Pattern marker;
  marker.stitches = {{0, 0, stitch::Cmd::Stitch}, {20, 0, stitch::Cmd::Stitch}, {0, 0, stitch::Cmd::End}};
  h.app->pattern = marker;
  h.app->show_density = true;
  // needs_rebuild is false, so only the missing density map may be made. Reassembling the empty
  // design would replace the marker plan and fail the comparison.
  h.app->rebuild();
  ASSERT_TRUE(h.app->density.has_value());
  EXPECT_EQ(h.app->pattern, marker);
  // Turning the view off keeps the map until the next rebuild drops it.
  h.app->show_density = false;
  // Nothing is out of date and the view is off, so this call must leave the map as it is.
  h.app->rebuild();
  EXPECT_TRUE(h.app->density.has_value());
  h.app->needs_rebuild = true;
  h.app->rebuild();
  EXPECT_FALSE(h.app->density.has_value());
}

TEST(Rebuild, AnEditIsReplannedInTheSameFrameAndCommittedOnce) {
  Harness h(1600, 1000, setup_done);
  lettering::FontCache fonts;
  auto sample = fixtures::build("routed-logo", fonts);
  ASSERT_TRUE(sample);
  h.app->design = *sample;
  // Makes the sample the starting point of the history, so the move below is the one undo step
  // counted at the end.
  h.app->history.reset(h.app->design);
  h.frame();
  const stitch::Pattern before = h.app->pattern;
  ASSERT_FALSE(before.stitches.empty());
  // After a rebuild the simulation stands at the end of the plan, with the whole design shown as
  // sewn.
  EXPECT_EQ(h.app->sim_pos, before.stitches.size());
  EXPECT_TRUE(move_all(*h.app, {0.1, 0}));
  h.frame();
  // One frame has to do it all: replan, clear the flag and commit the edit as a single undo step.
  EXPECT_FALSE(h.app->needs_rebuild);
  EXPECT_NE(h.app->pattern, before);
  EXPECT_EQ(h.app->history.undo_stack.size(), 1u);
  EXPECT_FALSE(h.app->history.dirty);
}

TEST(Rebuild, EditsReplannedFromTheKeptPlanMatchAFullAssembly) {
  Harness h(1600, 1000, setup_done);
  lettering::FontCache fonts;
  auto sample = fixtures::build("routed-logo", fonts);
  ASSERT_TRUE(sample);
  h.app->design = *sample;
  h.app->history.reset(h.app->design);
  h.frame();
  // Without a kept plan the edits below would be planned from scratch, and the comparison would
  // prove nothing about reuse.
  ASSERT_TRUE(h.app->plan_memory.kept);
  auto full = [&] {
    // Fills in the objects' missing sewing caches, which assemble works from.
    stitch::ensure_cache(h.app->design, h.app->fonts);
    return stitch::plan::assemble(h.app->design, h.app->design.sewing);
  };
  // One object moved, then the last one deleted, then a tab away and back.
  const std::function<void()> edits[] = {
      [&] { h.app->op("", [](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
              d.objects[3].translate({1.5, -2.0});
              return {};
            }); },
      [&] { h.app->op("", [](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
              d.objects.pop_back();
              return {};
            }); },
      [&] {
        // A frame with the empty tab in front comes in between, so nothing kept for one design may
        // leak into the plan of the other.
        h.app->new_design();
        h.frame();
        h.app->switch_tab(0);
        EXPECT_TRUE(move_all(*h.app, {0.1, 0}));
      },
  };
  // The edits build on each other, each starting from the design and kept plan the one before it
  // left.
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    edits[i]();
    h.frame();
    auto expected = full();
    ASSERT_TRUE(expected) << i;
    EXPECT_EQ(h.app->pattern, *expected) << i;
  }
}

// An editor command applied to the open sample.
struct EditCommand {
  std::string name;
  std::function<void(app::App&)> apply;
};

// GoogleTest finds this by argument lookup and prints the command's name in failures instead of
// the struct's raw bytes.
void PrintTo(const EditCommand& c, std::ostream* os) { *os << c.name; }

// Turns positions into ids, since the selection holds ids. Every position must be below the number
// of objects.
void select_objects(app::App& a, std::initializer_list<std::size_t> at) {
  a.selection.clear();
  for (std::size_t i : at) a.selection.push_back(a.design.objects[i].id);
}

// Each command changes one thing the plan is made from, through the editor.
const EditCommand kEditCommands[] = {
    {"a move", [](app::App& a) { select_objects(a, {4}); a.translate_selected(1.0, -0.5); }},
    {"a turn", [](app::App& a) { select_objects(a, {2}); a.transform_selected(0.0, -1.0, 1.0, 0.0); }},
    {"a new thread", [](app::App& a) { select_objects(a, {5}); a.set_selected_color(a.design.threads.size() - 1); }},
    {"a deletion", [](app::App& a) { select_objects(a, {3}); a.delete_selected(); }},
    {"a duplicate", [](app::App& a) { select_objects(a, {1}); a.duplicate_selected(); }},
    {"a paste", [](app::App& a) { select_objects(a, {0, 6}); a.copy_selected(false); a.paste(); }},
    {"a cut and paste", [](app::App& a) { select_objects(a, {2}); a.copy_selected(true); a.paste(); }},
    {"a group", [](app::App& a) { select_objects(a, {1, 2}); a.group_selected(); }},
    {"a point moved", [](app::App& a) {
       // Taken by value, so the point stays usable while move_node changes the shape.
       const geom::Pt p = a.design.objects[3].shape.points().front();
       a.move_node(a.design.objects[3].id, 0, p.x + 2.0, p.y);
     }},
    {"an object hidden", [](app::App& a) {
       a.op("", [](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
         d.objects[4].visible = false;
         return {};
       });
     }},
    {"a stop after an object, then a rename", [](app::App& a) {
       a.op("", [](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
         d.objects[2].seq.stop_after = true;
         return {};
       });
       // Commits the stop as an undo step of its own, so the rename becomes a second one and the
       // undo loop in the test has more than one step to walk back.
       a.history.commit(a.design);
       a.op("", [](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
         d.objects[2].name = "Renamed";
         return {};
       });
     }},
    {"a trim after an object", [](app::App& a) {
       a.op("", [](design::Design& d, std::vector<std::uint64_t>) -> std::expected<void, std::string> {
         d.objects[1].seq.trim = design::params::Trim::Always;
         return {};
       });
     }},
};

// Opens the routed-logo sample as the window's design and draws a frame.
void open_routed_logo(Harness& h, lettering::FontCache& fonts) {
  auto sample = fixtures::build("routed-logo", fonts);
  // A fatal failure leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well.
  ASSERT_TRUE(sample);
  h.app->set_design(*sample);
  h.frame();
}

class EditReplan : public ::testing::TestWithParam<EditCommand> {};

// After the command, its undo and its redo, the plan re-sewn from the kept
// one is the plan of the design made afresh (every cache dropped), and the
// undo gives back the design exactly.
TEST_P(EditReplan, EachStepGivesTheFreshPlan) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  lettering::FontCache fonts;
  ASSERT_NO_FATAL_FAILURE(open_routed_logo(h, fonts));
  ASSERT_TRUE(a.plan_memory.kept);
  const design::Design original = a.design;
  const auto fresh = [&] {
    // Works on a copy: dropping the caches of the open design would make the editor sew everything
    // again and hide mistakes in what it reuses.
    design::Design copy = a.design;
    copy.invalidate_all();
    EXPECT_TRUE(stitch::ensure_cache(copy, fonts));
    return stitch::plan::assemble(copy, copy.sewing);
  };
  const auto check = [&](const char* step) {
    h.frame();
    const auto expected = fresh();
    ASSERT_TRUE(expected) << step;
    EXPECT_EQ(a.pattern, *expected) << step;
  };
  GetParam().apply(a);
  // Committed before the frame, so the edit is already in the undo stack.
  a.history.commit(a.design);
  // A command that changed nothing would pass every check below without testing anything.
  ASSERT_NE(a.design, original);
  check("edit");
  const design::Design edited = a.design;
  while (a.history.undo_stack.size() > 0) a.undo();
  EXPECT_EQ(a.design, original);
  check("undo");
  while (!a.history.redo_stack.empty()) a.redo();
  EXPECT_EQ(a.design, edited);
  check("redo");
}

// GoogleTest allows only letters, digits and underscores in these names, while the commands' names
// hold spaces and commas, so they go through param_name.
INSTANTIATE_TEST_SUITE_P(Commands, EditReplan, ::testing::ValuesIn(kEditCommands),
                         [](const auto& tp) { return test_support::param_name(tp.param.name); });

// The window's wait for plans while it lives; other tests' frames wait until
// the plan is made.
struct WindowPlanWait {
  // The wait is one setting shared by the whole program, so it is put back on destruction, even
  // when an ASSERT leaves the test early. No value means waiting for as long as the plan takes.
  WindowPlanWait() { app::set_plan_wait(app::FRAME_PLAN_WAIT); }
  ~WindowPlanWait() { app::set_plan_wait(std::nullopt); }
  WindowPlanWait(const WindowPlanWait&) = delete;
  WindowPlanWait& operator=(const WindowPlanWait&) = delete;
};

// A design that takes seconds to sew leaves the frame at once with its
// shapes; its stitches arrive in a later frame, and a tab opens meanwhile.
TEST(Rebuild, AHeavyPlanIsMadeOffTheFrame) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // Declared after the harness and so destroyed before it: the unlimited wait is back by the time
  // the App goes.
  const WindowPlanWait wait;
  a.set_design(apptest::heavy("Heavy"));
  h.frame();
  // The job has taken over the work, so needs_rebuild is already false although no stitches have
  // arrived.
  ASSERT_TRUE(a.plan_job.has_value());
  EXPECT_TRUE(a.pattern.stitches.empty());
  EXPECT_FALSE(a.needs_rebuild);
  // The window goes on: a new tab, and back to the heavy one.
  a.new_design();
  h.frame();
  EXPECT_TRUE(a.design.objects.empty());
  a.switch_tab(0);
  // A limit, so that a job that never ends fails the test instead of hanging it. Frames must keep
  // running in the loop, because it is a frame that picks up the finished plan.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (a.plan_job && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    h.frame();
  }
  ASSERT_FALSE(a.plan_job.has_value());
  EXPECT_GT(a.pattern.stitches.size(), 1000u);
  EXPECT_EQ(a.sim_pos, a.pattern.stitches.size());
  // The job brings back the objects' sewn blocks as well as the pattern.
  EXPECT_TRUE(a.design.objects[0].blocks);
}

// Edits while a plan is made: the older plan is dropped for the newer one,
// both edits are kept, and the newer plan is the full assembly of the design.
TEST(Rebuild, AnEditDuringAPlanIsPlannedAfterIt) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  lettering::FontCache fonts;
  ASSERT_NO_FATAL_FAILURE(open_routed_logo(h, fonts));
  const design::Design opened = a.design;
  const stitch::Pattern first = a.pattern;
  ASSERT_FALSE(first.stitches.empty());
  EXPECT_TRUE(move_all(a, {1, 0}));
  // Starts a plan that knows only the first move. The second move follows before that plan is
  // taken, which makes it out of date.
  a.start_plan();
  EXPECT_TRUE(move_all(a, {0, 2}));
  // Waits without limit and takes the finished job; true says that a job was taken, not that its
  // plan is now shown.
  ASSERT_TRUE(a.take_plan(std::nullopt));
  EXPECT_EQ(a.pattern, first);  // stale: not shown
  EXPECT_TRUE(a.needs_rebuild);
  a.rebuild();
  EXPECT_FALSE(a.plan_job.has_value());
  design::Design copy = a.design;
  ASSERT_TRUE(stitch::ensure_cache(copy, fonts));
  const auto expected = stitch::plan::assemble(copy, copy.sewing);
  ASSERT_TRUE(expected);
  EXPECT_EQ(a.pattern, *expected);
  // Both moves must survive: 1 in x from the first and 2 in y from the second, within a small
  // tolerance.
  const geom::BBox now = design::object_bbox(a.design.objects[0]), was = design::object_bbox(opened.objects[0]);
  EXPECT_NEAR(now.min_x - was.min_x, 1, 0.05);
  EXPECT_NEAR(now.min_y - was.min_y, 2, 0.05);
}

TEST(Simulation, AHalfSecondFrameMovesSixtyStitches) {
  Harness h(1600, 1000, setup_done);
  lettering::FontCache fonts;
  auto sample = fixtures::build("routed-logo", fonts);
  ASSERT_TRUE(sample);
  h.app->design = *sample;
  h.frame();
  // The plan must be longer than the 60 stitches expected, or the run would stop at its end and
  // the count would mean nothing.
  ASSERT_GT(h.app->pattern.stitches.size(), 100u);
  // The rebuild left the position at the end of the plan, so playing has to start from zero.
  h.app->sim_pos = 0;
  h.app->sim_active = h.app->sim_playing = true;
  // Half a second at the default speed of 120 stitches a second gives 0.5 × 120 = 60.
  h.frame({}, 0.5f);
  EXPECT_EQ(h.app->sim_pos, 60u);
  EXPECT_TRUE(h.app->tk.repaint_after.has_value());
}

TEST(Tabs, SwitchingSwapsTheActiveBlock) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design.name = "First";
  // Advances next_tab_id by hand, since a tab added straight to docs must not share its number
  // with another.
  a.docs.push_back(app::Doc::fresh(a.next_tab_id++));
  a.docs.back().design.name = "Second";
  a.switch_tab(1);
  EXPECT_EQ(a.front, 1u);
  EXPECT_EQ(a.design.name, "Second");
  // The front tab's fields live in the App itself, so the switch has to put the first tab away
  // where tab_at(0) still finds it. Switching back restores its name and its number 1 together.
  EXPECT_EQ(a.tab_at(0).design.name, "First");
  a.switch_tab(0);
  EXPECT_EQ(a.design.name, "First");
  EXPECT_EQ(a.tab_id, 1u);
}

TEST(Exit, WritesTheLibraryAndCopiesOfEditedTabs) {
  Harness h(1600, 1000, setup_done);
  h.app->design.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  h.app->mark_edited();
  // A second tab without edits, which must not get a recovery copy; the single copy found below
  // belongs to tab 1.
  h.app->docs.push_back(app::Doc::fresh(h.app->next_tab_id++));
  h.app->on_exit();
  EXPECT_TRUE(std::filesystem::exists(h.data.path / "library.json"));
  const auto copies = design::project::read_recoveries();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path.stem().string(), h.app->recovery_key(1));
}

}  // namespace
