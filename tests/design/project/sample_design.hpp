/*
 * Builds one design in memory, with each object filled in as a local and then copied into the
 * design's list. A variant can therefore start as a copy of an earlier object and change only the
 * fields it is meant to vary. Settings that belong to the design as a whole follow once the list
 * is complete.
 */
#pragma once
// A design holding every shape kind and every optional record, for round trips.
#include "design/design.hpp"

namespace design::project::testing {

inline Design full_design() {
  using geometry::Node;
  using geometry::NodeKind;
  Design d;
  d.name = "Sampler \"A\"\twith\\escapes";

  Node smooth{{1.5, -2.0}, NodeKind::Smooth, geom::Pt{-1.0, 0.5}, geom::Pt{1.0, -0.5}};
  // A handle at (0, 0) is present, while std::nullopt means there is none; a round trip must not
  // merge the two.
  Node zero_handle{{3.0, 4.0}, NodeKind::Corner, geom::Pt{0.0, 0.0}, std::nullopt};
  EmbObject path;
  path.id = 1;
  path.name = "Running stitch 1";
  path.shape = Path{{Node::corner({0, 0}), smooth, zero_handle}, false};
  path.style = params::Style::Bean;
  path.params.row_shift = 0.5;
  path.params.width_end = 1.25;
  path.params.gradient = params::Gradient{0.3, 1.5};
  path.params.blend = 2;
  // This is 2^64 - 1, the largest 64-bit unsigned value; a reader that passed it through a double
  // would round it to 2^64.
  path.params.seed = 18446744073709551615ull;
  path.params.applique.tack = params::Tack::Double;
  path.params.underlay = {{params::UnderlayKind::Edge, 0.4, 2.0, 0.0, 2.5}};
  path.seq.tie_in = params::Tie::Lock;
  path.seq.trim = params::Trim::Never;
  path.seq.travel = params::Travel::Jump;
  path.seq.entry = geom::Pt{-10.0, 20.0};
  path.seq.exit = geom::Pt{1e-7, 1e16};
  path.group = 7;
  // The guide is set but empty, which differs from an unset optional and has to come back that
  // way.
  path.guide = geometry::Nodes{};
  d.objects.push_back(path);

  EmbObject area;
  area.id = 2;
  area.name = "Tatami fill 2";
  area.shape = Area{{{Node::corner({0, 0}), Node::corner({10, 0}), Node::corner({10, 10})},
                     {Node::corner({2, 2}), Node::corner({3, 2}), Node::corner({3, 3})}}};
  area.style = params::Style::Tatami;
  area.params = params::Params::for_style(params::Style::Tatami);
  area.color = 1;
  area.visible = false;
  area.spec = shapes::ShapeSpec{shapes::ShapeKind::Star, 6, 5, 0.5, true};
  area.group = 7;
  d.objects.push_back(area);

  EmbObject column;
  column.id = 3;
  column.name = "Satin 3";
  column.shape = Column{{Node::corner({0, 0}), Node::corner({0, 10})},
                        {Node::corner({3, 0}), Node::corner({3, 10})},
                        {Rung{geom::Pt{0, 5}, geom::Pt{3, 6}}}};
  column.style = params::Style::Satin;
  column.manual = std::vector<ManualStitch>{};
  d.objects.push_back(column);

  // The copy brings the empty manual list along, so the reset() below is what makes this the
  // column with no list at all.
  EmbObject bare_column = column;
  bare_column.id = 4;
  bare_column.shape = Column{{Node::corner({0, 0})}, {Node::corner({3, 0})}, {}};
  bare_column.manual.reset();
  d.objects.push_back(bare_column);

  Lettering arc;
  arc.text = "Hello\nWorld \xC3\xA9";
  arc.origin = {5.0, -5.0};
  arc.height = 12.5;
  arc.letter_spacing = -0.25;
  arc.line_spacing = 1.2;
  arc.rotation = 15.0;
  arc.font = "stitched:/fonts/Script";
  arc.align = Align::Center;
  arc.baseline = BaselineArc{60.0, true};
  arc.kerning = false;
  arc.glyphs = {{0, 0.5, -0.5, 1.0, 0.0}, {3, 0.0, 1.0, 1.25, -10.0}};
  EmbObject text;
  text.id = 5;
  text.name = "Lettering 5";
  text.shape = Text{arc};
  text.style = params::Style::SatinFill;
  text.color = 3;
  d.objects.push_back(text);

  Lettering plain;
  plain.text = "";
  plain.height = 10.0;
  // The copy keeps the name, style and color 3 of the arc text. Only id and shape change, and the
  // new lettering leaves its baseline and glyphs at their defaults.
  EmbObject text2 = text;
  text2.id = 6;
  text2.shape = Text{plain};
  d.objects.push_back(text2);

  EmbObject stitches;
  stitches.id = 7;
  stitches.name = "Stitches 7";
  stitches.shape = Stitches{{{{0, 0}, ManualCmd::Jump},
                             {{1, 0}, ManualCmd::Stitch},
                             {{1, 1}, ManualCmd::Trim},
                             {{2, 1}, ManualCmd::Stop}}};
  stitches.style = params::Style::Satin;
  stitches.manual = std::vector<ManualStitch>{{{0.5, 0.5}, ManualCmd::Jump}};
  d.objects.push_back(stitches);

  // Clearing the copy gives a stitches object with neither points nor a manual list, next to one
  // that has both.
  EmbObject empty_stitches = stitches;
  empty_stitches.id = 8;
  empty_stitches.shape = Stitches{};
  empty_stitches.manual.reset();
  d.objects.push_back(empty_stitches);

  d.threads.push_back(Thread{"Teal", {0, 128, 128}, "1234", "Brand", 6});
  d.hoop = Hoop{"Custom 126.5 \xC3\x97 200 mm", 126.5, 200.0, HoopShape::Cap};
  d.backdrop = Backdrop{"/art/logo.png", {1.0, 2.0}, 80.0, 0.35f, false};
  d.fabric = {10, 20, 30};
  d.info = Production{4294967295u, "notes", "denim", "cutaway", "ACME", 60};
  d.sewing = params::Sewing{2.5, 10.0, false, true, 0.5, false};
  // Ids 1 to 8 are taken above, so another object would use 9 and move this to 10.
  d.next_id = 9;
  return d;
}

}  // namespace design::project::testing
