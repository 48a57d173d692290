// The worksheet and the machine files written by `export` for a job.
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>

#include "design/project/project.hpp"
#include "main/cli.hpp"
#include "support/temp_dir.hpp"
#include "document/pipeline.hpp"

namespace fs = std::filesystem;

namespace {

// Three running lines in threads 0, 1 and 0 again.
design::Design three_lines() {
  design::Design d;
  d.name = "Tea & <Cake>";
  for (int i = 0; i < 3; ++i) {
    design::Path line;
    // The lines lie at y = 0, 8 and 16, and the return to thread 0 makes a second colour change.
    line.nodes = design::geometry::corners({{0, 8.0 * i}, {25, 8.0 * i}});
    d.add(line, design::params::Style::Run, i == 1 ? 1 : 0);
  }
  return d;
}

TEST(CliWorksheet, ExportWritesTheWorksheetNamingTheMachineFile) {
  const test_support::TempDir s("velmora-worksheet-test");
  const fs::path doc = s.path / "Tea party.vlm";
  ASSERT_TRUE(design::project::save(three_lines(), doc));
  // The capital extension must still select the worksheet. The page, the document and the design
  // all have different names, so "Tea party.dst" below can only come from the document's file
  // name.
  const fs::path page = s.path / "sheet.HTML";
  auto r = cli::run({"export", doc.string(), page.string()});
  ASSERT_TRUE(r) << r.error();
  const std::string html = test_support::slurp(page);
  EXPECT_TRUE(html.starts_with("<!doctype html>\n"));
  EXPECT_NE(html.find("<tr><td>Machine file</td><td>Tea party.dst</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>Machine</td><td>Poolin EOX (15 needles)</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Tea &amp; &lt;Cake&gt;</h1>"), std::string::npos);
  // The picture is embedded in the page, so the worksheet needs no second file beside it.
  EXPECT_NE(html.find("<img class=\"preview\" src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  EXPECT_NE(html.find("<h2>Needle setup (15 needles)</h2>"), std::string::npos);
  EXPECT_NE(html.find("about 1 min at 1000 spm"), std::string::npos);
}

// The preview is handed in as a result that may hold an error, so a failure can be passed directly
// without provoking a real one. Its reason must reappear inside the worksheet's own sentence.
TEST(CliWorksheet, APreviewThatCannotBeMadeFailsTheWorksheet) {
  const design::Design d = three_lines();
  const stitch::Pattern plan;
  const auto page = document::worksheet_page(d, plan, "x", std::unexpected(std::string("out of memory")), {});
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "the worksheet preview couldn't be made (out of memory)");
}

// The needle of every colour-change record of a DSB file, in order.
std::vector<int> dsb_needles(const std::string& bytes) {
  constexpr std::size_t HEADER = 512;
  constexpr unsigned char FIRST_NEEDLE = 0xE9, LAST_NEEDLE = 0xF7;
  std::vector<int> out;
  // After the header come records of three bytes. Stopping when fewer than three are left skips an
  // incomplete tail.
  for (std::size_t i = HEADER; i + 3 <= bytes.size(); i += 3) {
    // Plain char may be signed, and then 0xE9 would be negative and never fall within the range.
    // The first byte gives the needle: 0xE9 is needle 1 and 0xF7 is needle 15.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= FIRST_NEEDLE && b <= LAST_NEEDLE) out.push_back(b - FIRST_NEEDLE + 1);
  }
  return out;
}

TEST(CliWorksheet, DsbExportTakesItsNeedlesFromTheNeedlePlan) {
  const test_support::TempDir s("velmora-worksheet-test");
  const fs::path doc = s.path / "lines.vlm";
  ASSERT_TRUE(design::project::save(three_lines(), doc));
  const fs::path dsb = s.path / "lines.dsb";
  ASSERT_TRUE(cli::run({"export", doc.string(), dsb.string()}));
  // The third line goes back to needle 1, because it shares its thread with the first, instead of
  // taking a needle 3.
  EXPECT_EQ(dsb_needles(test_support::slurp(dsb)), (std::vector<int>{1, 2, 1}));
}

}  // namespace
