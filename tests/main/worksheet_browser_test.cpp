// The worksheet written by `export` opened in headless Chromium: the page
// loads without script errors, shows its preview and its tables.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "design/project/project.hpp"
#include "main/cli.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Seconds Chromium may take on a loaded machine before the test gives up.
constexpr int BROWSER_TIMEOUT_S = 120;

// Collects script errors from the first moment and, once everything has
// loaded, writes what the page shows into the body's data-check attribute.
constexpr std::string_view PROBE_HEAD =
    "<script>window.__errors=[];addEventListener('error',e=>__errors.push(String(e.message)));</script>";
// The result is one line such as "errors=0;rows=4;shown=true;preview=300", which the test searches
// as text. The table must directly follow its heading. If the heading is absent, the lookup
// throws, the attribute is never set and the test fails for want of it. An image that can't be
// decoded has a natural width of 0.
constexpr std::string_view PROBE_BODY = R"(<script>
addEventListener('load', () => {
  const tables = [...document.querySelectorAll('h2')].map(h => [h.textContent, h.nextElementSibling]);
  const seq = tables.find(([t]) => t === 'Sewing sequence and needles')[1];
  const img = document.querySelector('img.preview');
  const shown = el => el.getBoundingClientRect().height > 0 && getComputedStyle(el).visibility !== 'hidden';
  document.body.setAttribute('data-check', [
    'errors=' + __errors.length,
    'rows=' + seq.querySelectorAll('tr').length,
    'shown=' + shown(seq),
    'preview=' + img.naturalWidth,
  ].join(';'));
});
</script>)";

// A small design whose name needs care in HTML: an accent, angle brackets, an ampersand and
// quotes. Its two objects use different threads, with a stop after the first, to give the sequence
// table something to list.
design::Design job() {
  design::Design d;
  d.name = "Caf\u00e9 <Nord> & \"Co\"";
  design::Path line;
  line.nodes = design::geometry::corners({{0, 0}, {30, 0}, {30, 20}});
  d.add(line, design::params::Style::Satin, 0);
  design::Path second;
  second.nodes = design::geometry::corners({{0, 10}, {20, 25}});
  d.add(second, design::params::Style::Run, 1);
  d.objects[0].seq.stop_after = true;
  return d;
}

TEST(WorksheetInBrowser, LoadsWithoutErrorsAndShowsTheThreadTable) {
  const test_support::TempDir s("velmora-browser-test");
  const fs::path doc = s.path / "cafe.vlm";
  ASSERT_TRUE(design::project::save(job(), doc));
  const fs::path page = s.path / "cafe.html";
  auto r = cli::run({"export", doc.string(), page.string()});
  ASSERT_TRUE(r) << r.error();

  std::string probed = test_support::slurp(page);
  // The error listener has to be in place before the page's own scripts run, so it goes in ahead
  // of the charset line. The second probe goes before the last "</body>", and both go into a copy,
  // leaving the exported page as it was.
  probed.insert(probed.find("<meta charset"), PROBE_HEAD);
  probed.insert(probed.rfind("</body>"), PROBE_BODY);
  const fs::path copy = s.path / "probed.html";
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // Chromium opens it.
  std::ofstream(copy, std::ios::binary) << probed;

  const fs::path profile = s.path / "profile";
  const fs::path dom = s.path / "dom.html";
  // timeout ends a hung browser and returns a non-zero status, which fails the assertion below.
  // The fresh profile folder keeps the run apart from any Chromium already in use, and --dump-dom
  // prints the page as it stands after its scripts have run.
  const std::string cmd = "timeout " + std::to_string(BROWSER_TIMEOUT_S) +
                          " chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                          " --disable-background-networking --disable-component-update --disable-sync"
                          " --user-data-dir='" + profile.string() + "' --dump-dom 'file://" + copy.string() +
                          "' >'" + dom.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "chromium did not run: " << cmd;

  std::smatch m;
  const std::string out = test_support::slurp(dom);
  ASSERT_TRUE(std::regex_search(out, m, std::regex("data-check=\"([^\"]*)\""))) << out.substr(0, 2000);
  const std::string check = m[1];
  EXPECT_NE(check.find("errors=0;"), std::string::npos) << check;
  EXPECT_NE(check.find("shown=true;"), std::string::npos) << check;
  // The semicolon matters: without it "rows=1" would also match 10 or 12 rows.
  EXPECT_EQ(check.find("rows=1;"), std::string::npos) << check;  // more than the header row
  EXPECT_EQ(check.find("preview=0"), std::string::npos) << check;
  // In text, the browser writes angle brackets and ampersands back as entities but leaves quotes
  // plain. Finding exactly this shows that the name was escaped once, not twice or not at all.
  EXPECT_NE(out.find("Caf\u00e9 &lt;Nord&gt; &amp; \"Co\""), std::string::npos);
}

}  // namespace
