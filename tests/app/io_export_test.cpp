/*
 * Runs the exports from the file dialog to the files on disk: machine file, worksheet, cutting
 * lines, preview picture and one file per name. Each export test makes a Harness first and then an
 * Answering, which replaces the Harness's refusing dialog runner with one that returns a fixed
 * path in the data folder. The export is called directly, and its results are read from the
 * toasts, the recorded dialogs and the written files. The remaining tests check the message and
 * name helpers on tables of cases.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/io.hpp"
#include "app/launch.hpp"
#include "formats/format.hpp"

namespace {

namespace fs = std::filesystem;
namespace platform = app::platform;
using apptest::Harness;
using apptest::setup_done;

// Answers every file dialog with the path and keeps what was asked.
struct Answering {
  std::vector<platform::FileDialog> asked;
  // The runner holds a pointer to this object, which is why copying is deleted. It must be made
  // after the Harness, whose constructor sets a runner of its own and would replace this one.
  explicit Answering(std::optional<fs::path> answer) {
    platform::set_dialog_runner([this, answer](const platform::FileDialog& d) {
      asked.push_back(d);
      return std::expected<std::optional<fs::path>, std::string>(answer);
    });
  }
  // Puts back a runner that fails, so a later dialog can't write into the destroyed list.
  ~Answering() {
    platform::set_dialog_runner([](const platform::FileDialog&) {
      return std::expected<std::optional<fs::path>, std::string>(std::unexpect, "no dialog tool in tests");
    });
  }
  Answering(const Answering&) = delete;
  Answering& operator=(const Answering&) = delete;
};

// Records what the desktop opener would have started.
struct Recording {
  std::vector<std::vector<std::string>> started;
  Recording() {
    // Reports success without starting a program, so the caller goes on as if the browser had
    // opened.
    app::launch::set_spawner([this](const std::vector<std::string>& argv) -> std::expected<void, std::string> {
      started.push_back(argv);
      return {};
    });
  }
  // Drops the function that points at this object before the object goes away.
  ~Recording() { app::launch::set_spawner({}); }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
};

// Four corners in order around the square; the first is not repeated at the end.
design::geometry::Nodes square(double x, double y, double side) {
  using design::geometry::Node;
  return {Node::corner({x, y}), Node::corner({x + side, y}), Node::corner({x + side, y + side}),
          Node::corner({x, y + side})};
}

// "Logo": a tatami square and an applique square.
design::Design logo() {
  design::Design d;
  d.name = "Logo";
  // The squares cover x from -20 to -5 and from 5 to 20, both with y from -10 to 5, so they don't
  // touch.
  d.add(design::Shape{design::Area{{square(-20, -10, 15)}}}, design::params::Style::Tatami, 0);
  d.add(design::Shape{design::Area{{square(5, -10, 15)}}}, design::params::Style::Applique, 1);
  return d;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string, so the caller's comparison fails instead of the read.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Export, MachineFileWithWorksheetAndCuttingLines) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(logo());
  // Set by hand so that the last check shows a successful export closing the dialog.
  a.forms.dialog = app::Dialog::Export;
  Answering dialog(h.data.path / "Logo.dst");
  a.export_machine_file();
  ASSERT_EQ(dialog.asked.size(), 1u);
  EXPECT_EQ(dialog.asked[0].default_name, "Logo.dst");
  EXPECT_EQ(dialog.asked[0].extensions, (std::vector<std::string>{"dst"}));
  EXPECT_EQ(dialog.asked[0].filter_name, formats::Format(formats::Format::Dst).label());
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Exported Logo.dst with worksheet and cutting SVG");
  EXPECT_FALSE(a.toasts.back().error);
  EXPECT_TRUE(fs::file_size(h.data.path / "Logo.dst") > 0);
  // Only one path was asked for; the worksheet and the cutting lines take their names from it and
  // land beside the machine file.
  const std::string sheet = read(h.data.path / "Logo.worksheet.html");
  EXPECT_NE(sheet.find("Logo.dst"), std::string::npos);
  EXPECT_NE(read(h.data.path / "Logo.cut.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
}

TEST(Export, FailedExtrasAreErrorsAndTheMachineFileStays) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(logo());
  // Directories where the worksheet and the cutting lines would go.
  fs::create_directories(h.data.path / "Logo.worksheet.html");
  // A file can't be opened for writing where a directory of that name stands, so both extras fail
  // while Logo.dst itself is free.
  fs::create_directories(h.data.path / "Logo.cut.svg");
  Answering dialog(h.data.path / "Logo.dst");
  a.export_machine_file();
  // One error for each extra, then the export message, which lists no extras because neither was
  // written.
  ASSERT_EQ(a.toasts.size(), 3u);
  EXPECT_TRUE(a.toasts[0].text.starts_with("Couldn't write the worksheet: ")) << a.toasts[0].text;
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_TRUE(a.toasts[1].text.starts_with("Couldn't write the cutting lines: ")) << a.toasts[1].text;
  EXPECT_TRUE(a.toasts[1].error);
  EXPECT_EQ(a.toasts[2].text, "Exported Logo.dst");
  EXPECT_TRUE(fs::is_regular_file(h.data.path / "Logo.dst"));
}

// A disk that fills up during the export: the file that was there stays whole.
TEST(Export, AFailedWriteLeavesTheFormerFileWhole) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(logo());
  a.with_worksheet = false;
  const fs::path target = h.data.path / "Logo.dst";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // fork and before the export.
  std::ofstream(target) << "the design sewn last week";
  Answering dialog(target);
  // Files may grow to no more than this in the child: far less than the DST.
  constexpr rlim_t LIMIT = 512;
  // The size limit holds for a whole process and a lowered hard limit can't normally be raised
  // again, so it is set in a child and the test run keeps its own.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Going over the limit raises SIGXFSZ, which would end the child. With the signal ignored, the
    // write fails with "File too large" instead, and the export can report it.
    const rlimit lim{LIMIT, LIMIT};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    a.design.objects.pop_back();  // no applique: the machine file alone
    a.mark_edited();
    a.forms.dialog = app::Dialog::Export;
    a.export_machine_file();
    // The verdict leaves the child as its exit code, since a failed expectation there would not
    // reach the parent. _exit skips the destructors, so the child doesn't tear down the Harness
    // that the parent still uses.
    const bool refused = a.toasts.size() == 1 && a.toasts[0].error &&
                         a.toasts[0].text == "Couldn't export: File too large" && a.forms.dialog == app::Dialog::Export;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the export did not report the failed write";
  EXPECT_EQ(read(target), "the design sewn last week");
  // The parent looks for temporary files too: a failed export must leave none with this prefix
  // beside the target.
  for (const auto& e : fs::directory_iterator(h.data.path)) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".Logo.dst.")) << "left behind: " << e.path();
  }
}

TEST(Export, NothingToSewIsRefusedWithoutAskingForAPath) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  design::Design d;
  d.name = "Empty";
  a.set_design(d);
  // A plan that moves and trims but sews nothing.
  using stitch::Cmd;
  // The list has four entries but no stitch, so a check for an empty list would not be enough to
  // refuse it.
  a.pattern.stitches = {{0, 0, Cmd::Jump}, {50, 50, Cmd::Jump}, {50, 50, Cmd::Trim}, {50, 50, Cmd::End}};
  // Must follow set_design. It marks the hand-made plan as current, so the export doesn't rebuild
  // it from the empty design.
  a.needs_rebuild = false;
  a.forms.dialog = app::Dialog::Export;
  Answering dialog(h.data.path / "Empty.dst");
  a.export_machine_file();
  EXPECT_TRUE(dialog.asked.empty());
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Nothing to export yet. Add or auto-digitize some stitches first.");
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_EQ(a.forms.dialog, app::Dialog::Export);
  EXPECT_FALSE(fs::exists(h.data.path / "Empty.dst"));
}

TEST(Export, MessageNamesTheExtrasAndTheChecksStillFailing) {
  struct Case {
    std::vector<std::string> extras;
    std::size_t failing;
    std::string text;
  };
  // Extras are joined with "and". The sentence on checks is left out at 0, singular at 1 and
  // plural at 3.
  const Case cases[] = {
      {{}, 0, "Exported Logo.dst"},
      {{"worksheet"}, 0, "Exported Logo.dst with worksheet"},
      {{"worksheet", "cutting SVG"}, 1, "Exported Logo.dst with worksheet and cutting SVG. 1 check still failing"},
      {{"cutting SVG"}, 3, "Exported Logo.dst with cutting SVG. 3 checks still failing"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::io::exported_message("Logo.dst", c.extras, c.failing), c.text);
}

TEST(Export, WorksheetOpensInTheBrowserByItsAbsolutePath) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(logo());
  // Takes the place of the real opener, so no browser starts and the command line can be compared.
  Recording opener;
  Answering dialog(h.data.path / "sheet.html");
  a.export_worksheet();
  EXPECT_EQ(dialog.asked.at(0).default_name, "Logo.worksheet.html");
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Saved the worksheet; it opens in your browser to print");
  // The page names the machine file after the design, not after the path it was saved under.
  EXPECT_NE(read(h.data.path / "sheet.html").find("Logo.dst"), std::string::npos);
  ASSERT_EQ(opener.started.size(), 1u);
  EXPECT_EQ(opener.started[0], (std::vector<std::string>{"xdg-open", (h.data.path / "sheet.html").string()}));
  // A relative path is made absolute.
  EXPECT_EQ(app::launch::open_args("a/b.html"),
            (std::vector<std::string>{"xdg-open", (fs::current_path() / "a/b.html").string()}));
}

TEST(Export, CuttingLinesOfTheSelectionOrEveryApplique) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  design::Design d = logo();
  // Turns the only applique into a plain fill. With nothing selected either, there is nothing to
  // cut, and the refusal comes before a path is asked for.
  d.objects[1].style = design::params::Style::Tatami;
  a.set_design(d);
  Answering dialog(h.data.path / "cut.svg");
  a.export_cut_lines();
  EXPECT_TRUE(dialog.asked.empty());
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Select the shapes to cut, or add an applique.");
  a.toasts.clear();
  // A selected shape is enough, whatever its style: this one is the tatami square.
  a.selection = {a.design.objects[0].id};
  a.export_cut_lines();
  EXPECT_EQ(dialog.asked.at(0).default_name, "Logo cut.svg");
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Saved cutting lines for 1 shape (millimetres, hoop-centred)");
  EXPECT_NE(read(h.data.path / "cut.svg").find("<svg"), std::string::npos);
}

TEST(Export, PreviewPicture) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(logo());
  Answering dialog(h.data.path / "Logo.png");
  a.export_png();
  EXPECT_EQ(dialog.asked.at(0).default_name, "Logo.png");
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Saved preview image");
  // Loading the file back shows that it is a readable picture and not just a file with the right
  // name. It must be at least 420 pixels wide.
  const auto img = imageio::load(h.data.path / "Logo.png");
  ASSERT_TRUE(img);
  // 35 mm of stitches at 12 pixels per millimetre, and a margin.
  EXPECT_GE(img->width, 35u * 12);
}

// A lettering that holds "{name}" in the design.
design::Design name_tag() {
  design::Design d;
  d.name = "Tag";
  design::Lettering l;
  // The marker that the export per name replaces with each name in turn.
  l.text = "{name}";
  l.height = 8;
  d.add(design::Shape{design::Text{l}}, design::params::Style::SatinFill, 0);
  return d;
}

TEST(PerName, OneFileEachNeverReplacingAnother) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(name_tag());
  const fs::path out = h.data.path / "out";
  fs::create_directories(out);
  std::ofstream(out / "Ben.dst") << "kept";
  // Eight lines give six names: the empty line and the blank one are skipped, and Ben loses his
  // spaces. O'Neil and O.Neil both become O_Neil, so the second gets " 2". Ben gets " 2" as well,
  // because Ben.dst is already in the folder.
  a.forms.names_text = "Ava\n\n  Ben  \nO'Neil\nO.Neil\nZoë\nŁukasz\n \n";
  a.forms.dialog = app::Dialog::Personalize;
  Answering dialog(out);
  a.export_per_name();
  ASSERT_EQ(dialog.asked.size(), 1u);
  EXPECT_EQ(dialog.asked[0].kind, platform::FileDialog::Kind::Folder);
  EXPECT_EQ(dialog.asked[0].title, "Folder for the files");
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Wrote 6 DST files");
  EXPECT_FALSE(a.toasts[0].error);
  for (const char* f : {"Ava.dst", "Ben 2.dst", "O_Neil.dst", "O_Neil 2.dst", "Zoë.dst", "Łukasz.dst"}) {
    EXPECT_TRUE(fs::is_regular_file(out / f)) << f;
  }
  EXPECT_EQ(read(out / "Ben.dst"), "kept");
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  // The names went into the files only; the open design still has its one lettering.
  EXPECT_EQ(a.design.objects.size(), 1u);
}

TEST(PerName, FailedWritesMakeTheMessageAnError) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.set_design(name_tag());
  a.forms.names_text = "Ann\nBob";
  // The folder doesn't exist and the export doesn't create it, so both writes fail. The message
  // counts them but quotes only the first.
  Answering dialog(h.data.path / "no such folder");
  a.export_per_name();
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Wrote 0 DST files; 2 couldn't be written (Ann.dst: No such file or directory)");
  EXPECT_TRUE(a.toasts[0].error);
  // Blank lines only: no names, no folder asked for.
  a.toasts.clear();
  a.forms.names_text = " \n\t\n";
  a.forms.dialog = app::Dialog::Personalize;
  a.export_per_name();
  // Still the one dialog from the first export: names are checked before a folder is asked for.
  EXPECT_EQ(dialog.asked.size(), 1u);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Add some names first, one per line.");
  EXPECT_EQ(a.forms.dialog, app::Dialog::Personalize);
}

TEST(PerName, NamesAreSanitisedAtCharacterBoundaries) {
  struct Case {
    std::string name, file;
  };
  // The last letter takes two bytes. A cut between them would leave half a character, so the whole
  // letter goes and 199 bytes remain.
  const std::string long_name = std::string(199, 'a') + "ë";  // 201 bytes
  // Quotes, slashes and dots become underscores, so ".." can't name the parent folder. Spaces,
  // hyphens and accented letters stay.
  const Case cases[] = {
      {"O'Neil", "O_Neil"},
      {"a/b\\c", "a_b_c"},
      {"Zoë-Łukasz 2", "Zoë-Łukasz 2"},
      {"..", "__"},
      {long_name, std::string(199, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(app::io::sanitise(c.name), c.file) << c.name;
  // The carriage return of a Windows line ending is trimmed along with the spaces.
  EXPECT_EQ(app::io::names_of("Ann\r\n\n Bob \n"), (std::vector<std::string>{"Ann", "Bob"}));
}

}  // namespace
