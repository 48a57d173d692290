// Expectations, the report and the executor, against a headless application
// with a captured frame made up by each test and a clock the test moves.
#include "app/workflow/run.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/canvas_harness.hpp"
#include "app/harness.hpp"
#include "app/properties/harness.hpp"
#include "production/library.hpp"
#include "ui/widgets.hpp"

namespace {

namespace wf = app::workflow;
namespace check = wf::check;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Frames a press rests, as a hand's does, before a click lets go or a drag moves.
constexpr int HELD_FRAMES = 6;

// Ids start at 100 to stay clear of id 1, which Executor::show() gives to the root. The
// rectangle's centre is (30, 20), the point a click aims at and the one the covered-control report
// prints.
wf::Control control(std::string name, wf::Role role = wf::Role::Button) {
  static std::uint64_t next = 100;
  wf::Control c;
  c.id = next++;
  c.name = std::move(name);
  c.role = role;
  c.clickable = role == wf::Role::Button;
  c.rect = wf::RectF{10, 10, 50, 30};
  return c;
}

struct Checks : ::testing::Test {
  apptest::Harness h;
  std::vector<wf::Control> cs;
  // No keyboard focus is passed, so checks that need one fail through this helper. The controls
  // are whatever the test last put into cs.
  wf::Verdict run(const wf::Check& c) { return h.app->check(c, cs, std::nullopt); }
};

TEST_F(Checks, Angles) {
  EXPECT_EQ(run(check::Angle{0}).text, "nothing is selected");
  auto& d = h.app->design;
  const auto id = d.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  h.app->selection = {id};
  // Angles are compared around the circle: 359.8 lies 0.2 away from 0, not 359.8, and passes.
  d.find(id)->params.angle = 359.8;
  const auto near = run(check::Angle{0});
  EXPECT_TRUE(near.passed);
  EXPECT_EQ(near.text, "359.8\u00b0");
  // This is 0.6 away from the exactly opposite direction, which does not pass for 0.
  d.find(id)->params.angle = 180.6;
  const auto far = run(check::Angle{0});
  EXPECT_FALSE(far.passed);
  EXPECT_EQ(far.text, "the stitch direction is 180.6\u00b0, not 0\u00b0");
}

TEST_F(Checks, ValuesNumbersAndTexts) {
  wf::Control width = control("Width", wf::Role::Label);
  wf::Control slider = control("", wf::Role::Slider);
  // The widget shows 2.50, but the check goes by the number, so a wanted 2.5 matches and the texts
  // below print 2.5.
  slider.numeric = 2.5;
  slider.value = "2.50";
  cs = {width, slider};
  const auto v = run(check::Value{"Width", "2.5"});
  EXPECT_TRUE(v.passed);
  EXPECT_EQ(v.text, "2.5");
  EXPECT_EQ(run(check::Value{"Width", "3"}).text, "the field after \"Width\" holds \"2.5\", not \"3\"");
  EXPECT_EQ(run(check::Value{"Height", "3"}).text, "no field after \"Height\"");
}

TEST_F(Checks, ScreenTextsToastsFilesTools) {
  wf::Control exp = control("Export");
  // A disabled control still counts as being on screen for these checks, although wf::find() would
  // refuse it as a target.
  exp.disabled = true;
  cs = {exp};
  EXPECT_TRUE(run(check::Shown{"Export"}).passed);
  EXPECT_TRUE(run(check::Contains{"xport"}).passed);
  EXPECT_EQ(run(check::Lacks{"xport"}).text, "\"Export\" is on screen");
  EXPECT_EQ(run(check::Hidden{"Export"}).text, "\"Export\" is still on screen");
  h.app->toast("Saved rose.vlm");
  EXPECT_TRUE(run(check::Toast{"Saved"}).passed);
  // Messages are matched by case: Saved is found and saved is not. The failure text lists what was
  // showing instead.
  EXPECT_EQ(run(check::Toast{"saved"}).text, "no message saying \"saved\"; showing: [\"Saved rose.vlm\"]");
  // An empty file exists, yet the check treats it as not written; one with content passes and
  // reports its size.
  const auto empty = h.data.write("empty.dst", "");
  EXPECT_EQ(run(check::File{empty.string()}).text, empty.string() + " wasn't written");
  EXPECT_EQ(run(check::File{h.data.write("full.dst", "12345").string()}).text, "5 bytes");
  EXPECT_TRUE(run(check::Tool{"select"}).passed);
  // Tool names match whatever the case of their first letter, unlike the messages above.
  EXPECT_TRUE(run(check::Tool{"Select"}).passed);
  EXPECT_EQ(run(check::Tool{"Points"}).text, "the select tool is active");
}

TEST_F(Checks, DocumentState) {
  EXPECT_TRUE(run(check::Saved{true}).passed);
  EXPECT_EQ(run(check::Saved{false}).text, "the design has no unsaved changes");
  EXPECT_TRUE(run(check::Font{"Built-in Sans"}).passed);
  EXPECT_TRUE(run(check::Tabs{1}).passed);
  EXPECT_EQ(run(check::Front{"x.vlm"}).text, "\"Untitled\" is in front, not \"x.vlm\"");
  EXPECT_EQ(run(check::Objects{2}).text, "0 objects, not 2");
  cs = {control("Name", wf::Role::TextInput)};
  EXPECT_EQ(run(check::Focused{"Name"}).text, "nothing has the keyboard (wanted \"Name\")");
  // The check is called directly because run() passes no focus; here the text input's id stands
  // for the widget that has the keyboard.
  EXPECT_TRUE(h.app->check(check::Focused{"Name"}, cs, cs[0].id).passed);
}

TEST_F(Checks, MenuItemsAnswerFromTheMenuModel) {
  // The first-run dialog is open: every item but the text-editing ones is greyed.
  const struct {
    wf::Check check;
    bool passed;
    // Compared for failing rows alone, so a passing row leaves it empty.
    const char* text;
  } cases[] = {
      {check::Menu{"Save"}, true, ""},
      {check::Menu{"Open recent"}, true, ""},
      {check::Menu{"Sve"}, false, "the menu bar has no \"Sve\""},
      {check::Checked{"Thread shading", true}, true, ""},
      {check::Checked{"Needle penetrations", true}, false, "\"Needle penetrations\" is not ticked"},
      {check::Checked{"Thread shading", false}, false, "\"Thread shading\" is ticked"},
      {check::Checked{"Nothing", false}, false, "the menu bar has no \"Nothing\""},
      {check::Greyed{"Save"}, true, ""},
      {check::Greyed{"No recent designs"}, true, ""},
      {check::Greyed{"Open recent"}, false, "\"Open recent\" can be chosen"},
      {check::Greyed{"Nothing"}, false, "the menu bar has no \"Nothing\""},
  };
  // The table relies on this dialog: it is what greys Save. Open recent still counts as choosable,
  // as the last rows show.
  ASSERT_EQ(h.app->forms.dialog, app::Dialog::Setup);
  for (const auto& c : cases) {
    const wf::Verdict v = run(c.check);
    EXPECT_EQ(v.passed, c.passed) << v.text;
    if (!c.passed) {
      EXPECT_EQ(v.text, c.text);
    }
  }
}

// A workflow over a script with a clock the test moves, a process end that
// is recorded, and a captured frame the test sets.
struct Executor : ::testing::Test {
  apptest::Harness h;
  // Time starts at zero and moves only when a test moves it, so a limit of many seconds is tested
  // at once.
  wf::Instant t{};
  // Stays empty until the workflow asks for the process to end, then holds the exit status: 0 for
  // a passed script, 1 for a failed one.
  std::optional<int> ended;
  // Declared after the harness, so it is destroyed before it. Its callbacks capture this fixture,
  // which must stay where it is while the workflow lives.
  std::optional<wf::Workflow> w;
  app::platform::RawInput raw;

  void start(const std::string& script, const std::string& path = "") {
    auto steps = wf::parse(script);
    ASSERT_TRUE(steps) << steps.error();
    // A second call replaces the running workflow and leaves t and ended as they are, so tests
    // that start twice reset ended themselves. The script is parsed from memory; the path serves
    // to name the report.
    w = wf::Workflow::start(path.empty() ? (h.data.path / "run.txt").string() : path, std::move(*steps));
    w->now = [this] { return t; };
    w->end_process = [this](int s) { ended = s; };
    // Both times are set again on the test's clock, so that elapsed times in limits and reports
    // count from t and not from the real clock.
    w->started = w->step_started = t;
  }
  // Builds a flat tree, with one window as the root and each control as its child. Only id, role,
  // name, bounds and clickability are carried over: a toggle state or a value has to be set on the
  // node afterwards. The hovered ids are taken as given and not worked out from the rectangles.
  void show(std::vector<wf::Control> cs, std::vector<std::uint64_t> hovered = {}) {
    wf::Tree tree;
    tree.root = 1;
    wf::Node root;
    root.id = 1;
    for (const auto& c : cs) {
      root.children.push_back(c.id);
      wf::Node n;
      n.id = c.id;
      n.role = c.role;
      n.label = c.name;
      n.bounds = c.rect;
      n.click = c.clickable;
      tree.nodes.push_back(n);
    }
    // The root goes in front once its children are known, so the control at index i of cs ends up
    // at nodes[i + 1].
    tree.nodes.insert(tree.nodes.begin(), root);
    tree.hovered = std::move(hovered);
    w->capture->tree = std::move(tree);
  }
  // One frame: the drive with fresh raw input.
  void frame(std::chrono::duration<double> later = 0s) {
    // The clock moves before the drive, so the step already sees the later time in this frame.
    t += std::chrono::duration_cast<wf::Clock::duration>(later);
    raw = {};
    // Cleared so that a value found after the drive was set by this frame and not left over from
    // an earlier one.
    h.app->tk.repaint_after.reset();
    h.app->drive(*w, raw);
  }
  std::string report() { return test_support::slurp(w->report_path()); }
};

TEST_F(Executor, ThreePassingStepsMakeThisReport) {
  ::unsetenv("VELMORA_WORKFLOW_LOG");
  // The comment and the blank line are no steps but still count as lines, which is why the report
  // numbers the steps 2, 4 and 5.
  start("# three\nwait \"Design canvas\"\n\nexpect objects 0\nexpect tool select\n");
  show({control("Design canvas", wf::Role::Canvas)});
  // At a tenth of a second a frame, the run ends on the tenth frame, the 1.0 s in the report. The
  // loop's limit of 20 keeps a script that never ends from hanging the test.
  for (int i = 0; i < 20 && !ended; ++i) frame(100ms);
  ASSERT_EQ(ended, 0);
  // With no VELMORA_WORKFLOW_LOG set, the report goes beside the script, under its name with .log
  // added.
  EXPECT_EQ(w->report_path(), (h.data.path / "run.txt.log").string());
  EXPECT_EQ(report(), "Velmora workflow " + (h.data.path / "run.txt").string() +
                          "\nPASSED after 1.0 s\n\n"
                          "ok      2  wait \"Design canvas\"  [0.10 s]\n"
                          "ok      4  expect objects 0  [0.30 s]\n"
                          "ok      5  expect tool select  [0.30 s]\n\n");
}

TEST_F(Executor, AFailureLogsTheControlsAndAsksForTheWindow) {
  ::setenv("VELMORA_WORKFLOW_LOG", (h.data.path / "report.txt").c_str(), 1);
  start("\n\n\n\n\n\n\n\n\n\n\nexpect objects 3\n");
  wf::Control grid = control("Grid", wf::Role::CheckBox);
  grid.toggled = 1;
  w->capture->tree.reset();
  // The requests are kept instead of answered, so the test decides when the pixels arrive.
  std::vector<wf::ShotCallback> shots;
  w->screenshot = [&](wf::ShotCallback cb) { shots.push_back(std::move(cb)); };
  // The control without a name is left out of the report's list of controls.
  show({control("Save"), control(""), grid});
  // Index 3 is the third control, the grid, since the root takes index 0. show() does not carry
  // the toggle state over, and the report would lack its (on) without this line.
  w->capture->tree->nodes[3].toggled = true;
  frame();
  // An expectation that does not hold is tried again for a while; 3.5 s after the first frame the
  // step gives up.
  frame(3.5s);
  EXPECT_TRUE(w->finished);
  EXPECT_EQ(report(), "Velmora workflow " + (h.data.path / "run.txt").string() +
                          "\nFAILED at line 12 after 3.5 s\n\n"
                          "FAIL   12  expect objects 3\n      0 objects, not 3\n\n"
                          "Controls on screen:\n  Button \"Save\"\n  CheckBox \"Grid\" (on)\n");
  ASSERT_EQ(shots.size(), 1u);
  // Two pixels in one row at four bytes each, so eight bytes: one red, one blue.
  imageio::Image img{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  shots[0](img);
  // The process ends with 1 once the failure's picture has been delivered. The picture is named
  // after the report, with .fail.png added.
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(std::filesystem::exists(h.data.path / "report.txt.fail.png"));
  ::unsetenv("VELMORA_WORKFLOW_LOG");
}

// Outputs once opened for writing a FIFO, which blocks until a reader comes:
// the window froze for good and no watchdog could fire.
TEST_F(Executor, AScreenshotIntoAFifoFailsItsStepAndAFifoReportIsLeftAlone) {
  const fs::path fifo = h.data.path / "shot.png", log = h.data.path / "log.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::setenv("VELMORA_WORKFLOW_LOG", log.c_str(), 1);
  start("screenshot " + fifo.string() + "\nscreenshot " + (h.data.path / "kept.png").string() + "\n");
  std::vector<wf::ShotCallback> shots;
  w->screenshot = [&](wf::ShotCallback cb) { shots.push_back(std::move(cb)); };
  show({});
  const imageio::Image img{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  frame();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_FALSE(w->finished);  // waits for the pixels
  // Delivering the pixels makes the save run and fail; the step picks up that result in the next
  // frame, so one more follows.
  shots[0](img);
  frame();
  EXPECT_TRUE(w->finished);
  EXPECT_NE(report().find("FAIL    1  screenshot " + fifo.string() + "\n      couldn't save the screenshot to " +
                          fifo.string() + ": not a regular file"),
            std::string::npos)
      << report();
  EXPECT_TRUE(fs::is_fifo(fifo));

  // The report and its failure picture as FIFOs: the run still ends.
  ended.reset();
  ASSERT_EQ(::mkfifo((h.data.path / "fifo.log").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((h.data.path / "fifo.log.fail.png").c_str(), 0600), 0);
  ::setenv("VELMORA_WORKFLOW_LOG", (h.data.path / "fifo.log").c_str(), 1);
  // No control of this name is shown, so the run fails after the 25 s below and turns to its
  // report and picture, whose paths are both FIFOs by now.
  start("click Missing\n");
  shots.clear();
  w->screenshot = [&](wf::ShotCallback cb) { shots.push_back(std::move(cb)); };
  frame();
  frame(25s);
  EXPECT_TRUE(w->finished);
  ASSERT_EQ(shots.size(), 1u);
  shots[0](img);
  // Neither output could be written, yet the process still ends with the failing status, so nobody
  // waits for a run that is over.
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(fs::is_fifo(h.data.path / "fifo.log"));
  EXPECT_TRUE(fs::is_fifo(h.data.path / "fifo.log.fail.png"));
  ::unsetenv("VELMORA_WORKFLOW_LOG");
}

// The script was once read through a stream: a FIFO blocked the start for
// good and a link to /dev/zero was read until memory ran out.
TEST(WorkflowScript, OnlyARegularFileOfAFewKilobytesIsRead) {
  test_support::TempDir dir;
  const fs::path fifo = dir.path / "fifo.txt", zero = dir.path / "zero.txt", folder = dir.path / "folder.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The file type is judged through the link: what counts is the device it points to, not the link
  // itself.
  fs::create_symlink("/dev/zero", zero);
  fs::create_directory(folder);
  // 2 << 20 is 2,097,152 bytes, twice the limit of 1 MiB.
  const fs::path huge = dir.write("huge.txt", std::string(2 << 20, '#'));
  const struct {
    fs::path path;
    std::string error;
  } refused[] = {{fifo, "not a regular file"},
                 {zero, "not a regular file"},
                 {folder, "Is a directory"},
                 {huge, "the file is larger than 1 MiB"},
                 {dir.path / "missing.txt", "No such file or directory"}};
  for (const auto& c : refused) {
    const auto read = wf::read_script(c.path);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error(), c.error) << c.path;
  }
  EXPECT_EQ(wf::read_script(dir.write("quit.txt", "close-window\n")).value_or(""), "close-window\n");
}

TEST_F(Executor, AScreenshotStepPassesOnceItsPictureIsSaved) {
  const fs::path png = h.data.path / "window.png";
  start("screenshot " + png.string() + "\n");
  std::vector<wf::ShotCallback> shots;
  w->screenshot = [&](wf::ShotCallback cb) { shots.push_back(std::move(cb)); };
  show({});
  frame();
  ASSERT_EQ(shots.size(), 1u);
  // The step stays current while its picture is outstanding; it passes in the frame after the
  // pixels came and the file was written.
  EXPECT_EQ(w->index, 0u);
  shots[0](imageio::Image{1, 1, {1, 2, 3, 255}});
  frame();
  EXPECT_EQ(w->index, 1u);
  // The index is already past the only step, but the run is not finished yet: a passing script
  // takes further frames to end.
  EXPECT_FALSE(w->finished);
  EXPECT_TRUE(fs::is_regular_file(png));
}

TEST_F(Executor, MenuStepsPickFromTheMenuModelOrFailWithTheRefusal) {
  // The first-run dialog would grey the menu items, and the first step would then fail as well.
  h.app->forms.dialog = app::Dialog::None;
  start("menu \"Thread shading\"\nmenu Undo\n");
  show({});
  frame();
  // The raw input hook moves the pick into the frame's commands.
  h.app->take_menu_picks(raw);
  const app::menu::Cmd shading{app::menu::Tag::ToggleView, 1, std::nullopt};
  EXPECT_EQ(h.app->commands, std::vector{shading});
  // Nothing has been done that could be undone, so Undo is greyed. The refusal becomes final after
  // some waiting, and the loop allows up to 5 s for it.
  for (int i = 0; i < 10 && !w->finished; ++i) frame(500ms);
  EXPECT_TRUE(w->finished);
  EXPECT_NE(report().find("FAIL    2  menu Undo\n      the menu item \"Undo\" is greyed out\n"), std::string::npos)
      << report();
}

TEST_F(Executor, AFailureWhoseScreenshotNeverComesEndsFiveSecondsLater) {
  start("click Missing\n");
  show({});
  frame();
  // Long enough for the click to give up looking for its control. The run is finished, but the
  // process waits for the failure's picture.
  frame(10.5s);
  EXPECT_TRUE(w->finished);
  EXPECT_FALSE(ended);
  // Four seconds of waiting are not enough; the 1.5 s further down bring it to 5.5 and end the
  // process without the picture.
  frame(4s);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(h.app->tk.repaint_after);  // frames keep coming meanwhile
  frame(1.5s);
  EXPECT_EQ(ended, 1);
  EXPECT_NE(report().find("no visible, enabled control named \"Missing\""), std::string::npos);
}

TEST_F(Executor, AControlThatAppearsAfterThreeSecondsIsClicked) {
  start("click Later\n");
  show({});
  frame();
  frame(3s);
  EXPECT_FALSE(w->finished);
  const wf::Control later = control("Later");
  show({later});
  frame();  // pointer moved
  // The pointer has been sent to the control, but the press waits until the toolkit reports the
  // control as hovered, which the next show() does.
  EXPECT_EQ(w->phase, 1);
  show({later}, {later.id});
  frame();  // press
  EXPECT_EQ(w->phase, 2);
  // The press frame is the first of the six, so five more keep the button down; it comes up in the
  // frame after them.
  for (int i = 1; i < HELD_FRAMES; ++i) frame();  // held, as a hand holds a press
  EXPECT_EQ(w->phase, 2);
  frame();  // release
  frame();  // pass
  EXPECT_EQ(w->index, 1u);
  EXPECT_FALSE(w->finished);
}

TEST_F(Executor, WaitWithZeroSecondsFailsAtOnce) {
  // The number after the name is the waiting time and replaces the usual one. With 0 the first
  // frame already fails, before the clock has moved.
  start("wait Missing 0\n");
  show({});
  frame();
  EXPECT_TRUE(w->finished);
  EXPECT_NE(report().find("FAIL    1  wait Missing 0\n      \"Missing\" never appeared"), std::string::npos);
}

TEST_F(Executor, AThirtySecondHoldOutlivesTheWatchdog) {
  start("hold 30\nhold 1\n");
  show({});
  frame();
  for (int i = 0; i < 29; ++i) frame(1s);
  // The hold began at 0, and 29 frames of 1 s plus 0.9 s make 29.9, just short of its end. The
  // next 0.2 s reach 30.1 and the step passes. A click would have been cut off long before.
  frame(0.9s);
  EXPECT_EQ(w->index, 0u);
  EXPECT_FALSE(w->finished);
  frame(0.2s);
  EXPECT_EQ(w->index, 1u);
  EXPECT_FALSE(w->finished);
}

TEST_F(Executor, AStepStillGoingAfterTwentySecondsFails) {
  start("click Missing\n");
  show({});
  frame();
  // A single jump passes both the click's own patience and the limit for a whole step. The limit's
  // message is the one reported, unlike after 10.5 s, where the missing control is named.
  frame(25.4s);
  EXPECT_TRUE(w->finished);
  EXPECT_NE(report().find("the step was still going after 25 s"), std::string::npos);
}

TEST_F(Executor, DoubleClickIsPressReleaseAndPressReleasePass) {
  start("double-click Go\n");
  const wf::Control go = control("Go");
  show({go}, {go.id});
  frame();  // pointer onto it
  // Lists this frame's button events in the order they were queued, which matters below where a
  // release and the second press share a frame.
  auto buttons = [&] {
    std::string s;
    for (const auto& e : raw.events) {
      if (e.kind == app::platform::Event::Kind::Button) s += e.button.down ? "press " : "release ";
    }
    return s;
  };
  frame();
  EXPECT_EQ(buttons(), "press ");
  frame();
  EXPECT_EQ(buttons(), "release press ");
  frame();
  EXPECT_EQ(buttons(), "release ");
  EXPECT_EQ(w->index, 0u);
  // The step passes one frame after the last release, with no button event of its own.
  frame();
  EXPECT_EQ(buttons(), "");
  EXPECT_EQ(w->index, 1u);
}

TEST_F(Executor, ACoveredControlFailsAfterEightAttempts) {
  start("click Save\n");
  const wf::Control save = control("Save"), popup = control("Popup");
  // The popup is reported as hovered in place of Save, so no attempt gets as far as a press.
  show({save, popup}, {popup.id});
  for (int i = 0; i < 12 && !w->finished; ++i) frame();
  EXPECT_NE(report().find("\"Save\" is on screen at (30.0, 20.0) but the pointer there is over [\"Button \\\"Popup\\\"\"]"),
            std::string::npos);
}

// A control registered below the visible part of a scrolled panel: the pointer
// misses it, the panel scrolls it into view, and the press lands where it now is.
TEST_F(Executor, AControlScrolledIntoViewIsPressedWhereItNowIs) {
  start("click Fill\n");
  wf::Control fill = control("Fill");
  fill.rect = wf::RectF{1360, 1230, 1400, 1256};  // past the window's lower edge
  show({fill});
  frame();  // the pointer to where it was registered
  frame();  // nothing of it there: scrolled into view
  fill.rect = wf::RectF{1360, 832, 1400, 858};
  show({fill});
  frame();  // the pointer to where it now is
  show({fill}, {fill.id});
  std::vector<wf::Point> presses;
  // Four frames beyond the held ones are enough to finish. The limit stops the loop if the step
  // never passes.
  for (int i = 0; i < 4 + HELD_FRAMES && w->index == 0; ++i) {
    frame();
    // Reset every frame, so a press counts at its place only if a pointer move comes before it in
    // the same frame; otherwise (-1, -1) is recorded and the comparison fails.
    wf::Point at{-1, -1};
    for (const auto& e : raw.events) {
      if (e.kind == app::platform::Event::Kind::Pointer) at = {e.pointer.x, e.pointer.y};
      if (e.kind == app::platform::Event::Kind::Button && e.button.down) presses.push_back(at);
    }
  }
  EXPECT_EQ(w->index, 1u);
  const float zoom = h.app->tk.zoom;
  // The centre of the second rectangle is ((1360 + 1400) / 2, (832 + 858) / 2) = (1380, 845).
  // Control rectangles are in the toolkit's units and raw input is not, hence the zoom. A single
  // entry also proves that nothing was pressed at the old place.
  EXPECT_EQ(presses, (std::vector<wf::Point>{{1380 * zoom, 845 * zoom}}));
}

TEST_F(Executor, KeysMissingOnThisKeyboardFail) {
  // The script parses, since start() asserts that; the step fails when it runs, in its first
  // frame.
  start("key F30\n");
  show({});
  frame();
  EXPECT_NE(report().find("there is no F30 key on this keyboard"), std::string::npos);
}

TEST_F(Executor, CommandKeysPressCtrlAndShiftedKeysTheirBaseKey) {
  start("key cmd+s\nkey Plus\n");
  show({});
  frame();
  ASSERT_EQ(raw.events.size(), 1u);
  EXPECT_EQ(raw.events[0].key.key, 'S');
  EXPECT_TRUE(raw.events[0].key.mods.ctrl);
  EXPECT_TRUE(raw.events[0].key.down);
  // Press and release go out in separate frames, and the release no longer carries the modifier.
  frame();
  ASSERT_EQ(raw.events.size(), 1u);
  EXPECT_FALSE(raw.events[0].key.down);
  EXPECT_FALSE(raw.events[0].key.mods.ctrl);
  frame();
  frame();
  frame();
  ASSERT_EQ(raw.events.size(), 1u);
  // Plus has no key of its own here: it is sent as the equals key with Shift held.
  EXPECT_EQ(raw.events[0].key.key, app::platform::KEY_EQUAL);
  EXPECT_TRUE(raw.events[0].key.mods.shift);
}

TEST_F(Executor, QuittingPastTheEndOrAsExpected) {
  start("expect objects 0\n");
  w->index = 1;
  w->on_exit();
  EXPECT_EQ(ended, 1);
  EXPECT_NE(report().find("FAILED at line 0"), std::string::npos);
  EXPECT_NE(report().find("FAIL    0  end\n      the app quit before the script expected it to"), std::string::npos);
  ended.reset();
  start("expect-exit\nclose-window\n");
  // Set by hand in place of running the first step. The exit now counts as the expected end, and
  // on_exit() does not end the process itself, so ended stays empty.
  w->expect_exit = true;
  w->index = 1;
  w->on_exit();
  EXPECT_FALSE(ended);
  EXPECT_NE(report().find("PASSED"), std::string::npos);
  EXPECT_NE(report().find("ok         the app quit, as expected\n"), std::string::npos);
}

TEST_F(Executor, FileDialogsTakeQueuedAnswers) {
  EXPECT_EQ(wf::dialog_answer().kind, wf::DialogAnswer::Kind::NoScript);
  // From here on a file dialog asks the script for its answer. The flag is shared by the whole
  // process, so it is switched off again at the end of the test; later tests would otherwise start
  // with it on.
  wf::set_running(true);
  start("answer /tmp/a.vlm\nanswer cancel\nhold 5\n");
  show({});
  for (int i = 0; i < 7; ++i) frame();
  EXPECT_EQ(w->index, 2u);
  // Answers are handed out in the order the script queued them, one for each dialog.
  EXPECT_EQ(wf::dialog_answer().path, "/tmp/a.vlm");
  EXPECT_EQ(wf::dialog_answer().kind, wf::DialogAnswer::Kind::Cancel);
  // The queue is empty by now: the caller still gets a cancel, so the application can go on, and
  // the missing answer fails the current step in the next frame.
  EXPECT_EQ(wf::dialog_answer().kind, wf::DialogAnswer::Kind::Cancel);
  frame();
  EXPECT_TRUE(w->finished);
  EXPECT_NE(report().find("FAIL    3  hold 5\n      a file dialog opened with no `answer` queued for it"),
            std::string::npos);
  wf::set_running(false);
}

// The pointer moves of this frame, and whether its button went down or up.
struct Moves {
  std::vector<wf::Point> points;
  std::string buttons;
};
// Button events are joined in order, so one string comparison tells both which came and that no
// others did.
Moves moves_of(const app::platform::RawInput& raw) {
  Moves m;
  for (const auto& e : raw.events) {
    if (e.kind == app::platform::Event::Kind::Pointer) m.points.push_back({e.pointer.x, e.pointer.y});
    if (e.kind == app::platform::Event::Kind::Button) m.buttons += e.button.down ? "press " : "release ";
  }
  return m;
}

TEST_F(Executor, ACanvasDragEndsAtItsEndPointAfterEightMoves) {
  start("drag 0,0 10,5\n");
  const wf::Control canvas = control("Design canvas", wf::Role::Canvas);
  show({canvas}, {canvas.id});
  // The script speaks in design coordinates; screen_at() turns both ends into the pointer
  // positions the raw events should carry.
  const ImVec2 a = h.app->screen_at({0, 0}), b = h.app->screen_at({10, 5});
  frame();
  EXPECT_EQ(moves_of(raw).points, (std::vector<wf::Point>{{a.x, a.y}}));
  frame();
  EXPECT_EQ(moves_of(raw).buttons, "press ");
  // Held still, moved in eight steps, held still on the end point, let go.
  const auto still = [&] {
    for (int i = 0; i < HELD_FRAMES; ++i) {
      frame();
      // The two sizes add up to zero only if the frame has neither a pointer move nor a button
      // event.
      EXPECT_EQ(moves_of(raw).points.size() + moves_of(raw).buttons.size(), 0u) << i;
    }
  };
  still();
  std::vector<wf::Point> path;
  for (int i = 0; i < 8; ++i) {
    frame();
    for (auto p : moves_of(raw).points) path.push_back(p);
  }
  ASSERT_EQ(path.size(), 8u);
  // The end point is reached by stepping along the line, so it is compared with a small tolerance.
  EXPECT_NEAR(path.back().x, b.x, 1e-3);
  EXPECT_NEAR(path.back().y, b.y, 1e-3);
  still();
  frame();
  EXPECT_EQ(moves_of(raw).buttons, "release ");
  frame();
  EXPECT_EQ(w->index, 1u);
}

TEST_F(Executor, AHandleTurnedToNinetyDegreesEndsBelowTheMiddleAndIsHeld) {
  start("drag-control Handle to-angle 90 hold\nrelease\nrelease\n");
  wf::Control handle = control("Handle"), far = control("Handle, far end");
  // The handle turns about the middle between the two ends, (200, 200), at a radius of 100. Screen
  // y grows downwards, so 90 degrees lands at (200, 300).
  handle.rect = wf::RectF{90, 190, 110, 210};  // centre 100,200
  far.rect = wf::RectF{290, 190, 310, 210};    // centre 300,200
  show({handle, far}, {handle.id});
  frame();
  frame();
  EXPECT_EQ(moves_of(raw).buttons, "press ");
  // This covers the rest after the press, the eight moves and the rest at the end. The step then
  // passes with the button still down, and held keeps the pointer's place for a later release.
  for (int i = 0; i < HELD_FRAMES + 10; ++i) frame();
  ASSERT_TRUE(w->held);
  EXPECT_NEAR(w->held->x, 200, 1e-3);
  EXPECT_NEAR(w->held->y, 300, 1e-3);  // radius 100 straight down
  // The comparison stops after 44 characters, before the part of the line that carries the time.
  EXPECT_EQ(w->log.back().substr(0, 44), "ok      1  drag-control Handle to-angle 90 h");
  EXPECT_NE(w->log.back().find("(held)"), std::string::npos);
  frame();
  frame();
  frame();
  EXPECT_EQ(moves_of(raw).buttons, "release ");
  EXPECT_FALSE(w->held);
  // The second release finds no button down, since the first one cleared held, and so fails.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(w->finished);
  EXPECT_NE(report().find("nothing is held down to release"), std::string::npos);
}

TEST_F(Executor, DropsNeedFilesThatExist) {
  const auto there = h.data.write("a.vlm", "x");
  start("drop " + there.string() + "\ndrop /no/such/file.vlm\n");
  show({});
  frame();
  // The file arrives as a drop in the raw input, not as a pointer or key event. The second path is
  // checked first, and as it does not exist the step fails.
  ASSERT_EQ(raw.dropped.size(), 1u);
  EXPECT_EQ(raw.dropped[0], there);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_NE(report().find("/no/such/file.vlm doesn't exist"), std::string::npos);
}

TEST_F(Executor, PastingWithoutAClipboardAddsNothing) {
  start("key cmd+v\n");
  show({});
  frame();
  // A paste step delivers the clipboard's text as one event; with no text to deliver it sends
  // nothing, not even the key.
  EXPECT_TRUE(raw.events.empty());
  EXPECT_FALSE(wf::clipboard_events('V', {false, false, true, true, true}));
  EXPECT_FALSE(wf::clipboard_events('S', {false, false, false, true, true}));
  EXPECT_EQ(wf::clipboard_events('C', {false, false, false, true, true})->front().kind,
            app::platform::Event::Kind::Copy);
}

TEST_F(Executor, RealInputIsDroppedExceptDuringAHold) {
  start("hold 1\nexpect objects 0\n");
  show({});
  auto real = [] {
    app::platform::RawInput r;
    r.press('Q');
    app::platform::Event paste;
    paste.kind = app::platform::Event::Kind::Paste;
    paste.paste = "hi";
    r.events.push_back(paste);
    return r;
  };
  raw = real();
  // drive() is called directly because frame() would empty raw first and the real input would be
  // lost before it could be filtered.
  h.app->drive(*w, raw);
  EXPECT_EQ(raw.events.size(), 2u);
  // Two seconds outlast the hold of one, so the next drive passes it.
  t += std::chrono::seconds(2);
  raw = real();
  h.app->drive(*w, raw);  // the hold passes; the next step filters
  raw = real();
  h.app->drive(*w, raw);
  // The key press is gone but the paste stays: outside a hold, a real paste event still reaches
  // the application.
  ASSERT_EQ(raw.events.size(), 1u);
  EXPECT_EQ(raw.events[0].kind, app::platform::Event::Kind::Paste);
}

// The whole path without a window: the hook drives the frames of a headless
// application, the capture runs at each frame's end, and the toolkit reports
// what is under the pointer.
// Runs the script in the harness's application, a tenth of a second a frame,
// until the process would end; that status, or none when it never ends.
std::optional<int> run_headless(apptest::Harness& h, const std::string& script) {
  auto steps = wf::parse(script);
  EXPECT_TRUE(steps) << steps.error();
  // EXPECT_TRUE does not stop the function, so it returns here before touching the missing steps.
  if (!steps) return std::nullopt;
  wf::Instant t{};
  std::optional<int> ended;
  wf::Workflow w = wf::Workflow::start((h.data.path / "run.txt").string(), std::move(*steps));
  w.now = [&t] { return t; };
  w.end_process = [&ended](int s) { ended = s; };
  w.started = w.step_started = t;
  // The capture is installed while w still owns it; the next line moves the workflow into the
  // application and leaves w emptied.
  wf::install_capture(w.capture);
  h.app->workflow = std::move(w);
  constexpr int MAX_FRAMES = 400;
  // 400 frames of 0.1 s give a script 40 s on its own clock. One that takes longer returns an
  // empty status, which the callers' comparison with 0 reports as a failure.
  for (int i = 0; i < MAX_FRAMES && !ended; ++i) {
    t += std::chrono::milliseconds(100);
    h.frame();
  }
  // The seams point at this frame's locals: no later frame may call them.
  h.app->workflow->now = [] { return wf::Instant{}; };
  h.app->workflow->end_process = [](int) {};
  return ended;
}

struct Headless : ::testing::Test {
  apptest::Harness h;
  std::optional<int> ended;

  void run_script(const std::string& script) { ended = run_headless(h, script); }
  std::string report() { return test_support::slurp(h.app->workflow->report_path()); }
};

TEST_F(Headless, AScriptSkipsTheFirstRunWizardWithAClick) {
  ::unsetenv("VELMORA_WORKFLOW_LOG");
  // The script's first wait depends on the wizard, so a change in how the application starts shows
  // up here and not as a step that timed out.
  ASSERT_EQ(h.app->forms.dialog, app::Dialog::Setup);
  run_script("wait \"Set up Velmora\"\nclick Skip\nwait-gone \"Set up Velmora\"\nexpect hidden Skip\n");
  EXPECT_EQ(ended, 0) << report();
  EXPECT_EQ(h.app->forms.dialog, app::Dialog::None);
}

TEST_F(Headless, TheCanvasUnderAModalCardCannotBeClicked) {
  ::unsetenv("VELMORA_WORKFLOW_LOG");
  // The origin of the design lies behind the wizard's card. The click fails because the toolkit
  // reports the card under the pointer, and the report names it.
  run_script("click-at 0,0\n");
  EXPECT_TRUE(h.app->workflow->finished);
  EXPECT_NE(report().find("something else stayed over \"Design canvas\" at ("), std::string::npos) << report();
  EXPECT_NE(report().find("Dialog \"Set up Velmora\""), std::string::npos);
}

// Controls below the visible part of the properties panel take script clicks:
// an underlay "Add" button and the card headers at the foot of the panel.
TEST(HeadlessPanel, ClicksReachControlsBelowThePanelsVisiblePart) {
  ::unsetenv("VELMORA_WORKFLOW_LOG");
  design::Design d;
  const auto id = d.add(apptest::square(0, 0, 20, 20), design::params::Style::Tatami, 0);
  apptest::Panel p(d, id);
  const std::size_t layers = p.app->design.find(id)->params.underlay.size();
  const float bottom = ImGui::GetIO().DisplaySize.y;
  for (const char* name : {"Fill", "Shape", "Saved styles"}) {
    // A button that was visible from the start would be clicked without scrolling, and the test
    // would then prove nothing.
    ASSERT_GT(p.node(name, ui::access::Role::Button).y0, bottom) << name << " must start out of view";
    EXPECT_FALSE(p.node(name, ui::access::Role::Button).selected.value_or(false)) << name;
  }
  const auto ended = run_headless(p, "click Fill\nclick Shape\nclick \"Saved styles\"\n");
  EXPECT_EQ(ended, 0) << test_support::slurp(p.app->workflow->report_path());
  // Exactly one new layer shows that the click on Fill arrived once, after the scrolling.
  EXPECT_EQ(p.app->design.find(id)->params.underlay.size(), layers + 1);
  EXPECT_EQ(p.app->design.find(id)->params.underlay.back().kind, design::params::UnderlayKind::Fill);
  for (const char* card : {"Shape", "Saved styles"}) {
    // A card header reports itself as selected while its card is open, so this shows that the
    // click opened it.
    EXPECT_TRUE(p.node(card, ui::access::Role::Button).selected.value_or(false)) << card << " stayed closed";
  }
}

TEST(WorkflowInput, APasteIsTypedIntoTheToolkitAndACopyIsItsCopyKey) {
  apptest::Harness h;
  app::platform::RawInput raw;
  app::platform::Event paste;
  paste.kind = app::platform::Event::Kind::Paste;
  paste.paste = "hi";
  raw.events.push_back(paste);
  app::platform::Event copy;
  copy.kind = app::platform::Event::Kind::Copy;
  raw.events.push_back(copy);
  ui::input::Queue q;
  app::platform::Mods held;
  app::take_input(h.app->tk, raw, q, held);
  std::string typed;
  bool copy_key = false, ctrl = false;
  for (const auto& e : q.events) {
    if (const auto* t = std::get_if<ui::input::Text>(&e)) typed += static_cast<char>(t->codepoint);
    if (const auto* m = std::get_if<ui::input::Modifiers>(&e); m && m->ctrl) ctrl = true;
    // Takes the Ctrl state seen so far, so the modifier event has to come before the C key in the
    // queue for this to become true.
    if (const auto* k = std::get_if<ui::input::Key>(&e); k && k->key == ImGuiKey_C && k->down) copy_key = ctrl;
  }
  EXPECT_EQ(typed, "hi");
  EXPECT_TRUE(copy_key);
  // Neither the paste nor the copy may be recorded as a key press, or the application could also
  // act on it as a shortcut.
  EXPECT_TRUE(h.app->tk.presses.empty());
}

// A "set" step against a real text field drawn beside the window's own frame.
TEST(WorkflowFields, SetClicksTheFieldSelectsItsTextTypesAndPressesEnter) {
  // The callback gets the data folder and fills it before the application starts, so the wizard
  // does not open over the field.
  apptest::Harness h(1600, 1000, [](const std::filesystem::path& data) {
    production::Library lib;
    lib.setup_done = true;
    ASSERT_TRUE(production::save_to(lib, data));
  });
  ASSERT_EQ(h.app->forms.dialog, app::Dialog::None);
  wf::Instant t{};
  std::optional<int> ended;
  // A label of its own: the properties panel behind it has a "Name" row too.
  auto steps = wf::parse("set Nickname Ben\nexpect value Nickname Ben\n");
  ASSERT_TRUE(steps);
  wf::Workflow w = wf::Workflow::start((h.data.path / "set.txt").string(), std::move(*steps));
  w.now = [&] { return t; };
  w.end_process = [&](int s) { ended = s; };
  w.started = w.step_started = t;
  wf::install_capture(w.capture);
  h.app->workflow = std::move(w);
  std::string name = "Ava";
  int enters = 0;
  constexpr int MAX_FRAMES = 200;
  for (int i = 0; i < MAX_FRAMES && !ended; ++i) {
    t += std::chrono::milliseconds(50);
    app::platform::RawInput raw;
    // The parts of a frame are spelled out here because the extra window must be drawn between
    // begin_frame() and end_frame(). The script's input has to enter the queue before the frame
    // begins, or the widgets would see it a frame late.
    h.app->raw_input_hook(raw);
    app::take_input(h.app->tk, raw, h.queue, h.held);
    ui::begin_frame(&h.queue);
    h.app->ui();
    ImGui::SetNextWindowPos(ImVec2(400, 300));
    ImGui::SetNextWindowSize(ImVec2(300, 100));
    ImGui::Begin("fields", nullptr, ImGuiWindowFlags_NoDecoration);
    // The field has an empty name, so the step finds it as the field that follows this label; the
    // two must stay next to each other.
    ui::widgets::text("Nickname");
    ui::widgets::text_field("##name", "", name);
    // ImGui answers this for the item drawn last, so it has to follow the text field directly. It
    // is true in the one frame in which an edit is completed.
    if (ImGui::IsItemDeactivatedAfterEdit()) ++enters;
    ImGui::End();
    ui::end_frame();
  }
  EXPECT_EQ(ended, 0) << test_support::slurp(h.app->workflow->report_path());
  // The step selects the old text before typing, so Ben replaces Ava instead of being added to it.
  EXPECT_EQ(name, "Ben");
  EXPECT_EQ(enters, 1);
}

}  // namespace
