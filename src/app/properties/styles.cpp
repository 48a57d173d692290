// Stitch-type tiles, saved styles, the multi-selection settings and the
// shape card's summaries.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "geom/geom.hpp"
#include "polyops/polyops.hpp"
#include "production/presets.hpp"
#include "ui/icons.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using design::params::Style;
using ui::theme::hex;
using ui::theme::Rgba;

// Tiles: side between 26 and 34 points in a 32-point strip with a 2-point rim.
constexpr float TILE_MIN = 26, TILE_MAX = 34, STRIP_H = 32, STRIP_RIM = 2, STRIP_RADIUS = 7;
// The focus radius is the tile radius plus the growth, 6 + 2 = 8, which keeps the ring's corners
// parallel to the tile's. Change the three together.
constexpr float TILE_RADIUS = 6, FOCUS_RADIUS = 8, FOCUS_GROW = 2, FOCUS_WIDTH = 2, PICTOGRAM = 24;

// `outline` is read only when `outlined` is true, which is why the dark set can leave it empty.
struct TileColours {
  Rgba track, selected, hovered, focus, outline;
  bool outlined;
};
constexpr TileColours LIGHT_TILES{hex(0xe4e9f0), hex(0xffffff), hex(0xeaeef3), hex(0x8a5a0a), hex(0xd2d9e2), true};
constexpr TileColours DARK_TILES{hex(0x151a24), hex(0x283143), hex(0x1d2431), hex(0xd9a441), {}, false};

// Two values further apart than this differ.
constexpr double MIXED_TOLERANCE = 1e-9;

// For computed doubles, where an exact comparison could report a rounding error as a difference.
bool differs(double a, double b) { return std::abs(a - b) > MIXED_TOLERANCE; }

// A guided object that has its own guide is left out, since its rows follow the curve; without a
// guide it counts like the other three styles.
bool can_set_direction(const design::EmbObject& o) {
  const bool styled = o.style == Style::Tatami || o.style == Style::SatinFill || o.style == Style::Guided ||
                      o.style == Style::Motif;
  return styled && !(o.style == Style::Guided && o.guide);
}

bool angled(Style s) { return s == Style::Tatami || s == Style::SatinFill || s == Style::Guided || s == Style::Motif; }

double dist(geom::Pt a, geom::Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// The switch has no default, so compilers can warn when a new style lacks a text. tile_tooltip
// puts the text after the style's label with its first letter lowered, so new texts should read
// well that way.
std::string_view style_description(Style s) {
  switch (s) {
    case Style::Run: return "A single line of stitches: outlines and fine detail.";
    case Style::Bean: return "Each stitch sewn three times: a bold outline that stands up.";
    case Style::Zigzag: return "An open zigzag along the line.";
    case Style::Satin: return "Close stitches across a column: borders and lettering.";
    case Style::Tatami: return "Rows of running stitches with staggered breaks: the strong fill for large areas.";
    case Style::SatinFill: return "Long, shiny stitches straight across the shape: small areas.";
    case Style::Contour: return "Rows that follow the outline inward.";
    case Style::Guided: return "Rows that bend along a guide curve you draw.";
    case Style::Motif: return "Rows of a repeating pattern.";
    case Style::Stipple: return "A meandering line that never crosses itself.";
    case Style::Applique: return "A fabric piece: placement line, tack-down and a cover satin.";
  }
  return "";
}

// Shares the width left inside the rim among the tiles, then clamps. For 300 points, 11 tiles get
// 296 / 11, about 26.9; 4 tiles would get 74 and are held at 34; 20 would get 14.8 and are held at
// 26, which makes the strip wider than the space available. A count of zero is treated as one to
// avoid dividing by zero.
float tile_side(float available, std::size_t count) {
  const float n = static_cast<float>(std::max<std::size_t>(count, 1));
  return std::clamp((available - 2 * STRIP_RIM) / n, TILE_MIN, TILE_MAX);
}

std::string tile_tooltip(Style s) {
  const std::string_view label = design::params::style_label(s);
  const std::string sentence = fill("{} {}\nSwitching keeps the shape and regenerates the stitches.",
                                    {label, lower_first(style_description(s))});
  return fill("{}\n\n{}", {label, sentence});
}

// Returns the tile clicked in this frame, if any, and changes nothing itself. The whole strip is
// allocated as one item, and each tile is then placed by hand within it with its own hit area.
std::optional<Style> style_tiles(std::span<const Style> styles, std::optional<Style> current) {
  const TileColours& c = ui::theme::DARK_MODE ? DARK_TILES : LIGHT_TILES;
  const auto& p = ui::theme::palette();
  const float side = tile_side(ImGui::GetContentRegionAvail().x, styles.size());
  const float n = static_cast<float>(std::max<std::size_t>(styles.size(), 1));
  const w::Response strip = w::allocate(ImVec2(n * side + 2 * STRIP_RIM, STRIP_H), w::Sense::Hover);
  w::fill_rect(strip.min, strip.max, STRIP_RADIUS, c.track);
  std::optional<Style> picked;
  // Centres the tiles in the strip's height: a side of 26 starts (32 - 26) / 2 = 3 points down.
  const float top = strip.min.y + (STRIP_H - side) / 2;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const Style s = styles[i];
    const std::string_view label = design::params::style_label(s);
    // Tiles touch without gaps. With a side of 30, the third one starts 2 + 2 * 30 = 62 points
    // from the strip's left edge.
    const ImVec2 t0(strip.min.x + STRIP_RIM + static_cast<float>(i) * side, top), t1(t0.x + side, t0.y + side);
    ImGui::PushID("style");
    // The id is hashed from the label within the "style" scope, so two tiles with the same label
    // would share one identity.
    const w::Response r = w::interact(t0, t1, ImGui::GetID(label.data(), label.data() + label.size()), w::Sense::Click);
    ImGui::PopID();
    // An empty `current`, as for a selection of mixed styles, equals no style, so no tile is shown
    // as selected.
    const bool selected = current == s;
    w::name(r, w::Role::Button, label, selected);
    if (selected) {
      w::fill_rect(t0, t1, TILE_RADIUS, c.selected);
      if (c.outlined) w::stroke_inside(t0, t1, TILE_RADIUS, 1, c.outline);
    } else if (r.hovered) {
      w::fill_rect(t0, t1, TILE_RADIUS, c.hovered);
    }
    if (r.focus_visible) {
      w::stroke_outside(ImVec2(t0.x - FOCUS_GROW, t0.y - FOCUS_GROW), ImVec2(t1.x + FOCUS_GROW, t1.y + FOCUS_GROW),
                        FOCUS_RADIUS, FOCUS_WIDTH, c.focus);
    }
    const ImVec2 m = r.centre();
    const float h = PICTOGRAM / 2;
    // Drawn after the backgrounds because a draw list paints in call order; earlier, the selected
    // or hovered fill would cover the pictogram.
    ui::icons::paint_style(ImGui::GetWindowDrawList(), {m.x - h, m.y - h, m.x + h, m.y + h}, static_cast<int>(s),
                           selected || r.hovered ? p.strong_text : p.text);
    w::hover_text(r, tile_tooltip(s));
    if (r.clicked) picked = s;
  }
  return picked;
}

// Plain stitches are recognised by their shape, whatever `style` the object carries.
std::string_view object_kind_label(const design::EmbObject& object) {
  if (object.shape.is<design::Stitches>()) return "Plain stitches";
  return design::params::style_label(object.style);
}

// Keeps the styles that this kind of shape allows, built-in ones first and each group in its own
// order. Names aren't compared, so a saved style may appear beside a built-in one of the same
// name.
std::vector<production::SavedStyle> offered_styles(const std::vector<production::SavedStyle>& library,
                                                   design::ShapeKind kind) {
  std::vector<production::SavedStyle> out;
  auto offer = [&](const production::SavedStyle& s) {
    if (design::style_allowed(kind, s.style)) out.push_back(s);
  };
  for (const auto& s : production::builtin_styles()) offer(s);
  for (const auto& s : library) offer(s);
  return out;
}

// True when something other than white space is present. The set of characters must match the one
// save_style trims, or a name accepted here could be stored empty.
bool can_save(std::string_view name) {
  return name.find_first_not_of(" \t\r\n\f\v") != std::string_view::npos;
}

// Edits `name` in place and reports the rest: a copy of the style that was clicked, and whether
// saving was asked for. Storing is left to the caller.
SavedOutcome saved_styles_body(const std::vector<production::SavedStyle>& offered, std::string& name) {
  SavedOutcome out;
  faint_note("Reusable settings. Built-in styles first, then yours.");
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const auto& s = offered[i];
    wrap_next(small_button_width(s.name), i == 0);
    // The index serves as the id because two offered styles may have the same name, and their
    // buttons would otherwise clash.
    ImGui::PushID(static_cast<int>(i));
    if (small_button(s.name, true, design::params::style_label(s.style))) out.picked = s;
    ImGui::PopID();
  }
  constexpr float SAVE_FIELD_MIN = 120, SAVE_BUTTON_ROOM = 60;
  // With 300 points available the field takes 240 and leaves 60 for the button. With 150 it stays
  // at its minimum of 120, and wrap_next decides where the button goes.
  ImGui::SetNextItemWidth(std::max(SAVE_FIELD_MIN, ImGui::GetContentRegionAvail().x - SAVE_BUTTON_ROOM));
  w::text_field("##style_name", "Name these settings", name);
  // The hint shows while the field is empty and not being typed in. These calls ask about the last
  // item, so no widget may come between the text field and this block.
  if (name.empty() && !ImGui::IsItemActive()) {
    const ImVec2 at(ImGui::GetItemRectMin().x + ImGui::GetStyle().FramePadding.x,
                    ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y);
    ImGui::GetWindowDrawList()->AddText(at, w::col(ui::theme::palette().weak_text), "Name these settings");
  }
  wrap_next(small_button_width("Save"), false);
  if (small_button("Save", can_save(name))) out.save = true;
  return out;
}

// Names are unique in the list afterwards: a style of the same name is replaced, and the new one
// goes to the end instead of taking the old place.
void store_style(std::vector<production::SavedStyle>& styles, production::SavedStyle style) {
  std::erase_if(styles, [&](const production::SavedStyle& s) { return s.name == style.name; });
  styles.push_back(std::move(style));
}

// Returns the trimmed name, or a message when writing the library fails. In that case the style is
// already in `library.styles` and stays there, and `name` has been cleared.
std::expected<std::string, std::string> save_style(production::Library& library, const design::EmbObject& object,
                                                   std::string& name) {
  const std::size_t first = name.find_first_not_of(" \t\r\n\f\v");
  const std::size_t last = name.find_last_not_of(" \t\r\n\f\v");
  // For "  Leaf " the first and last characters kept are 2 and 5, so 4 characters are copied. A
  // blank name has no first character and gives an empty string, which can_save is there to rule
  // out beforehand.
  const std::string trimmed = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  name.clear();
  store_style(library.styles, production::SavedStyle{trimmed, object.style, object.params});
  if (auto r = library.save(); !r) return std::unexpected("Couldn't save the library: " + r.error());
  return trimmed;
}

bool has_underlay_card(Style s) {
  switch (s) {
    case Style::Satin:
    case Style::Tatami:
    case Style::SatinFill:
    case Style::Contour:
    case Style::Guided:
    case Style::Motif:
    case Style::Stipple: return true;
    default: return false;
  }
}

// Compares before validating, so an untouched object keeps its stitches even if validation would
// adjust its values. `working` is taken by value and can be corrected without touching the
// caller's copy. Returns whether the object was changed.
bool write_back(design::EmbObject& object, Params working, const Params& reference) {
  if (working == reference) return false;
  working.validate();
  object.params = std::move(working);
  object.invalidate();
  return true;
}

Mixed Mixed::of(std::span<const Params> ps) {
  Mixed m;
  for (std::size_t i = 1; i < ps.size(); ++i) {
    const Params& a = ps[i - 1];
    const Params& b = ps[i];
    m.spacing |= differs(a.spacing, b.spacing);
    m.angle |= differs(a.angle, b.angle);
    m.stitch_len |= differs(a.stitch_len, b.stitch_len);
    m.width |= differs(a.width, b.width);
    m.pull_comp |= differs(a.pull_comp, b.pull_comp);
    m.pull_pct |= differs(a.pull_pct, b.pull_pct);
    m.overlap |= differs(a.overlap, b.overlap);
    m.max_len |= differs(a.max_len, b.max_len);
    m.min_len |= differs(a.min_len, b.min_len);
    m.motif_scale |= differs(a.motif_scale, b.motif_scale);
    // The corner and the motif are choices rather than measurements, so they are compared exactly,
    // without the tolerance.
    m.corner |= a.corner != b.corner;
    m.motif |= a.motif != b.motif;
  }
  return m;
}

IdSet::IdSet(std::span<const std::uint64_t> ids) : sorted(ids.begin(), ids.end()) { std::ranges::sort(sorted); }

// The binary search relies on `sorted` being in ascending order, as the constructor leaves it. Ids
// appended later would have to be sorted in.
bool IdSet::has(std::uint64_t id) const { return std::ranges::binary_search(sorted, id); }

// The result follows the design's order, so the first target is the earliest in sewing and not the
// first one clicked. The pointers lead into `design.objects` and become invalid when that vector
// grows or is reordered.
std::vector<design::EmbObject*> multi_targets(design::Design& design, std::span<const std::uint64_t> selection) {
  std::vector<design::EmbObject*> out;
  const IdSet chosen(selection);
  for (design::EmbObject& o : design.objects) {
    if (!chosen.has(o.id)) continue;
    // Manual objects and plain stitches are left out even when selected, so settings for the whole
    // selection never reach them.
    if (o.manual || o.shape.is<design::Stitches>()) continue;
    out.push_back(&o);
  }
  return out;
}

std::size_t direction_count(std::span<design::EmbObject* const> targets) {
  return static_cast<std::size_t>(std::ranges::count_if(targets, [](const design::EmbObject* o) {
    return can_set_direction(*o);
  }));
}

// A count of 1 gives "1 selected object" and 3 gives "3 selected objects".
std::string multi_direction_note(std::size_t count) {
  return fill(
      "Sets the direction of the {} selected object{} that have one. Select objects of one stitch type to edit the "
      "rest of their settings.",
      {num(count), count == 1 ? "" : "s"});
}

// Copies only the settings that were touched, so targets keep their own values elsewhere. `edited`
// covers what a comparison misses: with spacings 0.4 and 0.5 the snapshot holds 0.4, and entering
// 0.4 leaves `working` equal to it, yet the flag still carries 0.4 to the second object. Returns
// false when there is nothing to write.
bool multi_write_back(std::span<design::EmbObject* const> targets, bool common_style, Params working,
                      const Params& snapshot, const Mixed& edited) {
  if (working == snapshot && !edited.any()) return false;
  // Runs before the fields are copied, so the targets receive validated values.
  working.validate();
  // Fields written when the working value differs from the first target's.
  auto when_changed = [&](auto member, Params& into) {
    if (working.*member != snapshot.*member) into.*member = working.*member;
  };
  // Fields written when edited or differing.
  auto when_edited = [&](auto member, bool flag, Params& into) {
    if (flag || working.*member != snapshot.*member) into.*member = working.*member;
  };
  for (design::EmbObject* o : targets) {
    Params& p = o->params;
    // Targets of different styles get none of these fields, as a setting changed for one style
    // shouldn't spread to another; the angle below is the exception.
    if (common_style) {
      when_changed(&Params::repeats, p);
      when_changed(&Params::bean, p);
      when_changed(&Params::width_end, p);
      when_changed(&Params::short_stitch, p);
      when_changed(&Params::gradient, p);
      when_changed(&Params::blend, p);
      when_changed(&Params::share, p);
      when_changed(&Params::seed, p);
      when_changed(&Params::foam, p);
      when_edited(&Params::stitch_len, edited.stitch_len, p);
      when_edited(&Params::width, edited.width, p);
      when_edited(&Params::spacing, edited.spacing, p);
      when_edited(&Params::pull_comp, edited.pull_comp, p);
      when_edited(&Params::pull_pct, edited.pull_pct, p);
      when_edited(&Params::max_len, edited.max_len, p);
      when_edited(&Params::min_len, edited.min_len, p);
      when_edited(&Params::corner, edited.corner, p);
      when_edited(&Params::overlap, edited.overlap, p);
      when_edited(&Params::motif, edited.motif, p);
      when_edited(&Params::motif_scale, edited.motif_scale, p);
    }
    // Stands outside the block above so that a mixed selection can still be given one direction.
    // Styles without an angle are skipped.
    if (angled(o->style)) when_edited(&Params::angle, edited.angle, p);
    o->invalidate();
  }
  return true;
}

// Counts the path's own nodes but measures the flattened line, so curves add their drawn length
// and not the straight distance between nodes.
std::string path_summary(const design::Path& path, bool inches) {
  const geom::Polyline pts = design::geometry::flatten(path.nodes, path.closed);
  double length = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) length += dist(pts[i - 1], pts[i]);
  // The loop covers the stretches between consecutive points, so a closed path still needs the one
  // from the last back to the first. For a triangle with sides 3, 4 and 5 the loop finds two sides
  // and this adds the third.
  if (path.closed && pts.size() > 1) length += dist(pts.back(), pts.front());
  return fill("{} points, {} long", {num(path.nodes.size()), length_text(length, inches)});
}

// Gives an empty string for a shape that isn't an area. The point count includes the holes' rings.
std::string area_summary(const design::EmbObject& object) {
  const auto* area = object.shape.get_if<design::Area>();
  if (!area) return {};
  std::size_t points = 0;
  for (const auto& ring : area->rings) points += ring.size();
  std::string holes;
  if (area->rings.size() > 1) {
    // The first ring is the outline and the others are holes. An outline of 8 points with one ring
    // of 4 inside reads "12 points, 1 hole". The check for more than one ring also keeps this
    // subtraction from wrapping when there are none.
    const std::size_t h = area->rings.size() - 1;
    holes = fill(", {} hole{}", {num(h), h == 1 ? "" : "s"});
  }
  return fill("{} points{}, {} mm²", {num(points), holes, w::fixed(polyops::area(object.rings()), 0)});
}

// The two edges are counted separately because they are separate lists and need not have the same
// number of points.
std::string column_summary(const design::Column& column) {
  return fill("Edges of {} and {} points", {num(column.left.size()), num(column.right.size())});
}

}  // namespace app::properties
