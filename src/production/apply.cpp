#include "production/apply.hpp"

#include <algorithm>

namespace production {

namespace {

using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;

// The weight a design without one is sewn in.
constexpr std::uint16_t DEFAULT_THREAD_WEIGHT = 40;

// The fill layer a fabric that needs more support adds under open fills.
constexpr UnderlayLayer EXTRA_UNDERLAY{UnderlayKind::Fill, 0.5, 2.0, 90.0, 3.0};

// Running, bean and zigzag lines have no row spacing to adjust.
bool is_thin_line(Style s) { return s == Style::Run || s == Style::Bean || s == Style::Zigzag; }

// Fills that sew rows far enough apart to need the extra underlay.
bool takes_extra_underlay(Style s) { return s == Style::Tatami || s == Style::Contour || s == Style::Guided; }

bool hand_edited(const design::EmbObject& obj) { return obj.manual.has_value(); }

// The spacing scaled and kept within the limits; a factor that gives no
// number leaves the spacing as it was.
double scaled_spacing(double spacing, double factor) {
  double v = spacing * factor;
  design::params::clamp_or(v, MIN_SPACING_MM, MAX_SPACING_MM, spacing);
  return v;
}

bool has_fill_underlay(const design::params::Params& p) {
  return std::ranges::any_of(p.underlay, [](const UnderlayLayer& l) { return l.kind == UnderlayKind::Fill; });
}

// The spacing factor of a thread weight number: the first built-in weight's,
// or 1 for a weight no built-in has.
double weight_factor(std::uint16_t weight) {
  for (const ThreadPreset& t : builtin_thread_weights()) {
    if (t.weight == weight) return t.factor;
  }
  return 1.0;
}

}  // namespace

bool apply_style(design::EmbObject& obj, const SavedStyle& style) {
  if (!design::style_allowed(obj.shape.kind(), style.style)) return false;
  obj.style = style.style;
  obj.params = style.params;
  obj.invalidate();
  return true;
}

void apply_fabric(design::Design& design, const FabricPreset& fabric) {
  for (design::EmbObject& obj : design.objects) {
    if (obj.shape.is<design::Stitches>() || hand_edited(obj)) continue;
    if (!is_thin_line(obj.style)) {
      obj.params.spacing = scaled_spacing(obj.params.spacing, fabric.density);
      obj.params.pull_comp = fabric.pull_comp;
    }
    if (fabric.extra_underlay && takes_extra_underlay(obj.style) && !has_fill_underlay(obj.params)) {
      obj.params.underlay.push_back(EXTRA_UNDERLAY);
    }
    obj.invalidate();
  }
  design.info.fabric = fabric.name;
  if (design.info.stabilizer.empty()) design.info.stabilizer = fabric.stabilizer;
}

std::uint16_t thread_weight_of(const design::Production& info) {
  return info.thread_weight == 0 ? DEFAULT_THREAD_WEIGHT : info.thread_weight;
}

void apply_thread_weight(design::Design& design, const ThreadPreset& weight) {
  const std::uint16_t old_weight = thread_weight_of(design.info);
  const double factor = weight.factor / weight_factor(old_weight);
  for (design::EmbObject& obj : design.objects) {
    if (is_thin_line(obj.style) || hand_edited(obj)) continue;
    obj.params.spacing = scaled_spacing(obj.params.spacing, factor);
    obj.invalidate();
  }
  design.info.thread_weight = weight.weight;
}

}  // namespace production
