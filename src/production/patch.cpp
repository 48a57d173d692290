#include "production/patch.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "lettering/fields.hpp"
#include "polyops/polyops.hpp"
#include "shapes/shapes.hpp"
#include "stitch/generate.hpp"

namespace production {

namespace {

using design::params::Params;
using design::params::Style;

// The tack-down sits this fraction of the border width inside the edge, so
// the border satin covers it with room to spare.
constexpr double TACK_INSET_OF_BORDER = 0.45;
// The cover satin is left to the border object; these are the base's own
// settings for its tack-down zigzag and its unused cover.
constexpr double PATCH_TACK_WIDTH_MM = 1.2;
constexpr double PATCH_COVER_WIDTH_MM = 3.0;
constexpr double PATCH_FRAME_OUT_MM = 60.0;

design::params::Applique base_applique(const PatchTemplate& patch) {
  design::params::Applique a;
  a.placement = true;
  a.tack = design::params::Tack::Zigzag;
  a.tack_inset = TACK_INSET_OF_BORDER * patch.border;
  a.tack_width = PATCH_TACK_WIDTH_MM;
  a.cut_offset = 0.0;
  a.cover = false;
  a.cover_width = PATCH_COVER_WIDTH_MM;
  a.frame_out = false;
  a.frame_out_mm = PATCH_FRAME_OUT_MM;
  a.precut = patch.precut;
  return a;
}

// Satin defaults for the border width: the spacing and underlay follow it.
Params border_params(double border) {
  Params p = Params::for_style(Style::Satin);
  p.width = border;
  p.apply_style_defaults(Style::Satin);
  return p;
}

void mark_patch_part(design::Design& design, std::uint64_t id, std::uint64_t group, const PatchTemplate& patch,
                     std::string_view part) {
  design::EmbObject* obj = design.find(id);
  assert(obj != nullptr);
  obj->group = group;
  obj->seq.locked = true;
  obj->spec = patch.spec;
  obj->name = "Patch " + std::string(part);
}

// The union of the boxes of a cell's objects; empty when none has extent.
geom::BBox cell_box(const design::Design& cell) {
  geom::BBox box;
  for (const design::EmbObject& obj : cell.objects) box.extend(design::object_bbox(obj));
  return box;
}

// Grid positions are whole cells apart: one pitch per column and per row.
struct Pitch {
  double x = 0.0;
  double y = 0.0;
};

Pitch grid_pitch(const std::vector<geom::BBox>& boxes, double gap) {
  double w = 0.0;
  double h = 0.0;
  for (const geom::BBox& b : boxes) {
    w = std::max(w, b.width());
    h = std::max(h, b.height());
  }
  return {w + gap, h + gap};
}

design::Design filled_copy(const design::Design& design, std::string_view field, std::string_view value) {
  design::Design copy = design;
  for (design::EmbObject& obj : copy.objects) fill_object(obj, field, value);
  return copy;
}

}  // namespace

PatchIds make_patch(design::Design& design, const PatchTemplate& patch, std::size_t thread, double cx, double cy) {
  const geom::Pt half{patch.width / 2.0, patch.height / 2.0};
  const geom::Pt centre{cx, cy};
  design::geometry::Nodes outline = shapes::outline(patch.spec, centre - half, centre + half);

  Params base = Params::for_style(Style::Applique);
  base.applique = base_applique(patch);
  PatchIds ids;
  ids.base = design.add_with(design::Area{{outline}}, Style::Applique, std::move(base), thread);
  ids.border = design.add_with(design::Path{std::move(outline), true}, Style::Satin, border_params(patch.border), thread);

  const std::uint64_t group = design.next_id++;
  mark_patch_part(design, ids.base, group, patch, "base");
  mark_patch_part(design, ids.border, group, patch, "border");
  return ids;
}

void fill_object(design::EmbObject& obj, std::string_view field, std::string_view value) {
  design::Text* text = obj.shape.get_if<design::Text>();
  if (!text) return;
  std::string filled = lettering::fill_fields(text->lettering.text, {{std::string(field), std::string(value)}});
  // Lettering without the field keeps its stitches: copies share them.
  if (filled == text->lettering.text) return;
  text->lettering.text = std::move(filled);
  obj.invalidate();
}

std::vector<std::pair<std::string, design::Design>> per_value(const design::Design& design, std::string_view field,
                                                              const std::vector<std::string>& values) {
  std::vector<std::pair<std::string, design::Design>> copies;
  copies.reserve(values.size());
  for (const std::string& value : values) {
    design::Design copy = filled_copy(design, field, value);
    copy.name = design.name + " \u2013 " + value;
    copies.emplace_back(value, std::move(copy));
  }
  return copies;
}

namespace {

// The stitches of every cell, made in one pass so that the cells' objects are
// generated side by side. The grid's points count against one budget, as its
// plan's do; a grid past it is refused when it is assembled.
void make_stitches(std::vector<design::Design>& cells, lettering::FontCache& fonts) {
  design::Design all;
  for (design::Design& cell : cells) {
    for (design::EmbObject& obj : cell.objects) all.objects.push_back(std::move(obj));
  }
  (void)stitch::ensure_cache(all, fonts);
  std::size_t k = 0;
  for (design::Design& cell : cells) {
    for (design::EmbObject& obj : cell.objects) obj = std::move(all.objects[k++]);
  }
}

}  // namespace

design::Design grid(const design::Design& design, const Personalize& request, lettering::FontCache& fonts) {
  design::Design result = design;
  result.objects.clear();

  std::vector<design::Design> cells;
  cells.reserve(request.values.size());
  for (const std::string& value : request.values) cells.push_back(filled_copy(design, request.field, value));
  make_stitches(cells, fonts);
  std::vector<geom::BBox> boxes;
  boxes.reserve(cells.size());
  for (const design::Design& cell : cells) boxes.push_back(cell_box(cell));

  const Pitch pitch = grid_pitch(boxes, request.gap);
  const std::size_t columns = std::max<std::size_t>(request.columns, 1);
  const std::size_t rows = (cells.size() + columns - 1) / columns;
  const geom::Pt first{-static_cast<double>(columns - 1) * pitch.x / 2.0,
                       -static_cast<double>(rows - 1) * pitch.y / 2.0};

  for (std::size_t i = 0; i < cells.size(); ++i) {
    const geom::Pt at{first.x + static_cast<double>(i % columns) * pitch.x,
                      first.y + static_cast<double>(i / columns) * pitch.y};
    // A cell with no extent has no centre to move; it stays where it is.
    // Whole grid steps: cells that share a letter share the work of growing and shrinking its covers.
    const geom::Pt shift = boxes[i].is_empty() ? geom::Pt{0.0, 0.0} : polyops::on_grid(at - boxes[i].centre());
    const std::uint64_t group = result.next_id++;
    for (design::EmbObject& obj : cells[i].objects) {
      obj.id = result.next_id++;
      obj.translate(shift);
      obj.group = group;
      result.objects.push_back(std::move(obj));
    }
  }
  result.name = design.name + " \u2013 grid of " + std::to_string(request.values.size());
  return result;
}

}  // namespace production
