/*
 * Runs background digitizing jobs through the app and checks where their results land. Most tests
 * hand start_job a small worker that can report through a progress callback and ends with a
 * JobResult, with nothing or with an exception; frames then bring the outcome into the tab that
 * started it. until_collected drives those frames, so checks on the design and toasts come after
 * it. The progress gate is also tested on its own, and the real engine once at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/io.hpp"
#include "support/artwork.hpp"

namespace {

using apptest::Harness;
using apptest::setup_done;
using namespace std::chrono_literals;

// A job that never ends fails the test at this limit; the real engine under
// the sanitizer on a busy two-core machine takes tens of seconds, so the limit
// sits well above that.
constexpr auto WAIT_LIMIT = 180s;

// A finished result: `n` run objects on one red thread.
app::JobResult result_of(std::size_t n, design::Rgb rgb = {200, 30, 40}, std::uint64_t next_id = 1) {
  // next_id is set before the objects are added, since their ids come from it. Starting at 1, they
  // can clash with ids a tab has already given out, which the test on fresh ids relies on.
  app::JobResult r;
  r.design.threads = {{"Red", rgb, "", "", 0}};
  r.design.next_id = next_id;
  for (std::size_t i = 0; i < n; ++i) r.design.add(design::Shape{design::Path{}}, design::params::Style::Run, 0);
  r.objects = n;
  r.colours = 1;
  return r;
}

// Frames until no tab has a job any more.
void until_collected(Harness& h) {
  const auto end = std::chrono::steady_clock::now() + WAIT_LIMIT;
  auto busy = [&] {
    // The front tab's job sits on the app itself and those of background tabs in docs, so both
    // places are searched.
    bool any = h.app->job.has_value();
    for (const auto& d : h.app->docs) any = any || d.job.has_value();
    return any;
  };
  while (busy() && std::chrono::steady_clock::now() < end) {
    h.frame();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(busy()) << "the job never finished";
}

std::vector<std::string> texts(const std::vector<app::Toast>& toasts) {
  std::vector<std::string> out;
  for (const auto& t : toasts) out.push_back(t.text);
  return out;
}

TEST(DigitizeJob, ASecondStartReplacesTheFirstAndOnlyItsResultLands) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<bool> first_told;
  // The worker holds first_told by reference, so the test must not end before the worker has used
  // it; the get below waits for that.
  a.start_job([released, &first_told](const std::function<bool(float)>& progress) -> std::optional<app::JobResult> {
    released.wait();
    first_told.set_value(progress(0.5f));
    return result_of(7);
  });
  // Keep the first job's flag now, because the second start puts another job in a.job.
  const auto first_cancel = a.job->cancel;
  a.start_job([](const std::function<bool(float)>& progress) -> std::optional<app::JobResult> {
    progress(1.0f);
    return result_of(2);
  });
  EXPECT_TRUE(first_cancel->load());
  // The first worker is still blocked here, so the second result is collected first. Once
  // released, the first must get false from its progress call, and the seven objects it returns
  // all the same must be dropped.
  until_collected(h);
  release.set_value();
  EXPECT_FALSE(first_told.get_future().get()) << "the replaced worker was not told to stop";
  h.frame();
  EXPECT_EQ(a.design.objects.size(), 2u);
  EXPECT_EQ(texts(a.toasts), (std::vector<std::string>{"Digitized 2 objects in 1 colours"}));
}

TEST(DigitizeJob, AResultForABackgroundTabLandsThereNamingIt) {
  struct Case {
    std::optional<std::filesystem::path> path;
    std::string name;
    std::string toast;
  };
  // A tab with a path is named by its file without the extension; one without a path by its full
  // design name, even if that looks like a file name.
  const Case cases[] = {
      {"/d/logo.vlm", "Logo", "Digitized 12 objects in 4 colours in logo"},
      {std::nullopt, "logo.vlm", "Digitized 12 objects in 4 colours in logo.vlm"},
  };
  for (const Case& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    a.design.name = c.name;
    a.path = c.path;
    a.start_job([](const std::function<bool(float)>&) -> std::optional<app::JobResult> {
      app::JobResult r = result_of(12);
      r.colours = 4;
      return r;
    });
    a.new_design();  // the job goes to the background with its tab
    ASSERT_EQ(a.front, 1u);
    ASSERT_FALSE(a.job);
    ASSERT_TRUE(a.docs[0].job);
    until_collected(h);
    EXPECT_EQ(texts(a.toasts), std::vector<std::string>{c.toast});
    EXPECT_TRUE(a.design.objects.empty());
    EXPECT_EQ(a.docs[0].design.objects.size(), 12u);
    EXPECT_TRUE(a.docs[0].unsaved);
  }
}

TEST(DigitizeJob, AddedResultsReuseNearThreadsAndTakeFreshIds) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.replace_design = false;
  design::Design d = apptest::named("Logo");
  // The result's red is {200, 30, 40}, one step away in two channels, so its objects should take
  // thread 0 and add no new thread.
  d.threads = {{"Red", {201, 31, 40}, "", "", 0}, {"Navy", {20, 35, 110}, "", "", 0}};
  a.set_design(d);
  const std::size_t threads = a.design.threads.size();
  // The result was made from the design as it was: its ids start where the tab's did.
  a.start_job([](const std::function<bool(float)>&) -> std::optional<app::JobResult> { return result_of(2); });
  a.design.add(design::Shape{design::Path{}}, design::params::Style::Run, 1);  // an edit meanwhile
  until_collected(h);
  // One object from the named design, one from the edit and two from the result, which come last.
  ASSERT_EQ(a.design.objects.size(), 4u);
  EXPECT_EQ(a.design.threads.size(), threads);
  EXPECT_EQ(a.design.objects[2].color, 0u);
  EXPECT_EQ(a.design.objects[3].color, 0u);
  std::set<std::uint64_t> ids;
  for (const auto& o : a.design.objects) {
    ids.insert(o.id);
    EXPECT_LT(o.id, a.design.next_id);
  }
  EXPECT_EQ(ids.size(), 4u) << "object ids must stay unique";
}

TEST(DigitizeJob, ACancelChangesNothingAndAResultIsOneUndoStep) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(apptest::named("Logo"));
  const design::Design before = a.design;
  a.start_job([](const std::function<bool(float)>& progress) -> std::optional<app::JobResult> {
    // The loop ends only when progress returns false; the fraction is capped at 1 so it can go on
    // until the cancel arrives.
    for (float f = 0;; f += 0.001f) {
      if (!progress(std::min(f, 1.0f))) return std::nullopt;
      std::this_thread::sleep_for(1ms);
    }
  });
  h.frame();
  a.job->cancel->store(true);
  until_collected(h);
  EXPECT_EQ(texts(a.toasts), std::vector<std::string>{"Auto-digitize cancelled; nothing changed"});
  EXPECT_EQ(a.design, before);
  EXPECT_TRUE(a.history.undo_stack.empty());
  EXPECT_FALSE(a.unsaved);

  a.toasts.clear();
  a.design.backdrop = design::Backdrop{"art.png", {0, 0}, 50, 0.55f, true};
  // The history restarts with the backdrop in place, so a single undo has to lead back to exactly
  // this design.
  a.history.reset(a.design);
  const design::Design with_art = a.design;
  a.start_job([](const std::function<bool(float)>&) -> std::optional<app::JobResult> {
    app::JobResult r = result_of(3);
    r.design.threads.clear();
    return r;
  });
  until_collected(h);
  // Three objects and not four, as the result replaced the one already there. The backdrop also
  // fades from 0.55 to 0.3, and the undo must bring that back too.
  ASSERT_EQ(a.design.objects.size(), 3u);
  EXPECT_EQ(a.design.threads.size(), 1u);
  EXPECT_EQ(a.design.threads[0].name, "Black");
  EXPECT_EQ(a.design.backdrop->opacity, 0.3f);
  EXPECT_TRUE(a.unsaved);
  EXPECT_TRUE(a.selection.empty());
  ASSERT_TRUE(a.history.undo(a.design));
  EXPECT_EQ(a.design, with_art);
}

TEST(DigitizeJob, AFailingWorkerEndsItsJobWithAnErrorToast) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.start_job([](const std::function<bool(float)>&) -> std::optional<app::JobResult> {
    throw std::runtime_error("out of working memory");
  });
  until_collected(h);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Auto-digitize failed: out of working memory");
  EXPECT_TRUE(a.toasts[0].error);
}

TEST(DigitizeJob, ProgressIsThousandthsAndSlowJobsPauseOnlyWhenItRises) {
  struct Case {
    float fraction;
    std::uint64_t per_mille;
  };
  // The fraction is held to 0 to 1 and then cut, not rounded: 0.4567 gives 456.7 and so 456. NaN
  // counts as 0.
  const Case cases[] = {{0.0f, 0},     {0.4567f, 456}, {1.0f, 1000}, {1.5f, 1000},
                        {-0.2f, 0},    {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 1000}};
  for (const Case& c : cases) EXPECT_EQ(app::io::per_mille(c.fraction), c.per_mille) << c.fraction;

  int pauses = 0;
  // The pause callback only counts its calls, so the test does not sleep.
  app::io::ProgressGate gate{std::make_shared<std::atomic<std::uint64_t>>(0),
                             std::make_shared<std::atomic<bool>>(false), true, [&] { ++pauses; }};
  for (float f : {0.0f, 0.0f, 0.1f, 0.05f, 0.1f, std::numeric_limits<float>::quiet_NaN(), 0.2f}) {
    EXPECT_TRUE(gate.report(f));
  }
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(gate.progress->load(), 200u);
  gate.cancel->store(true);
  EXPECT_FALSE(gate.report(0.3f));
  gate.slow = false;
  gate.report(0.9f);
  // The report of 0.3 still paused although it was cancelled, which makes four; 0.9 adds none
  // because slow is off.
  EXPECT_EQ(pauses, 4);
}

TEST(DigitizeJob, StartingWithoutArtworkSaysSo) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.forms.dialog = app::Dialog::Auto;
  a.start_auto_digitize();
  EXPECT_FALSE(a.job);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Load artwork first");
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_EQ(a.forms.dialog, app::Dialog::Auto);
}

TEST(DigitizeJob, TheEngineDigitizesTheArtworkInTheBackground) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto png = h.data.path / "logo.png";
  ASSERT_TRUE(imageio::save(png, test_art::logo(300, 60)));
  a.open_artwork(png);
  ASSERT_EQ(a.forms.dialog, app::Dialog::Auto);
  // Clear anything raised by opening the picture, so that the one toast counted below is the
  // job's.
  a.toasts.clear();
  a.start_auto_digitize();
  ASSERT_TRUE(a.job);
  EXPECT_EQ(a.job->label, "Digitizing artwork");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  until_collected(h);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_TRUE(a.toasts[0].text.starts_with("Digitized ")) << a.toasts[0].text;
  EXPECT_FALSE(a.design.objects.empty());
  EXPECT_LE(a.design.backdrop->opacity, 0.3f);
}

}  // namespace
