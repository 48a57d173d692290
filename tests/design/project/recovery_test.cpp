/*
 * Checks which folder holds the program's data and how recovery copies are written, listed and
 * refused inside it. Environment variables point the code at a temporary folder, and each test
 * declares them after that folder, so they are restored before it is destroyed. Moving the former
 * data folder is tried once per process, so tests that depend on it run in a fresh child process.
 * The others set VELMORA_DATA_DIR, which is taken as it stands.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <optional>

#include "design/project/project.hpp"
#include "temp_dir.hpp"

namespace dp = design::project;
namespace fs = std::filesystem;
using dp::testing::slurp;
using dp::testing::TempDir;

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    // The old value is copied before it is changed, since the pointer from getenv may not survive
    // a setenv. An unset variable is saved as nullopt, which keeps it apart from one set to an
    // empty string.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    apply(name, value);
  }
  ~ScopedEnv() {
    // Undoing in reverse order matters when a name was set twice. With the original value saved
    // first and "nowhere" second, going backwards ends on the original, while going forwards would
    // leave "nowhere" behind.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first.c_str(), it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& v) {
    if (v)
      ::setenv(name, v->c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type and keeps the nine permission bits, so a folder with mode 040700
  // gives 0700.
  return st.st_mode & 0777;
}

// Runs body in a fresh process, where the move of the former folder is tried
// again, and expects it to give 0. The child re-runs the test body, so it removes
// its own temporary folder before exiting.
template <class F>
void expect_zero_in_fresh_process(const TempDir& tmp, F body) {
  // The threadsafe style starts the test program again for the child, so no earlier call to
  // data_dir has used up its one attempt. A plain fork would inherit that state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::_Exit runs no destructors, which is why the folder is removed by hand first. The code
  // from body becomes the exit status, so the different numbers that the tests return show which
  // check failed.
  EXPECT_EXIT(
      {
        const int code = body();
        fs::remove_all(tmp.path);
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

// An explicit folder is not created, not made absolute, and does not set off the move, even with a
// former folder present under HOME.
TEST(DataFolder, EnvironmentVariableIsTakenUnchanged) {
  TempDir tmp;
  fs::create_directories(tmp.path / ".local/share/Orvanta");
  ScopedEnv env;
  env.set("HOME", tmp.path.string());
  env.set("VELMORA_DATA_DIR", (tmp.path / "nowhere").string());
  EXPECT_EQ(dp::data_dir(), tmp.path / "nowhere");
  EXPECT_FALSE(fs::exists(tmp.path / "nowhere"));
  EXPECT_TRUE(fs::exists(tmp.path / ".local/share/Orvanta"));
  env.set("VELMORA_DATA_DIR", "relative/dir");
  EXPECT_EQ(dp::data_dir(), fs::path("relative/dir"));
  EXPECT_EQ(dp::recovery_file("tab-3").value(), fs::path("relative/dir/Recovery/tab-3.vlm"));
  EXPECT_FALSE(fs::exists(tmp.path / ".local/share/Velmora"));
}

TEST(DataFolder, UnderTheUserDataFolder) {
  TempDir tmp;
  expect_zero_in_fresh_process(tmp, [&] {
    ScopedEnv env;
    env.set("VELMORA_DATA_DIR", std::nullopt);
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    // With neither variable set, the path is built from the current folder.
    if (dp::data_dir() != fs::path("./.local/share/Velmora")) return 1;
    // A relative XDG_DATA_HOME is passed over in favour of HOME; the absolute one below is used.
    env.set("XDG_DATA_HOME", "not/absolute");
    env.set("HOME", tmp.path.string());
    if (dp::data_dir() != tmp.path / ".local/share/Velmora") return 2;
    env.set("XDG_DATA_HOME", (tmp.path / "xdg").string());
    if (dp::data_dir() != tmp.path / "xdg/Velmora") return 3;
    if (fs::exists(tmp.path / ".local") || fs::exists(tmp.path / "xdg")) return 4;  // nothing is created
    return 0;
  });
}

// An empty value once put the session, the library and the recovery copies in
// whatever folder the program was started from.
TEST(DataFolder, AnEmptyVariableNamesNoFolder) {
  TempDir tmp;
  expect_zero_in_fresh_process(tmp, [&] {
    ScopedEnv env;
    env.set("VELMORA_DATA_DIR", "");
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", tmp.path.string());
    return dp::data_dir() == tmp.path / ".local/share/Velmora" ? 0 : 1;
  });
}

TEST(DataFolder, FormerFolderIsMovedOncePerRun) {
  TempDir tmp;
  expect_zero_in_fresh_process(tmp, [&] {
    ScopedEnv env;
    env.set("VELMORA_DATA_DIR", std::nullopt);
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", tmp.path.string());
    const fs::path base = tmp.path / ".local/share";
    fs::create_directories(base / "Orvanta/Recovery");
    tmp.write(".local/share/Orvanta/library.json", "{}");
    if (dp::data_dir() != base / "Velmora") return 1;
    if (fs::exists(base / "Orvanta") || !fs::exists(base / "Velmora/library.json")) return 2;
    // A second call does not try again, even when the new folder is gone.
    fs::remove_all(base / "Velmora");
    // With the new folder gone and the former one back, a move would be possible again, so only
    // the once-per-run rule can prevent it.
    fs::create_directories(base / "Orvanta");
    dp::data_dir();
    if (!fs::exists(base / "Orvanta") || fs::exists(base / "Velmora")) return 3;
    return 0;
  });
}

TEST(DataFolder, NothingIsMovedWhenBothFoldersExist) {
  TempDir tmp;
  expect_zero_in_fresh_process(tmp, [&] {
    ScopedEnv env;
    env.set("VELMORA_DATA_DIR", std::nullopt);
    env.set("XDG_DATA_HOME", (tmp.path / "data").string());
    const fs::path base = tmp.path / "data";
    fs::create_directories(base / "Orvanta");
    fs::create_directories(base / "Velmora");
    dp::data_dir();
    return fs::exists(base / "Orvanta") ? 0 : 1;
  });
}

TEST(Recovery, CopiesAreCompactAndCarryTheSource) {
  TempDir tmp;
  ScopedEnv env;
  env.set("VELMORA_DATA_DIR", (tmp.path / "data").string());
  EXPECT_EQ(dp::recovery_file("tab-3").value(), tmp.path / "data/Recovery/tab-3.vlm");

  design::Design d;
  d.name = "Unsaved";
  ASSERT_TRUE(dp::write_recovery("tab-1", d, std::nullopt).has_value());
  const std::string plain = slurp(dp::recovery_file("tab-1").value());
  EXPECT_TRUE(plain.starts_with(R"({"format":"orvanta","version":3,"app":"0.2.0","design":{"name":"Unsaved","objects":[],)")) << plain;
  // A copy is a single line without even a final line break.
  EXPECT_EQ(plain.find('\n'), std::string::npos);
  EXPECT_EQ(plain.find("\"source\""), std::string::npos);
  EXPECT_EQ(mode_of(tmp.path / "data"), 0700u);
  EXPECT_EQ(mode_of(tmp.path / "data/Recovery"), 0700u);

  // The byte \xff is not valid UTF-8, which JSON text must be. It is written as the replacement
  // character U+FFFD, the bytes EF BF BD, so the source read back below is not the same path as
  // the one passed in.
  ASSERT_TRUE(dp::write_recovery("tab-2", d, fs::path("/docs/fl\xffower.vlm")).has_value());
  const std::string with_source = slurp(dp::recovery_file("tab-2").value());
  EXPECT_TRUE(with_source.starts_with(R"({"format":"orvanta","version":3,"app":"0.2.0","source":"/docs/fl)"
                                      "\xEF\xBF\xBD"
                                      R"(ower.vlm","design":{)"))
      << with_source;

  auto listed = dp::read_recoveries();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].path, dp::recovery_file("tab-1").value());
  EXPECT_FALSE(listed[0].loaded.source.has_value());
  EXPECT_EQ(listed[1].loaded.source, "/docs/fl\xEF\xBF\xBDower.vlm");
  EXPECT_EQ(listed[1].loaded.design.name, "Unsaved");
  EXPECT_FALSE(listed[1].loaded.upgraded);
  EXPECT_GT(listed[1].modified.time_since_epoch().count(), 0);
  // No temporary file may remain beside the finished copies.
  for (const auto& e : fs::directory_iterator(tmp.path / "data/Recovery")) EXPECT_NE(e.path().extension(), ".vlm-tmp");
}

TEST(Recovery, KeysThatLeaveTheFolderAreRefused) {
  TempDir tmp;
  ScopedEnv env;
  env.set("VELMORA_DATA_DIR", (tmp.path / "data").string());
  // The length is given because a string built from the literal alone would end at the zero byte
  // and become the acceptable key "a".
  const std::string nul("a\0b", 3);
  for (const std::string& key : std::vector<std::string>{"../escape", "a/b", "a\\b", "..", ".", "", "/abs", "x/../../up", nul}) {
    const std::string msg = "the recovery key \"" + key + "\" is not a plain file name";
    // Every path operation refuses the key, so no caller can act outside Recovery.
    auto path = dp::recovery_file(key);
    ASSERT_FALSE(path.has_value()) << key << " -> " << path->string();
    EXPECT_EQ(path.error(), msg);
    auto r = dp::write_recovery(key, design::Design{}, std::nullopt);
    ASSERT_FALSE(r.has_value()) << key;
    EXPECT_EQ(r.error(), msg);
  }
  // Refusal comes before any folder is made, so a bad key leaves no trace on disk.
  EXPECT_FALSE(fs::exists(tmp.path / "data"));
  EXPECT_FALSE(fs::exists(tmp.path / "escape.vlm"));
  // Names that merely contain dots stay inside the folder.
  for (const std::string key : {"..a", "a..", "tab.3"})
    EXPECT_EQ(dp::recovery_file(key).value(), tmp.path / "data/Recovery" / (key + ".vlm"));
}

TEST(Recovery, ListingSkipsOtherFilesAndBrokenCopies) {
  TempDir tmp;
  ScopedEnv env;
  env.set("VELMORA_DATA_DIR", (tmp.path / "data").string());
  EXPECT_TRUE(dp::read_recoveries().empty());
  EXPECT_FALSE(fs::exists(tmp.path / "data"));  // listing creates nothing

  design::Design d;
  // "b" is written before "a", so the order checked below cannot come from the order of writing.
  ASSERT_TRUE(dp::write_recovery("b", d, std::nullopt).has_value());
  ASSERT_TRUE(dp::write_recovery("a", d, std::nullopt).has_value());
  const std::string valid = slurp(dp::recovery_file("a").value());
  // These files hold a valid design, so only their names can exclude them: the extension has to be
  // lower case, and a file called just ".vlm" counts as having no extension. Conversely, d.vlm has
  // a good name but its JSON is cut short.
  tmp.write("data/Recovery/c.VLM", valid);
  tmp.write("data/Recovery/.vlm", valid);
  tmp.write("data/Recovery/notes.txt", valid);
  tmp.write("data/Recovery/d.vlm", "{\"format\": \"orvanta\"");
  auto listed = dp::read_recoveries();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].path.filename(), "a.vlm");
  EXPECT_EQ(listed[1].path.filename(), "b.vlm");
}

// A link named Recovery to a folder of the user's own once offered the designs
// there as unsaved work, and discarding them deleted them.
TEST(Recovery, ALinkInPlaceOfTheFolderIsNeverFollowed) {
  TempDir tmp;
  ScopedEnv env;
  env.set("VELMORA_DATA_DIR", (tmp.path / "data").string());
  fs::create_directories(tmp.path / "mine");
  // The linked folder holds a real design with a proper extension, so an empty listing can only be
  // due to the link.
  ASSERT_TRUE(dp::save(design::Design{}, tmp.path / "mine/1000000000000000-0001.vlm"));
  fs::create_directories(tmp.path / "data");
  fs::create_directory_symlink(tmp.path / "mine", tmp.path / "data/Recovery");
  const std::string refused = "the Recovery folder in the data folder is a link to another place";
  EXPECT_TRUE(dp::read_recoveries().empty());
  EXPECT_EQ(dp::recovery_file("1000000000000000-0001").error(), refused);
  EXPECT_EQ(dp::write_recovery("tab-1", design::Design{}, std::nullopt).error(), refused);
  // Exactly one entry shows both that nothing was written through the link and that the user's
  // file is still there.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path / "mine"), fs::directory_iterator()), 1);
}
