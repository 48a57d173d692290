/*
 * Tests how design documents are saved, loaded and repaired. Designs are built in memory or
 * written as JSON text, pass through dp::save and dp::load or through dp::document_text and
 * dp::load_text, and are then compared with the original, a golden file or exact error messages.
 * Other tests call dp::repair and dp::write_atomic directly to pin down their rules for ids,
 * ranges and temporary files. Tests that touch the disk work in a TempDir of their own, so they
 * share no files.
 */
#include "design/project/project.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "sample_design.hpp"
#include "temp_dir.hpp"
#include "design/geometry.hpp"

using design::Design;
using design::EmbObject;
namespace dp = design::project;
using dp::testing::fixture;
using dp::testing::slurp;
using dp::testing::TempDir;

namespace {

// A small design that the loader accepts: no objects, a single thread with just a name and a
// colour, and the hoop in its array form. Tests of the surrounding document use it so that the
// design itself gives no reason for a refusal.
constexpr const char* kMinimalDesign =
    R"({"name": "d", "objects": [], "threads": [{"name": "t", "rgb": [1, 2, 3]}], "hoop": ["h", 100, 100], "next_id": 1})";

// Puts a design into the outer document. version_field is pasted in as raw text and must bring its
// own trailing comma, as in "version": 3, followed by a space; an empty string leaves the version
// out altogether.
std::string wrapped(const std::string& version_field, const std::string& design = kMinimalDesign) {
  return R"({"format": "orvanta", )" + version_field + R"("app": "9.9.9", "design": )" + design + "}";
}

EmbObject object(std::uint64_t id, design::Shape shape, design::params::Style style, std::size_t color = 0) {
  EmbObject o;
  o.id = id;
  o.name = "o";
  o.shape = std::move(shape);
  o.style = style;
  o.color = color;
  return o;
}

// Returns the first entry directly inside dir whose extension is .vlm-tmp, or an empty path when
// there is none. Subdirectories are not searched.
std::filesystem::path leftover_tmp(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".vlm-tmp") return e.path();
  return {};
}

}  // namespace

TEST(ProjectSave, WritesTheGoldenDocumentAndNoTemporaryFile) {
  Design d;
  d.name = "Golden";
  // Leaves exactly one thread, which keeps the golden file short.
  d.threads.resize(1);
  // The second node has an outgoing handle but no incoming one, so the golden file covers both a
  // present and an absent optional value.
  EmbObject o = object(1, design::Path{{design::geometry::Node::corner({-10, 0}),
                                        design::geometry::Node{{0, 5.5}, design::geometry::NodeKind::Smooth, std::nullopt,
                                                               geom::Pt{2, 0}}},
                                       false},
                       design::params::Style::Run);
  o.name = "Line 1";
  o.seq.entry = geom::Pt{-10, 0};
  o.manual = std::vector<design::ManualStitch>{{{-10, 0}, design::ManualCmd::Jump}};
  d.objects.push_back(o);
  d.next_id = 2;

  TempDir tmp;
  const auto path = tmp.path / "golden.vlm";
  ASSERT_TRUE(dp::save(d, path).has_value());
  // The comparison is byte for byte. A change in key order, spacing or number format breaks it
  // even if the document still loads, and then the golden file has to be changed as well.
  EXPECT_EQ(slurp(path), slurp(fixture("golden.vlm")));
  EXPECT_TRUE(leftover_tmp(tmp.path).empty());

  // Saving again replaces the document.
  d.name = "Second";
  ASSERT_TRUE(dp::save(d, path).has_value());
  auto back = dp::load(path);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->design.name, "Second");
  // A document just written carries the current version, 3, so loading it does not count as an
  // upgrade. A plain save also records no source path.
  EXPECT_FALSE(back->upgraded);
  EXPECT_EQ(back->version, 3u);
  EXPECT_FALSE(back->source.has_value());
}

TEST(ProjectSave, FullDesignSurvivesSaveAndLoad) {
  TempDir tmp;
  // Loading repairs values out of range, so the sample must hold only values that repair leaves
  // alone; otherwise the whole-design comparison below would fail.
  const Design d = dp::testing::full_design();
  const auto path = tmp.path / "full.vlm";
  ASSERT_TRUE(dp::save(d, path).has_value());
  auto back = dp::load(path);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->design, d);
}

TEST(ProjectSave, FailedRenameIsReportedAndLeavesNoTemporaryFile) {
  TempDir tmp;
  // A directory at the target path makes the final rename fail after the new content has been
  // written. That is the point at which a temporary file could be left behind.
  std::filesystem::create_directory(tmp.path / "taken.vlm");
  auto r = dp::save(Design{}, tmp.path / "taken.vlm");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Is a directory");
  EXPECT_TRUE(leftover_tmp(tmp.path).empty());
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path / "taken.vlm"));

  // Here the parent directory does not exist. Saving does not create it but reports the system's
  // message.
  auto missing = dp::save(Design{}, tmp.path / "no" / "such.vlm");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(ProjectSave, TemporaryNamesAreUniqueAndTakeNothingOver) {
  TempDir tmp;
  // Files with the names a fixed temporary name would have had are neither
  // consumed nor followed.
  std::filesystem::create_directory(tmp.path / "flower.vlm-tmp");
  // The link planted below points at this file. If the writer opened other.vlm-tmp for writing, it
  // would follow the link and replace "keep" with "z".
  tmp.write("secret.txt", "keep");
  std::filesystem::create_symlink(tmp.path / "secret.txt", tmp.path / "other.vlm-tmp");
  EXPECT_TRUE(dp::write_atomic(tmp.path / "flower.vlm", "x").has_value());
  // Replacing the extension would give flower and flower.vlm the same temporary name,
  // flower.vlm-tmp, which is taken by a directory here. Both writes must succeed all the same.
  EXPECT_TRUE(dp::write_atomic(tmp.path / "flower", "y").has_value());
  EXPECT_TRUE(dp::write_atomic(tmp.path / "other.vlm", "z").has_value());
  EXPECT_EQ(slurp(tmp.path / "flower.vlm"), "x");
  EXPECT_EQ(slurp(tmp.path / "flower"), "y");
  EXPECT_EQ(slurp(tmp.path / "other.vlm"), "z");
  EXPECT_EQ(slurp(tmp.path / "secret.txt"), "keep");
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path / "flower.vlm-tmp"));
  // leftover_tmp is of no use here, because the planted entries have that extension themselves.
  // Names starting with a dot are looked for instead.
  for (const auto& e : std::filesystem::directory_iterator(tmp.path))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "temporary left behind: " << e.path();
}

// JSON has no notation for NaN or infinity, so such values must be replaced before writing. The
// test spreads them over coordinates, handles, parameters, lettering, hoop, sewing and backdrop.
TEST(ProjectSave, NonFiniteNumbersAreRepairedSoTheDocumentReadsBack) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  Design d;
  EmbObject o = object(1, design::Path{{design::geometry::Node{{inf, 2.0}, design::geometry::NodeKind::Corner,
                                                               geom::Pt{nan, 0}, std::nullopt}},
                                       false},
                       design::params::Style::Run);
  o.params.width = nan;
  o.params.row_shift = nan;
  // One good and one bad coordinate, to show that a point is repaired part by part: (1, -inf)
  // becomes (1, 0).
  o.seq.exit = geom::Pt{1.0, -inf};
  d.objects.push_back(o);
  design::Lettering l;
  l.text = "A";
  l.height = nan;
  l.baseline = design::BaselineArc{inf, false};
  d.objects.push_back(object(2, design::Text{l}, design::params::Style::SatinFill));
  d.hoop.width = inf;
  d.sewing.trim_len = nan;
  d.backdrop = design::Backdrop{"a.png", {nan, 1.0}, nan, std::numeric_limits<float>::quiet_NaN(), true};
  d.next_id = 3;

  TempDir tmp;
  ASSERT_TRUE(dp::save(d, tmp.path / "n.vlm").has_value());
  auto back = dp::load(tmp.path / "n.vlm");
  ASSERT_TRUE(back.has_value()) << back.error();
  const auto& b = back->design;
  const auto& node = b.objects[0].shape.get_if<design::Path>()->nodes[0];
  // The infinite x becomes 0 and the good y stays 2. The handle with a NaN is removed entirely
  // instead, since a handle is optional and a node can do without it.
  EXPECT_EQ(node.p, (geom::Pt{0.0, 2.0}));
  EXPECT_FALSE(node.h_in.has_value());
  // Replacement values depend on the field: the width goes back to 3.5, the row shift to 0.
  EXPECT_EQ(b.objects[0].params.width, 3.5);
  EXPECT_EQ(b.objects[0].params.row_shift, 0.0);
  EXPECT_EQ(b.objects[0].seq.exit, (geom::Pt{1.0, 0.0}));
  const auto& bl = b.objects[1].shape.get_if<design::Text>()->lettering;
  // For these values the test asks for a finite number and leaves open which one, so their
  // defaults can change without touching it.
  EXPECT_TRUE(std::isfinite(bl.height));
  EXPECT_TRUE(std::isfinite(std::get<design::BaselineArc>(bl.baseline).radius));
  EXPECT_EQ(b.hoop.width, 130.0);
  EXPECT_EQ(b.sewing.trim_len, 3.0);
  EXPECT_TRUE(std::isfinite(b.backdrop->width_mm) && std::isfinite(b.backdrop->opacity));
  // The caller's design is left as it was.
  EXPECT_TRUE(std::isnan(d.sewing.trim_len));
}

// A version counts only when it is a non-negative integer. A missing one, -1, 2.5, the string "3"
// and even 3.0 are all reported as 0, and the document still loads and is marked as upgraded. Of
// the versions tried here, 3 is the one that leaves the mark unset.
TEST(ProjectLoad, VersionsAndUpgradedFlag) {
  struct Case {
    std::string version_field;
    bool upgraded;
    std::uint32_t version;
  } cases[] = {
      {R"("version": 3, )", false, 3}, {R"("version": 2, )", true, 2},   {"", true, 0},
      {R"("version": -1, )", true, 0}, {R"("version": 2.5, )", true, 0}, {R"("version": "3", )", true, 0},
      {R"("version": 3.0, )", true, 0},
  };
  for (const auto& c : cases) {
    auto r = dp::load_text(wrapped(c.version_field));
    ASSERT_TRUE(r.has_value()) << c.version_field << r.error();
    EXPECT_EQ(r->upgraded, c.upgraded) << c.version_field;
    EXPECT_EQ(r->version, c.version) << c.version_field;
  }
}

TEST(ProjectLoad, Refusals) {
  // Each text is paired with its full message. The long version number does not fit 64 bits, yet
  // its digits must be repeated exactly. The format name is case-sensitive, and a missing design
  // and a null one give different messages. A numeric format or a top-level array sends the text
  // to the version-1 reader, which is why those errors speak of version-1 fields and of 7 values.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {wrapped(R"("version": 4, )"), "this project was saved by a newer Velmora (format 4); update Velmora to open it"},
      // A version whose lowest 32 bits are 3 is still newer.
      {wrapped(R"("version": 4294967299, )"),
       "this project was saved by a newer Velmora (format 4294967299); update Velmora to open it"},
      {wrapped(R"("version": 123456789012345678901234567890, )"),
       "this project was saved by a newer Velmora (format 123456789012345678901234567890); update Velmora to open it"},
      {R"({"format": "Orvanta", "version": 3, "design": {}})", "not a Velmora project (format \"Orvanta\")"},
      {R"({"format": "orvanta", "version": 3})", "the project has no design in it"},
      {R"({"format": "orvanta", "version": 3, "design": null})",
       "the project is damaged (invalid type: null, expected a design object or array)"},
      {wrapped(R"("version": 3, )", R"({"name": "d", "objects": [{"id": 1}], "threads": [], "hoop": ["h", 1, 1], "next_id": 1})"),
       "the project is damaged (missing field `name` at objects[0])"},
      {R"({"format": 7, "version": 3, "design": {}})", "not a Velmora project (missing field `name`)"},
      {"[]", "not a Velmora project (invalid length 0, expected 7 values for a version-1 design)"},
      {"\"text\"", "not a Velmora project (invalid type: string \"text\", expected a version-1 design object or array)"},
  };
  for (const auto& c : cases) {
    auto r = dp::load_text(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
  // Most of this message is the parser's own wording, so just the beginning, the mention of the
  // end of input and the closing bracket are checked.
  auto empty = dp::load_text("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_TRUE(empty.error().starts_with("not a Velmora project (")) << empty.error();
  EXPECT_NE(empty.error().find("end of input"), std::string::npos) << empty.error();
  EXPECT_TRUE(empty.error().ends_with(")"));
}

TEST(ProjectLoad, FileErrors) {
  TempDir tmp;
  auto missing = dp::load(tmp.path / "none.vlm");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");
  // The bytes 0xFF and 0xFE never occur in UTF-8. The text around them is well-formed JSON, so the
  // refusal must come from the encoding check.
  auto bad = dp::load(tmp.write("bad.vlm", "{\"name\": \"\xff\xfe\"}"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "the file does not contain valid UTF-8 text");
  auto dir = dp::load(tmp.path);
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error(), "Is a directory");
}

TEST(ProjectLoad, SourceIsReturnedWhenItIsText) {
  std::string with_source = R"({"format": "orvanta", "version": 3, "source": "/a/b.vlm", "design": )" +
                            std::string(kMinimalDesign) + "}";
  EXPECT_EQ(dp::load_text(with_source)->source, "/a/b.vlm");
  // A source that is not a string is ignored and the document still loads; it is not a reason to
  // refuse the design.
  std::string odd_source = R"({"format": "orvanta", "version": 3, "source": 5, "design": )" + std::string(kMinimalDesign) + "}";
  EXPECT_FALSE(dp::load_text(odd_source)->source.has_value());
}

TEST(ProjectRepair, PaletteIdsColoursAndStyles) {
  using design::params::Style;
  Design d;
  // Three threads make 0 to 2 the valid colour indexes, so colour 9 of the first object is brought
  // down to 2.
  d.threads.resize(3);
  d.next_id = 0;
  // An area cannot be sewn as a run, so its style becomes tatami. Hand stitches marked as satin
  // keep their style.
  d.objects.push_back(object(4, design::Area{}, Style::Run, 9));
  d.objects.push_back(object(9, design::Stitches{}, Style::Satin, 1));
  d.objects[0].params.width = 40.0;
  d.objects[0].params.spacing = 0.45;
  // With three threads, blend 3 lies just past the last index and is cleared, not clamped as the
  // colour is. The copy with blend 2 shows that the last valid index is kept.
  d.objects[1].params.blend = 3;
  // Copied before repair runs, so that both designs start from the same unrepaired state.
  Design kept = d;
  kept.objects[1].params.blend = 2;
  dp::repair(d);
  EXPECT_EQ(d.next_id, 10u);
  EXPECT_EQ(d.objects[0].color, 2u);
  EXPECT_EQ(d.objects[0].style, Style::Tatami);
  EXPECT_EQ(d.objects[0].params.width, 15.0);
  EXPECT_EQ(d.objects[0].params.spacing, 0.45);  // not reset to the style's defaults
  EXPECT_TRUE(d.objects[0].params.underlay.empty());
  EXPECT_EQ(d.objects[1].style, Style::Satin);
  EXPECT_FALSE(d.objects[1].params.blend.has_value());
  dp::repair(kept);
  EXPECT_EQ(kept.objects[1].params.blend, 2u);

  // The largest id is 9, so 10 would do as the next id, but a stored value that is already higher
  // stays as it is.
  Design fifty;
  fifty.next_id = 50;
  fifty.objects.push_back(object(4, design::Path{}, Style::Run));
  fifty.objects.push_back(object(9, design::Path{}, Style::Run));
  dp::repair(fifty);
  EXPECT_EQ(fifty.next_id, 50u);

  Design empty;
  // An empty palette would leave colour indexes nothing to point at, so repair fills in the
  // default threads. With no objects, the next id starts at 1, not 0.
  empty.threads.clear();
  empty.next_id = 0;
  dp::repair(empty);
  EXPECT_EQ(empty.next_id, 1u);
  EXPECT_EQ(empty.threads, design::default_threads());
}

TEST(ProjectRepair, RepeatedIdsGetFreshOnesWithoutOverflow) {
  using design::params::Style;
  Design d;
  d.next_id = 0;
  // The first object with an id keeps it, and later repeats get new ones starting above the
  // largest id in use, which is 5. So 3, 3, 5, 3 becomes 3, 6, 5, 7 and the next id is 8.
  for (std::uint64_t id : {3, 3, 5, 3}) d.objects.push_back(object(id, design::Path{}, Style::Run));
  dp::repair(d);
  EXPECT_EQ(d.objects[0].id, 3u);
  EXPECT_EQ(d.objects[1].id, 6u);
  EXPECT_EQ(d.objects[2].id, 5u);
  EXPECT_EQ(d.objects[3].id, 7u);
  EXPECT_EQ(d.next_id, 8u);

  // Two ways to run out of numbers: an object that already has the largest 64-bit id, where adding
  // 1 wraps to 0, and a next id at the maximum, which leaves no room after the repeated 2 is given
  // a fresh one.
  for (auto [first, next] : {std::pair<std::uint64_t, std::uint64_t>{UINT64_MAX, 1}, {2, UINT64_MAX}}) {
    Design big;
    big.next_id = next;
    big.objects.push_back(object(first, design::Path{}, Style::Run));
    big.objects.push_back(object(2, design::Path{}, Style::Run));
    big.objects.push_back(object(2, design::Path{}, Style::Run));
    dp::repair(big);
    std::set<std::uint64_t> ids;
    for (const auto& o : big.objects) {
      EXPECT_LT(o.id, big.next_id);
      ids.insert(o.id);
    }
    EXPECT_EQ(ids.size(), 3u);
    // Together with the check that each id is below next_id, this shows that ids are brought back
    // to low numbers and room is left for later objects; stopping just short of the maximum would
    // not pass.
    EXPECT_LT(big.next_id, UINT64_MAX / 2);
  }
}

TEST(ProjectRepair, StoredNumbersOutOfRangeOnLoad) {
  const std::string design = R"({"name": "d", "threads": [{"name": "t", "rgb": [1, 2, 3]}],
    "hoop": ["h", 5, 1e9], "next_id": 3,
    "backdrop": {"path": "a.png", "center": [0, 0], "width_mm": 10000, "opacity": 1e300, "visible": true},
    "sewing": {"trim_len": 100, "max_move": -1, "sew_gap": -7},
    "objects": [{"id": 1, "name": "t", "style": "SatinFill", "params": {}, "color": 0,
      "shape": {"Text": {"text": "A", "origin": [1, 2], "height": 0, "letter_spacing": 0, "rotation": 0,
                         "line_spacing": 40, "baseline": {"Arc": {"radius": 0, "inside": false}},
                         "glyphs": [{"index": 0, "dx": 0, "dy": 0, "scale": -1}]}}}]})";
  auto r = dp::load_text(wrapped(R"("version": 3, )", design));
  ASSERT_TRUE(r.has_value()) << r.error();
  const auto& d = r->design;
  // Hoop sizes move to the nearest limit: 5 becomes 20 and 1e9 becomes 1000.
  EXPECT_EQ(d.hoop.width, 20.0);
  EXPECT_EQ(d.hoop.height, 1000.0);
  EXPECT_EQ(d.backdrop->width_mm, 600.0);
  // The stored 1e300 is beyond the range of a float, yet the result must be the limit 1 and not
  // infinity.
  EXPECT_EQ(d.backdrop->opacity, 1.0f);
  // Usable values load as stored (the planner bounds the longest move itself);
  // negative distances and sizes that layout divides by are repaired.
  EXPECT_EQ(d.sewing.trim_len, 100.0);
  EXPECT_EQ(d.sewing.max_move, -1.0);
  EXPECT_EQ(d.sewing.sew_gap, 0.0);
  const auto& l = d.objects[0].shape.get_if<design::Text>()->lettering;
  // A height or radius of 0 and a scale of -1 are not moved to the nearest limit but replaced by
  // ordinary values: 12, 100 and 1.
  EXPECT_EQ(l.height, 12.0);
  EXPECT_EQ(l.line_spacing, 40.0);
  EXPECT_EQ(std::get<design::BaselineArc>(l.baseline).radius, 100.0);
  EXPECT_EQ(l.glyphs[0].scale, 1.0);
}

// A document past the size cap is refused with a sentence before anything is
// read; one just under it is read (and then rejected as text, not for size).
TEST(ProjectLoad, DocumentsPastTheSizeCapAreRefused) {
  design::project::testing::TempDir dir;
  const auto big = dir.write("big.vlm", "");
  // 64 shifted left by 20 bits is 67108864 bytes, so this size is one byte over the cap. The
  // 64-bit type keeps the arithmetic clear of int.
  std::filesystem::resize_file(big, (std::uintmax_t{64} << 20) + 1);  // sparse: no disk used
  auto r = design::project::load(big);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the design document is larger than 64 MB, the most Velmora reads");

  // Exactly 64 MB is still allowed. The enlarged file consists of zero bytes, which are not JSON,
  // so loading must fail with some other message.
  std::filesystem::resize_file(big, std::uintmax_t{64} << 20);
  auto fits = design::project::load(big);
  ASSERT_FALSE(fits);
  EXPECT_NE(fits.error(), "the design document is larger than 64 MB, the most Velmora reads");
}

namespace {

// An area object with `layers` fill underlay layers, saved and read back.
std::expected<dp::Loaded, std::string> with_layers(std::size_t layers, const std::string& name) {
  // Works in memory without a file. An error from writing the text or from loading it comes back
  // to the caller in the same form.
  Design d;
  EmbObject o = object(1, design::Area{{design::geometry::corners({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}},
                       design::params::Style::Tatami);
  o.name = name;
  // Fills the list with identical layers, so their number is all that differs between the calls.
  o.params.underlay.assign(layers, {design::params::UnderlayKind::Fill, 0.5, 2.0, 90.0, 3.0});
  d.objects.push_back(o);
  auto text = dp::document_text(d, std::nullopt, false);
  if (!text) return std::unexpected(text.error());
  return dp::load_text(*text);
}

}  // namespace

TEST(ProjectLoad, UnderlayLayersAreCappedNamingTheObject) {
  // The cap is inclusive: 16 layers load and are all kept.
  const std::size_t cap = 16;
  const auto fits = with_layers(cap, "Leaf");
  ASSERT_TRUE(fits) << fits.error();
  EXPECT_EQ(fits->design.objects[0].params.underlay.size(), cap);

  // The name contains an escape byte that a terminal would act on. The message must show it as the
  // four visible characters \x1B, while the rest of the name appears unchanged.
  const auto refused = with_layers(10000, "Leaf\x1B[2J");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the object \"Leaf\\x1B[2J\" has 10000 underlay layers, more than the 16 an object may carry");
}

TEST(ProjectLoad, MessagesQuoteOnlyAFewDozenCharactersOfTheFile) {
  const std::string big(20000, 'q');
  // An excerpt is 40 characters long: 39 from the file and an ellipsis. Where the parser quotes
  // raw text, the opening quotation mark counts as one of them, so the cases below expect 38
  // letters there.
  const std::string excerpt = std::string(39, 'q') + "\u2026";
  Design one;
  one.objects.push_back(object(1, design::Area{{design::geometry::corners({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}},
                               design::params::Style::Tatami));
  // Starts from a valid document and exchanges just the style name, so the unknown style is the
  // first thing wrong with it.
  std::string styled = *dp::document_text(one, std::nullopt, false);
  const std::size_t style = styled.find("\"Tatami\"");
  ASSERT_NE(style, std::string::npos) << styled;
  // The offset of 1 skips the opening quotation mark and 6 is the length of Tatami, so both
  // quotation marks stay and the JSON remains well formed.
  styled.replace(style + 1, 6, big);
  struct Case {
    std::string text;
    std::string quoted;
  };
  // The cases reach different sources of messages: the parser, the format check, the
  // version-1-independent design reader and the style names. The 20000 nines exceed even a double,
  // so parsing itself fails, whereas the 30-digit version in the refusals test is still read as a
  // number.
  const Case cases[] = {
      {"{\"design\": \"" + big, "last read: '\"" + std::string(38, 'q') + "\u2026'"},
      {"{\"" + big, "last read: '\"" + std::string(38, 'q') + "\u2026'; expected string literal)"},
      {"{\"format\": \"" + big + "\"}", "(format \"" + excerpt + "\")"},
      {"{\"format\": \"orvanta\", \"version\": " + std::string(20000, '9') + "}",
       "number overflow parsing '" + std::string(39, '9') + "\u2026'"},
      {"{\"format\": \"orvanta\", \"version\": 1, \"design\": \"" + big + "\"}", "string \"" + excerpt + "\""},
      {styled, "unknown variant `" + excerpt + "`"},
  };
  for (const Case& c : cases) {
    const auto r = dp::load_text(c.text);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.quoted), std::string::npos) << r.error().substr(0, 300);
    // The limit is in bytes, and the ellipsis takes three of them in UTF-8. The message is cut to
    // 300 in the output so that a failure does not print 20000 letters.
    EXPECT_LT(r.error().size(), 300u) << r.error().substr(0, 300);
  }
  // 17 is the first count over the cap. The object name comes from the document as well, so it has
  // to be shortened in the same way.
  const auto layered = with_layers(17, big);
  ASSERT_FALSE(layered);
  EXPECT_EQ(layered.error(), "the object \"" + excerpt + "\" has 17 underlay layers, more than the 16 an object may carry");
}
