/*
 * Tests the digitize command from reading its options to the file it writes. The end-to-end cases
 * draw artwork, save it as PNG and pass it through one helper that runs the command and returns
 * its result together with the printed text. Rules that need no picture, such as colour items,
 * option defaults, progress timing and the placing of words, are checked directly on the functions
 * behind them. A single logo image is drawn on first use and shared, so tests may read it but must
 * not change it.
 */
#include "main/digitize_command.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "design/project/project.hpp"
#include "imageio/imageio.hpp"
#include "main/cli.hpp"
#include "support/artwork.hpp"
#include "support/temp_dir.hpp"
#include "vision/vision.hpp"

namespace fs = std::filesystem;

namespace {

// One scratch folder for this file's tests, removed when the program ends.
fs::path scratch(const std::string& name) {
  // A function-local static is built on the first call, so the folder exists before the logo is
  // saved whichever test runs first.
  static const test_support::TempDir dir("velmora-digitize-test");
  return dir.path / name;
}

using test_support::slurp;

// The drawn four-colour logo, small enough to digitize quickly.
const fs::path& logo_png() {
  // The lambda runs once, on the first call. It uses EXPECT because a fatal assertion cannot stand
  // in a function that returns a value.
  static const fs::path path = [] {
    const fs::path p = scratch("logo.png");
    EXPECT_TRUE(imageio::save(p, test_art::logo(300, 40.0)));
    return p;
  }();
  return path;
}

// Holds the command's error and its standard output apart, so a test can require that a failure
// printed nothing.
struct Outcome {
  std::expected<void, std::string> result;
  std::string printed;
};

Outcome digitize(std::vector<std::string> args) {
  // Puts the subcommand in front, so callers list just the operands and options.
  args.insert(args.begin(), "digitize");
  ::testing::internal::CaptureStdout();
  Outcome r{cli::run(args), ""};
  // GoogleTest allows one capture at a time, so this one must end before the next call starts
  // another.
  r.printed = ::testing::internal::GetCapturedStdout();
  return r;
}

// Each refusal has to come before output begins. The messages repeat the user's value exactly:
// "Logo" fails because preset names are case-sensitive, and " 00ff00" because splitting at the
// comma keeps the space.
TEST(DigitizeCommand, FailuresWriteAndPrintNothing) {
  const std::string logo = logo_png().string();
  const imageio::Image image = *imageio::load(logo);
  // Whether a subject can be found depends on the machine and the picture, so the expected text is
  // taken from the same call the command would rely on.
  const auto subject = vision::foreground(image);
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--preset", "Logo"}, "unknown preset \"Logo\" (logo, line-art or photo)"},
      {{"--drop", "ff0000, 00ff00"}, "--drop takes colours like ffffff, not \" 00ff00\""},
      {{"--drop", "#gg0000"}, "--drop takes colours like ffffff, not \"#gg0000\""},
      {{"--chart", "x"}, "no thread chart called \"x\""},
      {{"--width", "0"}, "--width takes a width in millimetres above 0 and up to 1000, not \"0\""},
      {{"--width", "-5"}, "--width takes a width in millimetres above 0 and up to 1000, not \"-5\""},
      {{"--width", "20000"}, "--width takes a width in millimetres above 0 and up to 1000, not \"20000\""},
      {{"--width", "1e3.5"}, ""},  // does not read: the default width, no failure
      {{"--vision-background"}, subject ? "" : subject.error()},
      {{"--colors", "0"}, "--colors takes a number of thread colours of 1 or more, not \"0\""},
      {{"--colors", "-3"}, "--colors takes a number of thread colours of 1 or more, not \"-3\""},
      // One colour merges the marks with the paper, which is then the background.
      {{"--colors", "1"},
       "Every colour was dropped as the background or on request; try more colours, or keep the background."},
  };
  for (const auto& c : cases) {
    // An empty message marks a row that is not expected to fail. Such a row is left out
    // altogether, not run as a success.
    if (c.message.empty()) continue;
    // The rows share this name, so a file left by one of them would be noticed at once.
    const fs::path out = scratch("failed.dst");
    std::vector<std::string> args = {logo, out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome r = digitize(args);
    ASSERT_FALSE(r.result) << c.message;
    EXPECT_EQ(r.result.error(), c.message);
    EXPECT_EQ(r.printed, "") << c.message;
    EXPECT_FALSE(fs::exists(out)) << c.message;
  }
  const Outcome missing = digitize({scratch("none.png").string(), scratch("none.dst").string()});
  ASSERT_FALSE(missing.result);
  // Asks the image reader for its message rather than spelling it out; the command must pass it on
  // unchanged.
  EXPECT_EQ(missing.result.error(), imageio::load(scratch("none.png")).error());
  EXPECT_FALSE(fs::exists(scratch("none.dst")));
}

// An item is read as one hexadecimal number whose low 24 bits are the colour. So "fff" is
// 0x000fff, giving 0, 15, 255, and not the white that web shorthand would mean. Leading # signs
// are skipped, then one plus sign may follow, which is why "##+12" passes and "++12" does not.
TEST(DigitizeCommand, DropItems) {
  const struct {
    const char* item;
    std::optional<autodigitize::Rgb> colour;
  } cases[] = {
      {"fff", autodigitize::Rgb{0, 15, 255}},
      {"#ff0000", autodigitize::Rgb{255, 0, 0}},
      {"00FF00", autodigitize::Rgb{0, 255, 0}},
      {"##+12", autodigitize::Rgb{0, 0, 0x12}},
      {"ab123456", autodigitize::Rgb{0x12, 0x34, 0x56}},  // the top byte is ignored
      {"000000000ff", autodigitize::Rgb{0, 0, 255}},      // leading zeros are not significant
      {"123456789", std::nullopt},                        // nine significant digits overflow
      {"", std::nullopt},
      {"#", std::nullopt},
      {"0x12", std::nullopt},
      {"-12", std::nullopt},
      {"++12", std::nullopt},
      {" 12", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = cli::drop_colour(c.item);
    if (c.colour) {
      ASSERT_TRUE(got) << c.item;
      EXPECT_EQ(*got, *c.colour) << c.item;
    } else {
      ASSERT_FALSE(got) << c.item;
      EXPECT_EQ(got.error(), "--drop takes colours like ffffff, not \"" + std::string(c.item) + "\"");
    }
  }
  // The same reading applied to a comma-separated list, keeping the order given.
  const auto o = cli::digitize_options({"digitize", "a.png", "b.dst", "--drop", "#ff0000,00FF00"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->drop, (std::vector<autodigitize::Rgb>{{255, 0, 0}, {0, 255, 0}}));
}

// Values given on the command line replace those the preset starts with, while the trailing
// --width has none and leaves 90 mm in place.
TEST(DigitizeCommand, OptionsOverThePresetsStartingValues) {
  const auto o = cli::digitize_options({"digitize", "a.png", "b.dst", "--preset", "line-art", "--colors", "3",
                                        "--spacing", "0.5", "--angle", "30", "--underlap", "0.35", "--fabric",
                                        "Denim", "--keep-background", "--width"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->preset, autodigitize::Preset::LineArt);
  EXPECT_EQ(o->colours, std::optional<std::size_t>(3));
  EXPECT_EQ(o->width_mm, 90.0) << "a width option without a value keeps the default";
  EXPECT_EQ(o->spacing, 0.5);
  EXPECT_EQ(o->angle, 30.0);
  EXPECT_EQ(o->underlap, std::optional(0.35));
  EXPECT_EQ(o->fabric, "Denim");
  EXPECT_FALSE(o->remove_background);
  // 1000 is the upper limit and still accepted.
  const auto photo = cli::digitize_options({"digitize", "a.png", "b.dst", "--preset", "photo", "--width", "1000"});
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->preset, autodigitize::Preset::Photo);
  EXPECT_EQ(photo->width_mm, 1000.0);
  // The preset may be written without its hyphen.
  EXPECT_EQ(cli::digitize_options({"digitize", "a", "b", "--preset", "lineart"})->preset,
            autodigitize::Preset::LineArt);
}

TEST(DigitizeCommand, ProgressLinesComeOncePerSecondAtMost) {
  using std::chrono::milliseconds;
  // The clock is passed in, so the test steps through four seconds without waiting.
  const auto start = std::chrono::steady_clock::time_point{};
  cli::ProgressLines lines{start};
  // Nothing is due until a full second after the start, so 999 ms is silent and 1000 ms prints.
  // The silent report at 1500 does not restart the wait, or 2100 would be silent too. At 2200 even
  // a finished job prints nothing, as the last line is 100 ms old. 0.994 shows as 99%.
  const struct {
    int at_ms;
    float done;
    std::optional<std::string> line;
  } steps[] = {
      {0, 0.01f, std::nullopt},         {999, 0.08f, std::nullopt},      {1000, 0.2f, "digitizing: 20%\n"},
      {1500, 0.3f, std::nullopt},       {2100, 0.994f, "digitizing: 99%\n"}, {2200, 1.0f, std::nullopt},
      {4000, 1.5f, "digitizing: 100%\n"},  // a report beyond the end reads as done
  };
  for (const auto& s : steps)
    EXPECT_EQ(lines.line(s.done, start + milliseconds(s.at_ms)), s.line) << s.at_ms << " ms";
}

// The corners run round the box from the top left in image pixels, where y grows downwards; the
// third is the bottom right.
vision::FoundText found(std::string text, float confidence) {
  return {std::move(text), {geom::Pt{20, 10}, geom::Pt{120, 10}, geom::Pt{120, 50}, geom::Pt{20, 50}}, confidence};
}

TEST(DigitizeCommand, LetteringPlacesEachWordOnTheDesign) {
  // 200 × 100 px over 50 mm: 0.25 mm a pixel, the image centre on the origin.
  const auto words = cli::words_of({found("AB", 0.9f)}, 200, 100, 50.0);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "AB");
  // (20 - 100) × 0.25 = -20 and (10 - 50) × 0.25 = -10. The opposite corner, (120, 50), gives 5
  // and 0 the same way; y is not flipped.
  EXPECT_EQ(words[0].corners[0], (geom::Pt{-20.0, -10.0}));
  EXPECT_EQ(words[0].corners[2], (geom::Pt{5.0, 0.0}));
}

// The width must be the same whether it comes before or after --lettering, since the word
// positions are scaled by it.
TEST(DigitizeCommand, LetteringUsesTheFinalWidthWhereverItStands) {
  for (const auto& args : {std::vector<std::string>{"digitize", "a", "b", "--width", "50", "--lettering"},
                           std::vector<std::string>{"digitize", "a", "b", "--lettering", "--width", "50"}}) {
    const auto o = cli::digitize_options(args);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->width_mm, 50.0);
  }
}

TEST(DigitizeCommand, WritesADocumentNamedAfterTheStemOrALabelledMachineFile) {
  const std::string logo = logo_png().string();
  // The upper-case extension must still choose the document format, and the design's name is the
  // file name without it.
  const fs::path doc = scratch("out.VLM");
  const Outcome a = digitize({logo, doc.string(), "--width", "40"});
  ASSERT_TRUE(a.result) << a.result.error();
  const auto loaded = design::project::load(doc);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->design.name, "out");
  EXPECT_FALSE(loaded->design.objects.empty());

  const fs::path dst = scratch("out.dst");
  const Outcome b = digitize({logo, dst.string(), "--width", "40"});
  ASSERT_TRUE(b.result) << b.result.error();
  EXPECT_TRUE(slurp(dst).starts_with("LA:out ")) << slurp(dst).substr(0, 20);
  EXPECT_TRUE(b.printed.ends_with(" mm \u2192 " + dst.string() + "\n")) << b.printed;
  // Ties the two runs together: the count printed for the machine file must equal the objects
  // stored in the document made from the same picture.
  EXPECT_NE(b.printed.find(std::to_string(loaded->design.objects.size()) + " objects, "), std::string::npos)
      << b.printed;

  const fs::path again = scratch("again.dst");
  ASSERT_TRUE(digitize({logo, again.string(), "--width", "40"}).result);
  // The first 20 bytes are the label: "LA:", 16 characters and a carriage return. They differ
  // because the file names differ; the rest must match byte for byte.
  EXPECT_EQ(slurp(dst).substr(20), slurp(again).substr(20)) << "the same machine file twice (labels aside)";
}

TEST(DigitizeCommand, NothingToSewReportsTheNoteAndAnEmptySize) {
  const fs::path blank = scratch("blank.png");
  // Every byte is 255, so the picture is opaque white paper with nothing drawn on it.
  ASSERT_TRUE(imageio::save(blank, imageio::Image{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255)}));
  const fs::path out = scratch("blank.dst");
  const Outcome r = digitize({blank.string(), out.string()});
  ASSERT_TRUE(r.result) << r.result.error();
  EXPECT_NE(r.printed.find("note: Nothing to sew: every colour is dropped or too small.\n"), std::string::npos)
      << r.printed;
  // The size has to be printed as zero, although a plan without stitches has no extent to measure.
  EXPECT_TRUE(r.printed.ends_with("0 objects, 0 colours in 0 colour blocks, 0 stitches, 0 trims, 0.0\u00d70.0 mm \u2192 " +
                                  out.string() + "\n"))
      << r.printed;
}

TEST(DigitizeCommand, TheSummaryCountsColoursAndColourBlocks) {
  // Two colours in islands nested 3 mm apart: one block each, though every box holds the others.
  constexpr double PX = 6.0, BAND = 2.5, PITCH = 2 * BAND + 3.0, MID = 4 * PITCH;
  // MID is 4 × 8 = 32 mm, so the canvas is 64 mm or 384 pixels on each side.
  test_art::Canvas art(std::uint32_t(2 * MID * PX), std::uint32_t(2 * MID * PX));
  for (int k = 0; k < 4; ++k) {
    // The rings start at 1, 9, 17 and 25 mm. Each is navy for 2.5 mm and red for the next 2.5, so
    // the first ends at 6 and a gap of 3 mm follows. The outermost ends at 30, inside the 32
    // available.
    const double inner = 1.0 + PITCH * k;
    art.ring(MID * PX, MID * PX, inner * PX, (inner + BAND) * PX, test_art::NAVY);
    art.ring(MID * PX, MID * PX, (inner + BAND) * PX, (inner + 2 * BAND) * PX, test_art::RED);
  }
  const fs::path png = scratch("islands.png");
  ASSERT_TRUE(imageio::save(png, art.image));
  // Passing the drawn width of 64 mm keeps the scale at 6 pixels per mm, so bands and gaps keep
  // their sizes.
  const Outcome r = digitize({png.string(), scratch("islands.dst").string(), "--width", std::to_string(2 * MID)});
  ASSERT_TRUE(r.result) << r.result.error();
  // Eight bands must sew as two blocks. Ordering by overlapping boxes would alternate navy and red
  // from ring to ring and give more.
  EXPECT_NE(r.printed.find(" objects, 2 colours in 2 colour blocks (stacking forces 2), "), std::string::npos)
      << r.printed;
}

}  // namespace
