/*
 * Supplies the built-in starting values for styles, fabrics, stabilizers, thread weights, patches
 * and machines. Each function builds a new vector from constants, so callers may change what they
 * get without affecting later calls. Most rows are filled by position, so their values must follow
 * the field order of the struct; two swapped numbers or flags would still compile.
 */
#include "production/presets.hpp"

#include <initializer_list>

namespace production {

namespace {

using design::params::Params;
using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;

UnderlayLayer layer(UnderlayKind kind, double inset, double spacing, double angle, double stitch_len) {
  return {kind, inset, spacing, angle, stitch_len};
}

// The style's default parameters changed by `edit`; a non-empty `underlay`
// replaces the default layers.
template <class Edit>
SavedStyle style(const char* name, Style s, Edit&& edit, std::initializer_list<UnderlayLayer> underlay = {}) {
  // The order is what makes a preset: defaults first, then the edit, then the underlay. An empty
  // list keeps the style's default layers, as for "Dense tatami", so this helper cannot ask for no
  // underlay through the list.
  Params p = Params::for_style(s);
  edit(p);
  if (underlay.size() != 0) p.underlay.assign(underlay);
  return {name, s, std::move(p)};
}

}  // namespace

// Changing the width here does not recompute what depends on it, as border_params does for a patch
// through apply_style_defaults. The two presets that set a width therefore also give their own
// spacing and underlay.
std::vector<SavedStyle> builtin_styles() {
  using K = UnderlayKind;
  return {
      style("Small text satin (4\u20137 mm)", Style::SatinFill,
            [](Params& p) { p.spacing = 0.42, p.pull_comp = 0.12; }, {layer(K::Center, 0.2, 2.0, 0, 2.0)}),
      style("Lettering satin (8\u201325 mm)", Style::SatinFill,
            [](Params& p) { p.spacing = 0.38, p.pull_comp = 0.18; },
            {layer(K::Edge, 0.3, 2.0, 0, 2.5), layer(K::Zigzag, 0.5, 2.0, 0, 2.5)}),
      style("Bold satin border", Style::Satin, [](Params& p) { p.width = 4.0, p.spacing = 0.35; },
            {layer(K::Edge, 0.4, 2.0, 0, 2.5), layer(K::Zigzag, 0.5, 2.0, 0, 2.5)}),
      style("Light tatami", Style::Tatami, [](Params& p) { p.spacing = 0.55; }, {layer(K::Edge, 0.4, 2.0, 0, 2.5)}),
      style("Dense tatami", Style::Tatami, [](Params& p) { p.spacing = 0.38; }),
      style("Cap front tatami", Style::Tatami, [](Params& p) { p.pull_comp = 0.25, p.angle = 90; },
            {layer(K::Edge, 0.4, 2.0, 0, 2.5), layer(K::Fill, 0.5, 2.0, 90, 3.0)}),
      style("Bean outline", Style::Bean, [](Params& p) { p.stitch_len = 2.2; }),
      style("3D foam satin", Style::Satin, [](Params& p) { p.width = 5.0, p.spacing = 0.22, p.foam = true; },
            {layer(K::Center, 0.0, 2.0, 0, 2.0)}),
      style("Stipple background", Style::Stipple, [](Params& p) { p.stitch_len = 2.5, p.spacing = 2.5; }),
  };
}

// After the name come pull compensation in mm, the spacing factor, extra underlay and topping. The
// factor works against intuition: 1.1 turns a 0.40 mm spacing into 0.44 mm, which is lighter,
// while 0.95 gives 0.38 mm, which is denser.
std::vector<FabricPreset> builtin_fabrics() {
  return {
      {"Woven cotton", 0.15, 1.0, false, false, "Medium tearaway", "Stable woven; standard settings."},
      {"Twill / cap front", 0.2, 1.0, false, false, "Cap backing (tearaway)", "Sew caps centre-out, bottom-up."},
      {"Knit polo", 0.3, 1.1, true, false, "No-show mesh cutaway",
       "Knits stretch: lighter density, more underlay, cutaway backing."},
      {"Fleece / towel", 0.25, 0.95, true, true, "Cutaway + water-soluble topping",
       "Topping keeps stitches above the pile."},
      {"Denim / canvas", 0.15, 1.0, false, false, "Medium tearaway", "Use a 75/11 sharp needle."},
      {"Patch twill", 0.2, 0.95, false, false, "Heavy tearaway or heat-away", "Dense border to seal the edge."},
      {"Performance stretch", 0.35, 1.15, true, false, "Fusible no-show mesh",
       "Very stretchy: light fills, ballpoint needle."},
  };
}

// These names are not keys for the fabrics' stabilizer text: "Medium tearaway" there is "Tearaway
// (medium)" here, so a lookup by equality would miss it.
std::vector<StabilizerPreset> builtin_stabilizers() {
  return {
      {"Tearaway (medium)", "Stable wovens, caps, towels with topping."},
      {"Cutaway (2.5 oz)", "Knits and anything that stretches; stays in the garment."},
      {"No-show mesh cutaway", "Light knits and polos; doesn't show through."},
      {"Water-soluble topping", "On top of towels, fleece and velvet so stitches don't sink."},
      {"Heat-away / water-soluble backing", "Free-standing lace and patches with clean edges."},
      {"Sticky / adhesive tearaway", "Hooping precut blanks, collars and hard-to-hoop items."},
  };
}

// The middle value runs against the weight number, since a higher weight is a finer thread: 30 wt
// has 1.2, 40 wt has 1.0 and 60 wt has 0.8.
std::vector<ThreadPreset> builtin_thread_weights() {
  return {
      {"40 wt polyester (Richword Selected)", 1.0, 40},
      {"60 wt (fine lettering)", 0.8, 60},
      {"30 wt (bold)", 1.2, 30},
  };
}

std::vector<PatchTemplate> builtin_patches() {
  // Every template has a 4 mm border and a precut blank.
  constexpr double BORDER_MM = 4.0;
  // BORDER_MM has to stay constexpr, because the lambda reads it without capturing it. With this
  // border make_patch sets the tack-down 0.45 × 4.0 = 1.8 mm inside the edge.
  auto patch = [](const char* name, shapes::ShapeKind kind, double w, double h) {
    const shapes::ShapeSpec spec{kind, 6, 5, 0.4, false};
    return PatchTemplate{name, spec, w, h, BORDER_MM, true};
  };
  using shapes::ShapeKind;
  // Sizes are the inch names in whole millimetres: 4 × 2.5 in is 101.6 × 63.5, stored as 102 × 64.
  // A regular hexagon 76 mm across its corners measures 76 × 0.866 = 65.8 mm across its flats,
  // hence 66.
  return {
      patch("Round 3 in (76 mm)", ShapeKind::Ellipse, 76.0, 76.0),
      patch("Oval 4 \u00d7 2.5 in", ShapeKind::Ellipse, 102.0, 64.0),
      patch("Rectangle 3.5 \u00d7 2 in", ShapeKind::Rect, 89.0, 51.0),
      patch("Hexagon 3 in", ShapeKind::Polygon, 76.0, 66.0),
  };
}

// The third value is the needle count. Given to needle_plan, a count of 1 puts every thread that
// is not pinned on needle 1, while 15 lets free threads spread over the needles not taken.
std::vector<MachinePreset> machines() {
  using formats::Format;
  return {
      {"Poolin EOX (15 needles)", 1000, 15, Format::Dst},
      {"Poolin EOC05 / 06 / 07", 800, 1, Format::Dst},
      {"Brother / Baby Lock", 800, 1, Format::Pes},
      {"Janome / Elna", 800, 1, Format::Jef},
      {"Tajima / other multi-needle", 1000, 15, Format::Dst},
      {"Bernina / Melco", 800, 1, Format::Exp},
  };
}

}  // namespace production
