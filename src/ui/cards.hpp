#pragma once
// Cards: collapsible sections of a panel whose open flags persist across runs,
// and push_right for content at the right end of a row.
#include <optional>
#include <string_view>
#include <type_traits>

#include "ui/widgets.hpp"

namespace ui::widgets {

// What a card header shows beside its title.
enum class CardExtra { None, Summary, Value };

// Draws a card's header and handles its clicks; true when the card is open.
bool card_header(std::string_view key, std::string_view title, bool default_open, CardExtra extra = CardExtra::None,
                 std::string_view text = {});
// Space after an open body and the hairline under every card.
void card_end(bool open);

// The persisted open flag of a card key in the current id scope, if stored.
std::optional<bool> card_flag(std::string_view key);

// Registers the persisted card memory with the current toolkit context; call
// before its first frame.
void install_card_memory();

// The body indented under the card's body identity.
template <class F>
auto card_inner(F&& body) {
  ImGui::PushID("body");
  ImGui::Indent(10);
  struct Restore {
    ~Restore() {
      ImGui::Unindent(10);
      ImGui::PopID();
    }
  } restore;
  return body();
}

// A card: returns the body's value when open (true/false for a body returning nothing).
template <class F>
auto card_impl(std::string_view key, std::string_view title, bool default_open, CardExtra extra,
               std::string_view text, F&& body) {
  using R = std::invoke_result_t<F>;
  const bool open = card_header(key, title, default_open, extra, text);
  if constexpr (std::is_void_v<R>) {
    if (open) card_inner(body);
    card_end(open);
    return open;
  } else {
    std::optional<R> out;
    if (open) out = card_inner(body);
    card_end(open);
    return out;
  }
}

template <class F>
auto card(std::string_view key, std::string_view title, bool default_open, F&& body) {
  return card_impl(key, title, default_open, CardExtra::None, {}, std::forward<F>(body));
}
// With a summary shown in the header while closed.
template <class F>
auto card_with(std::string_view key, std::string_view title, bool default_open, std::string_view summary, F&& body) {
  return card_impl(key, title, default_open, CardExtra::Summary, summary, std::forward<F>(body));
}
// With a value shown in the header, open or closed.
template <class F>
auto card_showing(std::string_view key, std::string_view title, bool default_open, std::string_view value, F&& body) {
  return card_impl(key, title, default_open, CardExtra::Value, value, std::forward<F>(body));
}

// Runs `content_width` wide content at the right end of the current row, after
// what the row already holds; on a row of its own when it does not fit there.
template <class F>
auto push_right(float content_width, F&& content) {
  ImGui::SameLine(0, 0);
  float avail = ImGui::GetContentRegionAvail().x;
  if (avail < content_width) {
    ImGui::NewLine();
    avail = ImGui::GetContentRegionAvail().x;
  }
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, avail - content_width));
  return content();
}

}  // namespace ui::widgets
