/*
 * Exercises the benchmark run from its parts to the whole. The progress watches are called by hand
 * and then through Fake, whose reaction to a refused callback is set by its fields. The pipeline
 * tests check options and digitize() on small drawn artwork, and the reference tests lay a
 * hand-made stitch plan over a hand-made truth. The last tests write cases into temporary folders,
 * call run() and search the returned table with lines() and cells(), so they depend on the
 * report's column order and dashes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "autodigitize/bench/run.hpp"
#include "autodigitize/color/color.hpp"
#include "formats/format.hpp"
#include "support/artwork.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace autodigitize;
using namespace autodigitize::bench;
using test_support::TempDir;

const std::string DASH = "\u2013";

// Splits on newlines and drops them. The text has to end with one: a missing newline gives npos,
// and npos + 1 wraps to 0 and would start the loop again.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The cells of a report line, without the outer bars.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  // Starts past the leading "| ", then steps over each " | ". In "| a | b |" the cells start at 2
  // and 6, and the next start, 10, is past the end of the line.
  for (std::size_t at = 2; at < line.size();) {
    const auto end = line.find(" |", at);
    out.push_back(line.substr(at, end - at));
    at = end + 3;
  }
  return out;
}

std::vector<std::string> pngs(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".png") out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A small logo case: quick enough for the two dozen classic runs a row takes.
constexpr std::uint32_t SMALL_PX = 240;
// 240 px across 40 mm is 6 px per mm. The JSON in write_logo_case spells the 40 out, so the two
// have to change together.
constexpr double SMALL_MM = 40.0;

// A failed ASSERT_TRUE returns from this helper only; the calling test carries on, without the
// JSON file.
void write_logo_case(const TempDir& dir, const std::string& name) {
  ASSERT_TRUE(imageio::save(dir.path / (name + ".png"), test_art::logo(SMALL_PX, SMALL_MM)));
  dir.write(name + ".json", R"({"artwork": ")" + name + R"(.png", "width_mm": 40})");
}

// ---- Progress callbacks ----

TEST(BenchWatch, CancelAsksAboveOneThirdOrLate) {
  // The callback returns true to carry on and false to ask for a stop. 0.33 is still below a
  // third; 0.34 is above it and sets the moment.
  CancelWatch early;
  EXPECT_TRUE(early(0.0f));
  EXPECT_TRUE(early(0.33f));
  EXPECT_FALSE(early.moment);
  EXPECT_FALSE(early(0.34f));
  ASSERT_TRUE(early.moment);
  const auto asked = *early.moment;
  EXPECT_FALSE(early(0.1f));  // keeps asking, from the first moment
  EXPECT_EQ(*early.moment, asked);

  CancelWatch late;
  // A start set 250 ms back makes the request come at progress 0, so a pipeline that reports
  // little progress is asked to stop as well.
  late.start = Clock::now() - std::chrono::milliseconds(250);
  EXPECT_FALSE(late(0.0f));
  EXPECT_TRUE(late.moment);
}

TEST(BenchWatch, GapKeepsTheLongestAndContinues) {
  GapWatch w;
  w.last = Clock::now() - std::chrono::seconds(3);
  EXPECT_TRUE(w(0.1f));
  EXPECT_GE(w.longest, 3.0);
  w.last = Clock::now() + std::chrono::seconds(5);  // a clock that went backwards counts 0
  EXPECT_TRUE(w(0.2f));
  EXPECT_GE(w.longest, 3.0);
  // The bound below 4 would fail if the 5 s step backwards were counted by its size.
  EXPECT_LT(w.longest, 4.0);
}

// A pipeline stand-in: the calls it makes and whether it listens.
struct Fake {
  std::vector<float> calls;
  bool listens = true;
  bool linger = false;  // lets the clock move on after being asked to stop

  std::optional<design::Design> operator()(const Progress& progress) const {
    for (float f : calls) {
      // The callback is called even when listens is false, so the watch behind it still notes the
      // moment it asked; only the answer is ignored.
      if (progress(f) || !listens) continue;
      // Two milliseconds pass between the request and the return, so that the measured latency
      // comes out above 0.
      const auto asked = Clock::now();
      while (linger && Clock::now() - asked < std::chrono::milliseconds(2)) std::this_thread::yield();
      return std::nullopt;
    }
    return design::Design{};
  }
};

// cancel_latency returns the gap it is given unless a run stops on request and takes longer than
// that. The first case never passes a third, the second never calls and the third runs on to its
// end, so none of them has a latency to measure.
TEST(BenchWatch, CancelLatencyFallsBackOnTheLongestGap) {
  constexpr double GAP = 0.75;
  struct LatencyCase {
    const char* what;
    Fake fake;
    bool is_gap;
  };
  const LatencyCase cases[] = {
      {"never asked", {{0.1f, 0.2f, 0.3f}, true, false}, true},
      {"never calls", {{}, true, false}, true},
      {"ignores the request", {{0.1f, 0.5f, 0.9f}, false, false}, true},
      {"stops when asked", {{0.1f, 0.5f, 0.9f}, true, true}, false},
  };
  for (const auto& c : cases) {
    const RunOnce once = [&](const Progress& p) { return c.fake(p); };
    if (c.is_gap) {
      EXPECT_EQ(cancel_latency(once, GAP), GAP) << c.what;
    } else {
      EXPECT_GT(cancel_latency(once, 0.0), 0.0) << c.what;
      EXPECT_EQ(cancel_latency(once, GAP), GAP) << c.what << ": never below the gap";
    }
  }
  const RunOnce silent = [](const Progress&) { return std::optional<design::Design>(design::Design{}); };
  EXPECT_GE(longest_gap(silent), 0.0);
}

// ---- Pipeline options and the classic result ----

TEST(BenchPipelines, PhotoRunsNewAsPhotoAndOldAsUsual) {
  Case logo;
  logo.width_mm = 70.0;
  logo.drop = {{255, 255, 255}};
  Case photo = logo;
  photo.kind = "photo";
  EXPECT_EQ(new_options(photo).preset, Preset::Photo);
  EXPECT_EQ(new_options(logo).preset, Preset::Logo);
  EXPECT_EQ(new_options(photo).width_mm, 70.0);
  EXPECT_EQ(new_options(photo).drop, photo.drop);
  EXPECT_FALSE(new_options(photo).colours);
  const auto a = old_options(photo), b = old_options(logo);
  EXPECT_EQ(a.colours, b.colours);
  EXPECT_EQ(a.width_mm, b.width_mm);
  EXPECT_EQ(a.spacing, 0.42);
  EXPECT_EQ(a.max_px, 420u);
}

// An empty palette gives 6. A background takes one colour off, 4 to 3, but only while nothing is
// dropped: with one drop colour the count stays 4. A palette of 1 with a background stays at 1
// instead of reaching 0.
TEST(BenchPipelines, OldColourCountFollowsThePalette) {
  struct CountCase {
    std::size_t palette;
    bool background;
    std::size_t drop;
    unsigned want;
  };
  const CountCase cases[] = {
      {0, false, 0, 6}, {0, true, 2, 6}, {4, false, 0, 4}, {4, true, 0, 3}, {4, true, 1, 4}, {1, true, 0, 1},
  };
  for (const auto& c : cases) {
    Case k;
    k.palette.resize(c.palette);
    if (c.background) k.background = 0;
    k.drop.resize(c.drop);
    EXPECT_EQ(old_options(k).colours, c.want) << c.palette << " colours, drop " << c.drop;
  }
}

TEST(BenchPipelines, WhiteDropLeavesNoOldObjectOnAWhiteThread) {
  // Navy paper, so the background step takes navy and white stays a colour.
  test_art::Canvas art(SMALL_PX, SMALL_PX, test_art::NAVY);
  art.disc(120, 120, 60, test_art::WHITE);
  art.band(20, 20, 60, 200, test_art::GOLD);
  Case c;
  c.width_mm = SMALL_MM;
  const auto kept = digitize(Pipeline::Old, c, art.image, nullptr);
  c.drop = {{255, 255, 255}};
  const auto dropped = digitize(Pipeline::Old, c, art.image, nullptr);
  ASSERT_TRUE(kept && dropped);
  const auto white = color::cielab({255, 255, 255});
  const auto near_white = [&](const design::Thread& t) { return color::ciede2000(white, color::cielab(t.rgb)) < 12.0; };
  const auto objects_on_white = [&](const design::Design& d) {
    return std::count_if(d.objects.begin(), d.objects.end(),
                         [&](const design::EmbObject& o) { return near_white(d.threads.at(o.color)); });
  };
  // Without a white object in the undropped design, the zero on the next line would prove nothing.
  EXPECT_GT(objects_on_white(*kept), 0);
  EXPECT_EQ(objects_on_white(*dropped), 0);
  EXPECT_LT(dropped->objects.size(), kept->objects.size());
  // Objects refer to threads by index, so the white thread stays in the list and the indices of
  // the remaining objects keep their meaning.
  EXPECT_EQ(dropped->threads, kept->threads);
  EXPECT_TRUE(std::any_of(dropped->threads.begin(), dropped->threads.end(), near_white));
}

TEST(BenchPipelines, ThreadsTakeTheNearestChartRowAndKeepTheirNeedle) {
  production::Palette chart{"Chart", "Brand", {}, ""};
  chart.threads = {{"1", "Red", {200, 0, 0}, "", ""},
                   {"2", "Green", {0, 200, 0}, "", ""},
                   {"3", "Also green", {0, 200, 0}, "", ""}};
  design::Design d;
  d.threads = {{"mine", {10, 190, 10}, "", "", 7}, {"other", {250, 10, 0}, "", "", 0}};
  recolour_to_chart(d, chart);
  EXPECT_EQ(d.threads[0].name, "Green");  // the first of two equal rows
  EXPECT_EQ(d.threads[0].needle, 7);
  EXPECT_EQ(d.threads[1].name, "Red");
  // Green weighs double red: Δg 30 costs 4·900, more than Δr 40 at 2·1600.
  production::Palette weighted{"W", "", {{"r", "r", {40, 0, 0}, "", ""}, {"g", "g", {0, 30, 0}, "", ""}}, ""};
  design::Design k;
  k.threads = {{"black", {0, 0, 0}, "", "", 0}};
  recolour_to_chart(k, weighted);
  // Plain squared distance would pick g, with 900 against 1600; the weights turn that into 3600
  // against 3200.
  EXPECT_EQ(k.threads[0].name, "r");
}

TEST(BenchPipelines, NewPipelineDigitizesAndStopsWhenCancelled) {
  Case c;
  c.width_mm = SMALL_MM;
  const auto d = digitize(Pipeline::New, c, test_art::logo(SMALL_PX, SMALL_MM), nullptr);
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->objects.empty());
  EXPECT_FALSE(digitize(Pipeline::New, c, test_art::logo(SMALL_PX, SMALL_MM), [](float) { return false; }));
}

// ---- The reference machine file ----

Truth block_truth() {
  Truth t;
  t.w = 100;
  t.h = 50;
  t.px_per_mm = 10.0;  // 10 × 5 mm
  t.rgb = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Every pixel starts unlabelled; then rows 5 to 14 get label 0 in columns 10 to 19 and label 2
  // in columns 20 to 29. Label 1 never occurs, so a vote has to be read as an index into rgb, not
  // as a rank among the labels present.
  t.labels.assign(std::size_t{t.w} * t.h, NO_LABEL);
  for (std::uint32_t r = 5; r < 15; ++r)
    for (std::uint32_t c = 10; c < 30; ++c) t.labels[r * t.w + c] = c < 20 ? 0 : 2;
  return t;
}

TEST(BenchReference, PlacedByBoxCentresUnscaled) {
  const Truth t = block_truth();
  // The labelled pixels span x -3.95..-2.05 and y -1.95..-1.05 mm: centre (-3, -1.5).
  stitch::Pattern plan;
  plan.stitches = {{100, 200, stitch::Cmd::Jump}, {300, 600, stitch::Cmd::Stitch}, {900, 900, stitch::Cmd::Trim}};
  // The box runs from the jump to the stitch: x from 100 to 300 has its centre at 200 tenths of a
  // millimetre, which is 20 mm, and y from 200 to 600 gives 40 mm. The trim at 900 stays out of
  // it.
  const geom::Pt o = truth_offset(t, plan);
  EXPECT_DOUBLE_EQ(o.x, -3.0 - 20.0);
  EXPECT_DOUBLE_EQ(o.y, -1.5 - 40.0);
  plan.stitches[1] = {700, 1400, stitch::Cmd::Stitch};  // twice the size: moved, not scaled
  const geom::Pt o2 = truth_offset(t, plan);
  EXPECT_DOUBLE_EQ(o2.x, -3.0 - 40.0);
  EXPECT_DOUBLE_EQ(o2.y, -1.5 - 80.0);
}

TEST(BenchReference, BlocksTakeTheirMostVotedTruthColour) {
  const Truth t = block_truth();
  // Takes the middle of the pixel in mm from the artwork's centre, times 10. Pixel (12, 6) gives
  // -37.5 and -18.5, which lround takes away from zero to -38 and -19.
  const auto at = [&](double c, double r) {  // the 0.1 mm stitch over truth pixel (c, r)
    return stitch::Stitch{static_cast<std::int32_t>(std::lround(((c + 0.5) / 10.0 - 5.0) * 10)),
                          static_cast<std::int32_t>(std::lround(((r + 0.5) / 10.0 - 2.5) * 10)), stitch::Cmd::Stitch};
  };
  stitch::Pattern plan;
  plan.stitches = {at(12, 6), at(13, 6), at(25, 6),                              // block 0: label 0 twice
                   {0, 0, stitch::Cmd::ColorChange}, at(12, 7), at(25, 7),       // block 1: a tie, 2 wins
                   {0, 0, stitch::Cmd::ColorChange}, at(50, 40), at(-30, -30),   // block 2: unlabelled, outside
                   {0, 0, stitch::Cmd::ColorChange}, at(12, 8), {0, 0, stitch::Cmd::End}};  // block 3: no entry
  plan.colors = {{{1, 1, 1}, "a"}, {{2, 2, 2}, "b"}, {{3, 3, 3}, "c"}};
  assign_truth_colours(t, plan, {0.0, 0.0});
  EXPECT_EQ(plan.colors[0].rgb, (stitch::Rgb{255, 0, 0}));
  EXPECT_EQ(plan.colors[1].rgb, (stitch::Rgb{0, 0, 255}));
  EXPECT_EQ(plan.colors[2].rgb, (stitch::Rgb{3, 3, 3}));
  ASSERT_EQ(plan.colors.size(), 3u);
}

// ---- The whole run ----

TEST(BenchRun, EmptyCasesFolderGivesTheHeaderOnly) {
  TempDir cases, out;
  const auto report = run(cases.path, out.path / "deep" / "er", std::nullopt);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(lines(*report).size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(out.path / "deep" / "er"));
}

TEST(BenchRun, FailuresStopWithTheirPath) {
  struct FailCase {
    const char* what;
    std::string json;
    bool reference_without_dst;
    std::vector<std::string> previews;
  };
  // zz.json comes after logo.json: the bad width stops the run before any
  // pipeline, the undecodable artwork only when its turn comes.
  const FailCase cases[] = {
      {"reference without its machine file", R"({"artwork": "logo.png", "width_mm": 40})", true, {}},
      {"bad width", R"({"artwork": "logo.png", "width_mm": -3})", false, {}},
      {"undecodable artwork", R"({"artwork": "notes.png", "width_mm": 40})", false, {"logo.new.png", "logo.old.png"}},
  };
  for (const auto& c : cases) {
    TempDir dir, ref, out;
    write_logo_case(dir, "logo");
    dir.write("notes.png", "not a picture");
    dir.write("zz.json", c.json);
    // Only the artwork goes into the reference folder, which makes the first case fail for its
    // missing machine file; the other cases pass no reference at all.
    ASSERT_TRUE(imageio::save(ref.path / REFERENCE_ARTWORK, test_art::logo(SMALL_PX, SMALL_MM)));
    const auto r = run(dir.path, out.path, c.reference_without_dst ? std::optional(ref.path) : std::nullopt);
    ASSERT_FALSE(r) << c.what;
    // rfind with position 0 can match only at the start, so a result of 0 means that the error
    // begins with the given path.
    if (c.reference_without_dst)
      EXPECT_EQ(r.error(), ref.path.string() + " doesn't have Quillmoor_V4_artwork.png and QM4SEW.DST");
    else if (c.previews.empty())
      EXPECT_EQ(r.error().rfind((dir.path / "zz.json").string() + ": ", 0), 0u) << r.error();
    else
      EXPECT_EQ(r.error().rfind("notes.png: ", 0), 0u) << r.error();
    EXPECT_EQ(pngs(out.path), c.previews) << c.what;
  }
}

TEST(BenchRun, OldAndCommercialRowsOfALogoAndItsReference) {
  TempDir cases, ref, out;
  write_logo_case(cases, "logo");
  ASSERT_TRUE(imageio::save(ref.path / REFERENCE_ARTWORK, test_art::logo(SMALL_PX, SMALL_MM)));
  // The reference: our own classic result of the same logo at half the
  // reference width, compared unscaled.
  Case big;
  big.width_mm = SMALL_MM;
  auto d = digitize(Pipeline::Old, big, test_art::logo(SMALL_PX, SMALL_MM), nullptr);
  ASSERT_TRUE(d);
  auto plan = sew(*d);
  ASSERT_TRUE(plan) << plan.error();
  auto dst = formats::write(formats::Format::Dst, *plan, "ref");
  ASSERT_TRUE(dst) << dst.error();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before run() reads it. Binary mode keeps the bytes from newline translation.
  std::ofstream(ref.path / REFERENCE_MACHINE_FILE, std::ios::binary)
      .write(reinterpret_cast<const char*>(dst->data()), std::streamsize(dst->size()));

  const auto report = run(cases.path, out.path, ref.path);
  ASSERT_TRUE(report) << report.error();
  const auto ls = lines(*report);
  // Two header lines, two rows for the logo, then three for the reference, which comes after the
  // cases and adds the commercial row.
  ASSERT_EQ(ls.size(), 2u + 2u + 3u) << *report;
  EXPECT_EQ(ls[2].rfind("| logo | old | ", 0), 0u);
  EXPECT_EQ(ls[3].rfind("| logo | new | ", 0), 0u);
  EXPECT_NE(ls[3].find(" | yes | "), std::string::npos) << "the new pipeline sews the same twice: " << ls[3];
  EXPECT_EQ(ls[4].rfind("| quillmoor | old | ", 0), 0u);
  EXPECT_EQ(ls[5].rfind("| quillmoor | new | ", 0), 0u);
  EXPECT_EQ(ls[6].rfind("| quillmoor | commercial | ", 0), 0u);

  // Old rows: deterministic, timed, with the twenty-run spread.
  for (const std::size_t i : {2u, 4u}) {
    EXPECT_NE(ls[i].find(" | yes | "), std::string::npos) << ls[i];
    // After the Deterministic cell no cell may be a lone dash. The dash for the forced blocks
    // doesn't match, because a slash stands before it rather than a bar.
    EXPECT_EQ(ls[i].find(" | " + DASH + " |", ls[i].find(" | yes | ")), std::string::npos) << ls[i];
    // The comma can only come from the twenty-run cell, between travel and trims, as figures have
    // no grouping.
    EXPECT_NE(ls[i].find(", "), std::string::npos) << ls[i];
  }
  // Commercial: no design, so no nodes and no thread ΔE; nothing timed.
  const std::string& commercial = ls[6];
  EXPECT_NE(commercial.find(" | 0 | " + DASH + " / " + DASH + " | "), std::string::npos) << commercial;
  // Cutting off the last cell leaves Deterministic, Time s, Cancel s and the twenty-run column at
  // the end, each a lone dash.
  const std::string before_blocks = commercial.substr(0, commercial.rfind(" | ", commercial.size() - 3));
  EXPECT_TRUE(before_blocks.ends_with(" | " + DASH + " | " + DASH + " | " + DASH + " | " + DASH)) << commercial;
  // Blocks and threads of every row; the forced blocks only where the waits are known.
  EXPECT_TRUE(commercial.ends_with(" / " + DASH + " |")) << commercial;
  EXPECT_TRUE(ls[2].ends_with(" / " + DASH + " |")) << ls[2];
  EXPECT_FALSE(ls[3].ends_with(" / " + DASH + " |")) << ls[3];
  EXPECT_EQ(commercial.find(" | 0 | 0 | 0 | 0 | 0 / 0.0 |"), std::string::npos) << "the reference sews: " << commercial;

  EXPECT_EQ(pngs(out.path), (std::vector<std::string>{"logo.new.png", "logo.old.png", "quillmoor.commercial.png",
                                                      "quillmoor.new.png", "quillmoor.old.png"}));
}

}  // namespace

namespace {

// The JSON names both a truth and tips, so the dashes in their columns come from the kind of the
// case and not from missing data.
TEST(BenchRun, PhotoRowsHaveOnlyTheArtworkColourError) {
  TempDir cases, out;
  ASSERT_TRUE(imageio::save(cases.path / "sunset.png", test_art::noisy_gradient(400, 300)));
  // A truth file is named, but a photo has no truth.
  ASSERT_TRUE(imageio::save_grey(cases.path / "sunset.truth.png", 400, 300, std::vector<std::uint8_t>(400 * 300, 0)));
  cases.write("sunset.json",
              R"({"artwork": "sunset.png", "truth": "sunset.truth.png", "width_mm": 80,
                  "kind": "photo", "tips": [[10, 10]]})");
  const auto report = run(cases.path, out.path, std::nullopt);
  ASSERT_TRUE(report) << report.error();
  const auto ls = lines(*report);
  ASSERT_EQ(ls.size(), 4u);
  const auto c = cells(ls[2]);
  const std::string none = DASH + " / " + DASH;
  ASSERT_EQ(c.size(), 20u) << ls[2];
  EXPECT_EQ(c[2], none) << "fidelity";
  EXPECT_EQ(c[3], none) << "tips";
  EXPECT_NE(c[4], "0") << "nodes";
  EXPECT_EQ(c[5], none) << "delta E";
  EXPECT_NE(c[6], DASH) << "delta E against the artwork";
  EXPECT_EQ(c[7], none) << "fabric";
  EXPECT_EQ(c[8], none + " (0)") << "satin angles";
}

}  // namespace
