/*
 * Makes, names and switches document tabs, and keeps the small window-wide state around them:
 * messages, interface zoom, appearance and the edited flags. The active tab lives in the `App`
 * object itself and the others in `docs`, so positions on the strip must be translated around
 * `front` before they index the list.
 */
#include "app/app.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "app/rules.hpp"
#include "text/shorten.hpp"
#include "text/utf8.hpp"

namespace app {

Doc Doc::fresh(std::uint64_t tab_id) {
  Doc d;
  d.tab_id = tab_id;
  d.history.reset(d.design);
  return d;
}

Doc Doc::with_design(design::Design d, std::uint64_t tab_id) {
  Doc doc;
  doc.tab_id = tab_id;
  doc.design = std::move(d);
  doc.history.reset(doc.design);
  return doc;
}

std::string Doc::file_name() const {
  if (path) return text::utf8::lossy(path->filename().string());
  return design.name + ".vlm";
}

std::string Doc::tab_name() const {
  constexpr std::string_view SUFFIX = ".vlm";
  std::string name = file_name();
  if (name.ends_with(SUFFIX)) name.resize(name.size() - SUFFIX.size());
  return name;
}

void App::toast(std::string_view text) { toasts.push_back({text::shorten(text, TOAST_CHARS), -1.0, false}); }

void App::toast_err(std::string_view text) { toasts.push_back({text::shorten(text, TOAST_CHARS), -1.0, true}); }

std::string App::document_title() const {
  const std::string name = file_name();
  return unsaved ? name + " (edited)" : name;
}

void App::interface_zoom(float step) { tk.zoom = zoom_after(tk.zoom, step); }

void App::set_appearance(production::Appearance appearance) {
  library.appearance = appearance;
  tk.theme = appearance == production::Appearance::Light  ? ui::theme::Preference::Light
             : appearance == production::Appearance::Dark ? ui::theme::Preference::Dark
                                                          : ui::theme::Preference::System;
  platform::set_appearance(appearance);
  // The new appearance is already in effect here, so a failed save costs only a toast and leaves
  // it on screen.
  if (auto r = library.save(); !r) toast_err("Couldn't save the appearance: " + r.error());
}

std::string App::recovery_key(std::uint64_t tab) const {
  char buf[32];
  // Four digits is a minimum: tab 7 gives "-0007", tab 12345 keeps all five.
  std::snprintf(buf, sizeof buf, "-%04llu", static_cast<unsigned long long>(tab));
  return session_tag + buf;
}

void App::prune_selection() {
  // A successful edit in `op` may have deleted selected objects, so ids the design no longer finds
  // are dropped.
  std::erase_if(selection, [&](std::uint64_t id) { return design.find(id) == nullptr; });
}

void App::mark_edited() {
  history.dirty = true;
  unsaved = true;
  needs_rebuild = true;
}

Doc& App::tab_at(std::size_t position) {
  assert(position < tab_count());
  if (position == front) return *this;
  // The front tab has no entry in `docs`, so later positions sit one lower: with front 1, position
  // 3 is `docs[2]`.
  return position < front ? docs[position] : docs[position - 1];
}

const Doc& App::tab_at(std::size_t position) const {
  assert(position < tab_count());
  if (position == front) return *this;
  return position < front ? docs[position] : docs[position - 1];
}

void App::switch_tab(std::size_t position) {
  if (position >= tab_count() || position == front) return;
  // Must run while the outgoing block is still the active one.
  settle_active();
  // The active block goes back into the list at its place; the chosen one comes out.
  Doc& self = *this;
  const std::size_t index = position < front ? position : position - 1;
  Doc chosen = std::move(docs[index]);
  docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(index));
  // The erase has already shifted the list. Going from front 1 to position 3 of four tabs, `docs`
  // holds tabs 0, 2, 3; index 2 comes out and the old front goes in at 1, giving 0, 1, 2.
  const std::size_t back_at = front < position ? front : front - 1;
  docs.insert(docs.begin() + static_cast<std::ptrdiff_t>(back_at), std::move(self));
  self = std::move(chosen);
  front = position;
  after_tab_change();
}

}  // namespace app
