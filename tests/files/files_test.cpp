/*
 * Runs read_regular and write_atomic on real links, pipes, devices and size limits, each test in a
 * scratch folder of its own. Reads are turned into plain strings so that content and error text
 * can be compared alike, and counting folder entries reveals temporaries left behind by a write.
 */
#include "files/files.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::slurp;
using test_support::TempDir;

constexpr std::uint64_t CAP = files::MIB;

std::string read(const fs::path& p, files::Links links = files::Links::Follow) {
  const auto bytes = files::read_regular(p, CAP, links);
  if (!bytes) return "error: " + bytes.error();
  return std::string(bytes->begin(), bytes->end());
}

// Counts direct entries only; a link counts as one and is not followed.
std::size_t entries(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(ReadRegular, OnlyRegularFilesUnderTheCap) {
  TempDir tmp;
  tmp.write("a.txt", "text");
  fs::create_symlink(tmp.path / "a.txt", tmp.path / "link.txt");
  // A plain blocking open of a pipe for reading waits for a writer, so a reader that did this
  // would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo((tmp.path / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tmp.path / "zero");
  // One byte over the cap is the smallest size that must be refused.
  tmp.write("big", std::string(CAP + 1, 'x'));
  EXPECT_EQ(read(tmp.path / "a.txt"), "text");
  EXPECT_EQ(read(tmp.path / "link.txt"), "text");
  EXPECT_EQ(read(tmp.path / "link.txt", files::Links::Refuse), "error: Too many levels of symbolic links");
  EXPECT_EQ(read(tmp.path / "fifo"), "error: not a regular file");
  EXPECT_EQ(read(tmp.path / "zero"), "error: not a regular file");
  EXPECT_EQ(read(tmp.path), "error: Is a directory");
  EXPECT_EQ(read(tmp.path / "big"), "error: the file is larger than 1 MiB");
  EXPECT_EQ(read(tmp.path / "none"), "error: No such file or directory");
}

TEST(WriteAtomic, ALinkAtThePathIsReplacedNotFollowed) {
  TempDir tmp;
  tmp.write("outside.txt", "private");
  fs::create_symlink(tmp.path / "outside.txt", tmp.path / "U+0041.dst");
  // Without a third argument the link itself is replaced; the next test passes Links::Follow to
  // write through it.
  ASSERT_TRUE(files::write_atomic(tmp.path / "U+0041.dst", std::string_view("letter")));
  EXPECT_FALSE(fs::is_symlink(tmp.path / "U+0041.dst"));
  EXPECT_EQ(slurp(tmp.path / "U+0041.dst"), "letter");
  EXPECT_EQ(slurp(tmp.path / "outside.txt"), "private");
  EXPECT_EQ(entries(tmp.path), 2u) << "no temporary is left behind";
}

TEST(WriteAtomic, FollowingALinkKeepsItAndTheTargetsPermissions) {
  TempDir tmp;
  tmp.write("real.json", "old");
  fs::permissions(tmp.path / "real.json", fs::perms::owner_read | fs::perms::owner_write);
  // The link target is relative, so it must be resolved against the link's own folder, not the
  // working directory.
  fs::create_symlink("real.json", tmp.path / "link.json");
  ASSERT_TRUE(files::write_atomic(tmp.path / "link.json", std::string_view("new"), files::Links::Follow));
  EXPECT_TRUE(fs::is_symlink(tmp.path / "link.json"));
  EXPECT_EQ(slurp(tmp.path / "real.json"), "new");
  EXPECT_EQ(fs::status(tmp.path / "real.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// On a full disk (here: a file size limit) the old file stays whole.
TEST(WriteAtomic, AFailedWriteKeepsTheOldFile) {
  TempDir tmp;
  tmp.write("U+0042.dst", "complete letter");
  // The size limit is set in a child process so that it cannot affect the other tests. Ignoring
  // SIGXFSZ makes the oversized write return an error instead of killing the child, and _exit
  // skips destructors, so the child does not run TempDir's cleanup.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    // 4096 bytes against a limit of 16 means the write fails after it has begun.
    const std::string big(4096, 'x');
    ::_exit(files::write_atomic(tmp.path / "U+0042.dst", std::string_view(big)) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(slurp(tmp.path / "U+0042.dst"), "complete letter");
  // Only the old file remains, so the partly written temporary was removed.
  EXPECT_EQ(entries(tmp.path), 1u);
}

}  // namespace
