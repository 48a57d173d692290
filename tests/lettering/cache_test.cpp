/*
 * Checks which fonts are found and how often the disk is asked for them. A FontCache turns an
 * outline font's name or path into bytes and a stitch-font path into letters, and it remembers
 * misses as well as hits, so a test that wants the disk read again has to build a new cache. The
 * other tests scan folders for bundled stitch fonts and outline font files in small trees they
 * write first, apart from one that looks at the machine's own fonts.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "lettering/discovery.hpp"
#include "lettering/font_dir.hpp"
#include "lettering/lettering.hpp"

namespace {

namespace fs = std::filesystem;
using lettering::FontCache;
using lettering_test::TempDir;

TEST(FontCacheBytes, BuiltInByNoNameOrItsOwnName) {
  FontCache c;
  const auto a = c.bytes(std::nullopt);
  const auto b = c.bytes(std::string("Built-in Sans"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->data(), b->data());
  EXPECT_EQ(a->size(), 362552u);
  // A TrueType file starts with version 1.0.
  EXPECT_EQ((std::vector<std::uint8_t>(a->begin(), a->begin() + 4)), (std::vector<std::uint8_t>{0, 1, 0, 0}));
  // The built-in name is matched with its exact case. Any other spelling goes through the files
  // map and leaves a cached miss there, while the built-in font itself gets no entry.
  EXPECT_FALSE(c.bytes(std::string("built-in sans")));
  EXPECT_TRUE(c.files.count("built-in sans"));
  EXPECT_FALSE(c.files.count("Built-in Sans"));
}

TEST(FontCacheBytes, MissesStayCachedAndHitsAreReadOnce) {
  TempDir dir;
  const std::string path = (dir.path / "late.ttf").string();
  FontCache c;
  EXPECT_FALSE(c.bytes(path));
  dir.write("late.ttf", "abc");
  EXPECT_FALSE(c.bytes(path));
  EXPECT_TRUE(FontCache{}.bytes(path));
  const std::string kept = (dir.path / "kept.ttf").string();
  dir.write("kept.ttf", "xyz");
  ASSERT_TRUE(c.bytes(kept));
  dir.write("kept.ttf", "changed");
  // Still the three bytes of "xyz", although the file now holds the seven of "changed".
  EXPECT_EQ(c.bytes(kept)->size(), 3u);
}

TEST(FontCacheBytes, SpecialFilesAreNotRead) {
  TempDir dir;
  const auto fifo = dir.path / "pipe.ttf";
  // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end, so
  // the kind of file has to be checked before reading or this test would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FontCache c;
  EXPECT_FALSE(c.bytes(fifo.string()));
  EXPECT_FALSE(c.bytes(std::string("/dev/zero")));
  EXPECT_FALSE(c.bytes(dir.path.string()));
}

// A stitch-font folder with one letter A of the given width (0.1 mm).
void make_font(const fs::path& dir, int width) {
  fs::create_directories(dir);
  std::ofstream(dir / "font.json") << lettering_test::meta_json();
  std::ofstream(dir / "U+0041.dst", std::ios::binary) << lettering_test::dst_bytes({{0, 0}, {width, 0}});
}

// Sets the variable for the whole process while in scope. The destructor removes it rather than
// restoring an earlier value, so these must not be nested.
struct DevRoot {
  explicit DevRoot(const fs::path& p) { ::setenv("VELMORA_DEV_ROOT", p.c_str(), 1); }
  ~DevRoot() { ::unsetenv("VELMORA_DEV_ROOT"); }
};

TEST(FontCacheStitchFont, ShippedNamesakeServesAMissingFolder) {
  TempDir dev;
  make_font(dev.path / "assets/stitch_fonts/Script", 30);
  DevRoot root(dev.path);
  FontCache c;
  // This folder does not exist, so its last component, Script, picks the shipped font. The result
  // is cached under the path asked for. A trailing slash still names Script, but ".." and "/" name
  // no font.
  const auto* f = c.stitch_font("/old/machine/fonts/Script");
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->stitched.at(U'A').advance, 3.0, 1e-9);
  EXPECT_TRUE(c.fonts.count("/old/machine/fonts/Script"));
  EXPECT_TRUE(c.stitch_font("/old/machine/fonts/Script/"));
  EXPECT_FALSE(c.stitch_font("/old/machine/fonts/Script/.."));
  EXPECT_FALSE(c.stitch_font("/"));
  EXPECT_FALSE(c.stitch_font("/old/machine/fonts/Other"));
}

TEST(FontCacheStitchFont, OwnFolderFirstAndFailuresStayCached) {
  TempDir dir;
  FontCache c;
  const std::string own = (dir.path / "Mine").string();
  EXPECT_FALSE(c.stitch_font(own));
  make_font(own, 50);
  EXPECT_FALSE(c.stitch_font(own));
  FontCache d;
  ASSERT_TRUE(d.stitch_font(own));
  EXPECT_NEAR(d.stitch_font(own)->stitched.at(U'A').advance, 5.0, 1e-9);
}

TEST(BundledFonts, FirstRootWithFontsWins) {
  TempDir dir;
  const auto resources = dir.path / "Resources";
  const auto beside = dir.path / "beside";
  make_font(beside / "Block", 10);
  make_font(resources / "Script", 10);
  fs::create_directories(resources / "NoMeta");
  fs::create_directories(resources / "Folded/font.json");
  // The missing root is passed over and Resources wins, so Block in the later root is left out.
  // NoMeta has no font.json and is skipped; Folded counts although its font.json is a folder,
  // because only the entry's existence matters here.
  const auto got = fontgen::bundled_fonts_in({dir.path / "missing", resources, beside});
  EXPECT_EQ(got, (std::vector<std::string>{fs::canonical(resources / "Folded").string(),
                                           fs::canonical(resources / "Script").string()}));
  EXPECT_EQ(fontgen::bundled_fonts_in({beside}), (std::vector<std::string>{fs::canonical(beside / "Block").string()}));
  EXPECT_TRUE(fontgen::bundled_fonts_in({dir.path / "missing"}).empty());
}

TEST(SystemFonts, CaseInsensitiveOrderOnlyOutlineFiles) {
  TempDir dir;
  for (const char* name : {"C.ttf", "x.ttc", "b.OTF", "y.woff", ".ttf", "ttf"}) dir.write(name, "");
  fs::create_directories(dir.path / "sub");
  dir.write("sub/A.ttf", "");
  // Sorting goes by file name without case, not by path: A, b, C, although A lies in "sub". The
  // name ".ttf" is all stem and "ttf" has no dot, so neither has an extension.
  const auto got = lettering::system_fonts_in({dir.path, dir.path / "sub"});
  const std::vector<std::string> want = {(dir.path / "sub/A.ttf").string(), (dir.path / "sub/A.ttf").string(),
                                         (dir.path / "b.OTF").string(), (dir.path / "C.ttf").string()};
  // The sub-folder is reached from both roots; equal neighbours are merged.
  EXPECT_EQ(got, (std::vector<std::string>{want[0], want[2], want[3]}));
}

TEST(SystemFonts, FourLevelsDeepButNotFive) {
  TempDir dir;
  fs::create_directories(dir.path / "1/2/3/4/5");
  dir.write("1/2/3/4/four.ttf", "");
  dir.write("1/2/3/4/5/five.ttf", "");
  fs::create_directories(dir.path / "1/2/3/4/folder.otf");
  const auto got = lettering::system_fonts_in({dir.path});
  // The folder named folder.otf is listed too: the scan goes by the extension and does not ask for
  // a regular file.
  EXPECT_EQ(got, (std::vector<std::string>{(dir.path / "1/2/3/4/folder.otf").string(),
                                           (dir.path / "1/2/3/4/four.ttf").string()}));
}

TEST(SystemFonts, ListsTheMachinesFonts) {
  if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "no DejaVu fonts";
  const auto got = lettering::system_fonts();
  EXPECT_NE(std::find(got.begin(), got.end(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), got.end());
}

}  // namespace
