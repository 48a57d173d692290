/*
 * Tests the command line front end in two ways: in-process through cli::run and its argument
 * helpers, and, when VELMORA_BINARY is defined, by starting the program through the shell. A
 * typical case writes an input into a scratch folder, runs a command on it, then reads the result
 * back with the format readers or imageio and compares it with the source plan. In-process runs
 * show only success or an error text, so exit codes, the two output streams and the libraries
 * loaded are checked on the real binary. The scratch folder is shared by the whole process and
 * removed once after the last test.
 */
#include "main/cli.hpp"

#include <gtest/gtest.h>

#include "support/word_image.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "design/project/project.hpp"
#include "formats/format.hpp"
#include "imageio/imageio.hpp"
#include "main/args.hpp"
#include "main/entry.hpp"
#include "document/pipeline.hpp"

namespace fs = std::filesystem;
using stitch::Cmd;

namespace {

// The process id keeps two test programs running at the same time from deleting or overwriting
// each other's files.
fs::path scratch_dir() { return fs::temp_directory_path() / ("velmora-cli-test-" + std::to_string(::getpid())); }

// Makes the folder on every call, so no test needs a set-up step. The named file itself is not
// created, and a name with subfolders needs its own create_directories.
fs::path scratch(const std::string& name) {
  fs::create_directories(scratch_dir());
  return scratch_dir() / name;
}

// Tears down after the whole run rather than after each test, so files stay available to later
// steps of a test whatever order the tests run in.
struct RemoveScratch : ::testing::Environment {
  void TearDown() override {
    // With an error code remove_all reports through it instead of throwing; the code is ignored,
    // so a folder that cannot be removed does not fail the run.
    std::error_code ec;
    fs::remove_all(scratch_dir(), ec);
  }
};
// Initialising a namespace-scope variable registers the environment before main starts the tests.
// GoogleTest takes ownership of the pointer, so nothing here may delete it.
const auto* const remove_scratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);

// Binary mode keeps every byte as stored, which the comparisons of machine files need. A file that
// cannot be opened gives an empty string, so the caller's own check has to catch it.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole content if the file exists. The stream closes when the function returns, so a
// command started next sees all the bytes.
void put(const fs::path& p, const formats::Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Five stitches in two colours with one trim and one colour change, at absolute positions in
// tenths of a millimetre. The jump from (310, 250) to (-500, 700) is 81 mm across, far more than
// one DST record can move, so writers have to split it. Several tests below rely on these exact
// counts and extents; changing a point changes their expected numbers.
stitch::Pattern sample_plan() {
  stitch::Pattern p;
  p.stitches = {{0, 0, Cmd::Jump},          {40, -30, Cmd::Stitch},  {80, 10, Cmd::Stitch},
                {80, 10, Cmd::Trim},        {300, 250, Cmd::Jump},   {310, 250, Cmd::Stitch},
                {310, 250, Cmd::ColorChange}, {-500, 700, Cmd::Jump}, {-480, 690, Cmd::Stitch},
                {-470, 700, Cmd::Stitch},   {-470, 700, Cmd::End}};
  p.colors = {{{200, 30, 40}, "Red"}, {{30, 90, 200}, "Blue"}};
  return p;
}

// Keeps needle points only. Formats split long jumps differently, so comparing the full command
// lists would fail on designs that sew the same.
std::vector<std::pair<int, int>> stitch_points(const stitch::Pattern& p) {
  std::vector<std::pair<int, int>> out;
  for (const auto& s : p.stitches) {
    if (s.cmd == Cmd::Stitch) out.emplace_back(s.x, s.y);
  }
  return out;
}

// Uses EXPECT because fatal assertions need a function returning void. After a failed read the
// caller gets an empty pattern and goes on. The view borrows the bytes of the local string, which
// lives until the reader has returned.
stitch::Pattern read_back(formats::Format f, const fs::path& p) {
  const std::string s = slurp(p);
  auto r = formats::read(f, formats::ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? *r : stitch::Pattern{};
}

// One appliqué rectangle of 30 by 20 and one running line, so export has both something to cut and
// something that is not cut. The name holds an ampersand and quotes on purpose: they must be
// escaped in SVG but stand as they are in a DST label.
design::Design applique_design() {
  design::Design d;
  d.name = "Cap & \"Badge\"";
  design::Area area;
  area.rings.push_back(design::geometry::corners({{-15, -10}, {15, -10}, {15, 10}, {-15, 10}}));
  d.add(area, design::params::Style::Applique, 0);
  design::Path line;
  line.nodes = design::geometry::corners({{-20, 20}, {20, 20}});
  d.add(line, design::params::Style::Run, 1);
  return d;
}

}  // namespace

// No command is called help, so it falls to the usage text like any unknown word. That text must
// not end in a newline, because the program adds one when printing it.
TEST(Cli, UnknownSubcommandReturnsUsage) {
  auto r = cli::run({"help"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), cli::USAGE);
  EXPECT_TRUE(r.error().starts_with("usage: velmora [digitize <image> <out>"));
  EXPECT_NE(r.error().back(), '\n');
}

// Most rows lack an operand. "Convert" has both of its operands and still gives usage, since
// command names are matched with their case.
TEST(Cli, TooFewArgumentsGiveUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"convert", "in.dst"}, {"export", "a.vlm"}, {"Convert", "a.dst", "b.exp"}, {"fixtures"}, {"icon"},
  };
  for (const auto& args : cases) {
    auto r = cli::run(args);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), cli::USAGE) << (args.empty() ? "" : args[0]);
  }
}

// The name becomes both the test's name and part of the output file name, so it must be unique and
// made of letters and digits. The side is the width and height expected in pixels.
struct IconCase {
  const char* name;
  std::vector<std::string> options;
  std::uint32_t side;
};

class CliIcon : public ::testing::TestWithParam<IconCase> {};

TEST_P(CliIcon, WritesTheIconAtTheSizeAsked) {
  const fs::path out = scratch(std::string("icon-") + GetParam().name + ".png");
  std::vector<std::string> args{"icon", out.string()};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  ASSERT_TRUE(cli::run(args));
  // Decodes the written file again, so the size checked is the one in the PNG and not one the
  // command reports.
  const auto img = imageio::load(out);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, GetParam().side);
  EXPECT_EQ(img->height, GetParam().side);
}

// A value that does not read as a number means the default of 1024, not an error. In
// FirstOccurrenceWins the first --size takes the second "--size" as its value, which is no number,
// so the 64 is never used. Truncated shows the fraction being dropped: 64.9 gives 64. Smallest
// sits on the lower limit of 16.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliIcon,
    ::testing::Values(IconCase{"Default", {}, 1024}, IconCase{"Truncated", {"--size", "64.9"}, 64},
                      IconCase{"Unreadable", {"--size", "abc"}, 1024},
                      IconCase{"FirstOccurrenceWins", {"--size", "--size", "64"}, 1024},
                      IconCase{"InfinityIsUnreadable", {"--size", "inf"}, 1024},
                      IconCase{"Smallest", {"--size", "16"}, 16}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Unlike unreadable text, a number that reads but lies outside 16 to 4096 is an error. 15 and 4097
// are the nearest values beyond each end.
TEST(Cli, IconSizeOutOfRangeIsRefusedAndWritesNothing) {
  for (const char* size : {"1e12", "4097", "15", "3", "-20", "0"}) {
    const fs::path out = scratch(std::string("icon-refused-") + size + ".png");
    // Clears the name first, so the exists check below speaks for this run alone.
    fs::remove(out);
    const auto r = cli::run({"icon", out.string(), "--size", size});
    ASSERT_FALSE(r) << size;
    EXPECT_EQ(r.error(), "--size must be from 16 to 4096 pixels") << size;
    EXPECT_FALSE(fs::exists(out)) << size;
  }
}

TEST(Cli, IconToAnUnknownImageKindFails) {
  // The size is within its limits, so the extension is what makes this fail.
  EXPECT_FALSE(cli::run({"icon", scratch("icon.xyz").string(), "--size", "32"}));
}

// Options are found by exact, case-sensitive match of a whole argument, and the value is simply
// the next argument, even if that looks like an option. Hence "--size=64" is not seen as --size.
// Lists split at commas and nothing else: "ff0000,, 00ff00" gives three items, an empty one and
// one that keeps its leading space.
TEST(CliArgs, OptionLookupRules) {
  const cli::Args args{"icon", "out.png", "--size", "--size", "64", "--flag", "--name"};
  EXPECT_EQ(cli::opt_text(args, "--size"), "--size");  // first occurrence only
  EXPECT_FALSE(cli::opt_number(args, "--size"));        // so the default applies
  EXPECT_FALSE(cli::opt_text(args, "--name"));          // last entry: no value
  EXPECT_FALSE(cli::opt_text(args, "--missing"));
  EXPECT_FALSE(cli::opt_text({"x", "--size=64"}, "--size"));
  EXPECT_TRUE(cli::has_switch(args, "--flag"));
  EXPECT_FALSE(cli::has_switch(args, "--Flag"));
  EXPECT_EQ(cli::opt_list({"d", "--drop", "ff0000,, 00ff00"}, "--drop"),
            (std::vector<std::string>{"ff0000", "", " 00ff00"}));
}

// The whole text has to be one finite decimal number. Spaces on either side, hexadecimal and the
// words for infinity or NaN are refused, and so is 1e999, which overflows a double; a leading plus
// sign or a missing zero before the point is accepted.
TEST(CliArgs, NumbersAndCounts) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"64.9", 64.9}, {"1e3", 1000.0}, {"-2.5", -2.5}, {"+7", 7.0},  {".5", 0.5},
      {"abc", {}},    {" 5", {}},      {"5 ", {}},     {"", {}},     {"inf", {}},
      {"-infinity", {}}, {"nan", {}},  {"1e999", {}},  {"--size", {}}, {"0x10", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::parse_number(c.text), c.want) << c.text;

  // Converting an out-of-range double to an integer is undefined in C++, so to_count has to settle
  // each such case first: negatives and NaN become 0, too large becomes the greatest 64-bit value,
  // and the rest lose their fraction.
  EXPECT_EQ(cli::to_count(64.9), 64u);
  EXPECT_EQ(cli::to_count(-3.0), 0u);
  EXPECT_EQ(cli::to_count(std::nan("")), 0u);
  EXPECT_EQ(cli::to_count(1e30), std::numeric_limits<std::uint64_t>::max());
  // The chain of look-up, default and count together: "64.9" reads and is cut to 64, while "abc"
  // gives no number, so value_or supplies 1024.
  EXPECT_EQ(cli::to_count(cli::opt_number({"icon", "o.png", "--size", "64.9"}, "--size").value_or(1024)), 64u);
  EXPECT_EQ(cli::to_count(cli::opt_number({"icon", "o.png", "--size", "abc"}, "--size").value_or(1024)), 1024u);
}

// The window opens for an empty argument list, or when each argument is an existing document file.
// The extension check ignores case, as Design.VLM shows, and takes .sfp as well as .vlm.
TEST(CliEntry, WindowOnlyForNothingOrExistingDocuments) {
  const fs::path doc = scratch("Design.VLM");
  const fs::path old = scratch("old.sfp");
  put(doc, {'{', '}'});
  put(old, {'{', '}'});
  // A folder with a document's extension exists too, so existence alone is not enough; it has to
  // be a file.
  const fs::path folder = scratch("x.vlm");
  fs::create_directories(folder);
  // std::filesystem treats a leading dot as part of the stem, so ".vlm" has no extension and does
  // not count as a document.
  const fs::path dotonly = scratch(".vlm");
  put(dotonly, {'{', '}'});

  EXPECT_TRUE(cli::wants_window({}));
  EXPECT_TRUE(cli::wants_window({doc.string()}));
  EXPECT_TRUE(cli::wants_window({doc.string(), old.string()}));
  EXPECT_FALSE(cli::wants_window({scratch("missing.vlm").string()}));
  EXPECT_FALSE(cli::wants_window({folder.string()}));
  EXPECT_FALSE(cli::wants_window({dotonly.string()}));
  // One argument that is not a document sends the whole list to the command line.
  EXPECT_FALSE(cli::wants_window({doc.string(), old.string(), "export"}));

  // Both the program name and the arguments starting with -psn_ are dropped, wherever they stand,
  // so a launch with nothing else counts as one without arguments.
  const char* argv[] = {"velmora", "-psn_0_12345", "convert", "-psn_x"};
  EXPECT_EQ(cli::program_args(4, argv), (std::vector<std::string>{"convert"}));
}

// The value must be exactly two numbers joined by an x. Otherwise the whole default of 1440 by 920
// applies, never half of it: "1600" does not become 1600 by 920. Spaces around the x are accepted,
// and each side may be written like 1.2e3, which gives 1200.
TEST(CliEntry, WindowSize) {
  struct Case {
    std::optional<std::string> value;
    std::pair<std::int32_t, std::int32_t> want;
  };
  const Case cases[] = {
      {std::nullopt, {1440, 920}}, {"1600 x 1000", {1600, 1000}}, {"1600", {1440, 920}},
      {"wide", {1440, 920}},       {"500x400", {500, 400}},        {"1.2e3x900", {1200, 900}},
      {"x", {1440, 920}},          {"10x20x30", {1440, 920}},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::window_size(c.value), c.want) << c.value.value_or("(unset)");
}

// The trailing --mask has no value but the command still has its image, so the failure must come
// from loading and not from the argument check.
TEST(CliVision, UnreadableImageGivesTheReadersMessage) {
  auto r = cli::run({"vision", scratch("missing.png").string(), "--mask"});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error(), cli::USAGE);
}

TEST(CliConvert, RoundTripKeepsPositions) {
  const stitch::Pattern plan = sample_plan();
  // The upper-case extension is deliberate: the input format has to be recognised whatever the
  // case.
  const fs::path in = scratch("in.DST");
  auto dst = formats::write(formats::Format::Dst, plan, "src", {});
  ASSERT_TRUE(dst);
  put(in, *dst);
  const fs::path out = scratch("back.exp");
  ASSERT_TRUE(cli::run({"convert", in.string(), out.string()}));
  const stitch::Pattern back = read_back(formats::Format::Exp, out);
  EXPECT_EQ(stitch_points(back), stitch_points(plan));
  // The end command carries the last needle position. A rounding or sign error that builds up over
  // the relative moves would show here.
  EXPECT_EQ(back.stitches.back(), (stitch::Stitch{-470, 700, Cmd::End}));

  // And on to DSB and DST again.
  const fs::path dsb = scratch("again.dsb");
  // Starts from the EXP file just written, not from the DST source, so losses along the chain
  // would add up and show.
  ASSERT_TRUE(cli::run({"convert", out.string(), dsb.string()}));
  EXPECT_EQ(stitch_points(read_back(formats::Format::Dsb, dsb)), stitch_points(plan));
}

// DST to each machine format and back to DST: every stitch comes back at its
// place and in its order. A format may add a zero-length stitch where sewing
// resumes after a jump, and may repeat a stitch; neither moves the needle.
TEST(CliConvert, MachineFormatsKeepEveryStitchPosition) {
  const stitch::Pattern plan = sample_plan();
  const fs::path in = scratch("a.dst");
  auto dst = formats::write(formats::Format::Dst, plan, "a", {});
  ASSERT_TRUE(dst);
  put(in, *dst);
  // Removes the two harmless extras a format may add. After a jump to (300, 250), a stitch at
  // (300, 250) is skipped and the one at (310, 250) is kept. A stitch equal to the last one kept
  // is skipped as well.
  auto distinct = [](const stitch::Pattern& p) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < p.stitches.size(); ++i) {
      const auto& s = p.stitches[i];
      if (s.cmd != Cmd::Stitch) continue;
      if (i > 0 && p.stitches[i - 1].cmd == Cmd::Jump && p.stitches[i - 1].x == s.x && p.stitches[i - 1].y == s.y)
        continue;
      if (!out.empty() && out.back() == std::pair<int, int>{s.x, s.y}) continue;
      out.emplace_back(s.x, s.y);
    }
    return out;
  };
  // Shows that the filter drops none of the sample's own stitches. Otherwise a stitch lost in
  // conversion could pass unnoticed.
  ASSERT_EQ(distinct(plan), stitch_points(plan));
  for (const char* ext : {"pes", "jef", "pec", "exp", "dsb"}) {
    const fs::path mid = scratch(std::string("a.") + ext);
    const fs::path back = scratch(std::string("back-") + ext + ".dst");
    ASSERT_TRUE(cli::run({"convert", in.string(), mid.string()})) << ext;
    ASSERT_TRUE(cli::run({"convert", mid.string(), back.string()})) << ext;
    const stitch::Pattern got = read_back(formats::Format::Dst, back);
    EXPECT_EQ(distinct(got), stitch_points(plan)) << ext;
    EXPECT_EQ(got.stitches.back(), (stitch::Stitch{-470, 700, Cmd::End})) << ext;
    // The sample changes colour once. Each comparison adds 0 or 1, so a change that is dropped or
    // doubled gives a different sum.
    std::size_t changes = 0;
    for (const auto& s : got.stitches) changes += s.cmd == Cmd::ColorChange;
    EXPECT_EQ(changes, 1u) << ext;
  }
}

// A converted file with jumps inside its satin columns: the PES file cuts
// where the DST trims and nowhere else.
TEST(CliConvert, DstToPesKeepsTheTrims) {
  stitch::Pattern plan;
  plan.colors = {{{200, 30, 40}, "Red"}};
  // Sews a zigzag column: for every 4 units of x one stitch at y 0 and one at y 40, moved 2 along.
  // column(350, 450) therefore ends at (452, 40), which is where the trim after it is placed.
  auto column = [&](std::int32_t x0, std::int32_t x1) {
    for (std::int32_t x = x0; x <= x1; x += 4) {
      plan.stitches.push_back({x, 0, Cmd::Stitch});
      plan.stitches.push_back({x + 2, 40, Cmd::Stitch});
    }
  };
  column(0, 100);
  plan.stitches.push_back({150, 0, Cmd::Jump});  // over a gap in the column, thread kept
  column(150, 250);
  // Two jumps in a row without a trim, still one continuous thread. Neither the pair nor the
  // single jump before may turn into a cut.
  plan.stitches.push_back({300, 0, Cmd::Jump});
  plan.stitches.push_back({350, 0, Cmd::Jump});
  column(350, 450);
  plan.stitches.push_back({452, 40, Cmd::Trim});
  plan.stitches.push_back({800, 0, Cmd::Jump});
  column(800, 900);
  plan.stitches.push_back({902, 40, Cmd::Trim});
  plan.stitches.push_back({902, 40, Cmd::End});
  const fs::path in = scratch("columns.dst");
  auto dst = formats::write(formats::Format::Dst, plan, "columns", {});
  ASSERT_TRUE(dst);
  put(in, *dst);
  auto trims = [](const stitch::Pattern& p) {
    return std::count_if(p.stitches.begin(), p.stitches.end(), [](const stitch::Stitch& s) { return s.cmd == Cmd::Trim; });
  };
  const stitch::Pattern from_dst = read_back(formats::Format::Dst, in);
  // Fixes the baseline before converting: the DST reader finds the two trims written and infers
  // none from the untrimmed jumps.
  ASSERT_EQ(trims(from_dst), 2);
  for (const char* ext : {"pes", "pec"}) {
    const fs::path out = scratch(std::string("columns.") + ext);
    ASSERT_TRUE(cli::run({"convert", in.string(), out.string()})) << ext;
    const stitch::Pattern back = read_back(*formats::Format::from_ext(ext), out);
    EXPECT_EQ(trims(back), trims(from_dst)) << ext;
  }
}

// The summary counts the colour blocks that have a thread: a blank design
// whose file lists no thread has none, one without a thread list has one.
TEST(CliConvert, BlankDesignsCountTheirColours) {
  formats::Bytes blank_pec{'#', 'P', 'E', 'C', '0', '0', '0', '1', 'L', 'A', ':'};
  // resize takes the total length, so the text area is padded up to offset 56, the next byte
  // pushed lands at 56, and the tail appended later starts at offset 520.
  blank_pec.resize(8 + 48, ' ');
  blank_pec.push_back(0xFF);  // no thread
  blank_pec.resize(8 + 512, ' ');
  // Data length 13: the end byte right after width and height.
  const formats::Bytes tail{0x00, 0x00, 0x0D, 0x00, 0x00, 0x31, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0xFF};
  blank_pec.insert(blank_pec.end(), tail.begin(), tail.end());
  blank_pec.resize(blank_pec.size() + 2 * 228, 0);
  struct Case {
    const char* name;
    formats::Bytes file;
    std::size_t colours;
  };
  // The DST case is 512 spaces, a header with no records after it. DST carries no thread list, so
  // it counts one colour although nothing is sewn.
  for (const Case& c : {Case{"blank.pec", blank_pec, 0}, Case{"blank.dst", formats::Bytes(512, ' '), 1}}) {
    SCOPED_TRACE(c.name);
    const fs::path in = scratch(c.name);
    put(in, c.file);
    // Calls the pipeline directly because it returns the counts, which cli::run does not.
    const auto done = document::convert(in.string(), scratch(std::string("from-") + c.name + ".pes").string());
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done->stitches, 0u);
    EXPECT_EQ(done->colours, c.colours);
  }
}

// The input's extension is judged before the file is opened: "noext" does not exist either, yet
// the message is about the format. A missing file with a known extension gives the system's own
// message instead. Arguments after the two operands are ignored.
TEST(CliConvert, Failures) {
  const fs::path odd = scratch("in.xyz");
  put(odd, {1, 2, 3});
  EXPECT_EQ(cli::run({"convert", odd.string(), "x.dst"}).error(), "unknown input format .xyz");
  EXPECT_EQ(cli::run({"convert", scratch("noext").string(), "x.dst"}).error(), "unknown input format .");
  EXPECT_EQ(cli::run({"convert", scratch("missing.dst").string(), "x.dst"}).error(), "No such file or directory");
  const fs::path shortdst = scratch("short.dst");
  put(shortdst, formats::Bytes(100, ' '));
  EXPECT_EQ(cli::run({"convert", shortdst.string(), "x.exp"}).error(), "file too short for a DST header");
  EXPECT_EQ(cli::run({"convert", odd.string(), "x.dst", "extra"}).error(), "unknown input format .xyz");

  const fs::path good = scratch("good.exp");
  // Two bytes make a complete EXP design, one move of 10 and 0, so the failures below come from
  // the output name alone.
  put(good, {0x0A, 0x00});
  const fs::path noext = scratch("result");
  EXPECT_EQ(cli::run({"convert", good.string(), noext.string()}).error(), "unknown output format .");
  // The output format is settled before anything is written, so a refused name leaves no file
  // behind.
  EXPECT_FALSE(fs::exists(noext));
  // The message shows the extension in lower case because it is lowered before the look-up.
  EXPECT_EQ(cli::run({"convert", good.string(), scratch("r.PDF").string()}).error(), "unknown output format .pdf");
}

TEST(CliWriteOutput, ExtensionChoosesTheOutput) {
  const stitch::Pattern plan = sample_plan();
  const fs::path png = scratch("preview.PNG");
  ASSERT_TRUE(document::write_output(png.string(), plan, "x"));
  const auto img = imageio::load(png);
  ASSERT_TRUE(img) << img.error();
  // 6 mm of margin plus the 81 mm by 73 mm of stitches at 12 px/mm.
  EXPECT_EQ(img->width, 1044u);
  // (73 + 6) × 12 = 948, from y -30 to 700. Across, the extent runs from -500 to 310, and -500 is
  // reached only by a jump, so landing points of jumps count towards the picture's size.
  EXPECT_EQ(img->height, 948u);
  // The first pixel lies in the margin, so its red and blue are those of the background and not of
  // a thread.
  EXPECT_EQ(img->rgba[0], 236);
  EXPECT_EQ(img->rgba[2], 224);

  const fs::path svg = scratch("drawing.svg");
  ASSERT_TRUE(document::write_output(svg.string(), plan, "x"));
  EXPECT_TRUE(slurp(svg).starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox="));

  const fs::path dst = scratch("label.dst");
  ASSERT_TRUE(document::write_output(dst.string(), plan, "Tulip"));
  // The label field is 16 characters padded with spaces and closed by a carriage return: "Tulip"
  // takes 5, so 11 spaces follow.
  EXPECT_TRUE(slurp(dst).starts_with("LA:Tulip           \r"));

  // The parent folder is not created for the caller, and the system's message comes back
  // unchanged.
  EXPECT_EQ(document::write_output(scratch("no-such-dir/x.dst").string(), plan, "x").error(), "No such file or directory");
}

TEST(CliExport, DesignToEveryOutput) {
  const design::Design d = applique_design();
  const fs::path doc = scratch("badge.vlm");
  ASSERT_TRUE(design::project::save(d, doc));

  for (const char* ext : {"dst", "dsb", "exp", "pes", "pec", "jef"}) {
    const fs::path out = scratch(std::string("badge.") + ext);
    auto r = cli::run({"export", doc.string(), out.string()});
    ASSERT_TRUE(r) << ext << ": " << r.error();
    const auto back = read_back(*formats::Format::from_ext(ext), out);
    // A floor rather than an exact count, since the formats may add or repeat stitches.
    EXPECT_GT(stitch_points(back).size(), 10u) << ext;
  }
  // The name is not escaped here. It has 13 characters, so 3 spaces fill the field of 16.
  EXPECT_TRUE(slurp(scratch("badge.dst")).starts_with("LA:Cap & \"Badge\"   \r"));

  const fs::path png = scratch("badge.png");
  ASSERT_TRUE(cli::run({"export", doc.string(), png.string()}));
  EXPECT_TRUE(imageio::load(png));

  // For export, .svg means the cutting lines.
  const fs::path svg = scratch("badge.svg");
  ASSERT_TRUE(cli::run({"export", doc.string(), svg.string()}));
  const std::string cut = slurp(svg);
  EXPECT_TRUE(cut.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  // In XML the same name must have its ampersand and quotes escaped, or the title would not hold
  // what the user typed.
  EXPECT_NE(cut.find("<title>Cap &amp; &quot;Badge&quot; cutting lines</title>"), std::string::npos);
  EXPECT_NE(cut.find("id=\"Applique 1\""), std::string::npos);

  EXPECT_EQ(cli::run({"export", doc.string(), scratch("badge").string()}).error(), "unknown output format .");
  EXPECT_FALSE(cli::run({"export", scratch("missing.vlm").string(), scratch("m.dst").string()}));
}

TEST(CliBench, ReportIsSavedAndPrinted) {
  const fs::path cases = scratch("bench-cases"), out = scratch("bench-out") / "new";
  fs::create_directories(cases);
  fs::create_directories(out);
  // If the report were written over the old file without truncating it, the surplus x characters
  // would stay at the end and the comparison with the printed text would fail.
  std::ofstream(out / "report.md") << std::string(5000, 'x');  // a longer, older report
  ::testing::internal::CaptureStdout();
  const auto r = cli::run({"bench-digitize", cases.string(), out.string()});
  // Ends the capture before the first assertion, so an early return cannot leave standard output
  // redirected for the tests that follow.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r) << r.error();
  const std::string saved = slurp(out / "report.md");
  EXPECT_TRUE(saved.starts_with("| Case | Pipeline | Fidelity (mean / worst) |"));
  // The cases folder is empty, so the table has its two opening lines and no row for a case.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 2);
  EXPECT_EQ(printed, saved + "\n");
}

TEST(CliBench, FailuresComeBackAsTheyAre) {
  const fs::path cases = scratch("bench-missing");
  // The reference package is missing as well, but the error names the cases folder, so that one is
  // reported first.
  auto r = cli::run({"bench-digitize", cases.string(), scratch("bench-out2").string(), "--reference",
                     scratch("no-package").string()});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(cases.string() + ": ")) << r.error();
  // report.md cannot replace a folder: the write's error, not a success.
  const fs::path out = scratch("bench-out3");
  // A folder that is not empty stands where the report should go, which makes the write fail
  // without relying on file permissions.
  fs::create_directories(out / "report.md" / "inside");
  fs::create_directories(scratch("bench-empty"));
  ::testing::internal::CaptureStdout();
  r = cli::run({"bench-digitize", scratch("bench-empty").string(), out.string()});
  // The report is printed only after it has been saved, so a failed save leaves standard output
  // empty.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(r);
  EXPECT_TRUE(fs::is_directory(out / "report.md" / "inside"));
}

// A design with nothing to cut is not an error. The drawing still holds the cross, whose arms
// reach 3 units each way from the origin; the missing "evenodd" shows that no filled outline was
// added.
TEST(CliExport, DesignWithoutAppliqueGivesTheCrossAlone) {
  design::Design d;
  design::Path line;
  line.nodes = design::geometry::corners({{0, 0}, {10, 0}});
  d.add(line, design::params::Style::Run, 0);
  const fs::path doc = scratch("plain.vlm");
  ASSERT_TRUE(design::project::save(d, doc));
  const fs::path svg = scratch("plain.svg");
  ASSERT_TRUE(cli::run({"export", doc.string(), svg.string()}));
  const std::string s = slurp(svg);
  EXPECT_NE(s.find("M-3 0 L3 0 M0 -3 L0 3"), std::string::npos);
  EXPECT_EQ(s.find("evenodd"), std::string::npos);
}

#ifdef VELMORA_BINARY
namespace {

// Status is the exit code, or -1 if the command did not exit normally.
struct BinaryRun {
  int status;
  std::string out, err;
};

// Runs the binary with the arguments (shell words) and environment settings before it.
BinaryRun run_binary_with(const std::string& env, const std::string& args) {
  // Each run overwrites the same two files, which is why their text is copied into the result
  // before returning.
  const fs::path out = scratch("stdout.txt"), err = scratch("stderr.txt");
  // The environment part comes first so the shell reads it as an assignment or as a call of env
  // wrapping the program. The arguments go in unquoted, so callers put their own single quotes
  // around paths.
  const std::string cmd = env + " '" + VELMORA_BINARY + "' " + args + " >'" + out.string() + "' 2>'" +
                          err.string() + "'";
  const int rc = std::system(cmd.c_str());
  // std::system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only when
  // WIFEXITED holds.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

BinaryRun run_binary(const std::string& args) { return run_binary_with("", args); }
// Unsets the variables of both X11 and Wayland, so the window path fails the same way on a desktop
// as on a machine without a screen.
BinaryRun run_binary_without_display(const std::string& args) {
  return run_binary_with("env -u DISPLAY -u WAYLAND_DISPLAY", args);
}

}  // namespace

TEST(CliBinary, UsageAndWindowPaths) {
  BinaryRun r = run_binary("help");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(cli::USAGE) + "\n");

  // Without a display the window path reports that the window cannot open.
  for (const char* args : {"", "-psn_0_12345"}) {
    const BinaryRun w = run_binary_without_display(args);
    EXPECT_EQ(w.status, 1) << args;
    EXPECT_EQ(w.err, "the window system could not be started\n") << args;
  }
  // A document that does not exist is no reason to open a window. It is taken as an unknown
  // command and gives the usage text.
  r = run_binary("'" + scratch("missing.vlm").string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(cli::USAGE) + "\n");
}

TEST(CliBinary, VisionPrintsAbilitiesAndWordsAndWritesTheMask) {
  const fs::path img = scratch("word.png");
  const imageio::Image word = testing_words::word_image("HELLO", 6);
  ASSERT_TRUE(imageio::save(img, word));
  // The mask option as the last argument has no value: no mask is asked for.
  BinaryRun r = run_binary("vision '" + img.string() + "' --mask");
  // Comes before the status check, so a machine without the language data skips the test instead
  // of failing it.
  if (r.out.starts_with("text recognition: not available")) GTEST_SKIP() << "no English language data for Tesseract";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("text recognition: available, background removal: available\n")) << r.out;
  EXPECT_NE(r.out.find("\"HELLO\" "), std::string::npos) << r.out;
  // The word's box is 174 × 42 px from (24, 24): centre (111, 45).
  std::smatch m;
  // The groups are confidence, centre x, centre y, height and angle. Confidence has to be present
  // but its value is not compared.
  const std::regex line("\"HELLO\" (\\d+)% at \\((\\d+), (\\d+)\\) px, (\\d+) px tall, (-?\\d+\\.\\d)\u00b0\n");
  ASSERT_TRUE(std::regex_search(r.out, m, line)) << r.out;
  // The tolerances allow for a recognised box that differs from the drawn letters by a few pixels.
  EXPECT_NEAR(std::stod(m[2]), 111, 3);
  EXPECT_NEAR(std::stod(m[3]), 45, 3);
  EXPECT_NEAR(std::stod(m[4]), 42, 4);
  // Compared as text, so a level word printed as "-0.0" would fail, though the pattern accepts a
  // minus sign.
  EXPECT_EQ(m[5], "0.0");

  const fs::path mask = scratch("mask.png");
  r = run_binary("vision '" + img.string() + "' --mask '" + mask.string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("mask \u2192 " + mask.string() + "\n")) << r.out;
  const auto written = imageio::load(mask);
  ASSERT_TRUE(written) << written.error();
  // The mask covers the full source picture and is not cropped to the subject.
  EXPECT_EQ(written->width, word.width);
  EXPECT_EQ(written->height, word.height);
}

// The shared libraries the dynamic loader opened for one run of the binary.
std::string libraries_opened(const std::string& args) {
  // LD_DEBUG=files makes the glibc loader write a trace to standard error of the files it handles,
  // including libraries opened while the program runs.
  return run_binary_with("LD_DEBUG=files", args).err;
}

// Linking either library straight into the program would put it in the trace of every command,
// even help, and fail this test.
TEST(CliBinary, OnlyTextRecognitionLoadsTheRecogniser) {
  // Commands that read no text never map the recogniser's libraries, nor the
  // image-processing ones of subject masks.
  for (const std::string& args : {std::string("help"), "icon '" + scratch("start.png").string() + "' --size 16"}) {
    const std::string opened = libraries_opened(args);
    EXPECT_EQ(opened.find("libtesseract"), std::string::npos) << args;
    EXPECT_EQ(opened.find("libopencv"), std::string::npos) << args;
  }
  const fs::path img = scratch("start-word.png");
  ASSERT_TRUE(imageio::save(img, testing_words::word_image("HELLO", 2)));
  // The counterpart: the name must appear when text is read. Without this the checks above would
  // also pass if the loader wrote no trace at all.
  EXPECT_NE(libraries_opened("vision '" + img.string() + "'").find("libtesseract"), std::string::npos);
}

TEST(CliBinary, ConvertPrintsItsSummary) {
  const fs::path in = scratch("summary.dst");
  auto dst = formats::write(formats::Format::Dst, sample_plan(), "s", {});
  ASSERT_TRUE(dst);
  put(in, *dst);
  const fs::path out = scratch("summary.exp");
  const BinaryRun r = run_binary("convert '" + in.string() + "' '" + out.string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // Counts the five stitch commands of the sample, not its jumps, trim or end. The summary goes to
  // standard output and leaves standard error empty.
  EXPECT_EQ(r.out, "5 stitches, 2 colours \u2192 " + out.string() + "\n");
  EXPECT_EQ(r.err, "");
}

// A preview of a design too large for the image limit shows all of it and
// says on standard error at what scale.
TEST(CliBinary, APreviewTooLargeIsDrawnSmallerWithANote) {
  stitch::Pattern plan = sample_plan();
  // Stretches the extent from -500 to 9530, which is 1,003 mm. With the margin that is 1,009 mm,
  // needing 12,108 pixels at the usual scale; 8,000 / 1,009 gives the 7.93 in the note.
  plan.stitches.insert(plan.stitches.end() - 1, {{9500, 700, Cmd::Jump}, {9530, 700, Cmd::Stitch}});
  // Going in before the last entry left the old end command in place, so it is moved to the new
  // last stitch.
  plan.stitches.back() = {9530, 700, Cmd::End};
  const fs::path in = scratch("wide.dst");
  auto dst = formats::write(formats::Format::Dst, plan, "wide", {});
  ASSERT_TRUE(dst);
  put(in, *dst);
  const fs::path out = scratch("wide.png");
  const BinaryRun r = run_binary("convert '" + in.string() + "' '" + out.string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // 1,003 mm of stitches and 6 mm of margin in 8,000 pixels.
  EXPECT_EQ(r.err,
            "note: the design is too large for a preview at 12 pixels per mm; it is drawn at 7.93 pixels per mm\n");
  const auto img = imageio::load(out);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, 8000u);

  const fs::path small_dst = scratch("small.dst");
  auto small = formats::write(formats::Format::Dst, sample_plan(), "small", {});
  ASSERT_TRUE(small);
  put(small_dst, *small);
  const BinaryRun fits = run_binary("convert '" + small_dst.string() + "' '" + scratch("small.png").string() + "'");
  EXPECT_EQ(fits.status, 0) << fits.err;
  // The unchanged sample needs just 1044 by 948 pixels, so the note must not appear.
  EXPECT_EQ(fits.err, "");
}

TEST(CliBinary, FixturesWritesTheSamplesWithOneLineEach) {
  // Neither folder exists yet, so the command has to create both levels.
  const fs::path dir = scratch("fixtures") / "nested";
  const BinaryRun r = run_binary("fixtures '" + dir.string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Accepts singular and plural nouns, as the program writes "1 stitch" but "2 stitches".
  const std::regex line("[a-z-]+: \\d+ stitch(es)?, \\d+ colour blocks?, \\d+ trims?, \\d+ pauses?, \\d+\\.\\d \u00d7 \\d+\\.\\d mm\n");
  std::size_t lines = 0;
  // Counts the matches, so a line in another shape lowers the total and an extra sample raises it.
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator(); ++it) ++lines;
  EXPECT_EQ(lines, 8u) << r.out;
  EXPECT_TRUE(r.out.starts_with("stitch-sampler: ")) << r.out;
  EXPECT_TRUE(fs::is_regular_file(dir / "personalized-grid.expect.json"));
}
#endif
