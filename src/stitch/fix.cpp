#include <type_traits>

#include "stitch/diagnostics.hpp"

namespace stitch::diagnostics {
namespace {

// Writes a stitch parameter unchanged (not clamped) and drops the object's
// caches so that its stitches are regenerated.
void set_param(design::Design& d, std::uint64_t id, double design::params::Params::*field, double mm) {
  design::EmbObject* o = d.find(id);
  if (!o) return;
  o->params.*field = mm;
  o->invalidate();
}

void trim_before(design::Design& d, std::uint64_t id) {
  auto& objs = d.objects;
  for (std::size_t i = 0; i < objs.size(); ++i) {
    if (objs[i].id != id) continue;
    // The trim after the previous object; the first object trims after itself.
    objs[i == 0 ? 0 : i - 1].seq.trim = design::params::Trim::Always;
    return;
  }
}

void centre_in_hoop(design::Design& d) {
  geom::BBox all;
  for (const auto& o : d.objects) all.extend(design::object_bbox(o));
  // Without a box there is no centre: moving by it would corrupt every object.
  if (all.is_empty()) return;
  const geom::Pt c = all.centre();
  for (auto& o : d.objects) o.translate(-c);
}

}  // namespace

void apply(design::Design& design, const Fix& fix) {
  std::visit(
      [&](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, SetMinLen>) {
          set_param(design, f.object, &design::params::Params::min_len, f.mm);
        } else if constexpr (std::is_same_v<F, SetMaxLen>) {
          set_param(design, f.object, &design::params::Params::max_len, f.mm);
        } else if constexpr (std::is_same_v<F, SetSpacing>) {
          set_param(design, f.object, &design::params::Params::spacing, f.mm);
        } else if constexpr (std::is_same_v<F, TrimBefore>) {
          trim_before(design, f.object);
        } else {
          static_assert(std::is_same_v<F, CentreInHoop>);
          centre_in_hoop(design);
        }
      },
      fix);
}

}  // namespace stitch::diagnostics
