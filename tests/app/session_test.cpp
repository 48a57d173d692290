/*
 * Checks what the window keeps of its open tabs between two starts: which tabs go into
 * session.json, how that text is read back, and what a start does with files that are missing,
 * damaged or listed twice. The setup function given to a Harness fills the data folder before the
 * app starts, so with_session puts the file in place and the restored tabs and toasts can be read
 * as soon as the Harness exists. Later writes happen in h.frame(), so a test changes the tabs,
 * runs a frame and then looks at the file. Text built by session_of is laid out differently from
 * what the app writes, which makes a rewrite visible.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/tabs.hpp"
#include "design/project/project.hpp"
#include "production/library.hpp"

namespace {

using apptest::Harness;
using test_support::slurp;
namespace fs = std::filesystem;

using apptest::setup_done;

// The design holds one path without points, which is enough for a file that saves and loads again.
// The path is returned so that the caller can list it in a session.
fs::path write_design(const fs::path& p) {
  design::Design d;
  d.name = p.stem().string();
  d.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  EXPECT_TRUE(design::project::save(d, p));
  return p;
}

// A data folder with the setup done and this session file.
std::function<void(const fs::path&)> with_session(std::string text) {
  // The lambda owns its copy of the text, so it doesn't depend on the caller's string. Binary mode
  // keeps each byte as given, which the byte-for-byte comparisons rely on.
  return [text = std::move(text)](const fs::path& dir) {
    setup_done(dir);
    std::ofstream(dir / "session.json", std::ios::binary) << text;
  };
}

// Writes the JSON by hand so that a test controls the exact bytes. `front` is pasted in unquoted,
// so it can be a number or null: files a and b with "1" give {"files": ["a", "b"], "front": 1}.
// Paths aren't escaped, so they must hold no quote or backslash.
std::string session_of(const std::vector<fs::path>& files, const char* front) {
  std::string s = "{\"files\": [";
  for (std::size_t i = 0; i < files.size(); ++i) s += (i ? ", \"" : "\"") + files[i].string() + "\"";
  return s + "], \"front\": " + front + "}";
}

// One label for each tab in tab order, with a star after the front one: {"a", "b*"} means two tabs
// with the second in front.
std::vector<std::string> labels(const app::App& a) {
  std::vector<std::string> out;
  for (std::size_t p = 0; p < a.tab_count(); ++p) out.push_back(a.tab_at(p).tab_name() + (p == a.front ? "*" : ""));
  return out;
}

TEST(SessionFile, UntitledTabsAreLeftOutAndFrontCountsAmongFiles) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // `a.path` belongs to the front tab, and both new_design and push_tab bring their new tab to the
  // front. The tabs end up as a.vlm, an untitled one and b.vlm.
  a.path = "/d/a.vlm";
  a.new_design();
  a.push_tab(app::Doc::fresh(a.next_tab_id++));
  a.path = "/d/b.vlm";
  a.switch_tab(1);
  const app::tabs::Session untitled_front = a.session();
  EXPECT_EQ(untitled_front.files, (std::vector<fs::path>{"/d/a.vlm", "/d/b.vlm"}));
  EXPECT_FALSE(untitled_front.front);
  EXPECT_EQ(app::tabs::session_text(untitled_front),
            "{\n  \"files\": [\n    \"/d/a.vlm\",\n    \"/d/b.vlm\"\n  ],\n  \"front\": null\n}");
  // b.vlm is tab 2 but the second file, so front is 1: the untitled tab between them isn't
  // counted.
  a.switch_tab(2);
  EXPECT_EQ(a.session().front, 1u);
}

TEST(SessionFile, APathThatIsNotUtf8AloneIsLeftOut) {
  // The byte e9 followed by a dot isn't valid UTF-8, and JSON text has to be UTF-8. Dropping entry
  // 1 moves b.vlm from place 2 to 1, and the front index has to move with it.
  const app::tabs::Session s{{"/d/a.vlm", "/d/caf\xe9.vlm", "/d/b.vlm"}, 2};
  const auto back = app::tabs::session_from_text(app::tabs::session_text(s));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->files, (std::vector<fs::path>{"/d/a.vlm", "/d/b.vlm"}));
  EXPECT_EQ(back->front, 1u);
  // When the front tab's path is the one left out, no tab is the front.
  const app::tabs::Session on_it{{"/d/a.vlm", "/d/caf\xe9.vlm"}, 1};
  EXPECT_FALSE(app::tabs::session_from_text(app::tabs::session_text(on_it))->front);
}

TEST(SessionFile, ReadingRules) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t files;
    std::optional<std::size_t> front;
  };
  // "files" is required and must be a list of strings inside an object, and a repeated key is
  // refused. "front" may be absent or null, and an unknown key is passed over. In the refused rows
  // the last two columns aren't read.
  const Case cases[] = {
      {R"({"files": ["/a.vlm"], "front": 0})", true, 1, 0},
      {R"({"files": ["/a.vlm"]})", true, 1, std::nullopt},
      {R"({"files": [], "front": null, "window": 3})", true, 0, std::nullopt},
      {R"({"front": 0})", false, 0, std::nullopt},
      {R"({"files": ["/a.vlm"], "files": []})", false, 0, std::nullopt},
      {R"({"files": [3]})", false, 0, std::nullopt},
      {R"(["/a.vlm"])", false, 0, std::nullopt},
      {"{ broken", false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto s = app::tabs::session_from_text(c.text);
    ASSERT_EQ(s.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(s->files.size(), c.files) << c.text;
    EXPECT_EQ(s->front, c.front) << c.text;
  }
}

TEST(SessionFile, WrittenOnlyWhenTheFileTabsOrTheFrontChange) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const fs::path file = h.data.path / "session.json";
  a.new_design();
  h.frame();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(slurp(file), "{\n  \"files\": [],\n  \"front\": null\n}");
  // Switching between two untitled tabs changes nothing that is kept.
  fs::remove(file);
  // The file was just removed, so a write in either frame would bring it back.
  a.switch_tab(0);
  h.frame();
  a.switch_tab(1);
  h.frame();
  EXPECT_FALSE(fs::exists(file));
  // Files and their order are.
  a.path = "/d/b.vlm";
  // Tab 1 is in front, so `a.path` named that one; the tab behind it is reached through tab_at.
  a.tab_at(0).path = "/d/a.vlm";
  h.frame();
  EXPECT_EQ(app::tabs::session_from_text(slurp(file))->files, (std::vector<fs::path>{"/d/a.vlm", "/d/b.vlm"}));
  // The front tab itself moves from 1 to 0, and front follows it to 0 instead of staying at the
  // old place.
  a.move_tab(1, 0);
  h.frame();
  const auto moved = app::tabs::session_from_text(slurp(file));
  EXPECT_EQ(moved->files, (std::vector<fs::path>{"/d/b.vlm", "/d/a.vlm"}));
  EXPECT_EQ(moved->front, 0u);
}

TEST(SessionRestore, TabsComeBackInOrderWithTheirFront) {
  test_support::TempDir docs("velmora-docs");
  const auto a = write_design(docs.path / "a.vlm");
  const auto b = write_design(docs.path / "b.vlm");
  // The front index counts in the list as written, so 1 means b.vlm.
  const std::string text = session_of({a, b, a}, "1");
  Harness h(1600, 1000, with_session(text));
  // The untouched first tab took the first document; a file listed twice opened once.
  EXPECT_EQ(labels(*h.app), (std::vector<std::string>{"a", "b*"}));
  EXPECT_EQ(h.app->path, b);
  EXPECT_TRUE(h.app->toasts.empty());
  // Reopening a tab at start doesn't count as opening a recent file.
  EXPECT_TRUE(h.app->library.recent.empty());
  // Nothing changed: the first frame leaves the file as it was.
  h.frame();
  // The text still lists a.vlm twice while only two tabs are open, so any rewrite would differ
  // from it.
  EXPECT_EQ(slurp(h.data.path / "session.json"), text);
}

TEST(SessionRestore, FilesThatAreGoneShareOneToast) {
  test_support::TempDir docs("velmora-docs");
  const auto kept = write_design(docs.path / "kept.vlm");
  std::ofstream(docs.path / "bad.vlm") << "{ not a design";
  // Front 3 is bad.vlm, which exists but doesn't parse. It gets a toast of its own with the
  // reason, while the three absent files share the other.
  Harness h(1600, 1000,
            with_session(session_of({docs.path / "x.vlm", kept, docs.path / "y.vlm", docs.path / "bad.vlm",
                                     docs.path / "z.vlm"},
                                    "3")));
  ASSERT_EQ(h.app->toasts.size(), 2u);
  EXPECT_TRUE(h.app->toasts[0].text.starts_with("Couldn't reopen bad.vlm: ")) << h.app->toasts[0].text;
  EXPECT_EQ(h.app->toasts[1].text, "Couldn't reopen x.vlm, y.vlm and z.vlm: they were moved, renamed or deleted");
  EXPECT_TRUE(h.app->toasts[1].error);
  // The front could not be loaded: the last restored tab stays active.
  EXPECT_EQ(labels(*h.app), (std::vector<std::string>{"kept*"}));
  // With a single missing file the sentence turns to the singular.
  Harness one(1600, 1000, with_session(session_of({docs.path / "x.vlm"}, "null")));
  ASSERT_EQ(one.app->toasts.size(), 1u);
  EXPECT_EQ(one.app->toasts[0].text, "Couldn't reopen x.vlm: it was moved, renamed or deleted");
}

// A session of one 17,000-character path and 2,000 more missing files once
// made a toast too long to draw, and the window aborted at every start.
TEST(SessionRestore, AHugeListOfMissingFilesGivesOneShortToastAtEveryStart) {
  std::string files = "\"/gone/" + std::string(17000, 'p') + ".vlm\"";
  for (int i = 0; i < 2000; ++i) files += ", \"/gone/f" + std::to_string(i) + ".vlm\"";
  std::string text = "{\"files\": [" + files + "], \"front\": null}";
  for (int start = 0; start < 2; ++start) {
    Harness h(1600, 1000, with_session(text));
    for (int i = 0; i < 3; ++i) h.frame();
    ASSERT_EQ(h.app->toasts.size(), 1u);
    // 2,001 files are missing and four are named, which leaves 1,997. The long name is cut to 79
    // characters and an ellipsis, 80 in all.
    EXPECT_EQ(h.app->toasts[0].text, "Couldn't reopen " + std::string(79, 'p') +
                                         "\u2026, f0.vlm, f1.vlm, f2.vlm and 1997 more: they were moved, renamed or deleted");
    // The next start reads the file this one left.
    text = slurp(h.data.path / "session.json");
  }
}

TEST(SessionRestore, ADamagedSessionIsKeptAsideByteForByte) {
  // Both the repeated "front" and the stray last byte make this unreadable. That byte would not
  // survive being parsed and written again, so equality below means the original bytes were kept.
  const std::string damaged = "{\"files\": [\"/d/a.vlm\", \"/d/b.vlm\"], \"front\": 1, \"front\": 0}\xff";
  Harness h(1600, 1000, with_session(damaged));
  EXPECT_EQ(h.app->tab_count(), 1u);
  std::vector<fs::path> kept;
  // The kept file's name holds the time of the start, so it is found by its prefix.
  for (const auto& e : fs::directory_iterator(h.data.path)) {
    if (e.path().filename().string().starts_with("session-unreadable-")) kept.push_back(e.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(slurp(kept[0]), damaged);
  ASSERT_EQ(h.app->toasts.size(), 1u);
  EXPECT_TRUE(h.app->toasts[0].error);
  EXPECT_NE(h.app->toasts[0].text.find(kept[0].filename().string()), std::string::npos) << h.app->toasts[0].text;
  // The next frames write a new session; the kept file stays as it was.
  h.app->path = "/d/c.vlm";
  h.frame();
  EXPECT_EQ(slurp(kept[0]), damaged);
  EXPECT_TRUE(fs::exists(h.data.path / "session.json"));
}

TEST(SessionRestore, AKeptNameThatExistsGetsANumber) {
  test_support::TempDir dir("velmora-aside");
  using namespace std::chrono;
  const sys_seconds t = sys_days{year{2026} / 12 / 14} + hours{9} + minutes{55} + seconds{1};
  const fs::path first = app::tabs::session_aside_path(dir.path, t);
  EXPECT_EQ(first.filename(), "session-unreadable-2026-12-14-095501.json");
  // With the first name now taken, the same second gives the name ending in -2.
  dir.write(first.filename().string(), "older");
  EXPECT_EQ(app::tabs::session_aside_path(dir.path, t).filename(), "session-unreadable-2026-12-14-095501-2.json");
}

TEST(SessionRestore, ScreenshotModeNeitherReadsNorWritesTheSession) {
  ::setenv("VELMORA_SNAPSHOT", "1", 1);
  // The variable has to be set before the app starts, and it is unset right after so that later
  // tests in this process don't inherit it.
  Harness h(1600, 1000, with_session("{ broken"));
  ::unsetenv("VELMORA_SNAPSHOT");
  EXPECT_TRUE(h.app->toasts.empty());
  // A new path on the front tab would normally be written by the next frame.
  h.app->path = "/d/c.vlm";
  h.frame();
  EXPECT_EQ(slurp(h.data.path / "session.json"), "{ broken");
}

}  // namespace
