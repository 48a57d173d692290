/*
 * Runs the app in a test harness with its screenshot variables set and checks what gets staged,
 * when the shot is requested and how the process would end. A test sets variables first, then
 * starts a harness, then steps frames: the staging shows its results by the second frame, and the
 * shot follows once enough frames and time have passed. Exit statuses go into a list in the
 * fixture instead of ending the test run. The last groups test the number parsers and the PNG
 * writer without a harness.
 */
#include "app/workflow/snapshot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "imageio/imageio.hpp"
#include "support/temp_dir.hpp"

namespace {

using apptest::Harness;

// Clearing goes through this list alone, so a variable a test sets must be in it; otherwise its
// value would leak into later tests of the same process.
constexpr const char* VARIABLES[] = {
    "VELMORA_SNAPSHOT", "VELMORA_UPDATE", "VELMORA_SAMPLE", "VELMORA_TABS",    "VELMORA_FRONT",
    "VELMORA_DEMO",     "VELMORA_SPARKLE", "VELMORA_SELECT", "VELMORA_TAB",    "VELMORA_VIEW",
    "VELMORA_JOB",      "VELMORA_UI_ZOOM", "VELMORA_APPEARANCE", "VELMORA_HOOP", "VELMORA_ART",
    "VELMORA_DIALOG",   "VELMORA_TOOL",    "VELMORA_SIM",    "VELMORA_SWITCH", "VELMORA_PICKER",
};

// Every test starts and ends with the screenshot variables unset.
class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* v : VARIABLES) ::unsetenv(v);
  }
  static void set(const char* name, const char* value) { ::setenv(name, value, 1); }
  // A harness in screenshot mode whose process end is recorded, not taken.
  std::unique_ptr<Harness> start(const char* out = "shot.png") {
    // The output variable goes in before the harness is built, so the app starts in screenshot
    // mode. Passing null leaves the variable as the test set it.
    if (out) set("VELMORA_SNAPSHOT", out);
    auto h = std::make_unique<Harness>();
    // The callback points into the fixture, so a harness must not outlive the test body that
    // created it.
    h->app->snapshot_end = [this](int status) { ended.push_back(status); };
    return h;
  }
  static void frames(Harness& h, int n, float dt = apptest::FRAME_SECONDS) {
    for (int i = 0; i < n; ++i) h.frame({}, dt);
  }
  // Exit statuses in the order they were reported; a test that runs several cases must empty it
  // between them.
  std::vector<int> ended;
};

TEST_F(Snapshot, NoShotBeforeSixteenFramesNorBeforeHalfASecond) {
  {
    // Fast frames: 100 frames take 0.1 s.
    auto h = start();
    // The frame count is long past 16 here, so only the half second can be holding the shot back.
    frames(*h, 100, 0.001f);
    EXPECT_FALSE(h->app->snapshot_taken);
    int more = 0;
    // The bound of 1000 frames, a further second, stops the loop if no shot ever comes.
    while (!h->app->snapshot_taken && more < 1000) {
      h->frame({}, 0.001f);
      ++more;
    }
    EXPECT_GE(ImGui::GetTime(), 0.5);
    // The upper limit leaves room for two 1 ms frames, as the summed float steps may not land
    // exactly on 0.5.
    EXPECT_LT(ImGui::GetTime(), 0.502);
    EXPECT_EQ(h->app->tk.screenshots.size(), 1u);
  }
  {
    // Slow frames: a second each, still frame 16 first.
    auto h = start();
    // Fifteen seconds have gone by, so now only the frame count holds the shot back.
    frames(*h, 15, 1.0f);
    EXPECT_FALSE(h->app->snapshot_taken);
    EXPECT_EQ(h->app->snapshot_frames, 15u);
    h->frame({}, 1.0f);
    EXPECT_TRUE(h->app->snapshot_taken);
    // Further frames must not ask for a second shot.
    frames(*h, 5, 1.0f);
    EXPECT_EQ(h->app->tk.screenshots.size(), 1u);
  }
}

TEST_F(Snapshot, WithoutTheOutputVariableEverythingIsIgnored) {
  // The byte \xff can't occur in valid UTF-8; such an output name counts as no name at all.
  for (const char* out : {static_cast<const char*>(nullptr), "bad\xff.png"}) {
    clear();
    if (out) set("VELMORA_SNAPSHOT", out);
    set("VELMORA_SAMPLE", "routed-logo");
    set("VELMORA_TOOL", "measure");
    set("VELMORA_JOB", "");
    set("VELMORA_UPDATE", "");
    // Null keeps start from putting its default name over the case under test.
    auto h = start(nullptr);
    EXPECT_FALSE(h->app->tk.snapshot);
    // Twenty frames of 0.1 s pass both limits, so a shot would have been requested by now in
    // screenshot mode.
    frames(*h, 20, 0.1f);
    EXPECT_EQ(h->app->snapshot_frames, 0u);
    EXPECT_TRUE(h->app->design.objects.empty());
    EXPECT_EQ(h->app->tool, app::Tool::Select);
    EXPECT_FALSE(h->app->job);
    EXPECT_TRUE(ended.empty());
    EXPECT_TRUE(h->app->tk.screenshots.empty());
  }
}

TEST_F(Snapshot, TabsListOpensUntitledTabsMarkedUnsavedOrBusy) {
  set("VELMORA_TABS", "stitch-sampler*,,no-such-sample,routed-logo!");
  auto h = start();
  frames(*h, 2);
  app::App& a = *h->app;
  // Of four entries two remain: the empty one and the unknown sample are skipped. The trailing "*"
  // marks a tab unsaved and "!" gives it a job.
  ASSERT_EQ(a.tab_count(), 2u);
  const app::Doc& first = a.tab_at(0);
  const app::Doc& second = a.tab_at(1);
  EXPECT_EQ(first.design.name, "Stitch sampler: every stitch type");
  EXPECT_FALSE(first.path);
  EXPECT_TRUE(first.unsaved);
  EXPECT_FALSE(first.job);
  EXPECT_FALSE(second.path);
  EXPECT_FALSE(second.unsaved);
  ASSERT_TRUE(second.job);
  EXPECT_EQ(second.job->label, "Digitizing artwork");
  EXPECT_EQ(second.job->progress->load(), 620u);
  // The job has no worker: it is still running frames later.
  frames(*h, 5);
  ASSERT_TRUE(a.tab_at(1).job);
  EXPECT_EQ(a.tab_at(1).job->progress->load(), 620u);
}

TEST_F(Snapshot, AnEntryMarkedUnsavedThenBusyGetsOnlyTheJob) {
  set("VELMORA_TABS", "routed-logo*!");
  auto h = start();
  frames(*h, 2);
  // The single entry takes over the blank tab the app starts with, so the count stays at one.
  EXPECT_EQ(h->app->tab_count(), 1u);
  EXPECT_FALSE(h->app->unsaved);
  ASSERT_TRUE(h->app->job);
  EXPECT_EQ(h->app->job->progress->load(), 620u);
}

TEST_F(Snapshot, FrontSwitchesOnlyAfterATabsList) {
  struct Case {
    const char* tabs;
    std::size_t front;
  };
  // Without a list the front tab stays at 1 although the variable names 0; with a list the "+0" is
  // read as 0 and takes effect.
  for (const Case c : {Case{nullptr, 1}, Case{"stitch-sampler", 0}}) {
    clear();
    if (c.tabs) set("VELMORA_TABS", c.tabs);
    set("VELMORA_FRONT", "+0");
    auto h = start();
    // The first frame runs before the tabs are prepared; the list and the front tab are acted on
    // in the second.
    h->frame();
    // A second, busy tab in front, so neither list entry reuses it.
    h->app->design.name = "first";
    h->app->unsaved = true;
    // Pushing a tab also brings it to the front, which the check below relies on.
    h->app->push_tab(app::Doc::fresh(h->app->next_tab_id++));
    h->app->unsaved = true;
    ASSERT_EQ(h->app->front, 1u);
    h->frame();
    EXPECT_EQ(h->app->front, c.front) << (c.tabs ? c.tabs : "no list");
  }
}

TEST_F(Snapshot, SelectTakesAnObjectBelowTheCountOnly) {
  set("VELMORA_SAMPLE", "routed-logo");
  // This harness only supplies the object count and ids. It stays alive to the end because objects
  // refers into its design.
  auto h0 = start();
  frames(*h0, 2);
  const auto& objects = h0->app->design.objects;
  ASSERT_GE(objects.size(), 2u);
  const std::string count = std::to_string(objects.size());
  const std::string last = std::to_string(objects.size() - 1);
  struct Case {
    std::string value;
    std::vector<std::uint64_t> selection;
  };
  // The count itself is one past the last index, so it selects nothing. Text with a space, a sign
  // other than plus or a trailing letter selects nothing either.
  for (const auto& c : {Case{count, {}}, Case{last, {objects.back().id}}, Case{"+1", {objects[1].id}},
                        Case{" 1", {}}, Case{"1x", {}}, Case{"-1", {}}}) {
    set("VELMORA_SELECT", c.value.c_str());
    auto h = start();
    frames(*h, 2);
    EXPECT_EQ(h->app->selection, c.selection) << "'" << c.value << "'";
  }
}

TEST_F(Snapshot, ToolTable) {
  {
    // With no tool variable, a tool chosen by hand survives the staging frame.
    auto h = start();
    h->app->tool = app::Tool::Satin;
    frames(*h, 3);
    EXPECT_EQ(h->app->tool, app::Tool::Satin);
  }
  // Names match by exact case, and an unknown name gives Select rather than leaving the tool
  // alone.
  for (const auto& [value, tool] : {std::pair{"pan", app::Tool::Select}, std::pair{"Measure", app::Tool::Select},
                                    std::pair{"angle", app::Tool::Angle}, std::pair{"stitches", app::Tool::Stitches}}) {
    set("VELMORA_TOOL", value);
    auto h = start();
    // Starting from Satin shows that Select was really set and isn't just the starting value.
    h->app->tool = app::Tool::Satin;
    frames(*h, 2);
    EXPECT_EQ(h->app->tool, tool) << value;
    EXPECT_FALSE(h->app->measurement);
  }
  set("VELMORA_TOOL", "measure");
  auto h = start();
  frames(*h, 2);
  EXPECT_EQ(h->app->tool, app::Tool::Measure);
  ASSERT_TRUE(h->app->measurement);
  // The measure tool also gets a ready-made line, since the tool alone would leave nothing
  // measured to show.
  EXPECT_EQ(h->app->measurement->first.x, -30);
  EXPECT_EQ(h->app->measurement->first.y, -40);
  EXPECT_EQ(h->app->measurement->second.x, 28);
  EXPECT_EQ(h->app->measurement->second.y, -12);
}

TEST_F(Snapshot, SimulationStandsAtSixTenthsOfTheStitchRecords) {
  set("VELMORA_SIM", "");
  auto h = start();
  h->frame();
  // Resized between the frames so the second one sees a known length: six tenths of 1001 is 600.6,
  // cut down to 600.
  h->app->pattern.stitches.resize(1001);
  // Cleared so that the next frame doesn't rebuild the pattern and replace the 1001 records.
  h->app->needs_rebuild = false;
  h->frame();
  EXPECT_TRUE(h->app->sim_active);
  EXPECT_EQ(h->app->sim_pos, 600u);
}

TEST_F(Snapshot, JobZoomViewAndHoop) {
  set("VELMORA_JOB", "");
  set("VELMORA_VIEW", "density");
  set("VELMORA_TAB", "checks");
  set("VELMORA_UI_ZOOM", "9");
  set("VELMORA_HOOP", "130");
  auto h = start();
  frames(*h, 2);
  app::App& a = *h->app;
  ASSERT_TRUE(a.job);
  EXPECT_EQ(a.job->label, "Digitizing artwork");
  // This staged job stands at 420, while a tab marked "!" in the list stands at 620.
  EXPECT_EQ(a.job->progress->load(), 420u);
  EXPECT_TRUE(a.show_density);
  EXPECT_EQ(a.left_tab, app::LeftTab::Checks);
  // The 9 asked for is capped at 4, not rejected.
  EXPECT_EQ(a.tk.zoom, 4.0f);
  EXPECT_NE(a.design.hoop.name.find("130"), std::string::npos);
}

TEST_F(Snapshot, AppearanceSetsTheThemeWithoutTouchingTheLibrary) {
  set("VELMORA_APPEARANCE", "dark");
  auto h = start();
  // Read before any frame runs, so the comparison below would catch a change made by staging.
  const auto stored = h->app->library.appearance;
  frames(*h, 3);
  EXPECT_EQ(h->app->tk.theme, ui::theme::Preference::Dark);
  EXPECT_EQ(h->app->library.appearance, stored);
  EXPECT_FALSE(std::filesystem::exists(h->data.path / "library.json"));
}

TEST_F(Snapshot, StartUpOpensNoDialogAndFrameTwoReplacesOne) {
  {
    auto h = start();
    EXPECT_EQ(h->app->forms.dialog, app::Dialog::None);
    EXPECT_FALSE(h->app->updater_live);
    // A dialog opened before the second frame is closed even when no dialog variable is set.
    h->app->forms.dialog = app::Dialog::Setup;
    frames(*h, 2);
    EXPECT_EQ(h->app->forms.dialog, app::Dialog::None);
  }
  set("VELMORA_DIALOG", "library:2");
  auto h = start();
  h->app->forms.dialog = app::Dialog::Setup;
  frames(*h, 2);
  EXPECT_EQ(h->app->forms.dialog, app::Dialog::Library);
  // The number after the colon picks the section within the dialog.
  EXPECT_EQ(h->app->forms.library_section, 2u);
}

TEST_F(Snapshot, RecoverStagesCopiesOfTheActiveDesignAndSamples) {
  // Expected source names in list order; their number is also the expected number of recovered
  // designs.
  struct Case {
    const char* value;
    std::vector<std::string> sources;  // file names; "" for none
  };
  const Case cases[] = {
      {"recover", {""}},
      {"recover:path", {"harbour-club-crest.vlm"}},
      {"recover:many", {"harbour-club-crest.vlm", "curved-name-badge.vlm", ""}},
  };
  for (const Case& c : cases) {
    clear();
    set("VELMORA_SAMPLE", "routed-logo");
    set("VELMORA_DIALOG", c.value);
    auto h = start();
    frames(*h, 2);
    const auto& list = h->app->forms.recovered;
    EXPECT_EQ(h->app->forms.dialog, app::Dialog::Recover) << c.value;
    ASSERT_EQ(list.size(), c.sources.size()) << c.value;
    // The first entry is taken from the design on screen, whatever the variant.
    EXPECT_EQ(list[0].design.objects.size(), h->app->design.objects.size()) << c.value;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].age, "21 hours ago") << c.value;
      // No entry points at a recovery file, as the list is made up for the picture.
      EXPECT_FALSE(list[i].file) << c.value;
      // A missing source is mapped to "", which is how the table writes it.
      EXPECT_EQ(list[i].source ? list[i].source->filename().string() : "", c.sources[i]) << c.value << " " << i;
      EXPECT_FALSE(list[i].design.objects.empty()) << c.value << " " << i;
    }
  }
}

TEST_F(Snapshot, ConfirmStagesTheQuitQuestion) {
  set("VELMORA_SAMPLE", "routed-logo");
  set("VELMORA_DIALOG", "confirm");
  auto h = start();
  frames(*h, 2);
  EXPECT_EQ(h->app->forms.dialog, app::Dialog::ConfirmDiscard);
  // The dialog alone isn't enough: it needs a pending close to ask about, here quitting the app.
  ASSERT_TRUE(h->app->pending_discard);
  EXPECT_EQ(h->app->pending_discard->kind, app::CloseTarget::Kind::Quit);
}

TEST_F(Snapshot, TheDemoLoadsTheArtworkAndDigitizesItAtOnce) {
  // A red bar across a white sheet.
  constexpr std::uint32_t W = 200, H = 100;
  // Every byte starts at 255, giving an opaque white sheet.
  imageio::Image art{W, H, std::vector<std::uint8_t>(std::size_t{W} * H * 4, 255)};
  for (std::uint32_t y = 35; y < 65; ++y) {
    for (std::uint32_t x = 20; x < 180; ++x) {
      // Four bytes per pixel, row by row: x 20, y 35 starts at (35 * 200 + 20) * 4 = 28080. Alpha
      // keeps its 255.
      std::uint8_t* px = &art.rgba[(std::size_t{y} * W + x) * 4];
      px[0] = 200, px[1] = 30, px[2] = 40;
    }
  }
  test_support::TempDir dir("velmora-snapshot-demo");
  const auto png = dir.path / "art.png";
  ASSERT_TRUE(imageio::save(png, art));
  set("VELMORA_DEMO", png.c_str());
  auto h = start();
  frames(*h, 2);
  const app::App& a = *h->app;
  EXPECT_TRUE(ended.empty());
  ASSERT_TRUE(a.design.backdrop);
  EXPECT_EQ(a.design.backdrop->path, png.string());
  // Needed before the loop, which would pass without checking anything if the list were empty.
  ASSERT_FALSE(a.design.objects.empty());
  // The default threads went: every object sews a red.
  for (const design::EmbObject& o : a.design.objects) {
    const design::Rgb c = a.design.thread(o.color).rgb;
    // The bounds are loose around the painted 200 and 30, because a thread colour need not match
    // the artwork exactly.
    EXPECT_GT(c[0], 120) << o.name;
    EXPECT_LT(c[1], 110) << o.name;
  }
}

TEST_F(Snapshot, StagingThatNeedsAMissingPartFailsLoudlyNamingItsVariable) {
  struct Case {
    const char* variable;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"VELMORA_TOOL", "shape", "VELMORA_TOOL needs the canvas's shape drag"},
  };
  for (const Case& c : cases) {
    clear();
    // All cases share one fixture, so an earlier status would otherwise count against the next
    // case.
    ended.clear();
    set("VELMORA_SAMPLE", "routed-logo");
    set(c.variable, c.value);
    auto h = start();
    // The first frame runs outside the capture, so the text compared below comes from the second
    // frame alone.
    h->frame();
    testing::internal::CaptureStderr();
    h->frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string(c.message) + ", which is not part of this build yet\n") << c.variable;
    EXPECT_EQ(ended, std::vector<int>{1}) << c.variable;
    // The sample was requested too, yet the design stays empty: the failure stops the rest of the
    // staging.
    EXPECT_TRUE(h->app->design.objects.empty()) << c.variable;
    // Two more seconds pass both limits, and a failed run still must not produce a picture.
    frames(*h, 20, 0.1f);
    EXPECT_TRUE(h->app->tk.screenshots.empty()) << c.variable;
  }
}

TEST(SnapshotParse, Counts) {
  struct Case {
    const char* text;
    std::optional<std::size_t> n;
  };
  // One leading plus and leading zeros are allowed, while blanks, fractions and a value too large
  // for size_t give no count rather than a clipped one.
  for (const Case c : {Case{"0", 0}, Case{"+12", 12}, Case{"007", 7}, Case{"", {}}, Case{"+", {}}, Case{"++1", {}},
                       Case{"-1", {}}, Case{" 1", {}}, Case{"1 ", {}}, Case{"1.0", {}},
                       Case{"99999999999999999999999", {}}}) {
    EXPECT_EQ(app::snapshot::parse_count(c.text), c.n) << "'" << c.text << "'";
  }
}

TEST(SnapshotParse, ZoomIsPositiveFiniteAndCapped) {
  struct Case {
    const char* text;
    std::optional<float> zoom;
  };
  // 1e3 is a valid float and is capped to 4, but 1e40 exceeds the float range and is refused like
  // infinity.
  for (const Case c : {Case{"1.5", 1.5f}, Case{"4", 4.0f}, Case{"1e3", 4.0f}, Case{"0.25", 0.25f}, Case{"0", {}},
                       Case{"-2", {}}, Case{"inf", {}}, Case{"nan", {}}, Case{"1e40", {}}, Case{"", {}},
                       Case{"2x", {}}, Case{" 2", {}}}) {
    EXPECT_EQ(app::snapshot::parse_zoom(c.text), c.zoom) << "'" << c.text << "'";
  }
}

TEST(SnapshotWriter, WritesThePngAndEndsWithZero) {
  test_support::TempDir dir("velmora-shot");
  const auto path = dir.path / "out.png";
  std::vector<int> ended;
  imageio::Image image{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200)};
  // The writer returns a callable that takes the image; it is called at once, and the status
  // arrives before the call returns.
  app::snapshot::writer(path, [&](int s) { ended.push_back(s); })(image);
  EXPECT_EQ(ended, std::vector<int>{0});
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto back = imageio::decode(bytes);
  ASSERT_TRUE(back) << back.error();
  // PNG is lossless, so size and pixels must come back exactly.
  EXPECT_EQ(*back, image);
}

TEST(SnapshotWriter, AShortImageOrAnUnwritablePathEndsWithOne) {
  test_support::TempDir dir("velmora-shot");
  const imageio::Image good{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200)};
  // 23 bytes where 3 by 2 pixels of four bytes need 24.
  const imageio::Image shorter{3, 2, std::vector<std::uint8_t>(3 * 2 * 4 - 1, 200)};
  struct Case {
    std::filesystem::path path;
    imageio::Image image;
    std::string message;
  };
  // Two cases fail in the file system and carry its error text; the short image is refused with a
  // message of its own.
  const Case cases[] = {
      {dir.path / "short.png", shorter,
       "Couldn't write the screenshot " + (dir.path / "short.png").string() + ": the captured image is incomplete\n"},
      {dir.path / "missing" / "out.png", good,
       "Couldn't write the screenshot " + (dir.path / "missing" / "out.png").string() +
           ": No such file or directory\n"},
      {"", good, "Couldn't write the screenshot : No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<int> ended;
    testing::internal::CaptureStderr();
    app::snapshot::writer(c.path, [&](int s) { ended.push_back(s); })(c.image);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(ended, std::vector<int>{1});
    // An incomplete image must be refused before the file is created, so no broken PNG is left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "short.png"));
  }
}

}  // namespace

namespace {

TEST_F(Snapshot, ArtworkAndTheDemonstrationStarAreStaged) {
  test_support::TempDir dir("velmora-snapshot-art");
  const auto png = dir.path / "art.png";
  // The file must exist before the frames run, since staging reads it from disk.
  ASSERT_TRUE(imageio::save(png, imageio::Image{60, 30, std::vector<std::uint8_t>(60 * 30 * 4, 90)}));
  set("VELMORA_ART", png.c_str());
  set("VELMORA_SPARKLE", "1");
  auto h = start();
  frames(*h, 2);
  const app::App& a = *h->app;
  EXPECT_TRUE(ended.empty());
  ASSERT_TRUE(a.artwork);
  EXPECT_EQ(a.artwork->width, 60u);
  ASSERT_TRUE(a.design.backdrop);
  EXPECT_EQ(a.design.backdrop->path, png.string());
  ASSERT_EQ(a.design.objects.size(), 1u);
  const design::EmbObject& star = a.design.objects[0];
  EXPECT_EQ(star.name, "Star 1");
  EXPECT_EQ(star.style, design::params::Style::SatinFill);
  EXPECT_EQ(star.params.angle, 0.0);
  ASSERT_TRUE(star.spec);
  EXPECT_EQ(star.spec->points, 4);
  EXPECT_TRUE(star.spec->curved);
  // The limits start inside out, so the first point replaces all four.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const geom::Pt& p : star.shape.points()) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  EXPECT_NEAR(x1 - x0, 8.5, 1e-9);
  EXPECT_NEAR(y1 - y0, 15.0, 1e-9);
  // The sum of the left and right edges is zero only when the star is centred on x = 0, here from
  // -4.25 to 4.25.
  EXPECT_NEAR(x0 + x1, 0.0, 1e-9);
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{star.id});
  EXPECT_EQ(a.selected_node, 1u);
  EXPECT_EQ(a.zoom, 44.0f);
  EXPECT_EQ(a.pan, (std::pair<float, float>{-160.0f, 0.0f}));
  EXPECT_FALSE(a.fit_pending);
  // Forty frames of 0.05 s add two seconds, enough for the shot with artwork and star in place.
  frames(*h, 40, 0.05f);
  EXPECT_EQ(h->app->tk.screenshots.size(), 1u);
}

// Artwork that cannot be read shows its own message; the shot is still taken.
TEST_F(Snapshot, UnreadableArtworkIsReportedAndTheShotGoesOn) {
  set("VELMORA_ART", "/no/such/art.png");
  auto h = start();
  frames(*h, 2);
  // Unlike a staging part that is missing, a bad image path doesn't end the process; it is shown
  // as a toast.
  EXPECT_TRUE(ended.empty());
  EXPECT_FALSE(h->app->artwork);
  ASSERT_FALSE(h->app->toasts.empty());
  EXPECT_EQ(h->app->toasts.back().text, "Couldn't open that image: No such file or directory");
  frames(*h, 40, 0.05f);
  EXPECT_EQ(h->app->tk.screenshots.size(), 1u);
}

}  // namespace
