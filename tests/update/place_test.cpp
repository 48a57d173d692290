// Putting a new copy in the installed one's place: the copy beside it on a
// file system too small for it, and a swap stopped at each of its steps.
#include "update/place.hpp"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "support/temp_dir.hpp"
#include "update/install.hpp"
#include "update/small_disk.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// A copy of the program: release.json and a bin/velmora that prints its
// version, with `payload` bytes of a file beside.
void make_copy(const fs::path& dir, const std::string& version, std::size_t payload = 0) {
  // A file stream doesn't create folders, so the copy's folder and its bin have to exist before
  // the writes below. Each stream here is a temporary, closed and flushed at the end of its
  // statement, so the copy is complete on disk when this returns.
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "release.json") << R"({"id": ")" << update::product_id() << R"(", "version": ")" << version
                                      << R"("})";
  std::ofstream(dir / "bin" / "velmora") << "#!/bin/sh\necho " << version << "\n";
  // This replaces the mode the stream gave the file with 0750. Without the execute bit the shell
  // in run_copy couldn't start the script, and the copy would look broken.
  fs::permissions(dir / "bin" / "velmora", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  if (payload > 0) std::ofstream(dir / "share.bin", std::ios::binary) << std::string(payload, 'x');
}

// What a copy's program prints when started: its version when it runs.
std::string run_copy(const fs::path& dir) {
  // The quotes keep a path with spaces in one piece. The shell's own complaint about a missing
  // program is dropped, so a copy that isn't there or can't start reads as an empty string and
  // never equals a version line.
  const std::string command = "'" + (dir / "bin" / "velmora").string() + "' 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return "";
  char buf[64] = {};
  // At most 63 bytes are read, ample for a line such as "0.3.0\n", which is 6 bytes. The newline
  // from echo stays in the result, so callers compare with it.
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  ::pclose(p);
  return std::string(buf, n);
}

// A directory iterator gives names in no fixed order, hence the sort. Names that begin with a dot
// are listed too, so a leftover such as .Velmora.velmora-new makes a comparison with just
// "Velmora" fail.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::ranges::sort(out);
  return out;
}

using update_test::SmallDisk;

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test body itself.
#define SKIP_UNLESS_MOUNTED(disk)                                                                    \
  if ((disk).error != 0) GTEST_SKIP() << "a small tmpfs can't be mounted here (" << std::strerror((disk).error) \
                                      << "); this test needs root"

// Sets an environment variable for the life of the object. The optional keeps "was not set" apart
// from "was set to an empty string", so the destructor either puts the old value back or unsets
// the name.
struct EnvVar {
  std::string name;
  std::optional<std::string> old;
  EnvVar(std::string n, const std::string& value) : name(std::move(n)) {
    // The value is copied before setenv runs, as the pointer from getenv may no longer hold the
    // old text after that.
    if (const char* v = std::getenv(name.c_str())) old = v;
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~EnvVar() {
    if (old) {
      ::setenv(name.c_str(), old->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

// The payload is 2 << 20 = 2,097,152 bytes and the disk holds 512 KiB, so the copy can't fit. The
// refusal has to come as a message with the needed and the free space, and the installed copy must
// still run.
TEST(PlaceBeside, ACopyThatDoesNotFitLeavesTheOldCopyInPlaceAndSaysWhy) {
  TempDir tmp;
  const SmallDisk disk(tmp.path / "small", "512k");
  SKIP_UNLESS_MOUNTED(disk);
  // Only the installed side lies on the small disk. The staged copy is in the ordinary temporary
  // folder, where its 2 MiB payload has room.
  const fs::path cur = disk.at / "Velmora", staged = tmp.path / "Updates" / "0.3.0" / "unpacked" / "Velmora";
  make_copy(cur, "0.2.0");
  make_copy(staged, "0.3.0", 2 << 20);
  const auto placed = update::place_beside(cur, staged);
  ASSERT_FALSE(placed);
  EXPECT_TRUE(placed.error().starts_with("Velmora needs ")) << placed.error();
  // Less than one megabyte can be free on a 512 KiB disk, so the number has to start with "0.";
  // its further digits depend on the file system and aren't checked.
  EXPECT_NE(placed.error().find(" in " + disk.at.string() + " for the new version, but only 0."), std::string::npos)
      << placed.error();
  EXPECT_TRUE(placed.error().ends_with(" MB are free")) << placed.error();
  // A partly made copy would show here under its dotted name.
  EXPECT_EQ(listing(disk.at), std::vector<std::string>{"Velmora"});
  EXPECT_EQ(run_copy(cur), "0.2.0\n");
  EXPECT_TRUE(fs::exists(staged / "share.bin"));
}

// Past the check (called directly), the copy itself runs out of room: what
// was copied goes again and the system says why.
TEST(PlaceBeside, ACopyThatRunsOutOfRoomIsRemoved) {
  TempDir tmp;
  const SmallDisk disk(tmp.path / "small", "512k");
  SKIP_UNLESS_MOUNTED(disk);
  const fs::path staged = tmp.path / "Velmora";
  // 1 << 20 is 1,048,576 bytes against 524,288 on the disk, so writing share.bin hits the end of
  // the space partway.
  make_copy(staged, "0.3.0", 1 << 20);
  const auto copied = update::copy_tree(staged, disk.at / ".Velmora.velmora-part");
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), std::strerror(ENOSPC));
  EXPECT_TRUE(fs::is_empty(disk.at));
}

TEST(PlaceBeside, TheCopyIsCompleteWithTheInstalledFoldersModeAndLinksKept) {
  TempDir tmp;
  const fs::path cur = tmp.path / "opt" / "Velmora", staged = tmp.path / "staged" / "Velmora";
  make_copy(cur, "0.2.0");
  make_copy(staged, "0.3.0", 100'000);
  fs::create_directories(staged / "share" / "fonts");
  std::ofstream(staged / "share" / "fonts" / "a.ttf") << "font";
  // The link is relative, so inside the new copy it must lead to that copy's own share folder.
  // Below, its text is compared first, then the font is read through it.
  fs::create_symlink("../share", staged / "bin" / "share");
  // The installed folder gets 0755 and the staged one 0700. As they differ, the comparison below
  // can tell whose mode the new top folder took: it must be the installed one's, while bin/velmora
  // keeps the staged file's mode.
  fs::permissions(cur, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  fs::permissions(staged, fs::perms::owner_all);
  const auto placed = update::place_beside(cur, staged);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(*placed, tmp.path / "opt" / ".Velmora.velmora-new");
  EXPECT_EQ(fs::status(*placed).permissions(), fs::status(cur).permissions());
  EXPECT_EQ(run_copy(*placed), "0.3.0\n");
  EXPECT_EQ(fs::file_size(*placed / "share.bin"), 100'000u);
  EXPECT_EQ(fs::read_symlink(*placed / "bin" / "share"), "../share");
  EXPECT_EQ(test_support::slurp(*placed / "bin" / "share" / "fonts" / "a.ttf"), "font");
  EXPECT_EQ(fs::status(*placed / "bin" / "velmora").permissions(), fs::status(staged / "bin" / "velmora").permissions());
}

// A name is mapped back only when it has both the leading dot and a known ending around a real
// name: ".My copy.velmora-old" gives "My copy". With nothing between them (".velmora-new"), or
// without the dot, the path stays as it is.
TEST(PlaceBeside, InstalledPlaceTable) {
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/opt/Velmora", "/opt/Velmora"},
      {"/opt/.Velmora.velmora-new", "/opt/Velmora"},
      {"/opt/.My copy.velmora-old", "/opt/My copy"},
      {"/opt/.velmora-new", "/opt/.velmora-new"},
      {"/opt/Velmora.velmora-new", "/opt/Velmora.velmora-new"},
  };
  for (const auto& [bundle, want] : cases) EXPECT_EQ(update::installed_place(bundle), want) << bundle;
}

// A swap stopped after each of its steps (a logout, a power loss) and then
// any copy started again: exactly one complete copy at the installed place,
// nothing left beside it, and the old copy in the Trash when the new one
// went in.
TEST(Settle, ASwapStoppedAtEachStepLeavesExactlyOneCompleteCopy) {
  struct Case {
    std::string step;
    std::function<void(const fs::path& cur, const fs::path& staged)> stop_after;
    std::string version;  // at the installed place afterwards
    std::size_t trashed;
    bool started_from_beside = false;  // the next start is the copy beside
  };
  // Leaves a half-made copy under the part name: release.json is there, the program isn't. The
  // installed copy is untouched, so settling must keep 0.2.0 and put nothing in the Trash.
  const auto part_copied = [](const fs::path& cur, const fs::path& staged) {
    fs::create_directories(update::beside(cur).part / "bin");
    fs::copy_file(staged / "release.json", update::beside(cur).part / "release.json");
  };
  const auto placed = [](const fs::path& cur, const fs::path& staged) {
    ASSERT_TRUE(update::place_beside(cur, staged));
  };
  const std::vector<Case> cases = {
      {"while copying beside", part_copied, "0.2.0", 0},
      {"copied beside", placed, "0.2.0", 0},
      {"exchanged, the old copy still under the new one's name",
       [&](const fs::path& cur, const fs::path& staged) {
         placed(cur, staged);
         // The exchange swaps the two names in one step, and both must exist. Afterwards 0.3.0 is
         // at the installed place and 0.2.0 under the fresh name, so settling can't take whatever
         // has that name for the new version.
         ASSERT_EQ(::renameat2(AT_FDCWD, update::beside(cur).fresh.c_str(), AT_FDCWD, cur.c_str(), RENAME_EXCHANGE), 0);
       },
       "0.3.0", 1},
      {"swapped, the helper not yet done",
       [&](const fs::path& cur, const fs::path& staged) {
         placed(cur, staged);
         ASSERT_TRUE(update::swap_in(cur));
       },
       "0.3.0", 1},
      {"between the two renames where there is no exchange",
       [&](const fs::path& cur, const fs::path& staged) {
         placed(cur, staged);
         // Now nothing is at the installed place: 0.2.0 has the old name and 0.3.0 the fresh one.
         // Settling has to finish the swap, not undo it.
         fs::rename(cur, update::beside(cur).old);
       },
       "0.3.0", 1, true},
      {"between the two renames, the old copy started",
       [&](const fs::path& cur, const fs::path& staged) {
         placed(cur, staged);
         fs::rename(cur, update::beside(cur).old);
       },
       "0.3.0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TempDir tmp;
    // Points the user's data folder into the temporary one, so the Trash checked below is tmp's
    // own. It is declared inside the loop, so the earlier value is back before the next case.
    const EnvVar xdg("XDG_DATA_HOME", tmp.path.string());
    const fs::path cur = tmp.path / "opt" / "Velmora", staged = tmp.path / "Updates" / "0.3.0" / "unpacked" / "Velmora";
    make_copy(cur, "0.2.0");
    make_copy(staged, "0.3.0");
    c.stop_after(cur, staged);
    const update::Beside b = update::beside(cur);
    // Picks the copy a user could start now: the fresh one if the case says so, else the installed
    // one, else the old one when the installed place is empty. installed_place then turns any of
    // these into the same path.
    const fs::path next_start = c.started_from_beside ? b.fresh : (fs::exists(cur) ? cur : b.old);
    update::settle(update::installed_place(next_start));
    EXPECT_EQ(listing(cur.parent_path()), std::vector<std::string>{"Velmora"});
    EXPECT_EQ(run_copy(cur), c.version + "\n");
    const fs::path trash = tmp.path / "Trash" / "files";
    // With nothing trashed the folder may not exist, and listing it would throw, so that counts as
    // 0.
    EXPECT_EQ(fs::exists(trash) ? listing(trash).size() : 0u, c.trashed);
    if (c.trashed == 1) {
      EXPECT_EQ(run_copy(trash / listing(trash)[0]), "0.2.0\n");
    }
    // Settled once, a further start changes nothing.
    update::settle(cur);
    EXPECT_EQ(listing(cur.parent_path()), std::vector<std::string>{"Velmora"});
  }
}

}  // namespace
