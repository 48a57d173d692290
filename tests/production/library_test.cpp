/*
 * Checks how the production library is kept as JSON in library.json inside a data folder. Text
 * tests pin the written form and what the reader accepts, and file tests run save_to and load_from
 * in a temporary folder. Loading gives back a usable library even on failure: a file that can't be
 * read is renamed, defaults are returned and a notice tells the user. Tests of damaged files
 * therefore look at three things together, the library, the notice and the file set aside.
 */
#include "production/library.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "design/project/temp_dir.hpp"

namespace production {
namespace {

using design::project::testing::slurp;
using design::project::testing::TempDir;
namespace fs = std::filesystem;

// A fixed clock, passed to load_from so that the names of files set aside can be predicted. Hour
// 9, minute 5 and second 1 become 090501, each padded to two digits.
const auto FIXED_NOW = [] {
  return std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} + std::chrono::hours{9} + std::chrono::minutes{5} +
         std::chrono::seconds{1};
};

// Gives each key in the file a value other than its default. A new key needs one here too, or the
// round trip can't notice that it was lost on saving or loading.
Library every_key_set() {
  Library lib;
  lib.palettes = {{"Own spools", "Acme", {{"007", "Sun, bright", {250, 200, 10}, "Yellows", "user supplied"}}, "From a CSV."}};
  lib.fabrics = {{"Felt", 0.1, 0.9, true, true, "Cutaway", "Thick."}};
  auto params = design::params::Params::for_style(design::params::Style::Satin);
  params.width = 4.25;
  lib.styles = {{"Wide satin", design::params::Style::Satin, params}};
  lib.patches = {{"Star badge", {shapes::ShapeKind::Star, 6, 7, 0.45, true}, 80.0, 70.5, 3.5, false}};
  lib.hoops = {{"Big", 200.0, 300.0, design::HoopShape::Round}};
  // The empty entry in the middle must survive, since dropping it would move the code after it to
  // another position.
  lib.needles = {"0402", "", "0883"};
  lib.stitch_fonts = {"/fonts/Script"};
  lib.palette_fixes = {{"Janome (JEF chart)", "002", "Jet", {1, 2, 3}}};
  lib.units = Units::Inches;
  lib.setup_done = true;
  lib.chart = "Own spools";
  lib.appearance = Appearance::Dark;
  lib.recent = {"/a.vlm", "/b.vlm"};
  lib.check_updates = false;
  lib.skipped_version = "0.3.1";
  return lib;
}

// The whole library is compared, so a key that is written but not read back, or the reverse, fails
// here.
TEST(LibraryFile, EveryKeyRoundTripsThroughSaveAndLoad) {
  TempDir dir;
  const Library lib = every_key_set();
  ASSERT_TRUE(save_to(lib, dir.path / "data"));  // the missing folder is made
  const Loaded back = load_from(dir.path / "data", FIXED_NOW);
  EXPECT_FALSE(back.notice);
  EXPECT_EQ(back.library, lib);
  // The save goes through a temporary file, which must be gone once it has succeeded.
  EXPECT_FALSE(fs::exists(dir.path / "data" / "library.vlm-tmp"));
}

TEST(LibraryFile, DefaultLibraryIsWrittenWithEveryKeyInOrder) {
  // Pins the order of the keys, the indent of two spaces, the enum names and the lack of a final
  // line break. Empty lists and strings are written out rather than left away.
  EXPECT_EQ(library_text(Library{}),
            "{\n"
            "  \"palettes\": [],\n"
            "  \"fabrics\": [],\n"
            "  \"styles\": [],\n"
            "  \"patches\": [],\n"
            "  \"hoops\": [],\n"
            "  \"needles\": [],\n"
            "  \"stitch_fonts\": [],\n"
            "  \"palette_fixes\": [],\n"
            "  \"units\": \"Millimetres\",\n"
            "  \"setup_done\": false,\n"
            "  \"chart\": \"\",\n"
            "  \"appearance\": \"System\",\n"
            "  \"recent\": [],\n"
            "  \"check_updates\": true,\n"
            "  \"skipped_version\": \"\"\n"
            "}");
}

TEST(LibraryFile, ElementsAreWrittenWithEveryKey) {
  Library lib;
  lib.palettes = {{"P", "B", {{"1", "Red", {255, 0, 0}, "", ""}}, ""}};
  lib.palette_fixes = {{"P", "1", "Rouge", {250, 1, 2}}};
  const std::string text = library_text(lib);
  // Series, note and notes are empty here and still written, although the reader accepts elements
  // without them. The match includes the indentation, so it also fixes the nesting depth.
  EXPECT_NE(text.find("      \"threads\": [\n"
                      "        {\n"
                      "          \"code\": \"1\",\n"
                      "          \"name\": \"Red\",\n"
                      "          \"rgb\": [\n"
                      "            255,\n"
                      "            0,\n"
                      "            0\n"
                      "          ],\n"
                      "          \"series\": \"\",\n"
                      "          \"note\": \"\"\n"
                      "        }\n"
                      "      ],\n"
                      "      \"notes\": \"\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"palette\": \"P\",\n      \"code\": \"1\",\n      \"name\": \"Rouge\""), std::string::npos);
}

// A missing file is the normal first start and not damage, so no notice is given.
TEST(LibraryFile, NoFileGivesTheDefaultsSilently) {
  TempDir dir;
  const Loaded got = load_from(dir.path, FIXED_NOW);
  EXPECT_EQ(got.library, Library{});
  EXPECT_FALSE(got.notice);
}

// JSON text and the library it should give. Keys missing from the text are expected to keep their
// defaults.
struct TextCase {
  const char* name;
  const char* text;
  Library want;
};

// Starts from the defaults and applies one edit, so a case states just what differs from an empty
// library.
Library with(auto&& edit) {
  Library l;
  edit(l);
  return l;
}

class LibraryText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LibraryText, ReadsAsExpected) {
  auto got = library_from_text(GetParam().text);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, GetParam().want);
}

// An enum may be a plain string or an object with the name as its key and null as its value.
// Unknown keys are skipped whatever they hold, here a nested object and a null, and the known key
// between them is still read. Series, note and notes may be missing from an element and become
// empty.
INSTANTIATE_TEST_SUITE_P(
    Library, LibraryText,
    ::testing::Values(
        TextCase{"EmptyObject", "{}", Library{}},
        TextCase{"OnlyInches", R"({"units": "Inches"})", with([](Library& l) { l.units = Units::Inches; })},
        TextCase{"EnumAsObject", R"({"appearance": {"Light": null}})",
                 with([](Library& l) { l.appearance = Appearance::Light; })},
        TextCase{"CheckUpdatesFalse", R"({"check_updates": false})",
                 with([](Library& l) { l.check_updates = false; })},
        TextCase{"UnknownKeysSkipped", R"({"future": {"x": [1, 2]}, "chart": "C", "zz": null})",
                 with([](Library& l) { l.chart = "C"; })},
        TextCase{"OptionalElementKeys",
                 R"({"palettes": [{"name": "N", "brand": "B", "threads": [{"code": "1", "name": "R", "rgb": [1, 2, 3]}]}]})",
                 with([](Library& l) { l.palettes = {{"N", "B", {{"1", "R", {1, 2, 3}, "", ""}}, ""}}; })}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LibraryFile, KeysOfANewerVersionAreGoneAfterTheNextSave) {
  TempDir dir;
  dir.write("library.json", R"({"units": "Inches", "cloud_sync": {"on": true}})");
  const Loaded got = load_from(dir.path, FIXED_NOW);
  // An unknown key isn't damage, so there is no notice. It has no place in Library, though, and
  // can't be written back.
  ASSERT_FALSE(got.notice);
  ASSERT_TRUE(save_to(got.library, dir.path));
  const std::string saved = slurp(dir.path / "library.json");
  EXPECT_EQ(saved.find("cloud_sync"), std::string::npos);
  EXPECT_NE(saved.find("\"units\": \"Inches\""), std::string::npos);
}

// Text that load_from must reject as a whole. One bad element is enough to return the defaults,
// not a library that is partly filled.
struct DamagedCase {
  const char* name;
  std::string text;
};

class DamagedLibrary : public ::testing::TestWithParam<DamagedCase> {};

// A damaged file is kept aside under a dated name, reported once, and the
// defaults are used; the next save cannot overwrite the user's data.
TEST_P(DamagedLibrary, IsKeptAsideAndReportedOnce) {
  TempDir dir;
  dir.write("library.json", GetParam().text);
  const Loaded first = load_from(dir.path, FIXED_NOW);
  EXPECT_EQ(first.library, Library{});
  ASSERT_TRUE(first.notice);
  EXPECT_NE(first.notice->find("library-unreadable-2026-03-07-090501.json"), std::string::npos) << *first.notice;
  // rfind with position 0 matches at the start only, so this is a prefix test. The reason in the
  // brackets differs from case to case and is left out.
  EXPECT_EQ(first.notice->rfind("The production library couldn't be read (", 0), 0u) << *first.notice;
  EXPECT_EQ(slurp(dir.path / "library-unreadable-2026-03-07-090501.json"), GetParam().text);

  // Saving the defaults puts a good library.json in place, so the second load has nothing to
  // report. The copy set aside must still hold the original bytes.
  ASSERT_TRUE(save_to(first.library, dir.path));
  const Loaded second = load_from(dir.path, FIXED_NOW);
  EXPECT_FALSE(second.notice);
  EXPECT_EQ(slurp(dir.path / "library-unreadable-2026-03-07-090501.json"), GetParam().text);
}

// The first three cases each leave out one required key: the code of a thread, the notes of a
// fabric and the precut flag of a patch. The others cover an unknown enum name, a repeated key, a
// value of the wrong type, text that breaks off, an array at the top level and the byte ff, which
// can't occur in UTF-8. A repeated key is refused even when both values are equal.
INSTANTIATE_TEST_SUITE_P(
    Library, DamagedLibrary,
    ::testing::Values(
        DamagedCase{"RowWithoutCode",
                    R"({"palettes": [{"name": "N", "brand": "B", "threads": [{"name": "R", "rgb": [1, 2, 3]}]}]})"},
        DamagedCase{"FabricWithoutNotes",
                    R"({"fabrics": [{"name": "F", "pull_comp": 0.1, "density": 1, "extra_underlay": false, "topping": false, "stabilizer": "S"}]})"},
        DamagedCase{"PatchWithoutPrecut",
                    R"({"patches": [{"name": "P", "spec": {"kind": "Rect", "sides": 6, "points": 5, "inner": 0.4, "curved": false}, "width": 1, "height": 1, "border": 1}]})"},
        DamagedCase{"UnknownUnits", R"({"units": "Feet"})"},
        DamagedCase{"PalettesTwice", R"({"palettes": [], "palettes": []})"},
        DamagedCase{"WrongType", R"({"needles": "1"})"},
        DamagedCase{"NotJson", "{\"units\": "},
        DamagedCase{"TopLevelArray", "[]"},
        DamagedCase{"NotUtf8", std::string("{\"chart\": \"\xff\"}")}),
    [](const auto& row) { return std::string(row.param.name); });

// Both loads get the same clock and so the same dated name. The second must add -2 instead of
// replacing the first file, or the user would lose the data kept there.
TEST(LibraryFile, TwoDamagedFilesInOneSecondKeepBoth) {
  TempDir dir;
  dir.write("library.json", "one");
  ASSERT_TRUE(load_from(dir.path, FIXED_NOW).notice);
  dir.write("library.json", "two");
  const Loaded second = load_from(dir.path, FIXED_NOW);
  ASSERT_TRUE(second.notice);
  EXPECT_NE(second.notice->find("library-unreadable-2026-03-07-090501-2.json"), std::string::npos);
  EXPECT_EQ(slurp(dir.path / "library-unreadable-2026-03-07-090501.json"), "one");
  EXPECT_EQ(slurp(dir.path / "library-unreadable-2026-03-07-090501-2.json"), "two");
}

TEST(LibraryFile, SaveReportsTheSystemsErrorText) {
  TempDir dir;
  // A regular file stands where save_to needs a folder, which the system refuses whatever rights
  // the test runs with.
  dir.write("blocker", "a file where the folder should be");
  auto saved = save_to(Library{}, dir.path / "blocker");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Not a directory");
}

// Lengths are passed in millimetres: 25.4 is one inch and is shown with two decimals, while
// millimetres get one.
TEST(Units, FormatLengths) {
  EXPECT_EQ(fmt(Units::Inches, 25.4), "1.00 in");
  EXPECT_EQ(fmt(Units::Millimetres, 3.0), "3.0 mm");
}

}  // namespace
}  // namespace production

namespace production {
namespace {

// A library that is a FIFO or leads to a device is unreadable at once: it is
// set aside and the defaults are used, never waited on or read without end.
TEST(LibraryFile, SpecialFilesAreNotRead) {
  TempDir dir;
  fs::create_directories(dir.path / "fifo");
  // Nothing opens this FIFO for writing, so an ordinary open for reading would block and hang the
  // test instead of failing it. The file type has to be checked without such an open.
  ASSERT_EQ(::mkfifo((dir.path / "fifo" / "library.json").c_str(), 0600), 0);
  const Loaded fifo = load_from(dir.path / "fifo", FIXED_NOW);
  EXPECT_EQ(fifo.library, Library{});
  ASSERT_TRUE(fifo.notice);
  EXPECT_TRUE(fifo.notice->starts_with("The production library couldn't be read (not a regular file)")) << *fifo.notice;

  fs::create_directories(dir.path / "zero");
  // The device is reached through a link, so the check has to look at the link's target. Refusing
  // links as such would be wrong, as the next test needs a linked library to work.
  fs::create_symlink("/dev/zero", dir.path / "zero" / "library.json");
  const Loaded zero = load_from(dir.path / "zero", FIXED_NOW);
  EXPECT_EQ(zero.library, Library{});
  ASSERT_TRUE(zero.notice);
  EXPECT_TRUE(zero.notice->starts_with("The production library couldn't be read (not a regular file)")) << *zero.notice;
}

// A library kept elsewhere and linked in stays linked; its file keeps its permissions.
TEST(LibraryFile, ALinkedLibraryIsWrittenThroughItsLink) {
  TempDir dir;
  fs::create_directories(dir.path / "data");
  fs::create_directories(dir.path / "synced");
  const fs::path real = dir.path / "synced" / "library.json";
  ASSERT_TRUE(save_to(Library{}, dir.path / "synced"));
  // Sets the rights explicitly, so the check below doesn't depend on the umask under which the
  // file was made.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, dir.path / "data" / "library.json");

  const Library lib = every_key_set();
  ASSERT_TRUE(save_to(lib, dir.path / "data"));
  // Renaming the temporary file onto the link itself would replace the link with a regular file,
  // and the synced copy would stop being updated.
  EXPECT_TRUE(fs::is_symlink(dir.path / "data" / "library.json"));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Read from the real folder, which proves that the new content reached the link's target.
  EXPECT_EQ(load_from(dir.path / "synced", FIXED_NOW).library, lib);
  // Looks in the folder of the real file for anything the save left besides the library.
  for (const auto& e : fs::directory_iterator(dir.path / "synced"))
    EXPECT_EQ(e.path().filename(), "library.json") << "temporary left behind";
}

}  // namespace
}  // namespace production
