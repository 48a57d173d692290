/*
 * Exercises the font commands at two levels. The first tests call cli::run inside the test process
 * and compare the error it returns. The rest, built only when VELMORA_BINARY is defined, start the
 * program through the shell and check its exit status, both output streams and the files it
 * leaves. Each test that touches files works in its own TempDir. A preview needs a font folder
 * first, so those tests begin by importing the MINI fixture or by making letters from a TrueType
 * font.
 */
#include "main/font_commands.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "design/project/temp_dir.hpp"
#include "imageio/imageio.hpp"
#include "lettering/stitch_font.hpp"
#include "main/cli.hpp"
#include "support/source_dir.hpp"

namespace {

namespace fs = std::filesystem;
using design::project::testing::slurp;
using design::project::testing::TempDir;

// Read from the system's font folder, so the tests that make letters need DejaVu Sans installed at
// exactly this path.
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path MINI = test_support::source_dir() / "tests/fontgen/fixtures/mini-inkstitch";

TEST(FontCommands, HeightsPrintInTheirShortestForm) {
  EXPECT_EQ(cli::shortest_decimal(10.0), "10");
  EXPECT_EQ(cli::shortest_decimal(7.5), "7.5");
  EXPECT_EQ(cli::shortest_decimal(0.1), "0.1");
  // The exponent form would be shorter here, but a height must stay in plain decimal digits.
  EXPECT_EQ(cli::shortest_decimal(1e21), "1000000000000000000000");
}

TEST(FontCommands, PreviewFailures) {
  TempDir tmp;
  const std::string missing = (tmp.path / "nowhere").string();
  EXPECT_EQ(cli::run({"preview-font", missing, (tmp.path / "p.png").string()}).error(),
            missing + ": No such file or directory");
  const auto made = cli::run({"import-inkstitch-font", MINI.string(), (tmp.path / "mini").string()});
  ASSERT_TRUE(made) << made.error();
  // The folder now exists, so the message names it by its resolved path, and the test resolves it
  // too in case the temporary folder is reached through a link. The missing folder above can't be
  // resolved and is expected as typed.
  EXPECT_EQ(cli::run({"preview-font", (tmp.path / "mini").string(), (tmp.path / "p.png").string(), "--text", "XYZ"})
                .error(),
            fs::canonical(tmp.path / "mini").string() + " has no letters for that text");
  EXPECT_FALSE(fs::exists(tmp.path / "p.png"));
}

// Only the letters of the text are read; a letter that fails names its file.
TEST(FontCommands, PreviewReadsOnlyTheTextsLetters) {
  TempDir tmp;
  const fs::path mini = tmp.path / "mini";
  ASSERT_TRUE(cli::run({"import-inkstitch-font", MINI.string(), mini.string()}));
  // U+005A is the letter Z. Five bytes can't hold a DST header, so reading this file must fail:
  // "Il" passes because it never asks for Z, while "IZ" does.
  tmp.write("mini/U+005A.dst", "short");
  const std::string png = (tmp.path / "p.png").string();
  const auto fine = cli::run({"preview-font", mini.string(), png, "--text", "Il"});
  EXPECT_TRUE(fine) << fine.error();
  const auto broken = cli::run({"preview-font", mini.string(), png, "--text", "IZ"});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), (fs::canonical(mini) / "U+005A.dst").string() + ": file too short for a DST header");
  fs::remove(mini / "font.json");
  EXPECT_EQ(cli::run({"preview-font", mini.string(), png}).error(),
            (fs::canonical(mini) / "font.json").string() + ": No such file or directory");
}

#ifdef VELMORA_BINARY
// One finished run: the exit code, or -1 if the program did not exit normally, and all it wrote to
// each stream.
struct BinaryRun {
  int status;
  std::string out, err;
};

// Runs the program through the shell with each stream sent to a file in tmp, then reads both back.
// A later run in the same folder overwrites these files, so the strings are taken before
// returning. The arguments are pasted in as they are: callers must quote paths and texts
// themselves.
BinaryRun run_binary(const TempDir& tmp, const std::string& args) {
  const fs::path out = tmp.path / "stdout.txt", err = tmp.path / "stderr.txt";
  const std::string cmd =
      std::string("'") + VELMORA_BINARY + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int rc = std::system(cmd.c_str());
  // WEXITSTATUS means something only after a normal exit. A crash gives -1, which matches none of
  // the statuses the tests expect.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

// Quotes a path for the shell without escaping, so the path must not contain a single quote
// itself.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(FontCommandsBinary, MakeFontThenPreview) {
  TempDir tmp;
  const fs::path dir = tmp.path / "dejavu";
  BinaryRun r = run_binary(tmp, "make-font '" + DEJAVU + "' " + q(dir) + " --chars 'ABab' --height 7.5");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 letters of DejaVuSans at 7.5 mm \u2192 " + dir.string() + "\n");
  const auto font = lettering::StitchFont::load(dir.string());
  ASSERT_TRUE(font) << font.error();
  // 7.5 is exact in binary, so it must come back from the saved font without any rounding.
  EXPECT_EQ(font->cap_height_mm, 7.5);

  // A typed \n starts a second line: the picture is taller than one line of the same letters.
  const fs::path one = tmp.path / "one.png", two = tmp.path / "two.png";
  r = run_binary(tmp, "preview-font " + q(dir) + " " + q(one) + " --text 'Ab'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The shell's single quotes keep the backslash and the n as two characters, so it is the program
  // that must turn them into a line break.
  r = run_binary(tmp, "preview-font " + q(dir) + " " + q(two) + " --text 'A\\nb'");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto a = imageio::load(one), b = imageio::load(two);
  ASSERT_TRUE(a && b);
  EXPECT_GT(b->height, a->height);
  // Two lines of one letter each are narrower than both letters side by side.
  EXPECT_LT(b->width, a->width);
}

TEST(FontCommandsBinary, MakeFontDefaults) {
  TempDir tmp;
  // The copy has another file name than the font it holds, which shows that the printed name comes
  // from the file name. With no --height given, the letters are 10 mm high.
  const fs::path copy = tmp.path / "Serif-Bold.ttf";
  fs::copy_file(DEJAVU, copy);
  const fs::path dir = tmp.path / "out";
  const BinaryRun r = run_binary(tmp, "make-font " + q(copy) + " " + q(dir) + " --chars H");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 letters of Serif-Bold at 10 mm \u2192 " + dir.string() + "\n");
  EXPECT_NE(slurp(dir / "font.json").find("\"license\": \"See the source font's licence.\""), std::string::npos);
  const BinaryRun bad = run_binary(tmp, "make-font " + q(tmp.path / "none.ttf") + " " + q(dir));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, (tmp.path / "none.ttf").string() + ": No such file or directory\n");
}

// Heights that cannot make letters are refused naming the option, and nothing is written.
TEST(FontCommandsBinary, HeightsNotAboveZeroOrUnreadableAreRefused) {
  TempDir tmp;
  const fs::path dir = tmp.path / "out";
  // One value is no number, two are not above zero and two are over the limit. "nan" is the subtle
  // one: it compares false with any bound, so a test for "too small or too large" alone would let
  // it through.
  for (const char* h : {"tall", "0", "-5", "nan", "inf", "1e6"}) {
    const BinaryRun r = run_binary(tmp, "make-font '" + DEJAVU + "' " + q(dir) + " --chars H --height " + h);
    EXPECT_EQ(r.status, 1) << h;
    EXPECT_EQ(r.err, std::string("--height must be a number of millimetres above 0 and at most 1000, not \"") + h +
                         "\"\n");
    EXPECT_FALSE(fs::exists(dir)) << h;
  }
  const auto made = cli::run({"import-inkstitch-font", MINI.string(), (tmp.path / "mini").string()});
  ASSERT_TRUE(made) << made.error();
  // The value begins with a dash and must still be read as the height, not as another option.
  const BinaryRun r = run_binary(tmp, "preview-font " + q(tmp.path / "mini") + " " + q(tmp.path / "p.png") +
                                          " --text Il --height -10");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "--height must be a number of millimetres above 0 and at most 1000, not \"-10\"\n");
  EXPECT_FALSE(fs::exists(tmp.path / "p.png"));
}

TEST(FontCommandsBinary, ImportPrintsWhatWasLeftOut) {
  TempDir tmp;
  const fs::path dir = tmp.path / "mini";
  BinaryRun r = run_binary(tmp, "import-inkstitch-font " + q(MINI) + " " + q(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "5 letters of Mini Script \u2192 " + dir.string() + " (2 elements Velmora can't stitch were left out)\n");

  // Without the filled shapes nothing is left out and the note is missing.
  const fs::path clean = tmp.path / "clean";
  fs::create_directories(clean);
  fs::copy_file(MINI / "font.json", clean / "font.json");
  std::string svg = slurp(MINI / "ltr.svg");
  // Cuts each element from its opening up to and including the next "/>", whose two characters are
  // the + 2. Both ids must exist in the fixture: erase throws when the search finds nothing.
  for (const char* id : {R"(<path id="l2")", R"(<path id="p1")"}) {
    const auto at = svg.find(id);
    svg.erase(at, svg.find("/>", at) + 2 - at);
  }
  tmp.write("clean/ltr.svg", svg);
  r = run_binary(tmp, "import-inkstitch-font " + q(clean) + " " + q(tmp.path / "out"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "5 letters of Mini Script \u2192 " + (tmp.path / "out").string() + "\n");

  const fs::path png = tmp.path / "mini.png";
  r = run_binary(tmp, "preview-font " + q(dir) + " " + q(png) + " --text 'Il g'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(png));
}
#endif

}  // namespace
