#include "ui/frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "ui/access.hpp"
#include "ui/cards.hpp"
#include "ui/cursor.hpp"
#include "ui/focus.hpp"

namespace ui {
namespace {
std::filesystem::path g_state_file;  // empty: the state is not kept
std::string g_tooltip;

// The saved window state is a few kilobytes; a file beyond this is not one.
constexpr std::uint64_t MAX_STATE_BYTES = files::MIB;

// A "[{type}][{name}]" line split as the toolkit splits it: the type up to the
// first ']', the name after the next '['; each ends at a NUL as the toolkit's do.
struct SectionHeader {
  std::string type, name;
};
std::optional<SectionHeader> section_header(std::string_view line) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  const std::string_view inner = line.substr(1, line.size() - 2);
  const std::size_t type_end = inner.find(']');
  const std::size_t name_start = type_end == std::string_view::npos ? type_end : inner.find('[', type_end + 1);
  if (name_start == std::string_view::npos) return std::nullopt;
  return SectionHeader{std::string(inner.substr(0, type_end)).c_str(), std::string(inner.substr(name_start + 1)).c_str()};
}

// Whether a table's name "0x{id},{columns}" claims a count outside what a table can have.
bool impossible_columns(const std::string& name) {
  unsigned id = 0;
  int columns = 0;
  if (std::sscanf(name.c_str(), "0x%08X,%d", &id, &columns) < 2) return false;  // the toolkit skips it
  return columns < 1 || columns > IMGUI_TABLE_MAX_COLUMNS;
}

// The toolkit sizes a table's saved state by the column count its header
// claims, unchecked: a negative or huge count crashes every start. Such a
// section is left out; the rest is kept as it is.
std::string sound_state(std::string_view text) {
  std::string out;
  bool skipping = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (const auto h = section_header(line)) skipping = h->type == "Table" && impossible_columns(h->name);
    if (!skipping) (out += line) += '\n';
  }
  return out;
}

// The toolkit's own reader would block on a FIFO and its writer follows a link
// out of the data folder: the state is read and written here instead. A file
// that is no regular one, or too large, gives the default layout.
void load_state() {
  if (g_state_file.empty()) return;
  const auto bytes = files::read_regular(g_state_file, MAX_STATE_BYTES);
  if (!bytes) return;
  const std::string text = sound_state(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

// Through a renamed temporary sibling: a link at the file's place is replaced.
// A failure keeps the old file; the next change tries again.
void save_state() {
  ImGui::GetIO().WantSaveIniSettings = false;
  if (g_state_file.empty()) return;
  std::size_t size = 0;
  const char* text = ImGui::SaveIniSettingsToMemory(&size);
  (void)files::write_atomic(g_state_file, std::string_view(text, size));
}

// Saves a last time when the context ends, as the toolkit's own file would.
void save_state_at_shutdown(ImGuiContext* ctx, ImGuiContextHook*) {
  if (!ctx->SettingsLoaded) return;
  ImGuiContext* was = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx);
  save_state();
  ImGui::SetCurrentContext(was);
}

// Where each shown window is and how big, to see the layout still moving.
struct Place {
  ImGuiID id;
  ImVec2 pos, size, content;
  bool operator==(const Place& o) const {
    return id == o.id && pos.x == o.pos.x && pos.y == o.pos.y && size.x == o.size.x && size.y == o.size.y &&
           content.x == o.content.x && content.y == o.content.y;
  }
};
std::vector<Place> g_places;
bool g_settling = false;
int g_unsettled_frames = 0;
// A layout that keeps moving this many frames without input is taken as
// settled, so a window that never comes to rest cannot keep the loop awake.
constexpr int MAX_UNSETTLED_FRAMES = 30;

// After a frame: still settling while a window waits to be measured before it
// is drawn, any window moved, grew or changed its content size since the frame
// before, or the dim behind a modal card is still fading in or out.
void note_layout() {
  const ImGuiContext& g = *GImGui;
  std::vector<Place> now;
  bool measuring = false;
  for (const ImGuiWindow* w : g.Windows) {
    if (!w->Active) continue;
    now.push_back({w->ID, w->Pos, w->Size, w->ContentSize});
    measuring = measuring || w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0 ||
                w->HiddenFramesForRenderOnly > 0;
  }
  const bool fading = g.DimBgRatio > 0.0f && g.DimBgRatio < 1.0f;
  const bool moving = measuring || fading || now != g_places;
  g_places = std::move(now);
  g_unsettled_frames = moving ? g_unsettled_frames + 1 : 0;
  g_settling = moving && g_unsettled_frames <= MAX_UNSETTLED_FRAMES;
}
std::vector<std::function<void()>> g_frame_end;

const SavedSection& section_of(const ImGuiSettingsHandler* h) { return *static_cast<const SavedSection*>(h->UserData); }

void* section_open(ImGuiContext*, ImGuiSettingsHandler* h, const char* name) {
  return std::strcmp(name, section_of(h).entry) == 0 ? h->UserData : nullptr;
}

void section_line(ImGuiContext*, ImGuiSettingsHandler* h, void*, const char* line) { section_of(h).read_line(line); }

void section_write(ImGuiContext*, ImGuiSettingsHandler* h, ImGuiTextBuffer* buf) {
  buf->appendf("[%s][%s]\n", h->TypeName, section_of(h).entry);
  const std::string body = section_of(h).write();
  buf->append(body.c_str());
  buf->append("\n");
}

void section_clear(ImGuiContext*, ImGuiSettingsHandler* h) { section_of(h).clear(); }
}  // namespace

void install_saved_section(const SavedSection* section) {
  if (ImGui::FindSettingsHandler(section->type)) return;
  ImGuiSettingsHandler h;
  h.TypeName = section->type;
  h.TypeHash = ImHashStr(section->type);
  h.ClearAllFn = section_clear;
  h.ReadOpenFn = section_open;
  h.ReadLineFn = section_line;
  h.WriteAllFn = section_write;
  h.UserData = const_cast<SavedSection*>(section);  // read only through section_of
  GImGui->SettingsHandlers.push_back(h);
}

namespace widgets {
void record_tooltip(std::string_view text) { g_tooltip = std::string(text); }
}  // namespace widgets

void setup(const std::filesystem::path& state_dir, theme::Preference pref, theme::SystemAppearance system) {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  g_state_file.clear();
  if (!state_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(state_dir, ec);
    g_state_file = state_dir / STATE_FILE;
    ImGuiContextHook at_end;
    at_end.Type = ImGuiContextHookType_Shutdown;
    at_end.Callback = save_state_at_shutdown;
    ImGui::AddContextHook(GImGui, &at_end);
  }
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  widgets::install_card_memory();
  g_frame_end.clear();
  g_places.clear();
  g_unsettled_frames = 0;
  g_settling = false;
  focus::reset();
  theme::install(pref, system);
}

void begin_frame(input::Queue* queue) {
  if (queue) input::feed(*queue, ImGui::GetIO());
  access::clear();
  cursor::clear();
  g_tooltip.clear();
  if (!GImGui->SettingsLoaded) load_state();
  ImGui::NewFrame();
  focus::handle_tab();
}

void end_frame() {
  focus::end_frame();
  ImGui::Render();
  if (ImGui::GetIO().WantSaveIniSettings) save_state();
  note_layout();
  access::drop_requests();
  for (const auto& hook : g_frame_end) hook();
}

bool layout_settling() { return g_settling; }

void on_frame_end(std::function<void()> hook) { g_frame_end.push_back(std::move(hook)); }

const std::string& shown_tooltip() { return g_tooltip; }

}  // namespace ui
