/*
 * Builds small zip archives in memory, unpacks them with update::zip::unpack and checks what
 * reaches the disk. Each test makes a Rig, whose temporary directory holds both the archive and
 * the target folder, so an entry that climbs out by a level or two shows up in outside(). Accepted
 * archives are judged by contents, link targets and permission bits, refused ones by the text of
 * the error.
 */
#include "update/unzip.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_dir.hpp"
#include "update/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using update_test::Zip;

// Everything below a folder, as paths relative to it.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  // Directory iteration has no set order, so the names are sorted.
  std::ranges::sort(out);
  return out;
}

// The tmp member must stay first, since the path of the target folder is built from it. Keeping
// that folder two levels down gives escapes somewhere to land: "../x" would arrive in stage,
// "../../x" in tmp.path.
struct Rig {
  TempDir tmp;
  fs::path into = tmp.path / "stage" / "unpacked";
  Rig() { fs::create_directories(into); }
  std::expected<void, std::string> unpack(const Zip& zip) {
    return update::zip::unpack(zip.write(tmp.path / "stage" / "a.zip"), into);
  }
  // Nothing landed beside the archive or above the folder.
  std::vector<std::string> outside() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tmp.path)) {
      if (e.path().filename() != "stage") out.push_back(e.path().filename().string());
    }
    for (const auto& e : fs::directory_iterator(tmp.path / "stage")) {
      const auto n = e.path().filename();
      if (n != "unpacked" && n != "a.zip") out.push_back("stage/" + n.string());
    }
    return out;
  }
};

TEST(Unzip, UnpacksFilesFoldersAndInsideLinksWithSafePermissions) {
  Rig r;
  Zip z;
  z.copy("id", "0.3.0")
      .file("Velmora/share/setuid", "x", 04777)
      .link("Velmora/share/program", "../bin/velmora")
      .file("Velmora/implicit/dir/file", "deep");
  // The message is evaluated only when the assertion fails, and it unpacks a second time to get
  // the error text.
  ASSERT_TRUE(r.unpack(z)) << r.unpack(z).error();
  const fs::path v = r.into / "Velmora";
  EXPECT_EQ(test_support::slurp(v / "implicit" / "dir" / "file"), "deep");
  EXPECT_EQ(fs::read_symlink(v / "share" / "program"), "../bin/velmora");
  struct stat st {};
  ASSERT_EQ(::stat((v / "bin" / "velmora").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((v / "share" / "setuid").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // set-id and group/other write dropped
  EXPECT_TRUE(r.outside().empty());
}

// Folders the archive doesn't list get the usual mode, not the owner's alone.
TEST(Unzip, FoldersMadeOnTheWayGetTheUsualMode) {
  Rig r;
  // The umask belongs to the whole process and would change the modes seen below. It is fixed for
  // this one call and put back before the assertion, which returns from the test on failure.
  const mode_t mask = ::umask(022);
  const auto got = r.unpack(Zip().file("Velmora/bin/velmora", "x", 0755));
  ::umask(mask);
  ASSERT_TRUE(got) << got.error();
  for (const fs::path& p : {r.into / "Velmora", r.into / "Velmora" / "bin"}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << p;
  }
}

// Each case gets a fresh Rig, so one archive's leftovers can't affect the next. The reason is
// matched as a part of the error, and even a refused archive must leave nothing outside the target
// folder.
TEST(Unzip, RefusalsTable) {
  struct Case {
    std::string name;
    std::function<void(Zip&)> build;
    std::string reason;  // a part of the refusal
  };
  const std::vector<Case> cases = {
      {"../x", [](Zip& z) { z.file("../x", "evil"); }, "\"../x\" leaves the folder"},
      {"a/../../x", [](Zip& z) { z.file("a/../../x", "evil"); }, "leaves the folder"},
      {"/tmp/x", [](Zip& z) { z.file("/tmp/velmora-unzip-test-x", "evil"); }, "is an absolute name"},
      {"a\\b", [](Zip& z) { z.file("a\\b", "evil"); }, "holds a backslash"},
      {"a link out", [](Zip& z) { z.link("Velmora/l", "../../x"); }, "leads out of the folder"},
      {"an absolute link", [](Zip& z) { z.link("l", "/etc"); }, "leads out of the folder"},
      {"a link out through a link to its own folder",
       [](Zip& z) {
         // By name alone, a/../../x from Velmora comes to x beside it. But a is Velmora itself, so
         // following it climbs one level further, above the unpacking folder.
         z.link("Velmora/a", ".");
         z.link("Velmora/b", "a/../../x");
       },
       "\"Velmora/b\" leads out of the folder"},
      {"a link out through a link made after it",
       [](Zip& z) {
         // The link a comes after b in the archive. Judged by name, a/../x is Velmora/x and looks
         // fine; only with a known to be Velmora does it come to x beside the top folder.
         z.link("Velmora/b", "a/../x");
         z.link("Velmora/a", ".");
       },
       "\"Velmora/b\" leads out of the folder"},
      {"a loop of links",
       [](Zip& z) {
         z.link("Velmora/p", "q");
         z.link("Velmora/q", "p");
       },
       "goes round in a loop"},
      {"a file through an inside link",
       [](Zip& z) {
         // The link itself stays inside and would be accepted; writing a file through it is what
         // gets refused.
         z.folder("Velmora/d");
         z.link("Velmora/l", "d");
         z.file("Velmora/l/f", "through");
       },
       "goes through a link"},
      // The top folder alone is moved into place: a link may not leave it,
      // even for another folder of the archive.
      {"a link out of its top folder",
       [](Zip& z) {
         z.copy("x", "0.3.0", "evil");
         z.folder("Velmora");
         z.link("Velmora/bin", "../evil/bin");
       },
       "\"Velmora/bin\" leads out of the folder"},
      {"a link out of its top folder through another link",
       [](Zip& z) {
         z.link("Velmora/d", ".");
         z.link("Velmora/up", "d/..");
       },
       "\"Velmora/up\" leads out of the folder"},
      {"a link at the top", [](Zip& z) { z.folder("Velmora-0.3.0").link("Velmora", "Velmora-0.3.0"); },
       "\"Velmora\" leads out of the folder"},
      {"a FIFO", [](Zip& z) { z.add({"fifo", "", 0010644, std::nullopt}); }, "a device, a FIFO or a socket"},
      {"a device", [](Zip& z) { z.add({"dev", "", 0020644, std::nullopt}); }, "a device, a FIFO or a socket"},
      {"20,001 entries",
       [](Zip& z) {
         // The same name is used each time, so the limit counts entries, not distinct names.
         for (int i = 0; i < 20'001; ++i) z.folder("d");
       },
       "more than 20000 entries"},
      {"a 3 GiB claim", [](Zip& z) { z.add({"big", "small", 0100644, std::uint32_t{3} << 30}); }, "more than 2 GiB"},
  };
  for (const Case& c : cases) {
    Rig r;
    Zip z;
    c.build(z);
    const auto got = r.unpack(z);
    ASSERT_FALSE(got) << c.name;
    EXPECT_NE(got.error().find(c.reason), std::string::npos) << c.name << ": " << got.error();
    EXPECT_TRUE(r.outside().empty()) << c.name;
    EXPECT_FALSE(fs::exists("/tmp/velmora-unzip-test-x")) << c.name;
  }
}

// A name in a refusal shows its control characters as \xNN and is cut short.
TEST(Unzip, NamesInRefusalsAreShownSafely) {
  struct Case {
    std::string entry, want;
  };
  // The long name is cut after 80 characters: the three of "../" and 77 letters, then an ellipsis.
  // The byte 0xFF isn't valid UTF-8 and appears as the replacement character.
  const std::vector<Case> cases = {
      {"a\x1b[2Jb/../../x", "\"a\\x1B[2Jb/../../x\" leaves the folder"},
      {"../\r\n\x7f\xff", "\"../\\x0D\\x0A\\x7F\uFFFD\" leaves the folder"},
      {"../" + std::string(30'000, 'a'), "\"../" + std::string(77, 'a') + "\u2026\" leaves the folder"},
  };
  for (const Case& c : cases) {
    Rig r;
    const auto got = r.unpack(Zip().file(c.entry, "x"));
    ASSERT_FALSE(got) << c.want;
    EXPECT_EQ(got.error(), c.want);
  }
}

TEST(Unzip, NotAZip) {
  Rig r;
  const fs::path junk = r.tmp.write("junk.zip", "this is not a zip archive");
  EXPECT_FALSE(update::zip::unpack(junk, r.into));
  EXPECT_TRUE(listing(r.into).empty());
}

}  // namespace
