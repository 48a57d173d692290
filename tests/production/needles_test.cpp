/*
 * Checks how the colour blocks of a stitch plan are given needles and how threads without a code
 * are matched to a palette. Plans are built from short strings of letters, and block_threads names
 * a thread of the design for each colour block. needle_plan turns these into steps for the
 * operator, while block_needles gives bare needle numbers for a plan whose stops have become
 * colour changes.
 */
#include "production/needles.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace production {
namespace {

using stitch::Cmd;

// Needle 0 means that the thread isn't pinned to a needle. Name and colour are fixed, as the plan
// tests don't depend on them.
design::Thread thread(std::string code = "", std::uint8_t needle = 0) {
  return {"T", {10, 20, 30}, std::move(code), "", needle};
}

// A plan from letters: s stitch, p stop, c colour change, j jump, t trim.
stitch::Pattern plan_from(std::string_view cmds, std::vector<std::size_t> block_threads,
                          std::vector<stitch::StopEntry> stops = {}) {
  stitch::Pattern p;
  for (char ch : cmds) {
    const Cmd cmd = ch == 's' ? Cmd::Stitch : ch == 'p' ? Cmd::Stop : ch == 'c' ? Cmd::ColorChange
                  : ch == 'j' ? Cmd::Jump : Cmd::Trim;
    p.stitches.push_back({0, 0, cmd});
  }
  // The end command is added here and has no letter of its own.
  p.stitches.push_back({0, 0, Cmd::End});
  p.threads = std::move(block_threads);
  p.stops = std::move(stops);
  return p;
}

// The expected steps list thread, stop text, stitch count and needle. The stops come last with a
// default, so cases without a stop text can leave them out.
struct PlanCase {
  const char* name;
  std::vector<design::Thread> threads;
  std::string_view cmds;
  std::vector<std::size_t> block_threads;
  std::uint8_t needles;
  std::vector<std::string> loaded;
  std::vector<NeedleStop> want;
  std::vector<stitch::StopEntry> stops = {};
};

class NeedlePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(NeedlePlan, GivesTheStepsAndNeedles) {
  const PlanCase& c = GetParam();
  design::Design d;
  d.threads = c.threads;
  EXPECT_EQ(needle_plan(d, plan_from(c.cmds, c.block_threads, c.stops), c.needles, c.loaded), c.want);
}

// Puts X at needle 257, which would wrap to 257 - 256 = 1 if it were stored in eight bits before
// being compared with the needle count.
std::vector<std::string> long_list_with_x_at_257() {
  std::vector<std::string> list(257);
  list[256] = "X";
  return list;
}

const std::vector<design::Thread> THREE{thread(), thread(), thread()};

// Jumps and trims aren't counted, so jsstss has 4 stitches. Threads without a pin take the lowest
// free needle: with the first pinned to 4, the others get 1, 2, 3 and 5. An empty block gives no
// step but still uses up a needle, so thread 2 lands on 3 in sccs. A step without stitches stays
// if it begins with a stop, because the operator has to see the pause.
INSTANTIATE_TEST_SUITE_P(
    Needles, NeedlePlan,
    ::testing::Values(
        PlanCase{"OneBlockOnNeedleOne", THREE, "jsstss", {0}, 15, {}, {{0, {}, 4, 1}}},
        PlanCase{"ReusedThreadReusesItsNeedle", THREE, "scscs", {0, 1, 0}, 15, {},
                 {{0, {}, 1, 1}, {1, {}, 1, 2}, {0, {}, 1, 1}}},
        PlanCase{"PinnedNeedleIsKeptAndSkipped", {thread("", 4), thread(), thread(), thread(), thread()}, "scscscscs",
                 {0, 1, 2, 3, 4}, 15, {},
                 {{0, {}, 1, 4}, {1, {}, 1, 1}, {2, {}, 1, 2}, {3, {}, 1, 3}, {4, {}, 1, 5}}},
        PlanCase{"LoadedCodeInAnyCase", {thread("ab12")}, "ss", {0}, 15, {"x", "y", "z", "AB12"}, {{0, {}, 2, 4}}},
        PlanCase{"TwoNeedlesWrapAround", THREE, "scscs", {0, 1, 2}, 2, {},
                 {{0, {}, 1, 1}, {1, {}, 1, 2}, {2, {}, 1, 1}}},
        PlanCase{"StopSplitsABlock", THREE, "spss", {0}, 15, {},
                 {{0, {}, 1, 1}, {0, "Lay the fabric", 2, 1}}, {{1, "Lay the fabric"}}},
        PlanCase{"StopWithoutTextSaysStop", THREE, "sps", {0}, 15, {}, {{0, {}, 1, 1}, {0, "Stop", 1, 1}}},
        PlanCase{"StopBeforeColourChangeStays", THREE, "spcs", {0, 1}, 15, {},
                 {{0, {}, 1, 1}, {0, "Stop", 0, 1}, {1, {}, 1, 2}}},
        PlanCase{"EmptyBlockDisappears", THREE, "sccs", {0, 1, 2}, 15, {}, {{0, {}, 1, 1}, {2, {}, 1, 3}}},
        PlanCase{"BlocksPastTheThreadListHaveNone", THREE, "scs", {0}, 15, {}, {{0, {}, 1, 1}, {{}, {}, 1, 2}}},
        PlanCase{"NeedleCountZeroIsOne", THREE, "scs", {0, 1}, 0, {}, {{0, {}, 1, 1}, {1, {}, 1, 1}}},
        // Needle 257 of a long list is not needle 1 of a 15-needle machine.
        PlanCase{"LoadedPastTheNeedleCountIgnored", {thread(), thread("X")}, "scs", {0, 1}, 15, long_list_with_x_at_257(),
                 {{0, {}, 1, 1}, {1, {}, 1, 2}}},
        PlanCase{"LoadedPastASmallMachineIgnored", {thread("c3")}, "s", {0}, 2, {"", "", "c3"}, {{0, {}, 1, 1}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BlockNeedles, GivesOneNeedlePerBlockOnceStopsAreColourChanges) {
  design::Design d;
  d.threads = THREE;
  const auto p = plan_from("spccs", {0, 1, 2});
  // The stop opens a second block on thread 0, which keeps needle 1. The empty block of thread 1
  // keeps its entry, needle 2, because the list must line up with the blocks.
  EXPECT_EQ(block_needles(d, p, 15, {}), (std::vector<std::uint8_t>{1, 1, 2, 3}));
  const auto blocks = p.stops_as_color_changes();
  // Three colour changes separate four blocks, the same number as the needles above.
  EXPECT_EQ(std::ranges::count(blocks.stitches, stitch::Stitch{0, 0, Cmd::ColorChange}) + 1, 4);
}

TEST(MatchThreads, GivesCodelessThreadsTheNearestRow) {
  const Palette palette{"P", "Acme", {{"1", "Black", {0, 0, 0}, "", ""}, {"2", "Red", {250, 0, 0}, "", ""},
                                      {"3", "Also red", {250, 0, 0}, "", ""}}, ""};
  design::Design d;
  // A code of one blank counts as no code. The first thread is 10 off Red in each channel but 240
  // off Black in red alone, and of the two equal reds the earlier row wins. The thread with code
  // 12 has the same colour and stays as it is. Needle 7 survives the match.
  d.threads = {{"mine", {240, 10, 10}, " ", "", 7}, {"kept", {240, 10, 10}, "12", "Other", 0}, {"dark", {9, 9, 9}, "", "", 0}};
  match_threads(d, palette);
  EXPECT_EQ(d.threads, (std::vector<design::Thread>{{"Red", {250, 0, 0}, "2", "Acme", 7},
                                                    {"kept", {240, 10, 10}, "12", "Other", 0},
                                                    {"Black", {0, 0, 0}, "1", "Acme", 0}}));
}

TEST(MatchThreads, EmptyPaletteChangesNothing) {
  design::Design d;
  // This thread has no code and would be matched if the palette had a row to offer.
  d.threads = {{"mine", {240, 10, 10}, "", "", 0}};
  const auto before = d.threads;
  match_threads(d, Palette{});
  EXPECT_EQ(d.threads, before);
}

}  // namespace
}  // namespace production
