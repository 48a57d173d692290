#include "update/install.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "support/temp_dir.hpp"
#include "update/place.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_support::slurp;
using test_support::TempDir;

// Where swap_command puts the wait's limit in seconds: after "/bin/sh", "-c",
// the script, its name and six parameters.
constexpr std::size_t WAIT_LIMIT_ARG = 10;

// Sets or clears an environment variable for one test, restoring it afterwards.
struct EnvVar {
  std::string name;
  std::optional<std::string> old;
  EnvVar(std::string n, std::optional<std::string> value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ~EnvVar() {
    if (old) {
      ::setenv(name.c_str(), old->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

// A copy of the program in `dir`: release.json and a bin/velmora that, when
// started, writes its environment to `record`.
void make_copy(const fs::path& dir, const std::string& version, const fs::path& record) {
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "release.json") << R"({"id": ")" << update::product_id() << R"(", "version": ")" << version
                                      << R"("})";
  std::ofstream(dir / "bin" / "velmora") << "#!/bin/sh\nenv > '" << record.string() << ".tmp' && mv '"
                                         << record.string() << ".tmp' '" << record.string() << "'\n";
  fs::permissions(dir / "bin" / "velmora", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(Install, BundleOfTable) {
  TempDir tmp;
  const fs::path record = tmp.path / "unused";
  make_copy(tmp.path / "opt" / "Velmora", "0.2.0", record);
  make_copy(tmp.path / "elsewhere" / "Any name", "0.2.0", record);
  fs::create_directories(tmp.path / "other" / "bin");
  std::ofstream(tmp.path / "other" / "release.json") << R"({"id": "someone.else", "version": "0.2.0"})";
  fs::create_directories(tmp.path / "build");
  struct Case {
    fs::path exe;
    std::optional<fs::path> want;
  };
  const std::vector<Case> cases = {
      {tmp.path / "opt" / "Velmora" / "bin" / "velmora", tmp.path / "opt" / "Velmora"},
      {tmp.path / "elsewhere" / "Any name" / "bin" / "velmora", tmp.path / "elsewhere" / "Any name"},
      {tmp.path / "other" / "bin" / "velmora", std::nullopt},
      {tmp.path / "build" / "velmora", std::nullopt},
      {"/usr/bin/velmora", std::nullopt},
      {"/bin/velmora", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(update::bundle_of(c.exe), c.want) << c.exe;
}

TEST(Install, PlistValueTable) {
  TempDir tmp;
  struct Case {
    std::string name, text;
    std::optional<std::string> id;
  };
  const std::vector<Case> cases = {
      {"good", R"({"id": "a.b", "version": "0.3.0"})", "a.b"},
      {"a number", R"({"id": 5})", std::nullopt},
      {"no key", R"({"version": "0.3.0"})", std::nullopt},
      {"not JSON", "id = a.b", std::nullopt},
      {"over 64 KiB", R"({"id": "a.b", "pad": ")" + std::string(70'000, 'x') + "\"}", std::nullopt},
  };
  for (const Case& c : cases) {
    fs::create_directories(tmp.path / c.name);
    std::ofstream(tmp.path / c.name / "release.json") << c.text;
    EXPECT_EQ(update::plist_value(tmp.path / c.name, "id"), c.id) << c.name;
  }
  EXPECT_EQ(update::plist_value(tmp.path / "missing", "id"), std::nullopt);
  EXPECT_EQ(update::team(tmp.path), std::nullopt);
}

TEST(Install, CanReplace) {
  TempDir tmp;
  fs::create_directories(tmp.path / "Velmora");
  EXPECT_TRUE(update::can_replace(tmp.path / "Velmora"));
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);  // the probe is gone
  // A folder nobody may write to, even root: one of /proc.
  const auto r = update::can_replace("/proc/1/Velmora");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Velmora can't change /proc/1 (")) << r.error();
  EXPECT_EQ(update::can_replace("Velmora").error(), "the app isn't in a folder");
}

TEST(Install, TrashDirTable) {
  TempDir tmp;
  {
    EnvVar xdg("XDG_DATA_HOME", (tmp.path / "xdg").string()), home("HOME", (tmp.path / "home").string());
    const auto t = update::trash_dir();
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(*t, tmp.path / "xdg" / "Trash");
    EXPECT_EQ(fs::status(*t / "files").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(*t / "info"));
  }
  {
    EnvVar xdg("XDG_DATA_HOME", std::nullopt), home("HOME", (tmp.path / "home").string());
    EXPECT_EQ(update::trash_dir().value_or(""), tmp.path / "home" / ".local" / "share" / "Trash");
  }
  {
    EnvVar xdg("XDG_DATA_HOME", "relative"), home("HOME", std::nullopt);
    const auto t = update::trash_dir();
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error(), "there's no Trash folder to keep this version in (HOME isn't set)");
  }
}

TEST(Install, RelaunchEnvAndTheSwapCommand) {
  EnvVar data("VELMORA_DATA_DIR", "/d"), channel("VELMORA_UPDATE_CHANNEL", "internal");
  const update::EnvPairs env = update::relaunch_env();
  ASSERT_EQ(env.size(), 2u);
  EXPECT_EQ(env[1], (std::pair<std::string, std::string>{"VELMORA_UPDATE_CHANNEL", "internal"}));
  const update::Command c = update::swap_command(42, "/opt/My Velmora", "/opt/.My Velmora.velmora-old", "/t", "/u/install.log", env);
  EXPECT_EQ(c.program, "/bin/sh");
  ASSERT_EQ(c.args.size(), 15u);
  const std::vector<std::string> rest(c.args.begin() + 3, c.args.end());
  EXPECT_EQ(c.args[0], "/bin/sh");
  EXPECT_EQ(c.args[1], "-c");
  EXPECT_EQ(rest, (std::vector<std::string>{"velmora-update", "42", "/opt/My Velmora", "/opt/.My Velmora.velmora-old", "/t",
                                            "/u/install.log", "/opt/My%20Velmora", "600", "--env",
                                            "VELMORA_DATA_DIR=/d", "--env", "VELMORA_UPDATE_CHANNEL=internal"}));
  EXPECT_EQ(c.args[WAIT_LIMIT_ARG], "600");
  // Nothing of the paths is spliced into the script itself.
  EXPECT_EQ(c.args[2].find("/opt"), std::string::npos);
}

TEST(Install, ScriptEnvironmentDropsVelmoraVariables) {
  char a[] = "PATH=/bin", b[] = "VELMORA_SNAPSHOT=x.png", d[] = "HOME=/h";
  char* list[] = {a, b, d, nullptr};
  EXPECT_EQ(update::script_environment(list), (std::vector<std::string>{"PATH=/bin", "HOME=/h"}));
}

// ---- The real script ----

// Runs a command and waits for it.
int run(const update::Command& c, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  for (const auto& s : c.args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  for (const auto& s : env) envp.push_back(const_cast<char*>(s.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, c.program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that lives a moment; reaped by a thread so that it really goes.
pid_t short_lived() {
  pid_t pid = 0;
  char sh[] = "/bin/sh", c[] = "-c", body[] = "sleep 0.3";
  char* argv[] = {sh, c, body, nullptr};
  ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ);
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return pid;
}

bool wait_for(const fs::path& p) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string last_line(const fs::path& log) {
  std::string text = slurp(log);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

std::string stamp(std::time_t t) {
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H.%M.%S", std::localtime(&t));
  return buf;
}

struct SwapRig {
  TempDir tmp;
  fs::path cur = tmp.path / "opt dir" / "Velmora";
  fs::path staged = tmp.path / "Updates" / "0.3.0" / "unpacked" / "Velmora";
  fs::path trash = tmp.path / "Trash";
  fs::path log = tmp.path / "Updates" / "0.3.0" / "install.log";
  fs::path old_record = tmp.path / "old-started", new_record = tmp.path / "new-started";
  fs::path data = tmp.path / "data";
  const EnvVar xdg{"XDG_DATA_HOME", tmp.path.string()};
  SwapRig() {
    make_copy(cur, "0.2.0", old_record);
    make_copy(staged, "0.3.0", new_record);
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
  }
  // The install as the program runs it: the new copy placed beside at the
  // click, put in place at exit, and the helper ended.
  int swap() { return swap(short_lived()); }
  int swap(pid_t pid, const char* limit = nullptr) {
    const auto placed = update::place_beside(cur, staged);
    EXPECT_TRUE(placed) << placed.error();
    return finish(pid, limit);
  }
  // The exit's step alone, the wait's limit in seconds replaced when given.
  int finish(pid_t pid, const char* limit = nullptr) {
    const update::EnvPairs env = {{"VELMORA_DATA_DIR", data.string()}, {"VELMORA_UPDATE_CHANNEL", "internal"}};
    auto cmd = update::put_in_place(static_cast<std::uint32_t>(pid), cur, trash, log, env);
    if (limit != nullptr) cmd.args.at(WAIT_LIMIT_ARG) = limit;
    // A variable of this run the relaunched copy must not see.
    const EnvVar stray("VELMORA_STRAY", "1");
    return run(cmd, update::script_environment(environ));
  }
  std::vector<std::string> trash_entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(trash / "files")) out.push_back(e.path().filename().string());
    return out;
  }
  // What the installed copy's folder holds: the copy alone once a swap has
  // ended, nothing beside it.
  std::vector<std::string> install_folder() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(cur.parent_path())) out.push_back(e.path().filename().string());
    return out;
  }
};

TEST(SwapScript, InstallsTrashesTheOldCopyAndStartsTheNewOne) {
  SwapRig r;
  // A staged copy the owner's alone does not make the installed folder so.
  const fs::perms shared = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(r.cur, shared);
  fs::permissions(r.staged, fs::perms::owner_all);
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(r.swap(), 0);
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(last_line(r.log), "installed");
  EXPECT_EQ(update::plist_value(r.cur, "version"), "0.3.0");
  EXPECT_EQ(fs::status(r.cur).permissions(), shared);
  EXPECT_EQ(r.install_folder(), std::vector<std::string>{"Velmora"});
  const auto entries = r.trash_entries();
  ASSERT_EQ(entries.size(), 1u);
  // Named by the second it was trashed in, between the start and the end of the swap.
  bool stamped_during_swap = false;
  for (std::time_t t = before; t <= after; ++t) stamped_during_swap |= entries[0] == "Velmora " + stamp(t);
  EXPECT_TRUE(stamped_during_swap) << entries[0];
  EXPECT_EQ(update::plist_value(r.trash / "files" / entries[0], "version"), "0.2.0");
  const std::string info = slurp(r.trash / "info" / (entries[0] + ".trashinfo"));
  EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + update::percent_encoded(r.cur.string()) + "\nDeletionDate="))
      << info;
  ASSERT_TRUE(wait_for(r.new_record));
  const std::string env = slurp(r.new_record);
  EXPECT_NE(env.find("VELMORA_DATA_DIR=" + r.data.string() + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("VELMORA_UPDATE_CHANNEL=internal\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("VELMORA_STRAY"), std::string::npos);
  EXPECT_FALSE(fs::exists(r.old_record));
}

// A process that doesn't end (here a child of the test; in life a reused
// process id) stops the wait at its limit: the new copy is in place, nothing
// is started, and the next start puts the old copy into the Trash.
TEST(SwapScript, AProcessThatDoesNotEndStopsTheWaitAtItsLimit) {
  SwapRig r;
  pid_t pid = 0;
  char sleep[] = "sleep", seconds[] = "60";
  char* argv[] = {sleep, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
  const auto start = std::chrono::steady_clock::now();
  const int status = r.swap(pid, "1");
  const auto waited = std::chrono::steady_clock::now() - start;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_NE(status, 0);
  // About the one second given: the limit counts seconds, not polls.
  EXPECT_GE(waited, std::chrono::milliseconds(800));
  EXPECT_LT(waited, std::chrono::seconds(30));  // far from the 60 s the process lives
  EXPECT_EQ(slurp(r.log), "installed\n");
  EXPECT_EQ(update::plist_value(r.cur, "version"), "0.3.0");
  EXPECT_TRUE(r.trash_entries().empty());
  EXPECT_FALSE(fs::exists(r.old_record));
  EXPECT_FALSE(fs::exists(r.new_record));
  update::settle(r.cur);
  EXPECT_EQ(r.install_folder(), std::vector<std::string>{"Velmora"});
  ASSERT_EQ(r.trash_entries().size(), 1u);
  EXPECT_EQ(update::plist_value(r.trash / "files" / r.trash_entries()[0], "version"), "0.2.0");
}

// The new copy beside went missing before the exit: the swap fails, the log
// says why, and the old copy, never moved, is started again.
TEST(SwapScript, AFailedSwapLeavesTheOldCopyAndStartsIt) {
  SwapRig r;
  const auto placed = update::place_beside(r.cur, r.staged);
  ASSERT_TRUE(placed) << placed.error();
  fs::remove_all(*placed);
  EXPECT_EQ(r.finish(short_lived()), 0);
  EXPECT_EQ(last_line(r.log), "failed");
  EXPECT_TRUE(slurp(r.log).starts_with("the new version couldn't take the place of " + r.cur.string() + " (")) << slurp(r.log);
  EXPECT_EQ(update::plist_value(r.cur, "version"), "0.2.0");
  EXPECT_TRUE(r.trash_entries().empty());
  EXPECT_TRUE(fs::is_empty(r.trash / "info"));
  ASSERT_TRUE(wait_for(r.old_record));
  EXPECT_FALSE(fs::exists(r.new_record));
}

TEST(SwapScript, ATakenTrashNameGetsANumber) {
  SwapRig r;
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t <= now + 3; ++t) fs::create_directories(r.trash / "files" / ("Velmora " + stamp(t)));
  EXPECT_EQ(r.swap(), 0);
  bool numbered = false;
  for (std::time_t t = now; t <= now + 3; ++t) {
    numbered = numbered || fs::exists(r.trash / "files" / ("Velmora " + stamp(t) + " 2"));
  }
  EXPECT_TRUE(numbered);
  ASSERT_TRUE(wait_for(r.new_record));
}

TEST(SwapScript, ADataFolderNameIsPassedWhole) {
  SwapRig r;
  r.data = r.tmp.path / "it's \"$(touch pwned)\"";
  const fs::path cwd = fs::current_path();
  fs::current_path(r.tmp.path);
  EXPECT_EQ(r.swap(), 0);
  fs::current_path(cwd);
  ASSERT_TRUE(wait_for(r.new_record));
  EXPECT_NE(slurp(r.new_record).find("VELMORA_DATA_DIR=" + r.data.string() + "\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(r.tmp.path / "pwned"));
  EXPECT_FALSE(fs::exists(cwd / "pwned"));
}

// The Trash refuses the old copy (an `mv` ahead on PATH refuses the move):
// the new copy is in place and started, the old one waits beside it with no
// Trash record, and the next start moves it into the Trash.
TEST(SwapScript, ATrashThatRefusesTheOldCopyLeavesItForTheNextStart) {
  SwapRig r;
  const fs::path shim = r.tmp.path / "shim";
  fs::create_directories(shim);
  std::ofstream(shim / "mv") << "#!/bin/sh\nfor last do :; done\n"
                                "case $last in \"$SHIM_REFUSE\"*) echo 'mv: refused' >&2; exit 1 ;; esac\n"
                                "exec /bin/mv \"$@\"\n";
  fs::permissions(shim / "mv", fs::perms::owner_all);
  {
    const EnvVar path("PATH", shim.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    const EnvVar refuse("SHIM_REFUSE", r.trash.string());
    EXPECT_EQ(r.swap(), 0);
  }
  EXPECT_EQ(slurp(r.log), "installed\nmv: refused\n");
  EXPECT_EQ(update::plist_value(r.cur, "version"), "0.3.0");
  EXPECT_TRUE(r.trash_entries().empty());
  EXPECT_TRUE(fs::is_empty(r.trash / "info"));
  ASSERT_TRUE(wait_for(r.new_record));
  update::settle(r.cur);
  EXPECT_EQ(r.install_folder(), std::vector<std::string>{"Velmora"});
  EXPECT_EQ(r.trash_entries().size(), 1u);
}

}  // namespace
