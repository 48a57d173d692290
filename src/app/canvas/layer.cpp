// The stitch layer: the plan's stitch and needle meshes kept between frames,
// and their picture where the window keeps one.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "app/canvas/cache.hpp"
#include "ui/layer.hpp"
#include "ui/theme.hpp"

namespace app::canvas {
namespace {

// Room the meshes hold around the canvas on each side, as a share of its
// size: the picture is painted again after a pan within it without remaking
// the meshes.
constexpr float HOLD_SHARE = 0.5f;
// Room the picture holds around the canvas on each side, as a share of its
// size: none, since a software renderer's painting costs by the pixel; a pan
// shows the stitches beyond the canvas once it comes to rest.
constexpr float PICTURE_SHARE = 0.0f;

// Quads of the stitch mesh painted into its picture per frame: a software
// renderer paints about this many thread quads in a tenth of a second, so a
// frame stays well under a second while a million-stitch picture is painted
// over a few frames.
constexpr std::size_t QUADS_PER_FRAME = 100'000;
// The same bound for stroked outlines, in triangle indices: their feathered
// edges cost the software renderer about two and a half times a thread
// quad's six indices.
constexpr std::size_t INDICES_PER_FRAME = 250'000;

// What the meshes depend on besides the plan and the region.
struct Inputs {
  float zoom = 0;
  std::size_t limit = 0;
  bool jumps = false, shading = false, stage_colours = false;
  float merge_below = 0;
  bool stitches = false, needles = false;
  bool operator==(const Inputs&) const = default;
};

// A region relative to the design origin.
struct Region {
  ImVec2 min{0, 0}, max{0, 0};
  bool holds(const Region& r) const { return r.min.x >= min.x && r.min.y >= min.y && r.max.x <= max.x && r.max.y <= max.y; }
};

// A picture being painted a part at a time: the view and list state it is
// painted at and how far the painting has come.
struct Repaint {
  ui::layer::Picture picture;
  View view;
  ListState made;
  std::size_t done = 0;
  bool active = false;
};

// A picture of a painting relative to the design origin, the view it was
// painted at, and the view of the frame before; the next picture is painted
// beside it while this one stays shown.
struct KeptPicture {
  ui::layer::Picture picture;
  View painted;
  bool current = false;
  bool shown = false;  // `picture` holds a finished painting
  View last;
  Repaint next;
};

struct Layer {
  // What the meshes were made from.
  std::vector<stitch::Stitch> stitches;
  std::vector<stitch::Meta> meta;  // kept with stage colours only
  std::vector<stitch::Rgb> colours;
  Inputs inputs;
  bool built = false;
  Region held;
  Mesh mesh;  // relative to the design origin
  KeptPicture kept;
  // The list one part of the mesh is painted from.
  std::unique_ptr<ImDrawList> part;
};

Inputs inputs_of(const StitchView& v, bool stitches, bool needles) {
  return {v.zoom, v.limit, v.show_jumps, v.shading, v.stage_colours, v.merge_below, stitches, needles};
}

// The canvas of the view grown by a share of its size, relative to the origin.
Region around(const View& v, float share) {
  const float gx = (v.max.x - v.min.x) * share, gy = (v.max.y - v.min.y) * share;
  return {ImVec2(v.min.x - gx - v.origin.x, v.min.y - gy - v.origin.y),
          ImVec2(v.max.x + gx - v.origin.x, v.max.y + gy - v.origin.y)};
}

bool same_plan(const Layer& l, const stitch::Pattern& p, bool stage_colours) {
  if (l.colours.size() != p.colors.size() || l.stitches != p.stitches) return false;
  for (std::size_t i = 0; i < l.colours.size(); ++i) {
    if (l.colours[i] != p.colors[i].rgb) return false;
  }
  return !stage_colours || l.meta == p.meta;
}

void keep_plan(Layer& l, const stitch::Pattern& p, bool stage_colours) {
  l.stitches = p.stitches;
  l.colours.clear();
  for (const stitch::ColorEntry& c : p.colors) l.colours.push_back(c.rgb);
  if (stage_colours) {
    l.meta = p.meta;
  } else {
    l.meta.clear();
  }
}

void build_meshes(Layer& l, const stitch::Pattern& p, const StitchView& v, Region held) {
  StitchView at = v;
  at.origin = ImVec2(0, 0);
  at.canvas_min = held.min;
  at.canvas_max = held.max;
  l.mesh.clear();
  if (l.inputs.stitches) stitch_mesh(p, at, l.mesh);
  if (l.inputs.needles) needle_mesh(p, at, l.mesh);
  l.held = held;
  l.built = true;
  l.kept.current = false;
  l.kept.next.active = false;
}

// The list state the kept list depends on: the font atlas and the list flags.
ListState list_needs(const ImDrawList* dl) {
  ListState s = list_state(dl);
  s.clip = ImVec4(0, 0, 0, 0);
  return s;
}


bool same_canvas_rect(const View& a, const View& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

bool same_canvas(const View& a, const View& b) { return a.zoom == b.zoom && same_canvas_rect(a, b); }

// While the zoom moves, draws the kept picture scaled about the design origin
// instead of remaking it every frame; true when it did.
bool follow_zoom(ImDrawList* dl, KeptPicture& k, const View& v, bool& lagging, bool shown) {
  const bool moving = !same_view(v, k.last);
  if (!shown || !moving || v.zoom == k.painted.zoom || !same_canvas_rect(v, k.painted) ||
      !ui::layer::holds(k.picture)) {
    return false;
  }
  k.last = v;
  const float scale = v.zoom / k.painted.zoom;
  const Region r = around(k.painted, PICTURE_SHARE);
  ui::layer::draw(dl, k.picture, ImVec2(v.origin.x + r.min.x * scale, v.origin.y + r.min.y * scale),
                  ImVec2(v.origin.x + r.max.x * scale, v.origin.y + r.max.y * scale));
  lagging = true;
  return true;
}

// An empty list for painting relative to the design origin, made like the
// window's lists.
void start_list(std::unique_ptr<ImDrawList>& list, const ImDrawList* dl, Region clip) {
  // Lists belong to the toolkit context they were made in.
  if (!list || list->_Data != ImGui::GetDrawListSharedData()) {
    list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  }
  list->_ResetForNewFrame();
  list->Flags = dl->Flags;
  list->PushClipRect(clip.min, clip.max);
  list->PushTextureID(dl->_CmdHeader.TextureId);
}

void end_list(ImDrawList& list) {
  list.PopTextureID();
  list.PopClipRect();
}

// Outlines as last stroked, with what they were stroked from.
struct KeptOutlines {
  std::vector<std::uint64_t> ids;
  std::vector<bool> visible;
  std::vector<std::shared_ptr<const design::OutlineList>> outlines;
  std::vector<design::Shape> shapes;
  float zoom = 0;
  const ui::theme::ThemePalette* palette = nullptr;  // the strokes' colours follow the theme
  Region held;
  std::unique_ptr<ImDrawList> list;
  ListState list_made;
  bool built = false;
  KeptPicture kept;
  std::unique_ptr<ImDrawList> part;  // the list one part is painted from
};

bool same_objects(const KeptOutlines& k, const std::vector<const design::EmbObject*>& objects) {
  if (k.ids.size() != objects.size()) return false;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const design::EmbObject& o = *objects[i];
    if (k.ids[i] != o.id || k.visible[i] != o.visible || k.outlines[i] != o.outline || !(k.shapes[i] == o.shape)) {
      return false;
    }
  }
  return true;
}

void keep_objects(KeptOutlines& k, const std::vector<const design::EmbObject*>& objects) {
  k.ids.clear();
  k.visible.clear();
  k.outlines.clear();
  k.shapes.clear();
  for (const design::EmbObject* o : objects) {
    k.ids.push_back(o->id);
    k.visible.push_back(o->visible);
    k.outlines.push_back(o->outline);
    k.shapes.push_back(o->shape);
  }
}


// Draws a picture painted at the view `painted` at the view `v`: moved, and
// scaled about the design origin.
void draw_at(ImDrawList* dl, const ui::layer::Picture& p, const View& painted, const View& v) {
  const float scale = v.zoom / painted.zoom;
  const Region r = around(painted, PICTURE_SHARE);
  ui::layer::draw(dl, p, ImVec2(v.origin.x + r.min.x * scale, v.origin.y + r.min.y * scale),
                  ImVec2(v.origin.x + r.max.x * scale, v.origin.y + r.max.y * scale));
}

// Paints the next part of a painting into `n`, placed at `top_left` with
// `size`; sets `finished` once the last part is painted. False when the
// window refuses the picture.
using PartPainter = std::function<bool(Repaint& n, ImVec2 top_left, ImVec2 size, bool& finished)>;

// Paints `part` into the picture, over what it holds after the first part.
bool paint_into(Repaint& n, ImDrawList& part, ImVec2 top_left, ImVec2 size) {
  return n.done == 0 ? ui::layer::paint(n.picture, part, top_left, size)
                     : ui::layer::paint_over(n.picture, part, top_left, size);
}

// Shows the kept picture at `v`, first painting a part of a new one when it
// is missing or stale, when the canvas changed, or when a pan came to rest.
// A painting under way goes on at its own view while the canvas holds (a pan
// does not start it again); the finished picture stays shown, moved or
// scaled, until the new one is done, and with none yet the new one is shown
// as far as it is painted. False when the window refuses a picture.
bool show_stepped(ImDrawList* dl, KeptPicture& k, const View& v, const PartPainter& part, bool& lagging) {
  const bool resting = same_view(v, k.last);
  k.last = v;
  k.shown = k.shown && ui::layer::holds(k.picture);
  Repaint& n = k.next;
  if (!k.current || !k.shown || !same_canvas(v, k.painted) || (resting && !same_view(v, k.painted))) {
    const ListState made = list_needs(dl);
    if (!n.active || !same_canvas(n.view, v) || !(n.made == made)) {
      n.active = true;
      n.view = v;
      n.made = made;
      n.done = 0;
    }
    const Region r = around(n.view, PICTURE_SHARE);
    bool finished = false;
    if (!part(n, r.min, ImVec2(r.max.x - r.min.x, r.max.y - r.min.y), finished)) {
      n.active = false;
      return false;
    }
    if (finished) {
      std::swap(k.picture, n.picture);
      k.painted = n.view;
      k.current = k.shown = true;
      n.active = false;
    }
  }
  if (k.shown) {
    draw_at(dl, k.picture, k.painted, v);
  } else {
    draw_at(dl, n.picture, n.view, v);
  }
  lagging = lagging || n.active || !same_view(v, k.painted);
  return true;
}

// Paints the list's next commands, about INDICES_PER_FRAME indices of them.
bool paint_list_part(Repaint& n, const ImDrawList& list, std::unique_ptr<ImDrawList>& part, ImVec2 top_left,
                     ImVec2 size, bool& finished) {
  if (!part || part->_Data != list._Data) part = std::make_unique<ImDrawList>(list._Data);
  const auto commands = static_cast<std::size_t>(list.CmdBuffer.Size);
  std::size_t end = n.done, indices = 0;
  while (end < commands && (end == n.done || indices < INDICES_PER_FRAME)) {
    indices += list.CmdBuffer[static_cast<int>(end)].ElemCount;
    ++end;
  }
  if (end > n.done) {
    part->Flags = list.Flags;
    copy_commands(list, static_cast<int>(n.done), static_cast<int>(end), *part);
  } else {
    part->_ResetForNewFrame();
  }
  if (!paint_into(n, *part, top_left, size)) return false;
  n.done = end;
  finished = end == commands;
  return true;
}

}  // namespace

bool paint_outline_layer(ImDrawList* dl, Outlines kind, const std::vector<const design::EmbObject*>& objects,
                         const View& v, const Stroker& stroke, bool& lagging) {
  if (!ui::layer::available()) return false;
  if (objects.empty()) return true;
  static std::array<KeptOutlines, OUTLINE_KINDS> kept;
  KeptOutlines& k = kept[static_cast<std::size_t>(kind)];
  const ui::theme::ThemePalette* pal = &ui::theme::palette();
  const bool same_strokes = k.built && k.palette == pal && k.list_made == list_needs(dl) && same_objects(k, objects);
  if (same_strokes && follow_zoom(dl, k.kept, v, lagging, k.kept.current)) return true;
  const bool same = same_strokes && k.zoom == v.zoom;
  if (!same) keep_objects(k, objects);
  if (!same || !k.held.holds(around(v, PICTURE_SHARE))) {
    k.held = around(v, HOLD_SHARE);
    k.zoom = v.zoom;
    k.palette = pal;
    start_list(k.list, dl, k.held);
    stroke(k.list.get(), View{ImVec2(0, 0), v.zoom, k.held.min, k.held.max});
    end_list(*k.list);
    k.list_made = list_needs(dl);
    k.built = true;
    k.kept.current = false;
    k.kept.next.active = false;
  }
  const PartPainter part = [&](Repaint& n, ImVec2 top_left, ImVec2 size, bool& finished) {
    return paint_list_part(n, *k.list, k.part, top_left, size, finished);
  };
  return show_stepped(dl, k.kept, v, part, lagging);
}

bool paint_stitch_layer(ImDrawList* dl, const stitch::Pattern& p, const StitchView& sv, bool stitches, bool needles) {
  static Layer l;
  const View v{sv.origin, sv.zoom, sv.canvas_min, sv.canvas_max};
  const Inputs in = inputs_of(sv, stitches, needles);
  const bool same_plan_now = l.built && same_plan(l, p, sv.stage_colours);
  Inputs at_kept_zoom = in;
  at_kept_zoom.zoom = l.inputs.zoom;
  bool lagging = false;
  if (same_plan_now && at_kept_zoom == l.inputs && ui::layer::available() &&
      follow_zoom(dl, l.kept, v, lagging, l.kept.shown && ui::layer::holds(l.kept.picture))) {
    return lagging;
  }
  const bool same = same_plan_now && l.inputs == in;
  if (!same) {
    keep_plan(l, p, sv.stage_colours);
    l.inputs = in;
  }
  if (!same || !l.held.holds(around(v, PICTURE_SHARE))) build_meshes(l, p, sv, around(v, HOLD_SHARE));
  const PartPainter part = [&](Repaint& n, ImVec2 top_left, ImVec2 size, bool& finished) {
    const std::size_t end = std::min(l.mesh.quads(), n.done + QUADS_PER_FRAME);
    start_list(l.part, dl, l.held);
    draw_mesh(l.part.get(), l.mesh, ImVec2(0, 0), n.done, end);
    end_list(*l.part);
    if (!paint_into(n, *l.part, top_left, size)) return false;
    n.done = end;
    finished = end == l.mesh.quads();
    return true;
  };
  if (ui::layer::available() && show_stepped(dl, l.kept, v, part, lagging)) return lagging;
  draw_mesh(dl, l.mesh, v.origin);
  return false;
}

void copy_commands(const ImDrawList& list, int first, int last, ImDrawList& part) {
  const ImDrawCmd& from = list.CmdBuffer[first];
  const ImDrawCmd& to = list.CmdBuffer[last - 1];
  // A command's vertices reach up to the next command that starts its own.
  int vtx_end = list.VtxBuffer.Size;
  for (int c = last; c < list.CmdBuffer.Size; ++c) {
    if (list.CmdBuffer[c].VtxOffset > to.VtxOffset) {
      vtx_end = static_cast<int>(list.CmdBuffer[c].VtxOffset);
      break;
    }
  }
  const int vtx0 = static_cast<int>(from.VtxOffset), idx0 = static_cast<int>(from.IdxOffset);
  const int idx_end = static_cast<int>(to.IdxOffset + to.ElemCount);
  part.VtxBuffer.resize(vtx_end - vtx0);
  part.IdxBuffer.resize(idx_end - idx0);
  part.CmdBuffer.resize(last - first);
  std::copy(list.VtxBuffer.Data + vtx0, list.VtxBuffer.Data + vtx_end, part.VtxBuffer.Data);
  std::copy(list.IdxBuffer.Data + idx0, list.IdxBuffer.Data + idx_end, part.IdxBuffer.Data);
  for (int c = first; c < last; ++c) {
    ImDrawCmd cmd = list.CmdBuffer[c];
    cmd.VtxOffset -= static_cast<unsigned>(vtx0);
    cmd.IdxOffset -= static_cast<unsigned>(idx0);
    part.CmdBuffer[c - first] = cmd;
  }
}

}  // namespace app::canvas
