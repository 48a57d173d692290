/*
 * Runs the design checks on small designs with hand-written plans and compares the findings they
 * return. The table cases fill a design and a plan separately, so a plan can hold faults that its
 * design alone wouldn't produce. Plan entries name an object by its zero-based position, while
 * findings and fixes use its id, which starts at 1 in a fresh design. Later tests cover the order
 * of findings, their positions, the category names and a fix that is applied and checked again.
 */
#include "stitch/diagnostics.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "stitch/fixture.hpp"
#include "stitch/hand_plan.hpp"

namespace {

namespace diag = stitch::diagnostics;
using design::params::Style;
using diag::Category;
using diag::Severity;
using stitch::Stage;
using stitch_test::HandPlan;

// A design whose threads all have numbers, in a 100 × 100 mm hoop named "Test".
design::Design base() {
  design::Design d;
  // Without a number on each thread, cases that list used threads would also get the note about
  // missing thread numbers.
  for (std::size_t i = 0; i < d.threads.size(); ++i) d.threads[i].code = std::to_string(1000 + i);
  // The hoop is centred on the origin, so it reaches from −50 to 50 mm on both axes.
  d.hoop = {"Test", 100, 100, design::HoopShape::Rect};
  return d;
}

// Adds a running-stitch line named "Line" (id 1 in a fresh design).
design::EmbObject& line(design::Design& d, std::vector<geom::Pt> pts, std::string name = "Line",
                        std::size_t color = 0) {
  auto& o = stitch_test::add_line(d, std::move(pts), color);
  o.name = std::move(name);
  // A fixed spacing keeps the expected fixes exact: the density fix for a satin made here is 0.4 ×
  // 1.25 = 0.5.
  o.params.spacing = 0.4;
  return o;
}

design::EmbObject& add(design::Design& d, design::Shape shape, Style style, std::string name) {
  // Adding returns an id, not the object, so the object is looked up again before it is named.
  const auto id = d.add(std::move(shape), style, 0);
  auto& o = *d.find(id);
  o.name = std::move(name);
  return o;
}

// The height is the value most lettering cases vary. Leaving the font out keeps the general 5 mm
// advice in force.
design::EmbObject& lettering(design::Design& d, double height, std::optional<std::string> font = {}) {
  design::Lettering l;
  l.text = "Ab";
  l.height = height;
  l.font = std::move(font);
  return add(d, design::Text{l}, Style::Satin, "Name");
}

// A stitch-font folder named "Test" (capitals of 10 mm) with one vector
// letter and the given extra metadata; kept for the whole test program.
std::string stitch_font(const std::string& name, const std::string& extra_meta) {
  // Owns the temporary folder. It is a function-local static, so the first call creates it and
  // normal program exit removes it.
  struct Root {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("velmora-checks-" + std::to_string(::getpid()));
    ~Root() {
      // With an error code, a failed removal is ignored instead of throwing out of a destructor.
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Root root;
  const auto dir = root.path / name;
  // A font is written once per name. A second call with the same name but other metadata would get
  // the first files back, so each variant needs its own name.
  if (!std::filesystem::exists(dir)) {
    std::filesystem::create_directories(dir);
    // The extra metadata goes in right after the cap height, so it must be empty or begin with a
    // comma to keep the JSON valid.
    std::ofstream(dir / "font.json") << R"({"name":"Test","cap_height_mm":10)" << extra_meta << "}";
    std::ofstream(dir / "U+0041.json")
        << R"({"pieces":[{"shape":{"Run":{"pts":[{"x":0,"y":0},{"x":4,"y":-10}]}},"style":"Run","params":{}}]})";
  }
  return "stitched:" + dir.string();
}

// A single closed ring with one corner at the origin. The area is side × side, which the
// one-square-millimetre cases rely on.
design::Area square(double side) {
  return design::Area{{design::geometry::corners({{0, 0}, {side, 0}, {side, side}, {0, side}})}};
}

// 45 stitches in a 2 × 2 mm cell are 11.25 per mm², which is over the limit but prints as 11.
constexpr const char* kDense45 =
    "1 spots are denser than 11 stitches/mm\u00b2 (worst 11). Layers stack up there; open the spacing or remove "
    "overlaps.";

// n stitches alternating between two points 1.4 mm apart inside one 2 mm cell.
void dense(HandPlan& h, int n) {
  // With the lowest point at (0.5, 0.5) the grid starts at (−1.5, −1.5), so cell (1, 1) covers 0.5
  // to 2.5 and holds both points. Steps of 1.4 mm also stay clear of the short and long stitch
  // checks.
  for (int i = 0; i < n; ++i) h.stitch(i % 2 ? 1.5 : 0.5, i % 2 ? 1.5 : 0.5, 0);
  // The plan is closed here, so a case that needs more stitches has to add them before calling
  // this.
  h.end();
}

// The expected part of one finding. An empty fix or object is compared too: it means that none may
// be reported. Positions are left out here and have their own test below.
struct Expect {
  std::string message;
  Severity severity;
  Category category;
  std::optional<diag::Fix> fix = {};
  std::optional<std::uint64_t> object = {};
};

// The name becomes part of the test's name, so it may hold just letters, digits and underscores
// and must be unique, hence forms like 4_9mm.
struct CheckCase {
  const char* name;
  std::function<void(design::Design&, HandPlan&)> make;
  std::vector<Expect> want;
};

class Checks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Checks, Findings) {
  design::Design d = base();
  HandPlan h;
  GetParam().make(d, h);
  lettering::FontCache fonts;
  const auto got = diag::check(d, h.plan, fonts);
  const auto& want = GetParam().want;
  // Stops on a different count, since the loop below indexes both lists by the expected size. The
  // first message is printed to show what turned up.
  ASSERT_EQ(got.size(), want.size()) << (got.empty() ? std::string("none") : got.front().message);
  // Findings are compared by position in the list, so a case with several must list them in the
  // order reported.
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].message, want[i].message);
    EXPECT_EQ(got[i].severity, want[i].severity) << want[i].message;
    EXPECT_EQ(got[i].category, want[i].category) << want[i].message;
    EXPECT_EQ(got[i].fix, want[i].fix) << want[i].message;
    EXPECT_EQ(got[i].object, want[i].object) << want[i].message;
  }
}

// The 1 inside the fix and the 1 at the end are both the id of the case's first object.
const Expect kFourShort{"Line has 4 stitches under 0.3 mm; they pile up and can break thread.", Severity::Warning,
                        Category::StitchLength, diag::SetMinLen{1, 0.4}, 1};
const Expect kLong{"Line has 1 stitches over 12.1 mm, longer than DST can store.", Severity::Error,
                   Category::StitchLength, diag::SetMaxLen{1, 7.0}, 1};
const Expect kSmallLettering{
    "Name is 4.9 mm tall. Under 5 mm, use a simple sans font and satin; under 4 mm detail fills in.",
    Severity::Warning, Category::Shape, {}, 1};

INSTANTIATE_TEST_SUITE_P(
    Design, Checks,
    ::testing::Values(
        // ---- objects ----
        CheckCase{"PathWithOneNode",
                  [](design::Design& d, HandPlan&) { line(d, {{0, 0}}); },
                  {{"Line needs at least two points.", Severity::Error, Category::Shape, {}, 1}}},
        CheckCase{"HiddenObjectsAreSkipped",
                  [](design::Design& d, HandPlan&) { line(d, {{0, 0}}).visible = false; }, {}},
        CheckCase{"AreaWithoutARing",
                  [](design::Design& d, HandPlan&) {
                    // Two corners enclose nothing, so the area is reported as empty and not as too
                    // small.
                    add(d, design::Area{{design::geometry::corners({{0, 0}, {5, 5}})}}, Style::Tatami, "Patch");
                  },
                  {{"Patch has no area to fill.", Severity::Error, Category::Shape, {}, 1}}},
        CheckCase{"AreaUnderOneSquareMillimetre",
                  [](design::Design& d, HandPlan&) { add(d, square(0.95), Style::Tatami, "Dot"); },
                  {{"Dot is only 0.9 mm\u00b2 and may not sew cleanly.", Severity::Warning, Category::Shape, {}, 1}}},
        CheckCase{"AreaOfOneSquareMillimetre",
                  [](design::Design& d, HandPlan&) { add(d, square(1.0), Style::Tatami, "Dot"); }, {}},
        CheckCase{"Lettering4_9mm", [](design::Design& d, HandPlan&) { lettering(d, 4.9); }, {kSmallLettering}},
        CheckCase{"Lettering5_0mm", [](design::Design& d, HandPlan&) { lettering(d, 5.0); }, {}},
        CheckCase{"LetteringInAStitchFontThatIsNotFound",
                  [](design::Design& d, HandPlan&) { lettering(d, 4.9, "stitched:No Such Font"); },
                  {kSmallLettering}},
        CheckCase{"LetteringUnderItsStitchFontsRange",
                  [](design::Design& d, HandPlan&) { lettering(d, 4.9, stitch_font("min6", R"(,"min_height_mm":6)")); },
                  {{"Name is 4.9 mm tall. Test was digitized for 6.0 mm or taller capitals. Smaller, its satin "
                    "columns get too narrow to sew cleanly.",
                    Severity::Warning, Category::Shape, {}, 1}}},
        CheckCase{"LetteringUnder5mmInItsStitchFontsRange",
                  [](design::Design& d, HandPlan&) { lettering(d, 4.9, stitch_font("min3", R"(,"min_height_mm":3)")); },
                  {}},
        CheckCase{"LetteringUnder5mmInAStitchFontForAnySize",
                  [](design::Design& d, HandPlan&) { lettering(d, 4.9, stitch_font("any", "")); }, {kSmallLettering}},
        CheckCase{"LetteringEditedByHand",
                  [](design::Design& d, HandPlan&) { lettering(d, 4.9).manual.emplace(); }, {}},
        CheckCase{"ThinSatin",
                  [](design::Design& d, HandPlan&) {
                    auto& o = line(d, {{0, 0}, {10, 0}});
                    o.style = Style::Satin;
                    o.params.width = 0.7;
                  },
                  {{"Line is a 0.7 mm satin; under 0.8 mm a run stitch looks cleaner.", Severity::Warning,
                    Category::Shape, {}, 1}}},
        CheckCase{"WideSatinWithLongStitches",
                  [](design::Design& d, HandPlan&) {
                    auto& o = line(d, {{0, 0}, {10, 0}});
                    o.style = Style::Satin;
                    o.params.width = 9.0;
                    o.params.max_len = 9.0;
                  },
                  {{"Line has satin stitches up to 9.0 mm, which can snag.", Severity::Warning,
                    Category::StitchLength, diag::SetMaxLen{1, 7.0}, 1}}},
        CheckCase{"WideSatinWithShortStitches",
                  [](design::Design& d, HandPlan&) {
                    auto& o = line(d, {{0, 0}, {10, 0}});
                    o.style = Style::Satin;
                    o.params.width = 9.0;
                    // The width is the same 9.0 as in the case above. Lowering the longest stitch
                    // to 8.0 is enough to silence the finding, so width alone doesn't decide it.
                    o.params.max_len = 8.0;
                  },
                  {}},
        // ---- stitch lengths; the plan's first entry is never judged ----
        CheckCase{"ThreeShortStitches",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {1, 0}});
                    // The steps are 0.2, 0.2, 0 and 0.2 mm. The zero-length step isn't counted; if
                    // it were, this would be four short stitches and a finding.
                    h.stitch(0, 0, 0).stitch(0.2, 0, 0).stitch(0.4, 0, 0).stitch(0.4, 0, 0).stitch(0.6, 0, 0).end();
                  },
                  {}},
        CheckCase{"FourShortStitches",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {1, 0}});
                    // Four steps of 0.2 mm reach the count that is reported.
                    h.stitch(0, 0, 0).stitch(0.2, 0, 0).stitch(0.4, 0, 0).stitch(0.6, 0, 0).stitch(0.8, 0, 0).end();
                  },
                  {kFourShort}},
        CheckCase{"StitchOf12_1mm",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {12.1, 0}});
                    // Exactly 12.1 mm is still allowed. The next case is one tenth longer and
                    // becomes an error.
                    h.stitch(0, 0, 0).stitch(12.1, 0, 0).end();
                  },
                  {}},
        CheckCase{"StitchOf12_2mm",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {12.2, 0}});
                    h.stitch(0, 0, 0).stitch(12.2, 0, 0).end();
                  },
                  {kLong}},
        CheckCase{"TieAndTravelStitchesAreNotJudged",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {30, 0}});
                    // Four tie steps of 0.1 mm, a tie of 14.8 mm and a travel of 15 mm would
                    // trigger both length checks if these stages were judged.
                    h.stitch(0, 0, 0).stitch(0.1, 0, 0, Stage::Tie).stitch(0.2, 0, 0, Stage::Tie)
                        .stitch(0.1, 0, 0, Stage::Tie).stitch(0.2, 0, 0, Stage::Tie)
                        .stitch(15, 0, 0, Stage::Tie).travel(30, 0, 0).end();
                  },
                  {}},
        // ---- untrimmed moves ----
        CheckCase{"JumpsOf12_0mm",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {12, 0}});
                    // Two jumps stay under the three-jump rule, so these two cases test distance
                    // alone: 12.0 mm passes and 12.1 mm is reported, printed as 12.
                    h.stitch(0, 0, 0).jump(6, 0, 0).jump(12, 0, 0).stitch(12, 0, 0).end();
                  },
                  {}},
        CheckCase{"JumpsOf12_1mm",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {12.1, 0}});
                    h.stitch(0, 0, 0).jump(6, 0, 0).jump(12.1, 0, 0).stitch(12.1, 0, 0).end();
                  },
                  {{"Line starts after a 12 mm jump with no trim; the thread will lie across the fabric.",
                    Severity::Warning, Category::Travel, diag::TrimBefore{1}, 1}}},
        CheckCase{"ThreeShortJumps",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {3, 0}});
                    // Here the distance is just 3 mm, so it is the number of jumps that triggers
                    // the finding.
                    h.stitch(0, 0, 0).jump(1, 0, 0).jump(2, 0, 0).jump(3, 0, 0).stitch(3, 0, 0).end();
                  },
                  {{"Line starts after a 3 mm move with no trim. It takes 3 jumps, and the Poolin EOX trims after 3 "
                    "jumps in a row, so the thread is cut there anyway.",
                    Severity::Warning, Category::Travel, diag::TrimBefore{1}, 1}}},
        CheckCase{"JumpToAStitchOfNoObject",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {1, 0}});
                    // Object −1 means the stitch belongs to no object. With no id to point at, the
                    // finding has no object and offers no trim.
                    h.stitch(0, 0, 0).jump(13, 0).stitch(13, 0, -1).end();
                  },
                  {{"A jump starts after a 13 mm jump with no trim; the thread will lie across the fabric.",
                    Severity::Warning, Category::Travel}}},
        CheckCase{"JumpsAfterATrimOrAtTheStart",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {1, 0}});
                    // Both moves are 20 mm, but the first has no stitch before it and the second
                    // follows a trim, so neither leaves a thread across the fabric.
                    h.jump(20, 0, 0).stitch(20, 0, 0).trim(0).jump(0, 0, 0).stitch(0, 0, 0).end();
                  },
                  {}},
        // ---- branches ----
        CheckCase{"BranchCutInOneThread",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {1, 0}}, "Stem").seq.branch = true;
                    line(d, {{5, 0}, {6, 0}}, "Leaf");
                    // The trim between the two objects is what shows that the branch failed. It
                    // also keeps the 4 mm jump from being reported as an untrimmed move.
                    h.stitch(0, 0, 0).stitch(1, 0, 0).trim(0).jump(5, 0, 1).stitch(5, 0, 1).stitch(6, 0, 1).end();
                  },
                  {{"Stem branches into Leaf, but no route between them stays inside the shapes, so the thread is "
                    "cut there. Make them touch or overlap.",
                    Severity::Warning, Category::Travel, {}, 1}}},
        CheckCase{"BranchIntoAnotherThread",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {1, 0}}, "Stem").seq.branch = true;
                    // The last argument gives Leaf thread 1, so the message blames the thread
                    // change and not a missing route.
                    line(d, {{5, 0}, {6, 0}}, "Leaf", 1);
                    h.stitch(0, 0, 0).stitch(1, 0, 0).color_change(1).jump(5, 0, 1).stitch(5, 0, 1).end();
                  },
                  {{"Stem branches into Leaf, but they're different threads, so the thread is cut between them.",
                    Severity::Warning, Category::Travel, {}, 1}}},
        CheckCase{"BranchWithoutACut",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0, 0}, {1, 0}}, "Stem").seq.branch = true;
                    line(d, {{5, 0}, {6, 0}}, "Leaf");
                    // A travel stitch joins the two objects without a cut, so the branch worked
                    // and nothing is reported.
                    h.stitch(0, 0, 0).stitch(1, 0, 0).travel(5, 0, 1).stitch(6, 0, 1).end();
                  },
                  {}},
        // ---- density ----
        CheckCase{"Density44StitchesInACell",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0.5, 0.5}, {1.5, 1.5}});
                    // 44 stitches over 4 mm² are exactly 11 per mm², and the limit itself still
                    // passes.
                    dense(h, 44);
                  },
                  {}},
        CheckCase{"Density45StitchesInACell",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{0.5, 0.5}, {1.5, 1.5}});
                    dense(h, 45);
                  },
                  {{"1 spots are denser than 11 stitches/mm\u00b2 (worst 11). Layers stack up there; open the "
                    "spacing or remove overlaps.",
                    Severity::Warning, Category::Density, {}, 1}}},  // a run stitch has no spacing to open
        // The fix opens the spacing of whatever object fills the cell, never
        // closing a sparse one.
        CheckCase{"DensityFixOpensASatin",
                  [](design::Design& d, HandPlan& h) {
                    // The fix multiplies the spacing by 1.25, here 0.4 to 0.5. The motif and
                    // stipple cases below do the same from 3.0 and 2.0.
                    line(d, {{0.5, 0.5}, {1.5, 1.5}}).style = Style::Satin;
                    dense(h, 45);
                  },
                  {{kDense45, Severity::Warning, Category::Density, diag::SetSpacing{1, 0.5}, 1}}},
        CheckCase{"DensityFixOpensAMotif",
                  [](design::Design& d, HandPlan& h) {
                    add(d, square(2), Style::Motif, "Motif");  // rows 3.0 mm apart
                    dense(h, 45);
                  },
                  {{kDense45, Severity::Warning, Category::Density, diag::SetSpacing{1, 3.75}, 1}}},
        CheckCase{"DensityFixOpensAStipple",
                  [](design::Design& d, HandPlan& h) {
                    add(d, square(2), Style::Stipple, "Stipple");  // loops 2.0 mm
                    dense(h, 45);
                  },
                  {{kDense45, Severity::Warning, Category::Density, diag::SetSpacing{1, 2.5}, 1}}},
        CheckCase{"DensityNoFixForAGradedFill",
                  [](design::Design& d, HandPlan& h) {
                    // A graded fill has a range of spacings, so no single new value is offered,
                    // though the finding still names the object.
                    add(d, square(2), Style::Tatami, "Graded").params.gradient = design::params::Gradient{0.4, 2.0};
                    dense(h, 45);
                  },
                  {{kDense45, Severity::Warning, Category::Density, {}, 1}}},
        CheckCase{"DensityNamesTheObjectWhoseStitchesFillTheCell",
                  [](design::Design& d, HandPlan& h) {
                    // The first object's box is centred on the cell but sews two
                    // stitches there; the second's lies away from it.
                    add(d, square(2), Style::Tatami, "Centred");
                    add(d, design::Area{{design::geometry::corners({{0, 0}, {40, 0}, {40, 40}})}}, Style::Motif,
                        "Spread");
                    // These two extra stitches bring the cell to 47, which is 11.75 per mm² and
                    // prints as 12.
                    h.stitch(0.5, 0.5, 0).stitch(1.5, 1.5, 0);
                    dense(h, 45);
                    // The helper gives its stitches to object 0, so the entries are reassigned by
                    // hand: the first two stay with Centred and the rest go to Spread. The loop
                    // stops before the end command.
                    h.plan.meta[0].object = 0;
                    h.plan.meta[1].object = 0;
                    for (std::size_t i = 2; i < h.plan.meta.size() - 1; ++i) h.plan.meta[i].object = 1;
                  },
                  {{"1 spots are denser than 11 stitches/mm\u00b2 (worst 12). Layers stack up there; open the "
                    "spacing or remove overlaps.",
                    Severity::Warning, Category::Density, diag::SetSpacing{2, 3.75}, 2}}},
        // ---- hoop ----
        CheckCase{"OutsideTheHoopButFitsCentred",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{40, 0}, {60, 0}});
                    // The stitches pass the hoop edge at 50, but the design is just 20 mm wide and
                    // would fit if moved, so centring is offered.
                    h.stitch(40, 0, 0).stitch(50, 0, 0).stitch(60, 0, 0).end();
                  },
                  {{"Part of the design is outside the Test hoop.", Severity::Error, Category::Hoop,
                    diag::CentreInHoop{}}}},
        CheckCase{"BiggerThanARectHoop",
                  [](design::Design& d, HandPlan& h) {
                    line(d, {{-55, 0}, {55, 0}});
                    // Steps of 10 mm keep each stitch under the 12.1 mm limit, so the hoop error
                    // stands alone. At 110 mm against 100, centring can't help and no fix is
                    // offered.
                    for (int x = -55; x <= 55; x += 10) h.stitch(x, 0, 0);
                    h.end();
                  },
                  {{"The design is 110.0 \u00d7 0.0 mm, bigger than the Test hoop.", Severity::Error,
                    Category::Hoop}}},
        CheckCase{"BiggerThanARoundHoop",
                  [](design::Design& d, HandPlan& h) {
                    d.hoop.shape = design::HoopShape::Round;
                    line(d, {{-40, -40}, {40, 40}});
                    // An 80 × 80 mm box fits a 100 mm square, but its corners lie 40 × √2 ≈ 56.6
                    // mm from the centre, outside the 50 mm radius.
                    for (int x = -40; x <= 40; x += 5) h.stitch(x, x, 0);
                    h.end();
                  },
                  {{"The design is 80.0 \u00d7 80.0 mm and doesn't fit inside the round Test hoop, even centred.",
                    Severity::Error, Category::Hoop}}},
        // ---- machine limits and threads ----
        CheckCase{"ColourSteps200",
                  [](design::Design&, HandPlan& h) {
                    // The first colour counts as a step, so 199 changes make 200 steps, the most
                    // allowed. The stop in the next case makes it 201.
                    for (int i = 0; i < 199; ++i) h.color_change();
                    h.end();
                  },
                  {}},
        CheckCase{"ColourSteps201",
                  [](design::Design&, HandPlan& h) {
                    for (int i = 0; i < 199; ++i) h.color_change();
                    h.stop().end();
                  },
                  {{"201 colour steps (thread changes plus pauses); the EOX takes at most 200 per design.",
                    Severity::Error, Category::Threads}}},
        CheckCase{"Threads15",
                  [](design::Design& d, HandPlan& h) {
                    // The list is extended so the indexes pushed below exist. The spare threads
                    // carry a number, which keeps the missing-number note away.
                    d.threads.resize(16, {"Spare", {1, 2, 3}, "77", "", 0});
                    for (std::size_t k = 0; k < 15; ++k) h.plan.threads.push_back(k);
                  },
                  {}},
        CheckCase{"Threads16",
                  [](design::Design& d, HandPlan& h) {
                    d.threads.resize(16, {"Spare", {1, 2, 3}, "77", "", 0});
                    for (std::size_t k = 0; k < 16; ++k) h.plan.threads.push_back(k);
                  },
                  {{"16 different threads, more than the EOX's 15 needles; some will need re-threading.",
                    Severity::Warning, Category::Threads}}},
        CheckCase{"ThreadsWithoutNumbers",
                  [](design::Design& d, HandPlan& h) {
                    d.threads[0].code.clear();
                    d.threads[2].code.clear();
                    d.threads[3].code.clear();  // unused
                    // Thread 2 is used twice and comes first, yet the message names each thread
                    // once and in the order of the design's list. Thread 3 has no number either
                    // but isn't used, so it isn't named.
                    h.plan.threads = {2, 0, 1, 2};
                  },
                  {{"No thread number for Black, Royal Blue; worksheets will show the colour only.", Severity::Note,
                    Category::Threads}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(Check, EmptyDesignGivesNothing) {
  lettering::FontCache fonts;
  EXPECT_TRUE(diag::check(design::Design{}, stitch::Pattern{}, fonts).empty());
}

// Errors come first, then warnings, then notes. Within one severity the order found is kept, so
// the lettering warning from the object checks stays ahead of the short-stitch warning from the
// plan.
TEST(Check, MostSevereFirstKeepingTheOrderFound) {
  design::Design d = base();
  d.threads[0].code.clear();
  line(d, {{0, 0}}, "Dot");  // error, found first
  line(d, {{0, 0}, {20, 0}});
  lettering(d, 3.0);
  HandPlan h;
  // One run of stitches gives two findings: four steps of 0.1 mm and a last one of 19.6 mm. They
  // belong to object 1, the second line, because Dot was added first.
  h.stitch(0, 0, 1).stitch(0.1, 0, 1).stitch(0.2, 0, 1).stitch(0.3, 0, 1).stitch(0.4, 0, 1).stitch(20, 0, 1).end();
  h.plan.threads = {0};
  lettering::FontCache fonts;
  std::vector<std::string> got;
  for (const auto& w : diag::check(d, h.plan, fonts)) got.push_back(w.message);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Dot needs at least two points.",
                     "Line has 1 stitches over 12.1 mm, longer than DST can store.",
                     "Name is 3.0 mm tall. Under 5 mm, use a simple sans font and satin; under 4 mm detail fills in.",
                     "Line has 4 stitches under 0.3 mm; they pile up and can break thread.",
                     "No thread number for Black; worksheets will show the colour only.",
                 }));
}

TEST(Check, PositionsPointAtTheFault) {
  lettering::FontCache fonts;
  {
    // The densest cell's centre, and the visible object nearest it.
    design::Design d = base();
    line(d, {{0.5, 0.5}, {1.5, 1.5}}, "Near");
    line(d, {{30, 30}, {40, 40}}, "Far");
    line(d, {{0.5, 0.5}, {1.5, 1.5}}, "Hidden").visible = false;
    HandPlan h;
    // 60 stitches over 4 mm² give 15 per mm², a whole number that needs no rounding in the
    // message.
    dense(h, 60);
    const auto w = diag::check(d, h.plan, fonts);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].position, (geom::Pt{1.5, 1.5}));  // cell (1, 1) from the corner (−1.5, −1.5)
    EXPECT_EQ(w[0].object, 1u);
    EXPECT_EQ(w[0].message,
              "1 spots are denser than 11 stitches/mm\u00b2 (worst 15). Layers stack up there; open the spacing or "
              "remove overlaps.");
  }
  {
    // A branch cut: the midpoint between the two objects' stitches.
    design::Design d = base();
    line(d, {{0, 0}, {1, 0}}, "Stem").seq.branch = true;
    line(d, {{5, 0}, {6, 0}}, "Leaf");
    HandPlan h;
    h.stitch(0, 0, 0).stitch(1, 0, 0).trim(0).jump(5, 2, 1).stitch(5, 2, 1).end();
    const auto w = diag::check(d, h.plan, fonts);
    ASSERT_EQ(w.size(), 1u);
    // Halfway between the last stitch of Stem at (1, 0) and the first of Leaf at (5, 2).
    EXPECT_EQ(w[0].position, (geom::Pt{3.0, 1.0}));
  }
  {
    // Outside the hoop: the first stitch outside; the object check: its box centre.
    design::Design d = base();
    line(d, {{40, 0}, {60, 4}});
    line(d, {{1, 1}}, "Dot");
    HandPlan h;
    // The first stitch at 40 is inside and 50.1 is just past the edge at 50, so the position must
    // be the second stitch and not the farthest one.
    h.stitch(40, 0, 0).stitch(50.1, 0, 0).stitch(60, 4, 0).end();
    const auto w = diag::check(d, h.plan, fonts);
    ASSERT_EQ(w.size(), 2u);
    // Both findings are errors, so the object check's one stays first. The box of a single point
    // has that point as its centre.
    EXPECT_EQ(w[0].position, (geom::Pt{1, 1}));
    EXPECT_EQ(w[1].position, (geom::Pt{50.1, 0}));
  }
}

TEST(Check, CategoryNames) {
  const std::vector<std::string_view> want = {"Shape", "Stitch length", "Density", "Travel", "Hoop", "Threads"};
  for (std::size_t i = 0; i < want.size(); ++i) {
    // The names are looked up by enum value, so the order of the categories matters: adding or
    // moving one shifts this list.
    EXPECT_EQ(diag::category_name(static_cast<Category>(i)), want[i]);
  }
}

TEST(Check, CentreInHoopFixBringsTheDesignIn) {
  // The fix the hoop check offers moves the design by (−30, −5) and the
  // rebuilt plan then passes.
  design::Design d = base();
  line(d, {{10, -5}, {50, 15}});
  auto plan = stitch_test::build(d);
  // The hoop is narrowed after the plan is built. The line is 40 mm wide and fits into 45, but it
  // reaches x = 50 while the hoop now ends at 22.5.
  d.hoop.width = 45;
  lettering::FontCache fonts;
  auto w = diag::check(d, plan, fonts);
  ASSERT_FALSE(w.empty());
  // The fix is optional and is dereferenced below, so the test stops here if the first finding has
  // none.
  ASSERT_TRUE(w[0].fix);
  EXPECT_EQ(*w[0].fix, diag::Fix{diag::CentreInHoop{}});
  diag::apply(d, *w[0].fix);
  // The box runs from (10, −5) to (50, 15) with its centre at (30, 5), and the fix moves that
  // centre to the origin.
  EXPECT_EQ(d.objects[0].shape.points(), (std::vector<geom::Pt>{{-20, -10}, {20, 10}}));
  // The fix changes the design alone. The old plan still holds the old positions, so it has to be
  // built again before checking.
  plan = stitch_test::build(d);
  for (const auto& x : diag::check(d, plan, fonts)) EXPECT_NE(x.category, Category::Hoop) << x.message;
}

}  // namespace
