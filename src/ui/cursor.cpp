/*
 * Settles which pointer shape a frame shows: an explicit request if there is one, otherwise the
 * toolkit's cursor translated to a Shape. A request stays until it is cleared or replaced, so
 * without a clear it would keep hiding the toolkit's cursor.
 */
#include "ui/cursor.hpp"

#include <imgui.h>

namespace ui::cursor {
namespace {
std::optional<Shape> g_request;  // interface thread only
}  // namespace

void set(Shape s) { g_request = s; }
void clear() { g_request.reset(); }
std::optional<Shape> requested() { return g_request; }

Shape frame_shape() {
  if (g_request) return *g_request;
  switch (ImGui::GetMouseCursor()) {
    case ImGuiMouseCursor_TextInput: return Shape::Text;
    case ImGuiMouseCursor_ResizeAll: return Shape::Move;
    case ImGuiMouseCursor_ResizeNS: return Shape::ResizeNS;
    case ImGuiMouseCursor_ResizeEW: return Shape::ResizeEW;
    case ImGuiMouseCursor_ResizeNESW: return Shape::ResizeNESW;
    case ImGuiMouseCursor_ResizeNWSE: return Shape::ResizeNWSE;
    case ImGuiMouseCursor_Hand: return Shape::PointingHand;
    case ImGuiMouseCursor_NotAllowed: return Shape::NotAllowed;
    // The arrow lands here, and so does ImGuiMouseCursor_None.
    default: return Shape::Default;
  }
}

}  // namespace ui::cursor
