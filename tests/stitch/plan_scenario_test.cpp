// Small designs assembled whole: every stitch, record, colour and stop written out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stitch/fixture.hpp"
#include "stitch/plan.hpp"
#include "stitch/plan_check.hpp"
#include "support/param_name.hpp"

namespace {

using design::ManualCmd;
using design::params::Style;
using design::params::Tie;
using design::params::Trim;
using stitch::Cmd;
using stitch::Stage;
using stitch_test::add_line;

// One-letter names keep the row tables below narrow. `P` stands for a stop because `S` is already
// the stitch.
constexpr Cmd S = Cmd::Stitch, J = Cmd::Jump, T = Cmd::Trim, P = Cmd::Stop, C = Cmd::ColorChange, E = Cmd::End;
// `Tie_` has a trailing underscore because `Tie` already names the enum from design::params. In
// the tables `Tie_` also marks the trims, colour changes and end records, and `Trv` marks the
// jumps as well as stitches sewn while travelling.
constexpr Stage Top = Stage::Top, Trv = Stage::Travel, Tie_ = Stage::Tie, Hand = Stage::HandEdited;

// One expected record, compared with the plan's stitch and with its meta entry at the same index.
struct Row {
  // Tenths of a millimetre, while the designs are written in millimetres: a line ending at {10, 0}
  // ends at 100, 0 here.
  std::int32_t x, y;
  Cmd cmd;
  // Index of the object in the design, counting hidden ones. It is -1 for the jumps back to the
  // origin and for the end record, which belong to no object.
  std::int32_t object;
  Stage stage;
};

// A design to build and the whole plan expected from it. The fields are filled by position in the
// table, so their order here must match the order of the braces there.
struct Scenario {
  const char* name;
  // Edits a freshly constructed design, so each scenario starts from the default settings and
  // states just what it changes.
  std::function<void(design::Design&)> make;
  std::vector<Row> rows;
  std::vector<std::string> colors;
  // Thread index of each colour, parallel to `colors`: objects added with threads 0 and 1 give
  // {"Black", "Red"} and {0, 1}.
  std::vector<std::size_t> threads;
  // Each entry pairs the index of the stop's record in `rows`, counted from zero, with the text
  // for the operator. Adding or removing a row before a stop shifts that index.
  std::vector<stitch::StopEntry> stops;
};

// Two hand-set blocks of a 20 mm square fill, 6 mm apart; the second has a
// precomputed walk from the end of the first.
void fill_with_walk(design::Design& d) {
  // The square is a real fill, but the blocks set below take the place of generated ones, so the
  // expected rows hold two columns of stitches instead of a whole tatami.
  const auto id =
      d.add(design::Area{{design::geometry::corners({{0, 0}, {20, 0}, {20, 20}, {0, 20}})}}, Style::Tatami, 0);
  stitch::Block a, b;
  // Each column is a single 16 mm move, too long for one stitch, so the plan sews it as two of 8
  // mm: 20 to 100 to 180. Having only two points, a block leaves no direction for a tie-off, and
  // the trims after it come bare.
  a.points = {{2, 2}, {2, 18}};
  b.points = {{8, 18}, {8, 2}};
  // The walk starts on the last point of `a` and ends on the first point of `b`. Its two legs are
  // about 3.16 mm long and each is sewn in two halves, so (2, 18) to (5, 19) adds a stitch at (35,
  // 185) in travel stage.
  b.walk_in = std::vector<geom::Pt>{{2, 18}, {5, 19}, {8, 18}};
  // The order in the list is the sewing order. `walk_in` belongs to the block it leads into, so
  // `b` must directly follow `a` for the walk to start where the needle is.
  d.find(id)->blocks = std::make_shared<const design::BlockList>(design::BlockList{a, b});
}

// Numbers shared by most tables: a run is divided into equal stitches of at most 2.5 mm, so 10 mm
// gives 25, 50, 75, 100. A plain tie goes 0.6 mm along the sewing and back, twice, which makes
// four records. A tie-in comes after the object's first stitch, and a tie-off steps back along the
// last stitch before the trim.
const std::vector<Scenario>& scenarios() {
  // Passes of a repeated run alternate in direction, so two end at the start and three at the far
  // end. Ties on a slanted leg are rounded on each axis: the zigzag leg from (0, -15) to (8, 15)
  // is about 31 units long, so 6 units along it move by (1.5, 5.8), giving (2, -9).
  static const std::vector<Scenario> all = {
      {"same colour 1.5 mm apart: the gap is stitched over",
       [](design::Design& d) {
         add_line(d, {{0, 0}, {10, 0}});
         // The stitch over the gap lands on 115 as travel and already counts to this object, with
         // no tie on either side since the thread is not cut. The 8.5 mm line is divided in four
         // steps of 2.125 mm, and each position is rounded from its exact value: 136.25, 157.5 and
         // 178.75 become 136, 158 and 179.
         add_line(d, {{11.5, 0}, {20, 0}});
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {115, 0, S, 1, Trv},   {136, 0, S, 1, Top},
        {158, 0, S, 1, Top},   {179, 0, S, 1, Top},   {200, 0, S, 1, Top},   {194, 0, S, 1, Tie_},
        {200, 0, S, 1, Tie_},  {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},  {200, 0, T, 1, Tie_},
        {100, 0, J, -1, Trv},  {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"same colour 10 mm apart: tie-off, trim, jump, tie-in",
       [](design::Design& d) {
         add_line(d, {{0, 0}, {10, 0}});
         // The 10 mm move to this line fits in one jump, but the 30 mm return from its end is
         // split into three equal ones.
         add_line(d, {{20, 0}, {30, 0}});
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},  {100, 0, T, 0, Tie_},  {200, 0, J, 1, Trv},
        {200, 0, S, 1, Top},   {206, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},  {206, 0, S, 1, Tie_},
        {200, 0, S, 1, Tie_},  {225, 0, S, 1, Top},   {250, 0, S, 1, Top},   {275, 0, S, 1, Top},
        {300, 0, S, 1, Top},   {294, 0, S, 1, Tie_},  {300, 0, S, 1, Tie_},  {294, 0, S, 1, Tie_},
        {300, 0, S, 1, Tie_},  {300, 0, T, 1, Tie_},  {200, 0, J, -1, Trv},  {100, 0, J, -1, Trv},
        {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"trim Always cuts before a 0.5 mm move",
       [](design::Design& d) {
         // The setting on the first object governs the move after it. Without it a gap this short
         // would fall under the stitched-over case above, which is three times as wide.
         add_line(d, {{0, 0}, {10, 0}}).seq.trim = Trim::Always;
         // The remaining 9.5 mm make four steps of 2.375 mm: 128.75, 152.5 and 176.25 round to
         // 129, 153 and 176.
         add_line(d, {{10.5, 0}, {20, 0}});
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},  {100, 0, T, 0, Tie_},  {105, 0, J, 1, Trv},
        {105, 0, S, 1, Top},   {111, 0, S, 1, Tie_},  {105, 0, S, 1, Tie_},  {111, 0, S, 1, Tie_},
        {105, 0, S, 1, Tie_},  {129, 0, S, 1, Top},   {153, 0, S, 1, Top},   {176, 0, S, 1, Top},
        {200, 0, S, 1, Top},   {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},  {194, 0, S, 1, Tie_},
        {200, 0, S, 1, Tie_},  {200, 0, T, 1, Tie_},  {100, 0, J, -1, Trv},  {0, 0, J, -1, Trv},
        {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      // A forced trim is kept when the next object starts right where the needle is.
      {"trim Always before an object starting on the same point",
       [](design::Design& d) {
         add_line(d, {{0, 0}, {10, 0}}).seq.trim = Trim::Always;
         // The move has no length, so no jump follows the trim. The line still needs its own first
         // stitch at 100 and a tie-in, because the thread was cut there.
         add_line(d, {{10, 0}, {20, 0}});
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},  {100, 0, T, 0, Tie_},  {100, 0, S, 1, Top},
        {106, 0, S, 1, Tie_},  {100, 0, S, 1, Tie_},  {106, 0, S, 1, Tie_},  {100, 0, S, 1, Tie_},
        {125, 0, S, 1, Top},   {150, 0, S, 1, Top},   {175, 0, S, 1, Top},   {200, 0, S, 1, Top},
        {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},  {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},
        {200, 0, T, 1, Tie_},  {100, 0, J, -1, Trv},  {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"hand-set trim with the sewing going on from the same point",
       [](design::Design& d) {
         // The trim splits the list into two blocks. The first has three points, at 0, 5 and 10
         // mm, and is tied off before its trim. The second has only the points at 10 and 15 mm, so
         // the last trim comes bare. The stitch repeated on (10, 0) starts the second block and
         // gets a tie-in.
         d.add(design::Stitches{{{{0, 0}, ManualCmd::Jump},
                                 {{5, 0}, ManualCmd::Stitch},
                                 {{10, 0}, ManualCmd::Stitch},
                                 {{10, 0}, ManualCmd::Trim},
                                 {{10, 0}, ManualCmd::Stitch},
                                 {{15, 0}, ManualCmd::Stitch}}},
               Style::Run, 0);
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Hand},    {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {50, 0, S, 0, Hand},   {100, 0, S, 0, Hand},
        {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},  {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {100, 0, T, 0, Tie_},  {100, 0, S, 0, Hand},  {106, 0, S, 0, Tie_},  {100, 0, S, 0, Tie_},
        {106, 0, S, 0, Tie_},  {100, 0, S, 0, Tie_},  {150, 0, S, 0, Hand},  {150, 0, T, 0, Tie_},
        {75, 0, J, -1, Trv},   {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      // The blocks have two and three points: the three-point one leaves no tie-off
      // direction either, its last two points lying within 0.3 mm.
      {"trim Never between blocks: jumps, the thread stays",
       [](design::Design& d) {
         // The move from 5.2 to 20 mm is 14.8 mm, split into two jumps of 7.4 mm, hence the record
         // at 126. No tie-in follows at 200, since the thread was not cut before it.
         const auto id = d.add(design::Stitches{{{{0, 0}, ManualCmd::Jump},
                                                 {{5, 0}, ManualCmd::Stitch},
                                                 {{5.2, 0}, ManualCmd::Stitch},
                                                 {{20, 0}, ManualCmd::Jump},
                                                 {{25, 0}, ManualCmd::Stitch}}},
                               Style::Run, 0);
         // This covers the moves inside the object only: the trim at the very end of the design is
         // still made.
         d.find(id)->seq.trim = Trim::Never;
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Hand},    {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {50, 0, S, 0, Hand},   {52, 0, S, 0, Hand},
        {126, 0, J, 0, Trv},   {200, 0, J, 0, Trv},   {200, 0, S, 0, Hand},  {250, 0, S, 0, Hand},
        {250, 0, T, 0, Tie_},  {167, 0, J, -1, Trv},  {83, 0, J, -1, Trv},   {0, 0, J, -1, Trv},
        {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"lock tie-in, no tie-off, no return to start",
       [](design::Design& d) {
         // The end record then stays where the last stitch was, at 200, instead of following jumps
         // to the origin.
         d.sewing.return_to_start = false;
         auto& o = add_line(d, {{10, 0}, {20, 0}});
         // A lock tie goes back and forth three times where the plain one goes twice, so six tie
         // records follow the first stitch.
         o.seq.tie_in = Tie::Lock;
         // Turning the tie-off off does not turn off the trim, which follows the last stitch
         // directly.
         o.seq.tie_off = Tie::Off;
       },
       {{100, 0, J, 0, Trv},   {100, 0, S, 0, Top},   {106, 0, S, 0, Tie_},  {100, 0, S, 0, Tie_},
        {106, 0, S, 0, Tie_},  {100, 0, S, 0, Tie_},  {106, 0, S, 0, Tie_},  {100, 0, S, 0, Tie_},
        {125, 0, S, 0, Top},   {150, 0, S, 0, Top},   {175, 0, S, 0, Top},   {200, 0, S, 0, Top},
        {200, 0, T, 0, Tie_},  {200, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      // The second line is reversed to start at the end nearer the needle.
      {"stop after an object, then a reversed line",
       [](design::Design& d) {
         auto& o = add_line(d, {{0, 0}, {10, 0}});
         // The name becomes the start of the stop's text.
         o.name = "Leaf";
         // The thread is tied off and trimmed before the machine stops. The stop is record 15: one
         // jump, one stitch, four tie-in, four run, four tie-off and one trim come before it.
         o.seq.stop_after = true;
         // Drawn from left to right, but the needle is at (10, 0), 5 mm from the right end and
         // over 11 mm from the left, so sewing starts at (100, 50) and ties in toward the left.
         add_line(d, {{0, 5}, {10, 5}});
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},  {100, 0, T, 0, Tie_},  {100, 0, P, 0, Tie_},
        {100, 50, J, 1, Trv},  {100, 50, S, 1, Top},  {94, 50, S, 1, Tie_},  {100, 50, S, 1, Tie_},
        {94, 50, S, 1, Tie_},  {100, 50, S, 1, Tie_}, {75, 50, S, 1, Top},   {50, 50, S, 1, Top},
        {25, 50, S, 1, Top},   {0, 50, S, 1, Top},    {6, 50, S, 1, Tie_},   {0, 50, S, 1, Tie_},
        {6, 50, S, 1, Tie_},   {0, 50, S, 1, Tie_},   {0, 50, T, 1, Tie_},   {0, 0, J, -1, Trv},
        {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {{15, "Leaf: stop after this object"}}},

      // The tie-off takes the kind of the object sewn last, the tie-in that of the next.
      {"colour change 1 mm away: lock tie-off, trim, change, jump, no tie-in",
       [](design::Design& d) {
         // The lock kind gives six tie-off records. A gap of 1 mm in one colour would be stitched
         // over, but a colour change needs the thread cut whatever the distance.
         add_line(d, {{0, 0}, {10, 0}}, 0).seq.tie_off = Tie::Lock;
         // The colour change is recorded at the needle's old position, 100, yet carries the index
         // of this object, the one about to be sewn in the new colour.
         add_line(d, {{11, 0}, {20, 0}}, 1).seq.tie_in = Tie::Off;
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},  {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {100, 0, T, 0, Tie_},  {100, 0, C, 1, Tie_},  {110, 0, J, 1, Trv},   {110, 0, S, 1, Top},
        {133, 0, S, 1, Top},   {155, 0, S, 1, Top},   {178, 0, S, 1, Top},   {200, 0, S, 1, Top},
        {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},  {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},
        {200, 0, T, 1, Tie_},  {100, 0, J, -1, Trv},  {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black", "Red"}, {0, 1}, {}},

      {"no ties at all",
       [](design::Design& d) {
         // This switch covers the whole design. Trims and the colour change stay, each trim coming
         // straight after the last run stitch.
         d.sewing.ties = false;
         add_line(d, {{0, 0}, {10, 0}});
         add_line(d, {{20, 0}, {30, 0}}, 1);
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {100, 0, T, 0, Tie_},  {100, 0, C, 1, Tie_},
        {200, 0, J, 1, Trv},   {200, 0, S, 1, Top},   {225, 0, S, 1, Top},   {250, 0, S, 1, Top},
        {275, 0, S, 1, Top},   {300, 0, S, 1, Top},   {300, 0, T, 1, Tie_},  {200, 0, J, -1, Trv},
        {100, 0, J, -1, Trv},  {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black", "Red"}, {0, 1}, {}},

      {"longest move 5 mm splits every jump",
       [](design::Design& d) {
         // Affects the jumps, not the 2.5 mm run stitches: the first 10 mm move becomes two jumps,
         // and the 40 mm return becomes eight.
         d.sewing.max_move = 5.0;
         add_line(d, {{10, 0}, {20, 0}});
         add_line(d, {{30, 0}, {40, 0}});
       },
       {{50, 0, J, 0, Trv},    {100, 0, J, 0, Trv},   {100, 0, S, 0, Top},   {106, 0, S, 0, Tie_},
        {100, 0, S, 0, Tie_},  {106, 0, S, 0, Tie_},  {100, 0, S, 0, Tie_},  {125, 0, S, 0, Top},
        {150, 0, S, 0, Top},   {175, 0, S, 0, Top},   {200, 0, S, 0, Top},   {194, 0, S, 0, Tie_},
        {200, 0, S, 0, Tie_},  {194, 0, S, 0, Tie_},  {200, 0, S, 0, Tie_},  {200, 0, T, 0, Tie_},
        {250, 0, J, 1, Trv},   {300, 0, J, 1, Trv},   {300, 0, S, 1, Top},   {306, 0, S, 1, Tie_},
        {300, 0, S, 1, Tie_},  {306, 0, S, 1, Tie_},  {300, 0, S, 1, Tie_},  {325, 0, S, 1, Top},
        {350, 0, S, 1, Top},   {375, 0, S, 1, Top},   {400, 0, S, 1, Top},   {394, 0, S, 1, Tie_},
        {400, 0, S, 1, Tie_},  {394, 0, S, 1, Tie_},  {400, 0, S, 1, Tie_},  {400, 0, T, 1, Tie_},
        {350, 0, J, -1, Trv},  {300, 0, J, -1, Trv},  {250, 0, J, -1, Trv},  {200, 0, J, -1, Trv},
        {150, 0, J, -1, Trv},  {100, 0, J, -1, Trv},  {50, 0, J, -1, Trv},   {0, 0, J, -1, Trv},
        {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"a hidden object is skipped; records keep design indices",
       [](design::Design& d) {
         // The hidden line is neither sewn nor travelled to, so the needle goes from the origin to
         // 100 in one jump.
         add_line(d, {{0, 0}, {10, 0}}).visible = false;
         // Its records carry index 1, not 0, because indices are not renumbered when an object is
         // skipped.
         add_line(d, {{10, 0}, {20, 0}});
       },
       {{100, 0, J, 1, Trv},   {100, 0, S, 1, Top},   {106, 0, S, 1, Tie_},  {100, 0, S, 1, Tie_},
        {106, 0, S, 1, Tie_},  {100, 0, S, 1, Tie_},  {125, 0, S, 1, Top},   {150, 0, S, 1, Top},
        {175, 0, S, 1, Top},   {200, 0, S, 1, Top},   {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},
        {194, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},  {200, 0, T, 1, Tie_},  {100, 0, J, -1, Trv},
        {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      // Two-point blocks leave no tie-off direction, so each trim comes bare.
      {"hand-set jump, trim and stop",
       [](design::Design& d) {
         // Trim and stop both end a block. The trim is recorded where the needle is, at 50, and
         // its own point at 6 mm gets no record. Sewing resumes with a jump to 80 and a tie-in.
         // The stop brings a trim first and is marked as hand-edited, unlike the stop after an
         // object.
         const auto id = d.add(design::Stitches{{{{0, 0}, ManualCmd::Jump},
                                                 {{5, 0}, ManualCmd::Stitch},
                                                 {{6, 0}, ManualCmd::Trim},
                                                 {{8, 0}, ManualCmd::Stitch},
                                                 {{10, 0}, ManualCmd::Stitch},
                                                 {{10, 0}, ManualCmd::Stop},
                                                 {{12, 0}, ManualCmd::Stitch},
                                                 {{14, 0}, ManualCmd::Stitch}}},
                               Style::Run, 0);
         // The stop is record 16 because each of the two blocks before it takes eight: jump,
         // stitch, four tie-in, stitch, trim.
         d.find(id)->name = "Hand";
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Hand},    {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {50, 0, S, 0, Hand},   {50, 0, T, 0, Tie_},
        {80, 0, J, 0, Trv},    {80, 0, S, 0, Hand},   {86, 0, S, 0, Tie_},   {80, 0, S, 0, Tie_},
        {86, 0, S, 0, Tie_},   {80, 0, S, 0, Tie_},   {100, 0, S, 0, Hand},  {100, 0, T, 0, Tie_},
        {100, 0, P, 0, Hand},  {120, 0, J, 0, Trv},   {120, 0, S, 0, Hand},  {126, 0, S, 0, Tie_},
        {120, 0, S, 0, Tie_},  {126, 0, S, 0, Tie_},  {120, 0, S, 0, Tie_},  {140, 0, S, 0, Hand},
        {140, 0, T, 0, Tie_},  {70, 0, J, -1, Trv},   {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {{16, "Hand: Stop (set by hand)"}}},

      {"a hand-set list opening with a stop",
       [](design::Design& d) {
         // Nothing has been sewn yet, so the stop needs no trim before it. It is recorded at the
         // needle's position, the origin, and not at its own point of 1 mm. Sewing then starts
         // with a jump to 30.
         const auto id = d.add(design::Stitches{{{{1, 0}, ManualCmd::Stop},
                                                 {{3, 0}, ManualCmd::Stitch},
                                                 {{6, 0}, ManualCmd::Stitch}}},
                               Style::Run, 0);
         d.find(id)->name = "X";
       },
       {{0, 0, P, 0, Hand},    {30, 0, J, 0, Trv},    {30, 0, S, 0, Hand},   {36, 0, S, 0, Tie_},
        {30, 0, S, 0, Tie_},   {36, 0, S, 0, Tie_},   {30, 0, S, 0, Tie_},   {60, 0, S, 0, Hand},
        {60, 0, T, 0, Tie_},   {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {{0, "X: Stop (set by hand)"}}},

      // The entry point, not the needle, decides which end the line starts from.
      {"entry point reverses a line",
       [](design::Design& d) {
         add_line(d, {{0, 0}, {10, 0}});
         // The entry point need not lie on the line; the nearer end is taken. From (31, 0) that is
         // (30, 0), though the needle at (10, 0) is closer to (20, 0). The line is then sewn
         // backwards and ends at 200.
         add_line(d, {{20, 0}, {30, 0}}).seq.entry = geom::Pt{31, 0};
       },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},
        {94, 0, S, 0, Tie_},   {100, 0, S, 0, Tie_},  {100, 0, T, 0, Tie_},  {200, 0, J, 1, Trv},
        {300, 0, J, 1, Trv},   {300, 0, S, 1, Top},   {294, 0, S, 1, Tie_},  {300, 0, S, 1, Tie_},
        {294, 0, S, 1, Tie_},  {300, 0, S, 1, Tie_},  {275, 0, S, 1, Top},   {250, 0, S, 1, Top},
        {225, 0, S, 1, Top},   {200, 0, S, 1, Top},   {206, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},
        {206, 0, S, 1, Tie_},  {200, 0, S, 1, Tie_},  {200, 0, T, 1, Tie_},  {100, 0, J, -1, Trv},
        {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"closed square turned toward its exit point",
       [](design::Design& d) {
         d.sewing.return_to_start = false;
         // The final `true` closes the path, so it can begin at another corner and still end where
         // it began.
         const auto id = d.add(design::Path{design::geometry::corners({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true},
                               Style::Run, 0);
         // The corner nearest (11, 11) is (10, 10), so the square is sewn from there and back to
         // it, keeping its drawn direction: next comes (0, 10). The tie-in lies along the first
         // side, at (94, 100), and the tie-off along the last one, at (100, 94).
         d.find(id)->seq.exit = geom::Pt{11, 11};
       },
       {{50, 50, J, 0, Trv},   {100, 100, J, 0, Trv}, {100, 100, S, 0, Top}, {94, 100, S, 0, Tie_},
        {100, 100, S, 0, Tie_}, {94, 100, S, 0, Tie_}, {100, 100, S, 0, Tie_}, {75, 100, S, 0, Top},
        {50, 100, S, 0, Top},  {25, 100, S, 0, Top},  {0, 100, S, 0, Top},   {0, 75, S, 0, Top},
        {0, 50, S, 0, Top},    {0, 25, S, 0, Top},    {0, 0, S, 0, Top},     {25, 0, S, 0, Top},
        {50, 0, S, 0, Top},    {75, 0, S, 0, Top},    {100, 0, S, 0, Top},   {100, 25, S, 0, Top},
        {100, 50, S, 0, Top},  {100, 75, S, 0, Top},  {100, 100, S, 0, Top}, {100, 94, S, 0, Tie_},
        {100, 100, S, 0, Tie_}, {100, 94, S, 0, Tie_}, {100, 100, S, 0, Tie_}, {100, 100, T, 0, Tie_},
        {100, 100, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      // Two passes end where they began, on the origin: no return jump.
      {"run sewn twice ends at the origin",
       [](design::Design& d) { add_line(d, {{0, 0}, {5, 0}}).params.repeats = 2; },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {25, 0, S, 0, Top},    {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {0, 0, T, 0, Tie_},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"run sewn three times",
       [](design::Design& d) { add_line(d, {{0, 0}, {5, 0}}).params.repeats = 3; },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {25, 0, S, 0, Top},    {0, 0, S, 0, Top},     {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {44, 0, S, 0, Tie_},   {50, 0, S, 0, Tie_},   {44, 0, S, 0, Tie_},   {50, 0, S, 0, Tie_},
        {50, 0, T, 0, Tie_},   {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"bean stitch",
       [](design::Design& d) { add_line(d, {{0, 0}, {5, 0}}, 0, Style::Bean); },
       {{0, 0, J, 0, Trv},     {0, 0, S, 0, Top},     {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},
        {6, 0, S, 0, Tie_},    {0, 0, S, 0, Tie_},    {25, 0, S, 0, Top},    {0, 0, S, 0, Top},
        {25, 0, S, 0, Top},    {50, 0, S, 0, Top},    {25, 0, S, 0, Top},    {50, 0, S, 0, Top},
        {44, 0, S, 0, Tie_},   {50, 0, S, 0, Tie_},   {44, 0, S, 0, Tie_},   {50, 0, S, 0, Tie_},
        {50, 0, T, 0, Tie_},   {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      // Ties lie along the slanted zigzag legs.
      {"zigzag line",
       [](design::Design& d) { add_line(d, {{0, 0}, {4, 0}}, 0, Style::Zigzag); },
       {{0, -15, J, 0, Trv},   {0, -15, S, 0, Top},   {2, -9, S, 0, Tie_},   {0, -15, S, 0, Tie_},
        {2, -9, S, 0, Tie_},   {0, -15, S, 0, Tie_},  {8, 15, S, 0, Top},    {16, -15, S, 0, Top},
        {24, 15, S, 0, Top},   {32, -15, S, 0, Top},  {40, 15, S, 0, Top},   {38, 9, S, 0, Tie_},
        {40, 15, S, 0, Tie_},  {38, 9, S, 0, Tie_},   {40, 15, S, 0, Tie_},  {40, 15, T, 0, Tie_},
        {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      // 6 mm between the blocks of a fill is more than the trim distance: the
      // precomputed walk is sewn instead of a trim.
      {"walk inside a fill over a long gap", fill_with_walk,
       {{20, 20, J, 0, Trv},   {20, 20, S, 0, Top},   {20, 26, S, 0, Tie_},  {20, 20, S, 0, Tie_},
        {20, 26, S, 0, Tie_},  {20, 20, S, 0, Tie_},  {20, 100, S, 0, Top},  {20, 180, S, 0, Top},
        {35, 185, S, 0, Trv},  {50, 190, S, 0, Trv},  {65, 185, S, 0, Trv},  {80, 180, S, 0, Trv},
        {80, 100, S, 0, Top},  {80, 20, S, 0, Top},   {80, 20, T, 0, Tie_},  {0, 0, J, -1, Trv},
        {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},

      {"no hidden travel: the fill trims instead of walking",
       [](design::Design& d) {
         // The walk is still set on the second block but not used. The first column ends in a bare
         // trim, a 6 mm jump leads to (80, 180), and the second column now gets a tie-in, which
         // the walked version did not need.
         d.sewing.hidden_travel = false;
         fill_with_walk(d);
       },
       {{20, 20, J, 0, Trv},   {20, 20, S, 0, Top},   {20, 26, S, 0, Tie_},  {20, 20, S, 0, Tie_},
        {20, 26, S, 0, Tie_},  {20, 20, S, 0, Tie_},  {20, 100, S, 0, Top},  {20, 180, S, 0, Top},
        {20, 180, T, 0, Tie_}, {80, 180, J, 0, Trv},  {80, 180, S, 0, Top},  {80, 174, S, 0, Tie_},
        {80, 180, S, 0, Tie_}, {80, 174, S, 0, Tie_}, {80, 180, S, 0, Tie_}, {80, 100, S, 0, Top},
        {80, 20, S, 0, Top},   {80, 20, T, 0, Tie_},  {0, 0, J, -1, Trv},    {0, 0, E, -1, Tie_}},
       {"Black"}, {0}, {}},
  };
  return all;
}

// Builds the scenario's design, plans it and compares the result record by record, then its
// colours, threads and stops.
void expect_plan(const Scenario& sc) {
  // Adds the scenario's name to every failure reported below, since the row index alone would not
  // tell which table is meant.
  SCOPED_TRACE(sc.name);
  design::Design d;
  sc.make(d);
  lettering::FontCache fonts;
  // Must come before assembling, which is handed only the design and its sewing settings, not the
  // fonts.
  stitch::ensure_cache(d, fonts);  // fills objects whose blocks were not set by hand
  const auto p = stitch::plan::assemble(d, d.sewing).value();
  // Checked with the limits derived from this design's own settings, so the scenario with a 5 mm
  // longest move is held to that value. A plan that breaks the general rules ends the test before
  // the comparison.
  ASSERT_TRUE(stitch_test::check_plan(p, stitch::plan::Asm::for_sewing(d.sewing).split));
  // Fatal on purpose: the loop below uses one index for both lists and would run past the end of a
  // shorter plan.
  ASSERT_EQ(p.stitches.size(), sc.rows.size());
  for (std::size_t i = 0; i < sc.rows.size(); ++i) {
    const Row& r = sc.rows[i];
    // Not fatal, so one run shows every record that differs.
    EXPECT_EQ(p.stitches[i], (stitch::Stitch{r.x, r.y, r.cmd})) << "stitch " << i;
    EXPECT_EQ(p.meta[i], (stitch::Meta{r.object, r.stage})) << "record " << i;
  }
  // Only the labels of the colours are compared, which keeps the tables free of their other
  // properties.
  std::vector<std::string> labels;
  for (const auto& c : p.colors) labels.push_back(c.label);
  EXPECT_EQ(labels, sc.colors);
  EXPECT_EQ(p.threads, sc.threads);
  EXPECT_EQ(p.stops, sc.stops);
}

class AssembleScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(AssembleScenario, StitchByStitch) { expect_plan(GetParam()); }

// Makes one test of each scenario, so a new entry in the table needs no further code.
INSTANTIATE_TEST_SUITE_P(Plans, AssembleScenario, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& row) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, while the scenario names hold spaces and punctuation. They
                           // must also stay distinct once converted, as duplicate test names are
                           // rejected.
                           return test_support::param_name(row.param.name);
                         });

}  // namespace
