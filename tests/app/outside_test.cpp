/*
 * Feeds files to a headless app by dropping them on a frame, by opening them directly and by
 * queueing them for later, then reads the app's path, tabs, toasts and dialog form. Designs open
 * as tabs, while charts and SVG files open a dialog. A dropped batch is worked through in order
 * until a dialog opens; the files left wait in pending_files until a frame finds the dialog
 * closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/tabs.hpp"
#include "design/project/project.hpp"
#include "production/library.hpp"

namespace {

using apptest::Harness;
namespace fs = std::filesystem;

// The library dialog's "Thread charts" section.
constexpr std::size_t THREAD_CHARTS = 1;

using apptest::setup_done;

// Saves an empty design named after the file, and returns the path so that calls can be nested or
// assigned.
fs::path write_design(const fs::path& p) {
  design::Design d;
  d.name = p.stem().string();
  EXPECT_TRUE(design::project::save(d, p));
  return p;
}

app::platform::RawInput dropping(std::vector<fs::path> files) {
  app::platform::RawInput raw;
  raw.dropped = std::move(files);
  return raw;
}

TEST(FilesFromOutside, AChartDroppedBetweenDesignsHoldsBackTheFilesAfterIt) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto first = write_design(h.data.path / "a.vlm");
  const auto last = write_design(h.data.path / "c.vlm");
  const auto chart = h.data.path / "chart.csv";
  std::ofstream(chart) << "code,name,r,g,b\n1,Red,255,0,0\n";
  // The first design takes the starting tab, so the count is still 1 below, and the chart then
  // opens the dialog, which leaves only c.vlm waiting.
  h.frame(dropping({first, chart, last}));
  EXPECT_EQ(a.path, first);
  EXPECT_EQ(a.forms.dialog, app::Dialog::Library);
  EXPECT_EQ(a.forms.chart_name, "chart");
  EXPECT_EQ(a.forms.chart_csv, "code,name,r,g,b\n1,Red,255,0,0\n");
  EXPECT_EQ(a.forms.library_section, THREAD_CHARTS);
  EXPECT_EQ(a.pending_files, (std::vector<fs::path>{last}));
  // A frame with the dialog still open must not open the waiting file.
  h.frame();
  EXPECT_EQ(a.tab_count(), 1u);
  a.forms.dialog = app::Dialog::None;
  h.frame();
  EXPECT_EQ(a.tab_count(), 2u);
  EXPECT_EQ(a.path, last);
  EXPECT_TRUE(a.pending_files.empty());
}

TEST(FilesFromOutside, OpenedByTheirLowerCasedExtension) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto chart = h.data.path / "chart.CSV";
  std::ofstream(chart) << "code,name\n";
  struct Case {
    fs::path file;
    std::string toast;  // empty: no toast
    app::Dialog dialog;
  };
  // The files under /d need not exist: the image is refused on reading, the SVG only opens its
  // dialog. A name like ".vlm" has no extension for std::filesystem, hence the bare dot in its
  // message.
  const Case cases[] = {
      {"/d/Photo.JPEG", "Couldn't open that image: No such file or directory", app::Dialog::None},
      {"/d/logo.svg", "", app::Dialog::ImportSvg},
      {"/d/notes.txt", "Velmora can't read .txt files", app::Dialog::None},
      {"/d/design.json", "Velmora can't read .json files", app::Dialog::None},
      {"/d/.vlm", "Velmora can't read . files", app::Dialog::None},
      {chart, "", app::Dialog::Library},
  };
  for (const Case& c : cases) {
    // All cases share one app, so what the last one left is cleared first.
    a.toasts.clear();
    a.forms.dialog = app::Dialog::None;
    a.open_by_extension(c.file);
    if (c.toast.empty()) {
      EXPECT_TRUE(a.toasts.empty()) << c.file;
    } else {
      ASSERT_EQ(a.toasts.size(), 1u) << c.file;
      EXPECT_EQ(a.toasts[0].text, c.toast);
      EXPECT_TRUE(a.toasts[0].error);
    }
    EXPECT_EQ(a.forms.dialog, c.dialog) << c.file;
  }
  EXPECT_EQ(a.forms.chart_name, "chart");
}

TEST(FilesFromOutside, AnUnreadableChartIsAnErrorToastAndNoDialog) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // A directory with a chart's name passes the extension test and fails only on reading.
  fs::create_directories(h.data.path / "chart.csv");
  a.open_by_extension(h.data.path / "missing.csv");
  a.open_by_extension(h.data.path / "chart.csv");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  ASSERT_EQ(a.toasts.size(), 2u);
  EXPECT_TRUE(a.toasts[0].text.starts_with("Couldn't read missing.csv: ")) << a.toasts[0].text;
  EXPECT_EQ(a.toasts[1].text, "Couldn't read chart.csv: Is a directory");
  // The form keeps the name it had before, as a failed read does not touch it.
  EXPECT_EQ(a.forms.chart_name, "My threads");
}

TEST(FilesFromOutside, QueuedFilesOpenOnTheNextFrame) {
  Harness h(1600, 1000, setup_done);
  const auto file = write_design(h.data.path / "queued.vlm");
  app::tabs::open_later({file});
  h.frame();
  EXPECT_EQ(h.app->path, file);
  EXPECT_EQ(h.app->toasts.back().text, "Opened queued.vlm");
}

}  // namespace
