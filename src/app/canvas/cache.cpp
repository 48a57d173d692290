// Canvas painting kept between frames.
#include "app/canvas/cache.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "ui/theme.hpp"

namespace app::canvas {

ListState list_state(const ImDrawList* dl) {
  return {dl->Flags, dl->_CmdHeader.TextureId, dl->_CmdHeader.ClipRect, ImGui::GetFontTexUvWhitePixel(),
          ui::theme::fonts_built()};
}

bool operator==(const ListState& a, const ListState& b) {
  return a.flags == b.flags && a.texture == b.texture && a.clip.x == b.clip.x && a.clip.y == b.clip.y &&
         a.clip.z == b.clip.z && a.clip.w == b.clip.w && a.white.x == b.white.x && a.white.y == b.white.y &&
         a.fonts == b.fonts;
}

// Compares exactly, with no tolerance: a pan by a fraction of a point already makes two views
// differ.
bool same_view(const View& a, const View& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.zoom == b.zoom && a.min.x == b.min.x &&
         a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

void PaintRecord::start(const ImDrawList* dl) {
  clear();
  // The last command may already hold triangles painted earlier, so its number alone does not mark
  // the start; idx0_ tells finish where the new ones begin. An empty command buffer gives -1, on
  // which finish stops with the record not ready.
  cmd0_ = dl->CmdBuffer.Size - 1;
  vtx0_ = dl->VtxBuffer.Size;
  idx0_ = dl->IdxBuffer.Size;
}

void PaintRecord::finish(const ImDrawList* dl) {
  ready_ = false;
  if (cmd0_ < 0) return;
  const ImDrawCmd& first = dl->CmdBuffer[cmd0_];
  for (int c = cmd0_; c < dl->CmdBuffer.Size; ++c) {
    const ImDrawCmd& cmd = dl->CmdBuffer[c];
    if (cmd.ElemCount == 0) continue;
    const bool same_clip = cmd.ClipRect.x == first.ClipRect.x && cmd.ClipRect.y == first.ClipRect.y &&
                           cmd.ClipRect.z == first.ClipRect.z && cmd.ClipRect.w == first.ClipRect.w;
    if (cmd.TextureId != first.TextureId || !same_clip || cmd.UserCallback) {
      clear();
      return;
    }
    // The triangles this command took since the start; their vertices are
    // counted from the command's vertex offset.
    const int from = std::max(static_cast<int>(cmd.IdxOffset), idx0_);
    // With idx0_ at 60, a command holding indices 0 to 89 gives from 60 and to 90, so its last 30
    // indices are kept.
    const int to = static_cast<int>(cmd.IdxOffset + cmd.ElemCount);
    if (from >= to) continue;
    unsigned lo = std::numeric_limits<unsigned>::max(), hi = 0;
    for (int i = from; i < to; ++i) {
      lo = std::min<unsigned>(lo, dl->IdxBuffer[i]);
      hi = std::max<unsigned>(hi, dl->IdxBuffer[i]);
    }
    Part part;
    part.vtx_begin = static_cast<std::uint32_t>(vtx_.size());
    // Indices running from 100 to 103 give lo 100 and 4 vertices, and are stored below as 0 to 3,
    // free of where the list held them.
    part.vtx_count = hi - lo + 1;
    part.idx_begin = static_cast<std::uint32_t>(idx_.size());
    part.idx_count = static_cast<std::uint32_t>(to - from);
    const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + lo;
    vtx_.insert(vtx_.end(), v, v + part.vtx_count);
    for (int i = from; i < to; ++i) idx_.push_back(static_cast<ImDrawIdx>(dl->IdxBuffer[i] - lo));
    parts_.push_back(part);
  }
  // Also reached when nothing was painted: the record is then ready and its replay adds nothing.
  ready_ = true;
}

void PaintRecord::replay(ImDrawList* dl) const {
  for (const Part& p : parts_) {
    dl->PrimReserve(static_cast<int>(p.idx_count), static_cast<int>(p.vtx_count));
    // Read after PrimReserve, which may open a new vertex offset and set this counter back to
    // zero; a base taken before it could point the triangles at the wrong vertices.
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    std::memcpy(dl->_VtxWritePtr, vtx_.data() + p.vtx_begin, p.vtx_count * sizeof(ImDrawVert));
    dl->_VtxWritePtr += p.vtx_count;
    const ImDrawIdx* src = idx_.data() + p.idx_begin;
    ImDrawIdx* out = dl->_IdxWritePtr;
    for (std::uint32_t i = 0; i < p.idx_count; ++i) out[i] = static_cast<ImDrawIdx>(src[i] + base);
    dl->_IdxWritePtr += p.idx_count;
    dl->_VtxCurrentIdx += p.vtx_count;
  }
}

void PaintRecord::clear() {
  vtx_.clear();
  idx_.clear();
  parts_.clear();
  ready_ = false;
}

}  // namespace app::canvas
