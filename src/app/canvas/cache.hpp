#pragma once
// Canvas painting kept between frames: what a painter added to a draw list,
// replayed unchanged while everything it was painted from stays the same.
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/canvas/rules.hpp"
#include "app/canvas/types.hpp"

namespace app::canvas {

// What painted vertices depend on besides a painter's own inputs: the draw
// list's flags, texture and clip, and the font atlas (its white pixel and
// glyph places).
struct ListState {
  ImDrawListFlags flags = 0;
  ImTextureID texture{};
  ImVec4 clip{0, 0, 0, 0};
  ImVec2 white{0, 0};
  std::uint64_t fonts = 0;
};
ListState list_state(const ImDrawList* dl);
bool operator==(const ListState& a, const ListState& b);

// Frames a painting's inputs must hold still before it is recorded: a record
// costs about a replay, wasted when they change again at once.
inline constexpr int RECORD_AFTER = 2;

// The most points one polyline is stroked with: the thickest anti-aliased
// stroke takes four vertices a point, and 16-bit indices address 65,536.
inline constexpr std::size_t POLYLINE_POINTS = 16000;

// Whether two views put every design point on the same screen point and
// share the canvas rectangle.
bool same_view(const View& a, const View& b);

// The vertices and triangles a painter added to a draw list, kept in parts
// the 16-bit indices can address.
class PaintRecord {
 public:
  // Starts taking what the list receives from now on.
  void start(const ImDrawList* dl);
  // Keeps what the list received since start. Not ready when the painter
  // changed the list's texture or clip, which a replay would not restore.
  void finish(const ImDrawList* dl);
  bool ready() const { return ready_; }
  // Adds the kept vertices and triangles to the list as they were painted.
  void replay(ImDrawList* dl) const;
  void clear();
  std::size_t vertices() const { return vtx_.size(); }

 private:
  struct Part {
    std::uint32_t vtx_begin = 0, vtx_count = 0, idx_begin = 0, idx_count = 0;
  };
  std::vector<ImDrawVert> vtx_;
  std::vector<ImDrawIdx> idx_;
  std::vector<Part> parts_;
  int cmd0_ = 0, vtx0_ = 0, idx0_ = 0;
  bool ready_ = false;
};

// Copies the list's commands [first, last) with the vertices and indices
// they use into `part`, whose commands then address them from its start: a
// list painted in such parts paints its triangles in order.
void copy_commands(const ImDrawList& list, int first, int last, ImDrawList& part);

// The Stitches tool's marks over an editable list: the stitch lines, a dot
// per needle point (the selected ones grown in the accent), jumps dashed and
// ringed, trims and stops as markers.
void paint_stitch_list(ImDrawList* dl, const View& v, const std::vector<design::ManualStitch>& list,
                       const std::vector<std::size_t>& selection);

// Paints the plan's stitch mesh (with `stitches`) and needle points (with
// `needles`) as seen through `v`. The meshes are kept between frames with a
// region around the canvas and made again only when the plan, the zoom, the
// simulation limit, a toggle or a pan past that region changes them. Where the
// window can keep pictures they are painted into one, drawn moved while the
// view pans and painted again once it holds still; true while the picture
// lags the view and a further frame should paint it.
bool paint_stitch_layer(ImDrawList* dl, const stitch::Pattern& p, const StitchView& v, bool stitches, bool needles);

// The outline pictures, painted in this order: every visible object's, the
// hovered group's and the selection's.
enum class Outlines : std::uint8_t { Plain, Hover, Selection };
inline constexpr std::size_t OUTLINE_KINDS = 3;

// Paints what `stroke` strokes for the objects through a picture of that
// kind, kept like the stitch layer's: stroked again only when an object's
// shape, outline or visibility, the zoom or the canvas changes. False when
// the window keeps no pictures and nothing was painted; `lagging` is set
// while the picture lags the view.
using Stroker = std::function<void(ImDrawList* dl, const View& v)>;
bool paint_outline_layer(ImDrawList* dl, Outlines kind, const std::vector<const design::EmbObject*>& objects,
                         const View& v, const Stroker& stroke, bool& lagging);

}  // namespace app::canvas
