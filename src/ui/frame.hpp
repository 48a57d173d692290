#pragma once
// A toolkit context set up for the kit, and the start and end of a frame.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "ui/input.hpp"
#include "ui/theme.hpp"

namespace ui {

// File of the toolkit's persisted state inside the data folder.
inline constexpr const char* STATE_FILE = "window-state.ini";

// Sets up the current toolkit context: persisted state in `state_dir` (none when
// empty), card memory, keyboard navigation and the theme.
void setup(const std::filesystem::path& state_dir, theme::Preference pref = theme::Preference::System,
           theme::SystemAppearance system = theme::SystemAppearance::Unknown);

// Starts a frame: hands the queue's share of input over, clears the
// accessibility registry and the shown tooltip, and moves the keyboard focus
// on Tab and Shift+Tab.
void begin_frame(input::Queue* queue = nullptr);
void end_frame();

// Whether the last frame left the toolkit's layout unfinished: a window that
// appears is measured over the next frames before it is drawn whole, and a
// window that moved or changed size lays its content out again in the next.
bool layout_settling();

// Runs after every frame's output is ready, in the order added: the hook the
// toolkit's plug-ins would have. Set-up clears the list.
void on_frame_end(std::function<void()> hook);

// One section "[{type}][{entry}]" of the toolkit's saved window state: its
// lines are handed over one by one when read, and written whole.
struct SavedSection {
  const char* type;  // literals: the toolkit keeps the pointers
  const char* entry;
  void (*read_line)(std::string_view line);
  std::string (*write)();  // the section's lines, each ending in a line break
  void (*clear)();
};
// Registers the section with the current toolkit context, once per type; the
// section must outlive the context.
void install_saved_section(const SavedSection* section);

// The hover text shown in the current frame, if any.
const std::string& shown_tooltip();

}  // namespace ui
