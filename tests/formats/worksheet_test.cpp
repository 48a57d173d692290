/*
 * Checks the HTML worksheet that html() makes from a Sheet, and the time estimate, escaping,
 * base64 and PNG preview functions on their own. Page tests build a fresh Job, whose sheet points
 * at the design and pattern held beside it, alter a few fields and search the resulting text for
 * exact markup. One test compares the whole page with a stored fixture, so a change to Job's data
 * or to the page's wording has to be carried into that file too.
 */
#include "formats/worksheet.hpp"
#include "formats/markup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include "support/source_dir.hpp"

namespace formats::worksheet {
namespace {

using stitch::Cmd;
// Passed in rather than read from a clock, so the page stays identical from run to run; it prints
// as 2026-03-07.
constexpr std::chrono::year_month_day DAY{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{7}};

struct Job {
  design::Design design;
  stitch::Pattern pattern;
  Sheet sheet;

  Job() {
    design.name = "Cafe <Nord> & Co";
    design.info.revision = 3;
    // Two spaces, not empty: the revision line is expected to print them untrimmed, giving three
    // spaces after "for".
    design.info.customer = "  ";
    design.hoop.name = "130 x 180 mm";
    design.threads = {{"Navy \"deep\"", {0x12, 0x34, 0x56}, "0760", "Richword", 0}, {"Gold", {200, 160, 20}, "", "", 0}};
    design::EmbObject a;
    a.name = "Letters";
    a.style = design::params::Style::Satin;
    a.color = 0;
    a.seq.locked = true;
    a.seq.stop_after = true;
    // Copied after the lock and stop flags are set, so the hidden object differs from Letters only
    // in name and visibility. It takes index 1, which leaves Ground at index 2.
    design::EmbObject hidden = a;
    hidden.name = "Hidden";
    hidden.visible = false;
    design::EmbObject b;
    b.name = "Ground";
    b.style = design::params::Style::Tatami;
    b.color = 1;
    b.params.foam = true;
    design.objects = {a, hidden, b};
    pattern.stitches = {{0, 0, Cmd::Stitch},  {100, 0, Cmd::Stitch}, {100, 0, Cmd::Stop},   {100, 50, Cmd::Stitch},
                        {100, 50, Cmd::Trim}, {100, 50, Cmd::ColorChange}, {-20, 50, Cmd::Stitch}, {-20, 50, Cmd::End}};
    // One entry for each of the eight stitches above, in the same order.
    pattern.meta = {{0, stitch::Stage::Top}, {0, stitch::Stage::Top}, {-1, stitch::Stage::Top}, {0, stitch::Stage::Top},
                    {-1, stitch::Stage::Tie}, {-1, stitch::Stage::Tie}, {2, stitch::Stage::Top}, {-1, stitch::Stage::Tie}};
    pattern.threads = {0, 1};
    // Index 2 is the position of the Stop command in the stitch list.
    pattern.stops = {{2, "Lay the <felt>"}};
    sheet.needle_plan = {{0, {}, 2, 1}, {0, "Lay the <felt>", 1, 1}, {1, {}, 1, 3}};
    sheet.machine = "Poolin EOX (15 needles)";
    sheet.machine_file = "cafe.dst";
    sheet.preview_png = {'f', 'o', 'o'};
    // Shorter than the four needles set below, so the last needle has no entry, while the second
    // has an empty one.
    sheet.loaded = {"0760", "", "X1"};
    sheet.design = &design;
    sheet.pattern = &pattern;
    sheet.spm = 1000;
    sheet.needles = 4;
  }
  // A copy's sheet would still point at the design and pattern of the Job it was copied from.
  Job(const Job&) = delete;
};

// Reads in binary so line endings reach the comparison unchanged. A file that cannot be opened
// yields an empty string, which then shows as a mismatch.
std::string fixture_text(const std::string& name) {
  std::ifstream in(test_support::source_dir() / "tests/formats/fixtures" / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Worksheet, WholePageForADatedJob) {
  Job job;
  EXPECT_EQ(html(job.sheet, DAY), fixture_text("worksheet.html"));
}

TEST(Worksheet, NamesAreEscapedInTitleAndHeading) {
  Job job;
  const std::string page = html(job.sheet, DAY);
  EXPECT_NE(page.find("<title>Cafe &lt;Nord&gt; &amp; Co worksheet</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Cafe &lt;Nord&gt; &amp; Co</h1>"), std::string::npos);
  EXPECT_NE(page.find("Navy &quot;deep&quot;"), std::string::npos);
  EXPECT_EQ(page.find("<Nord>"), std::string::npos);
  EXPECT_NE(page.find("Revision 3, 2026-03-07, for   </div>"), std::string::npos);
}

TEST(Worksheet, EstimatedTimeLine) {
  // 14,000 stitches at 700 spm, 2 thread changes, 1 pause, 10 trims: 22.8 min.
  EXPECT_NEAR(estimated_minutes(14000, 10, 1, 2, 700), 20 + 0.6 + 1.5 + 10 * 4.0 / 60.0, 1e-9);
  EXPECT_EQ(estimated_minutes(5, 0, 0, 0, 0), 5.0);  // spm 0 counts as 1
  Job job;
  job.sheet.spm = 700;
  // Job already holds four Stitch commands, so adding 13996 makes 14000. Likewise its one trim
  // grows to ten and its one colour change to two, matching the sum above: 22.77 minutes, shown as
  // 23.
  job.pattern.stitches.insert(job.pattern.stitches.begin(), 14000 - 4, stitch::Stitch{0, 0, Cmd::Stitch});
  job.pattern.stitches.insert(job.pattern.stitches.begin(), 9, stitch::Stitch{0, 0, Cmd::Trim});
  job.pattern.stitches.insert(job.pattern.stitches.begin(), stitch::Stitch{0, 0, Cmd::ColorChange});
  EXPECT_NE(html(job.sheet, DAY).find("<tr><td>Estimated time</td><td>about 23 min at 700 spm</td></tr>"),
            std::string::npos);
}

TEST(Worksheet, CountsAreSingularOnlyForOne) {
  Job job;
  std::string page = html(job.sheet, DAY);
  EXPECT_NE(page.find("<td>3 (1 thread change, 1 pause)</td>"), std::string::npos);
  // Turning the only Stop into a stitch removes the pause; the leading 3 does not follow that
  // command and stays.
  job.pattern.stitches[2].cmd = Cmd::Stitch;
  page = html(job.sheet, DAY);
  EXPECT_NE(page.find("<td>3 (1 thread change, 0 pauses)</td>"), std::string::npos);
}

// The name becomes the test's suffix, so it must be unique and alphanumeric. Needles count from 1
// while loaded counts from 0: needle 2 reads loaded[1], "0402" in the unused-needle case.
struct SetupCase {
  const char* name;
  std::vector<std::string> loaded;
  unsigned needle;
  std::string cell;
};

class NeedleSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(NeedleSetup, ComparesThePlanWithTheLoadedThreads) {
  Job job;
  job.sheet.needles = 15;
  job.sheet.loaded = GetParam().loaded;
  const std::string page = html(job.sheet, DAY);
  // Matching the row through its closing tags makes an unexpected extra note in the cell fail too.
  const std::string row = "<tr><td class=\"n\">" + std::to_string(GetParam().needle) + "</td><td>" + GetParam().cell + "</td></tr>";
  EXPECT_NE(page.find(row), std::string::npos) << row;
  EXPECT_NE(page.find("<tr><td class=\"n\">15</td>"), std::string::npos);
  EXPECT_EQ(page.find("<tr><td class=\"n\">16</td>"), std::string::npos);
}

const std::string NAVY = "<span class=\"sw\" style=\"background:#123456\"></span> Navy &quot;deep&quot; 0760";
INSTANTIATE_TEST_SUITE_P(
    Worksheet, NeedleSetup,
    ::testing::Values(SetupCase{"LoadedIgnoringCase", {"0760"}, 1, NAVY + " <small>loaded</small>"},
                      SetupCase{"OtherThreadLoaded", {"0761"}, 1, NAVY + " <small class=warn>change from 0761</small>"},
                      SetupCase{"NothingNoted", {}, 1, NAVY},
                      SetupCase{"UnusedNeedleWithThread", {"", "0402"}, 2, "<small>0402 (not used)</small>"},
                      SetupCase{"UnusedNeedleEmpty", {}, 2, "<small>\u2014</small>"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Worksheet, EscapeAndBase64) {
  EXPECT_EQ(xml_escape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'");
  // Existing entities are not recognised, so escaping text twice changes it again.
  EXPECT_EQ(xml_escape("&amp;"), "&amp;amp;");
  EXPECT_EQ(base64(std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(base64(std::vector<std::uint8_t>{'f'}), "Zg==");
  EXPECT_EQ(base64(std::vector<std::uint8_t>{'f', 'o'}), "Zm8=");
  EXPECT_EQ(base64(std::vector<std::uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}), "Zm9vYmFy");
  // The bits regroup as 62, 63 and 60, covering the two non-alphanumeric symbols: "+", "/", "8",
  // then one pad.
  EXPECT_EQ(base64(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Worksheet, PreviewIsAPng) {
  Job job;
  auto png = preview_png(job.pattern, {255, 255, 255});
  ASSERT_TRUE(png) << png.error();
  // Stops the test on a short result, before the first four bytes are read.
  ASSERT_GT(png->size(), 8u);
  EXPECT_EQ((std::vector<std::uint8_t>(png->begin(), png->begin() + 4)), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
}

}  // namespace
}  // namespace formats::worksheet
