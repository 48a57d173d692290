/*
 * Tests the preview scheduler, the scripted actions and the building of run options without any
 * window, on a clock the tests set by hand. Each tick compares the options and the artwork counter
 * with what it saw before, raises the generation on a change, and launches a job at once for new
 * artwork or after 0.3 s of stillness for an edit. Launched tasks and vision workers are only
 * stored; finish and run_workers produce their results, which the next tick collects. A result
 * counts only if its generation is still the latest.
 */
#include <gtest/gtest.h>

#include "app/auto/workspace.hpp"

namespace {

namespace ws = app::workspace;
using autodigitize::AutoOpts;

// A workspace with a fake clock, a fake preview launcher and fake vision.
struct Rig {
  // The state under test lives across ticks, while the environment is built anew for each one.
  ws::AutoState s;
  imageio::Image art{4, 2, std::vector<std::uint8_t>(32, 128)};
  bool has_art = true;
  std::uint64_t loads = 1;
  design::Design design;
  AutoOpts settings = AutoOpts::for_preset(autodigitize::Preset::Logo);
  std::vector<ws::PreviewTask> launched;
  std::vector<std::function<void()>> workers;
  // Off by default, because a running text job keeps the state from being settled and holds
  // actions back.
  bool text = false;
  // Eight full values, one for each pixel of the 4 × 2 artwork: everything is subject.
  ws::Outcome<vision::Mask> mask = vision::Mask{4, 2, std::vector<std::uint8_t>(8, 255)};
  std::vector<vision::FoundText> found;
  double now = 0.0;

  Rig() { design.backdrop = design::Backdrop{"art.png", {0, 0}, 80.0, 0.55f, true}; }

  // Time, artwork pointer and load counter are copied when this is called, whereas the callbacks
  // read the rig when they run. A test that keeps an environment has to update its time itself.
  ws::TickEnv env() {
    ws::TickEnv e;
    e.now = now;
    e.art = has_art ? &art : nullptr;
    e.loads = loads;
    // The state is passed in because kept words and the subject flag shape the options too, so
    // changing them counts as an edit.
    e.options = [this](const ws::AutoState& st) { return ws::run_options(settings, design, e_art(), st); };
    // An empty task is enough: the tick fills in the generation and options that the tests read
    // back.
    e.task = [] { return ws::PreviewTask{}; };
    e.launch = [this](ws::PreviewTask t) {
      launched.push_back(std::move(t));
      return true;
    };
    e.vision.abilities = [this] { return vision::Abilities{text, true}; };
    e.vision.text = [this](const imageio::Image&) { return ws::Outcome<std::vector<vision::FoundText>>(found); };
    e.vision.subject = [this](const imageio::Image&) { return mask; };
    e.vision.spawn = [this](std::function<void()> body) {
      workers.push_back(std::move(body));
      return true;
    };
    return e;
  }
  const imageio::Image* e_art() const { return has_art ? &art : nullptr; }
  // Returns what the tick returns: true while something is pending and another frame is needed,
  // false once nothing is left to wait for.
  bool tick(double t) {
    now = t;
    return ws::tick(s, env());
  }
  // The launched job answers with a preview of its generation.
  void finish(std::size_t job, std::size_t regions = 1) {
    ws::Preview p;
    // Taken from the job itself, so finishing an older job yields a stale preview, as the tests on
    // late results need.
    p.generation = launched[job].generation;
    for (std::size_t i = 0; i < regions; ++i) p.analysis.regions.push_back({});
    std::lock_guard lock(launched[job].slot->lock);
    launched[job].slot->outcome = ws::PreviewOutcome(std::optional<ws::Preview>(std::move(p)));
  }
  // The first options held still, their job answered and its preview taken.
  void show_first_preview() {
    // The job starts in this very tick, as artwork is not held back. Afterwards one job has been
    // launched, the generation is 1 and the clock stands at 0.4, so later ticks must use later
    // times.
    tick(0.0);
    tick(0.3);
    finish(0);
    tick(0.4);
  }
  void run_workers() {
    for (auto& w : workers) w();
    // Emptied so that no job runs twice and the size counts only workers started since.
    workers.clear();
  }
};

TEST(AutoTick, ThreeChangesWithinTheStillnessStartOneJobAfterTheLast) {
  Rig r;
  r.show_first_preview();
  EXPECT_EQ(r.s.generation, 1u);
  r.settings.spacing = 0.5;
  r.tick(1.1);
  r.settings.spacing = 0.6;
  r.tick(1.2);
  r.settings.spacing = 0.7;
  r.tick(1.25);
  EXPECT_EQ(r.s.generation, 4u);
  // The stillness counts from the last change at 1.25, not the first at 1.1: 1.5 is 0.25 s later,
  // 1.55 is 0.3 s later and starts the job.
  r.tick(1.5);
  EXPECT_EQ(r.launched.size(), 1u) << "only 0.25 s since the last change";
  EXPECT_TRUE(r.tick(1.55));
  ASSERT_EQ(r.launched.size(), 2u);
  EXPECT_EQ(r.launched[1].generation, 4u);
  EXPECT_DOUBLE_EQ(r.launched[1].opts.spacing, 0.7);
  // Unchanged options must not start a second job while the first is unanswered.
  r.tick(1.9);
  EXPECT_EQ(r.launched.size(), 2u);
}

// A drop is one event: new artwork starts its preview in the frame it is seen,
// also over a job still running for the old artwork; an edit after it waits.
TEST(AutoTick, NewArtworkStartsItsPreviewAtOnce) {
  Rig r;
  r.tick(0.0);
  ASSERT_EQ(r.launched.size(), 1u) << "the first artwork waited for stillness";
  EXPECT_EQ(r.launched[0].generation, 1u);
  ++r.loads;
  r.tick(0.1);
  ASSERT_EQ(r.launched.size(), 2u) << "the next artwork waited for stillness";
  EXPECT_TRUE(r.launched[0].cancel->load()) << "the old artwork's job went on";
  EXPECT_EQ(r.launched[1].generation, 2u);
  r.settings.spacing = 0.5;
  r.tick(0.2);
  // The edit was seen at 0.2, so 0.45 is still too early and 0.5 is just enough.
  r.tick(0.45);
  EXPECT_EQ(r.launched.size(), 2u) << "an edit started its job before 0.3 s of stillness";
  r.tick(0.5);
  EXPECT_EQ(r.launched.size(), 3u);
}

TEST(AutoTick, AChangeWhileAJobRunsCancelsItOnlyAfterTheStillness) {
  Rig r;
  r.tick(0.0);
  r.tick(0.3);
  ASSERT_EQ(r.launched.size(), 1u);
  r.settings.angle = 30;
  // The running job is spared until its replacement starts at 1.3, so changes in quick succession
  // do not each cancel one.
  r.tick(1.0);
  r.tick(1.2);
  EXPECT_FALSE(r.launched[0].cancel->load()) << "cancelled before 0.3 s of stillness";
  EXPECT_EQ(r.launched.size(), 1u);
  r.tick(1.3);
  EXPECT_TRUE(r.launched[0].cancel->load());
  ASSERT_EQ(r.launched.size(), 2u);
  r.finish(0);  // the stale result arrives late
  r.tick(1.4);
  EXPECT_FALSE(r.s.shown) << "a stale preview was shown";
  r.finish(1);
  EXPECT_FALSE(r.tick(1.5)) << "nothing pending once the current preview is shown";
  ASSERT_TRUE(r.s.shown);
  EXPECT_TRUE(r.s.current());
}

TEST(AutoTick, AStaleResultFinishingFirstIsDroppedAndTheNewJobFollows) {
  Rig r;
  r.tick(0.0);
  r.tick(0.3);
  r.settings.angle = 30;
  r.tick(1.0);
  // Job 0 carries generation 1 while the edit has made it 2. The tick at 1.1 frees the running
  // slot without showing the preview, yet the new job still waits until 1.3.
  r.finish(0);
  r.tick(1.1);
  EXPECT_FALSE(r.s.shown);
  EXPECT_FALSE(r.s.running);
  EXPECT_EQ(r.launched.size(), 1u);
  r.tick(1.3);
  EXPECT_EQ(r.launched.size(), 2u);
}

TEST(AutoTick, AChangeAndBackStillCountsTwice) {
  Rig r;
  r.show_first_preview();
  ASSERT_TRUE(r.s.current());
  r.settings.spacing = 0.9;
  r.tick(0.5);
  r.settings.spacing = 0.4;
  r.tick(0.6);
  // Each tick compares with the options of the tick before, not with those of the shown preview:
  // 0.9 makes generation 2 and 0.4 makes 3.
  EXPECT_EQ(r.s.generation, 3u);
  EXPECT_FALSE(r.s.current());
  r.tick(0.9);
  ASSERT_EQ(r.launched.size(), 2u);
  EXPECT_EQ(r.launched[1].generation, 3u);
}

TEST(AutoTick, NewArtworkIsAChangeEvenWithEqualOptions) {
  Rig r;
  r.show_first_preview();
  ASSERT_TRUE(r.s.current());
  // A picked part is a place in the old artwork, so loading new artwork has to clear it.
  r.s.part = geom::Pt{1, 1};
  ++r.loads;  // the same bytes loaded again
  r.tick(0.5);
  EXPECT_EQ(r.s.generation, 2u);
  EXPECT_FALSE(r.s.current()) << "the old artwork's preview stayed current";
  EXPECT_FALSE(r.s.part);
}

TEST(AutoTick, TheSubjectFlagIsAChange) {
  Rig r;
  r.tick(0.0);
  r.s.subject_job = ws::start_subject(r.art, r.env().vision);
  r.run_workers();
  // Two things happen in this one tick: the finished mask sets the flag, and the flag changes the
  // options, which gives generation 2.
  r.tick(0.1);
  EXPECT_TRUE(r.s.subject_only) << "a finished mask ticks the flag";
  EXPECT_EQ(r.s.generation, 2u);
  r.s.subject_only = false;
  r.tick(0.2);
  EXPECT_EQ(r.s.generation, 3u);
}

TEST(AutoTick, TextJobsLeaveOneUntickedFlagPerWord) {
  Rig r;
  r.text = true;
  r.found = {{"ONE", {}, 0.9f}, {"TWO", {}, 0.9f}, {"SIX", {}, 0.9f}};
  r.show_first_preview();
  EXPECT_TRUE(r.s.text_job.running());
  r.run_workers();
  r.tick(0.5);
  // Flags appear only when the words arrive, one for each, and start off: a word is kept only when
  // ticked.
  EXPECT_EQ(r.s.keep_words, (std::vector<bool>{false, false, false}));
}

// Text recognition starts once the artwork's first preview is on show or has
// failed, and actions wait for it; new artwork reads its words again.
TEST(AutoTick, TextIsReadAfterTheFirstPreview) {
  // A failed first preview must release the text job just as a shown one does, or the words would
  // never be read.
  for (const bool fails : {false, true}) {
    Rig r;
    r.text = true;
    r.tick(0.0);
    EXPECT_TRUE(r.s.text_job.idle()) << "text recognition competed with the first preview";
    if (fails) {
      std::lock_guard lock(r.launched[0].slot->lock);
      r.launched[0].slot->outcome = ws::PreviewOutcome(std::unexpected(std::string("the plan is too large")));
    } else {
      r.finish(0);
    }
    if (!fails) r.s.action = "pick";
    // The same tick takes the preview's outcome and starts reading the text, so the pending action
    // finds the job running and waits.
    EXPECT_TRUE(r.tick(0.1)) << fails;
    EXPECT_TRUE(r.s.text_job.running()) << fails;
    EXPECT_FALSE(r.s.settled()) << fails;
    EXPECT_EQ(r.workers.size(), 1u);
    r.run_workers();
    r.tick(0.2);
    EXPECT_TRUE(r.s.text_job.value()) << fails;
    EXPECT_TRUE(r.s.action.empty()) << "the action did not run once the words were read";
    r.tick(0.3);
    // run_workers emptied the list, so a second reading would show up here as a new entry.
    EXPECT_EQ(r.workers.size(), 0u) << "the words were read twice";
    ++r.loads;
    r.tick(0.4);
    EXPECT_TRUE(r.s.text_job.idle()) << fails;
  }
}

TEST(AutoTick, NoOptionsNoJobAndNoRepaint) {
  Rig r;
  // No backdrop means no options, so even with artwork loaded the generation stays at 0.
  r.design.backdrop.reset();
  EXPECT_FALSE(r.tick(0.0));
  EXPECT_FALSE(r.tick(1.0));
  EXPECT_TRUE(r.launched.empty());
  EXPECT_EQ(r.s.generation, 0u);
}

TEST(AutoTick, AFailedPreviewIsShownOnceAndNotRetriedUntilAChange) {
  Rig r;
  r.tick(0.0);
  r.tick(0.3);
  {
    std::lock_guard lock(r.launched[0].slot->lock);
    r.launched[0].slot->outcome = ws::PreviewOutcome(std::unexpected(std::string("the plan is too large")));
  }
  // A failure is a final answer: the tick asks for no more frames and the state counts as settled.
  EXPECT_FALSE(r.tick(0.4));
  EXPECT_TRUE(r.s.failed());
  EXPECT_TRUE(r.s.settled());
  r.tick(2.0);
  EXPECT_EQ(r.launched.size(), 1u);
  r.settings.spacing = 0.5;
  r.tick(2.1);
  r.tick(2.5);
  EXPECT_EQ(r.launched.size(), 2u);
}

TEST(AutoTick, AThreadThatCannotStartIsAFailure) {
  Rig r;
  auto env = r.env();
  // Replaces the recording launcher, so this test calls ws::tick directly; the rig's own tick
  // would build a fresh environment with the old launcher.
  env.launch = [](ws::PreviewTask) { return false; };
  ws::tick(r.s, env);
  env.now = 0.3;
  EXPECT_FALSE(ws::tick(r.s, env));
  ASSERT_TRUE(r.s.failed());
  EXPECT_EQ(r.s.failure->second, ws::NO_THREAD);
}

// Scripted actions, on a current preview.
TEST(AutoActions, PickThreadAndSubject) {
  {
    Rig r;
    r.show_first_preview();
    ASSERT_TRUE(r.s.current());
    // Edits the preview on show in place, which keeps its generation and so leaves it current.
    auto& regions = r.s.shown->analysis.regions;
    regions.resize(3);
    regions[0].area = 5;
    regions[0].anchor = {1, 1};
    regions[1].area = 9;
    regions[1].anchor = {2, 2};
    regions[2].area = 9;
    regions[2].anchor = {3, 3};
    r.s.action = "pick";
    r.tick(0.5);
    EXPECT_EQ(r.s.part, (geom::Pt{3, 3})) << "of two equal largest parts, the later";
    EXPECT_TRUE(r.s.action.empty());
  }
  {
    Rig r;
    r.show_first_preview();
    ASSERT_TRUE(r.s.current());
    r.s.action = "thread";
    // The preview from finish has no threads, so the action is used up without opening a picker.
    r.tick(0.5);
    EXPECT_FALSE(r.s.picking) << "no colours, no picker";
  }
  {
    Rig r;
    r.show_first_preview();
    ASSERT_TRUE(r.s.current());
    r.has_art = false;
    r.s.action = "subject";
    // Calls act directly, so that the action itself meets the missing artwork: it must end without
    // starting a job.
    ws::act(r.s, r.env());
    EXPECT_TRUE(r.s.action.empty());
    EXPECT_TRUE(r.s.subject_job.idle());
  }
  {
    Rig r;
    r.show_first_preview();
    ASSERT_TRUE(r.s.current());
    r.s.action = "subject";
    r.tick(0.5);
    EXPECT_EQ(r.s.action, "subject-wait");
    r.tick(0.6);
    EXPECT_EQ(r.s.action, "subject-wait");
    EXPECT_FALSE(r.s.settled());
    r.run_workers();
    r.tick(0.7);  // the mask ticks the flag: a change, so the action waits for its preview
    EXPECT_EQ(r.s.action, "subject-wait");
    // The flag changed the options at 0.7, so job 1 starts here, and the action ends only once
    // that job's preview is shown.
    r.tick(1.0);
    r.finish(1);
    r.tick(1.1);
    EXPECT_TRUE(r.s.action.empty());
    EXPECT_TRUE(r.s.settled());
  }
}

TEST(AutoOptions, KeptWordsMapToTheBackdrop) {
  Rig r;
  r.art = imageio::Image{200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255)};
  r.design.backdrop->width_mm = 50;  // 0.25 mm per pixel
  r.design.backdrop->center = {10, -5};
  r.found = {{"SALE", {{{0, 0}, {40, 0}, {40, 20}, {0, 20}}}, 0.9f}, {"NOW", {}, 0.8f}};
  r.text = true;
  r.show_first_preview();
  r.run_workers();
  r.tick(0.5);
  // Set after the tick that collected the words, as that tick fills in the flags itself.
  r.s.keep_words = {true, false};
  const auto o = ws::run_options(r.settings, r.design, &r.art, r.s);
  ASSERT_TRUE(o);
  ASSERT_EQ(o->words.size(), 1u);
  EXPECT_EQ(o->words[0].text, "SALE");
  // The image is 50 × 25 mm around (10, -5), so its top left corner is (10 - 25, -5 - 12.5) =
  // (-15, -17.5). Pixel (40, 20) lies 10 mm and 5 mm further, at (-5, -12.5).
  EXPECT_EQ(o->words[0].corners[0], (geom::Pt{-15, -17.5}));
  EXPECT_EQ(o->words[0].corners[2], (geom::Pt{-5, -12.5}));
  EXPECT_DOUBLE_EQ(o->width_mm, 50);
}

TEST(AutoOptions, ATickedSubjectWithoutAMaskGivesNoSubject) {
  Rig r;
  r.s.subject_only = true;
  const auto o = ws::run_options(r.settings, r.design, &r.art, r.s);
  // The options must still exist: a missing mask means sewing everything, not having nothing to
  // run.
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->subject);
}

TEST(AutoOptions, LogoToPhotoCarriesDropsEditsThreadsAndResolution) {
  AutoOpts old = AutoOpts::for_preset(autodigitize::Preset::Logo);
  old.colours = 5;
  old.drop = {{1, 2, 3}};
  old.edits = {autodigitize::edit::Drop{{4, 5, 6}}};
  old.threads = {{"Red", {200, 0, 0}, "", "", 0}};
  old.kinds = {{{1, 1}, autodigitize::RegionKind::Run}};
  old.fabric = "Denim";
  old.max_px_per_mm = 8;
  const AutoOpts o = ws::with_preset(old, autodigitize::Preset::Photo);
  // Spacing, colour count and the switches come from the new preset. Colour drops, edits, threads
  // and resolution are carried over, while kinds and fabric are cleared.
  EXPECT_DOUBLE_EQ(o.spacing, 0.42);
  EXPECT_FALSE(o.colours);
  EXPECT_FALSE(o.remove_background);
  EXPECT_FALSE(o.satins);
  EXPECT_FALSE(o.gradients);
  EXPECT_EQ(o.drop, old.drop);
  EXPECT_EQ(o.edits, old.edits);
  EXPECT_EQ(o.threads, old.threads);
  EXPECT_DOUBLE_EQ(o.max_px_per_mm, 8);
  EXPECT_TRUE(o.kinds.empty());
  EXPECT_TRUE(o.fabric.empty());
  EXPECT_EQ(o.preset, autodigitize::Preset::Photo);
}

}  // namespace
