#pragma once
// The application object: the whole state of the window. The active tab's
// block of fields is held inline (`Doc`, which `App` extends); the other tabs
// are `Doc` records in `App::docs`. Its methods are spread over the files of
// this folder and its subfolders, one per area of the interface.
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/auto/workspace.hpp"
#include "app/canvas/types.hpp"
#include "app/clip.hpp"
#include "app/menu.hpp"
#include "app/panels/tab_strip.hpp"
#include "app/platform.hpp"
#include "app/recovery.hpp"
#include "app/tabs.hpp"
#include "app/workflow/run.hpp"
#include "autodigitize/mod/model.hpp"
#include "design/design.hpp"
#include "design/params.hpp"
#include "formats/format.hpp"
#include "history/history.hpp"
#include "lettering/lettering.hpp"
#include "polyops/polyops.hpp"
#include "production/library.hpp"
#include "production/needles.hpp"
#include "production/presets.hpp"
#include "shapes/shapes.hpp"
#include "stitch/arrivals.hpp"
#include "stitch/diagnostics.hpp"
#include "stitch/optimize.hpp"
#include "stitch/plan.hpp"
#include "stitch/types/types.hpp"
#include "ui/input.hpp"
#include "ui/theme.hpp"
#include "update/updater.hpp"

namespace app {

// The canvas tool, with its key.
enum class Tool : std::uint8_t { Select, Points, Stitches, Run, Satin, Fill, Shape, Text, Angle, Measure, Pan };

// The left panel's tab.
enum class LeftTab : std::uint8_t { Sequence, Checks };

// The open dialog, by number.
enum class Dialog : std::uint8_t {
  None = 0,
  Auto = 1,
  Export = 2,
  Threads = 3,
  Library = 4,
  Personalize = 5,
  Patch = 6,
  Offset = 7,
  Optimize = 8,
  Recover = 9,
  ConfirmDiscard = 10,
  Setup = 11,
  Tutorials = 12,
  ImportSvg = 13,
  Limits = 14,
  Updates = 16,
};

// What the confirm-discard dialog was opened for.
struct CloseTarget {
  enum class Kind : std::uint8_t { Quit, CloseTab } kind = Kind::Quit;
  std::uint64_t tab_id = 0;  // for CloseTab
  bool operator==(const CloseTarget&) const = default;
};

// The outcome a finished digitize job leaves in its slot.
struct JobResult {
  design::Design design;
  std::size_t objects = 0;
  std::size_t colours = 0;
};
struct JobSlot {
  std::mutex lock;
  // Empty while the job runs; then no result (cancelled) or the result.
  std::optional<std::optional<JobResult>> outcome;
  // Why the worker failed, with an outcome of no result; empty otherwise.
  std::string failure;
};

// The work of a background job, run on its worker thread: the progress
// callback (fraction 0..1, false when cancelled); no result when cancelled.
using JobWork = std::function<std::optional<JobResult>(const std::function<bool(float)>& progress)>;

// A background job of one tab.
struct Job {
  std::string label;
  std::shared_ptr<std::atomic<std::uint64_t>> progress = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<JobSlot> slot = std::make_shared<JobSlot>();
  bool replace = true;
};

// What a plan worker made of a copy of a tab's design: the copy with its
// caches filled and, when the plan was asked for, the plan (or why it could
// not be made), its checks and arrivals, and what the assembly keeps.
struct PlanMade {
  design::Design design;
  bool assembled = false;
  stitch::Pattern pattern;
  std::string failure;
  std::vector<stitch::diagnostics::Warning> warnings;
  std::vector<std::optional<stitch::plan::Arrival>> arrivals;
  stitch::plan::Memory memory;
};
struct PlanSlot {
  std::mutex lock;
  std::condition_variable ready;
  std::optional<PlanMade> made;
};
// A recover-dialog preview being made on a worker thread: the entry, and its
// picture with its stitch count once made.
struct PreviewJob {
  struct Slot {
    std::mutex lock;
    std::optional<std::pair<imageio::Image, std::uint64_t>> made;
  };
  std::size_t entry = 0;
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();
};
// The stitch engine's fonts of a tab's plan workers, one worker at a time.
struct PlanFonts {
  std::mutex lock;
  lettering::FontCache fonts;
};
// A tab's stitch plan being made on a worker thread.
struct PlanJob {
  std::shared_ptr<PlanSlot> slot = std::make_shared<PlanSlot>();
  std::chrono::steady_clock::time_point started;
};

// One transient message.
struct Toast {
  std::string text;
  double start = -1.0;  // toolkit time when first painted; -1 until then
  bool error = false;
};

// An entry or exit point waiting for the next canvas click.
struct MarkerPick {
  enum class End : std::uint8_t { Entry, Exit } end = End::Entry;
  std::uint64_t object = 0;
};

// One laid-out letter of a lettering object on the canvas: its box in
// millimetres, its baseline direction and its index in the text.
struct LetterBox {
  geom::Pt min, max;
  geom::Pt dir;
  std::size_t letter = 0;
};

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool operator==(const Rect&) const = default;
};

// What the user did on the tab strip in a frame.
struct TabAction {
  enum class Kind : std::uint8_t { Activate, Close, New } kind = Kind::Activate;
  std::size_t position = 0;
};

// The per-document block: one per tab.
struct Doc {
  design::Design design;
  history::History history;
  std::optional<std::filesystem::path> path;
  bool unsaved = false;
  std::uint64_t tab_id = 1;
  double last_recovery = 0.0;
  stitch::Pattern pattern;
  // What the last assembly keeps, so the next one re-sews only what an edit changed.
  stitch::plan::Memory plan_memory;
  bool needs_rebuild = true;
  std::vector<stitch::diagnostics::Warning> warnings;
  std::vector<std::optional<stitch::plan::Arrival>> arrivals;
  std::optional<stitch::diagnostics::DensityMap> density;
  // The plan being made off the interface thread, the engine fonts its
  // workers use, and the objects the last plan could not generate.
  std::optional<PlanJob> plan_job;
  std::shared_ptr<PlanFonts> plan_fonts = std::make_shared<PlanFonts>();
  std::vector<std::uint64_t> plan_gaps;
  float zoom = 4.0f;  // screen points per millimetre (100 %)
  std::pair<float, float> pan{0.0f, 0.0f};
  bool fit_pending = true;
  std::vector<std::array<float, 3>> view_history;
  std::vector<std::uint64_t> selection;
  std::vector<std::uint64_t> last_selection;
  bool selection_changed = false;
  bool selection_quiet = false;
  std::optional<std::size_t> selected_node;
  std::optional<std::size_t> selected_handle;
  std::vector<std::size_t> stitch_selection;
  std::optional<std::uint64_t> guide_target;
  std::vector<geom::Pt> draft;
  std::vector<design::geometry::NodeKind> draft_corners;
  std::optional<std::pair<geom::Pt, geom::Pt>> measurement;
  std::optional<MarkerPick> marker_pick;
  std::optional<Drag> drag_state;
  // Editing: the threads dialog's chosen (highlighted) row.
  std::optional<std::size_t> threads_row;
  std::size_t current_thread = 0;
  std::size_t sim_pos = 0;
  float sim_frac = 0.0f;
  float sim_speed = 600.0f;  // stitches per second
  bool sim_playing = false;
  bool sim_active = false;
  // Canvas: the object under the pointer, the sequence row under the pointer,
  // the laid-out letters of the lettering being edited and the chosen letter.
  std::optional<std::uint64_t> hovered;
  std::optional<std::uint64_t> list_hovered;
  std::vector<LetterBox> letter_boxes;
  std::optional<std::size_t> selected_letter;
  std::optional<ImTextureID> backdrop_texture;
  std::optional<imageio::Image> artwork;
  std::optional<Job> job;
  // Properties panel, per tab.

  // Options bar, per tab.

  // Left panel, per tab.

  // Point, stitch and direction tools, per tab.

  // Dialogs, per tab.

  // Auto-digitize workspace, per tab.
  workspace::AutoState auto_state;
  // Artwork loads of this tab: new artwork counts even with equal bytes.
  std::uint64_t artwork_loads = 0;

  // A fresh tab with its number: a default design and a history started from it.
  static Doc fresh(std::uint64_t tab_id);
  // A new tab holding a design: a history started from a copy of it.
  static Doc with_design(design::Design design, std::uint64_t tab_id);
  // The last component of the file's path as text (invalid UTF-8 replaced;
  // empty without one), else the design's name with ".vlm".
  std::string file_name() const;
  // The tab's label: the file name without a final ".vlm" (exact case).
  std::string tab_name() const;
  // Unsaved changes and at least one object: closing or quitting asks first.
  bool needs_asking() const { return unsaved && !design.objects.empty(); }
};

// Dialog state: the frame's fields and the forms of the dialogs.
struct Forms {
  Dialog dialog = Dialog::None;
  Dialog seen_dialog = Dialog::None;
  bool just_opened = false;
  bool pending_return = false;
  std::optional<ImGuiID> focus_before;
  std::optional<ImGuiID> focus_to_restore;
  std::uint8_t restore_countdown = 0;
  // Forms with their start values.
  std::string names_text = "Ava\nBen\nCleo\nDev";
  std::string field_name = "name";
  std::uint32_t grid_columns = 2;
  double grid_gap = 8.0;  // mm
  std::string chart_name = "My threads";
  std::string chart_csv;
  std::size_t library_section = 0;
  double offset_distance = 1.0;   // mm
  double overlap_margin = 0.4;    // mm
  bool offset_overlaps = false;   // the offset dialog removes overlaps instead
  bool offset_replace = false;    // the offset changes the shapes instead of adding copies
  std::size_t patch_template = 0;
  std::optional<std::filesystem::path> svg_path;
  bool svg_drawn_size = true;
  double svg_width = 80.0;  // mm
  std::size_t setup_chart = 0;
  std::vector<tabs::RecoveredWork> recovered;
  // The dialogs' own fields: the threads dialog's waiting removal (thread,
  // receiving thread), the recover dialog's previews (texture, stitches; one
  // place per entry, empty until made) and the preview being made.
  std::optional<std::pair<std::size_t, std::size_t>> thread_removal;
  std::vector<std::optional<std::pair<ImTextureID, std::uint64_t>>> recover_previews;
  // Each recover row's height as last laid out (0 until it is): rows off
  // screen are passed over at that height instead of being laid out.
  std::vector<float> recover_heights;
  std::optional<PreviewJob> recover_job;
  // The threads dialog's chart search and the library dialog's last failed import.
  std::string chart_search;
  std::optional<std::string> chart_error;
  // The setup wizard's page, the tutorial shown, and the patch template as
  // edited (none: the chosen entry unchanged).
  std::size_t setup_page = 0;
  std::size_t tutorial_index = 0;
  std::optional<production::PatchTemplate> patch_edit;
};

// The toolkit's side of a frame: what the loop tells the application about the
// frame and what the application asks of the window.
struct Toolkit {
  float zoom = 1.0f;  // interface zoom factor
  ui::theme::Preference theme = ui::theme::Preference::System;
  std::optional<double> repaint_after;  // seconds from now
  bool close_requested = false;         // the window was asked to close this frame
  bool close_cancelled = false;         // the application kept the window open
  bool close_command = false;           // close the window: a close request next frame
  bool closing = false;                 // the close went through; the loop ends
  std::vector<platform::KeyEvent> presses;  // key presses of this frame, in order
  bool copy = false, cut = false;           // copy and cut events of this frame
  std::optional<std::string> paste;         // the text of this frame's paste event
  std::vector<std::filesystem::path> dropped;
  std::optional<ImGuiID> focus_request;
  bool snapshot = false;  // screenshot mode (VELMORA_SNAPSHOT)
  // Screenshots asked for this frame: the window is read after drawing and
  // handed to the callbacks on the next frame.
  std::vector<workflow::ShotCallback> screenshots;

  void request_repaint(double after = 0.0) {
    repaint_after = repaint_after ? std::min(*repaint_after, after) : after;
  }
};

// Widths and rectangles of the panels in the last frame.
struct PanelRects {
  Rect title, options, timeline;
};

class App : public Doc {
 public:
  // Tabs.
  std::vector<Doc> docs;
  std::size_t front = 0;
  std::uint64_t next_tab_id = 2;
  std::optional<std::size_t> dragged_tab;
  // Production data.
  production::Library library;
  production::MachinePreset machine;
  lettering::FontCache fonts;
  std::vector<std::string> system_fonts;
  std::vector<std::string> resource_fonts;
  // New-object settings.
  design::params::Params new_params;
  std::map<design::params::Style, design::params::Params> style_defaults;
  design::params::Style new_params_style = design::params::Style::Run;
  design::params::Style line_style = design::params::Style::Run;
  design::params::Style fill_style = design::params::Style::Tatami;
  shapes::ShapeSpec shape_spec;
  bool shape_outline = false;
  double rotate_step = 15.0;  // degrees
  // Editing: the copied objects, and whether a widget showed keyboard focus at
  // the end of the last frame.
  std::optional<tabs::Clip> clip;
  bool keyboard_focus_last_frame = false;
  // Tool and view.
  Tool tool = Tool::Select;
  LeftTab left_tab = LeftTab::Sequence;
  bool show_stitches = true, thread_shading = true, stage_colours = false, show_needles = false, show_jumps = false,
       show_markers = false, show_density = false, show_outlines = false, grid_and_weave = true, show_rulers = true,
       snap = true, wooden_hoop = false, selection_actions = true;
  // Updates.
  bool updater_live = false;
  bool install_when_ready = false;
  std::optional<std::filesystem::path> staged_update;
  // The self-updater: offline until the window starts the online one.
  update::Updater updater = update::Updater::offline();
  // Dialogs and the quit sequence.
  Forms forms;
  std::optional<CloseTarget> pending_discard;
  std::vector<std::uint64_t> quit_queue;
  bool quitting = false;
  // Frame bookkeeping.
  std::vector<menu::Cmd> commands;
  bool native_menus = false;
  std::vector<std::filesystem::path> pending_files;
  std::vector<Toast> toasts;
  std::optional<std::pair<ImGuiID, int>> pending_focus;
  std::optional<ImGuiID> focus_last_frame;
  bool text_was_focused = false;
  std::optional<std::pair<float, float>> title_bar;
  PanelRects panel_rects;
  float order_width = 0, props_width = 0;
  Rect canvas_rect;
  // Canvas (app-wide): the hint that replaces the card this frame, the
  // modifiers read at the start of the canvas frame, the options bar's
  // proportional scaling, and files dragged over the window.
  std::optional<std::string> canvas_hint;
  bool shift_held = false, alt_held = false, command_held = false;
  bool keep_proportions = true;
  bool curve_points = false;
  bool files_over = false;
  std::optional<std::pair<float, float>> tab_gap;
  // Editor chrome: the title band's logo texture (none without a drawing
  // context) with the pixel size it was made for, and the in-window menu
  // bar's width measured in the last frame.
  struct Logo {
    std::optional<ImTextureID> texture;
    std::uint32_t pixels = 0;
  };
  std::optional<Logo> logo_texture;
  float menu_bar_width = 330;
  bool reset_panels = false;
  bool replace_design = true;
  // Session.
  std::string session_tag;
  bool session_on = false;
  std::optional<tabs::Session> last_session;
  // Export choices.
  formats::Format export_format{formats::Format::Dst};
  formats::ExportOptions export_options;
  bool with_worksheet = true;
  // Designs in and out: the digitize options, the sewing-order proposal.
  autodigitize::AutoOpts auto_settings = autodigitize::AutoOpts::for_preset(autodigitize::Preset::Logo);
  std::optional<stitch::optimize::Proposal> proposal;
  // The toolkit's side of the current frame.
  Toolkit tk;
  // Toolkit time at start-up: the first recovery copies count from it.
  double started = 0.0;
  // The running workflow script, if any.
  std::optional<workflow::Workflow> workflow;
  // Held while the window runs; screenshot mode takes none.
  recovery::RunLock run_lock;
  // Screenshot mode: frames seen, whether the shot was asked for, and how the
  // process ends (without exit work).
  std::uint64_t snapshot_frames = 0;
  bool snapshot_taken = false;
  std::function<void(int)> snapshot_end = workflow::exit_now;

  // Start-up (start.cpp): the toolkit context must exist with its display size.
  App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Messages (app.cpp).
  void toast(std::string_view text);
  void toast_err(std::string_view text);
  std::string document_title() const;
  void interface_zoom(float step);
  // Stores the appearance in the library, sets the theme preference and the
  // window's appearance, and saves the library.
  void set_appearance(production::Appearance appearance);
  // The recovery key of a tab: session tag, hyphen, tab number in four digits.
  std::string recovery_key(std::uint64_t tab) const;

  // The edit wrapper: runs the edit on the active design with a copy of the
  // selection; a failure becomes an error toast, a success prunes the
  // selection, marks the document edited and shows the done message.
  template <class F>
  auto op(std::string_view done, F&& edit) {
    using R = decltype(edit(design, std::vector<std::uint64_t>{}));
    using T = typename R::value_type;
    using Out = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    R r = edit(design, std::vector<std::uint64_t>(selection));
    if (!r) {
      toast_err(r.error());
      return Out{};
    }
    prune_selection();
    mark_edited();
    if (!done.empty()) toast(done);
    if constexpr (std::is_void_v<T>) {
      return Out{true};
    } else {
      return Out{std::move(*r)};
    }
  }
  void prune_selection();
  void mark_edited();
  // Shape commands (shape_commands.cpp): the one selected object converted by
  // its conversion number, the selected shapes combined, the selection branched.
  void convert(std::uint8_t kind);
  void boolean(polyops::BoolOp operation);
  void branch_selection();
  // Editing commands (edit_*.cpp): selection and undo; object commands; points,
  // stitches and stitch direction; the clipboard; view fitting; tools and keys.
  void select(std::uint64_t id, bool toggle);
  void select_all();
  // The selection's box in millimetres (empty without a selection).
  geom::BBox selection_bbox() const;
  bool selection_is_one_group() const;
  void undo();
  void redo();
  void delete_selected();
  void duplicate_selected();
  void translate_selected(double dx, double dy);
  void transform_selected(double a, double b, double c, double d);
  void set_selected_color(std::size_t thread);
  void remove_thread(std::size_t removed, std::size_t target);
  void group_selected();
  void ungroup_selected();
  void add_handles(std::uint64_t id, std::size_t node);
  void delete_node();
  void move_node(std::uint64_t id, std::size_t node, double x, double y);
  void move_stitches(double dx, double dy);
  void delete_stitches();
  void discard_hand_edits(std::uint64_t id);
  std::vector<std::uint64_t> direction_targets() const;
  void turn_direction(double step);
  void finish_direction_drag();
  void cancel_drag();
  void copy_selected(bool cut);
  void paste();
  void paste_text(std::string_view text);
  void fit_box(const geom::BBox& box);
  void fit_design();
  void fit_selection();
  void fit_hoop();
  void previous_view();
  void center_design();
  void remember_view();
  void set_tool(Tool t);
  void zoom_canvas(float factor);

  // Tabs (app.cpp): the number of tabs, the block at a position, making a
  // position the active one.
  std::size_t tab_count() const { return docs.size() + 1; }
  Doc& tab_at(std::size_t position);
  const Doc& tab_at(std::size_t position) const;
  void switch_tab(std::size_t position);

  // Opening, closing and ordering tabs (doc_tabs.cpp).
  std::string untitled_name() const;
  void new_design();
  void push_tab(Doc doc);
  void remove_tab(std::size_t position);
  void move_tab(std::size_t from, std::size_t to);
  void tab_for_opening();
  // Whether a tab shows the file, and the first such position (else the tab count).
  std::pair<bool, std::size_t> tab_with_file(const std::filesystem::path& path) const;
  // Closes the active tab's transient interaction before it is stored away.
  void settle_active();
  void settle_front();
  // After another block became active.
  void after_tab_change();

  // Opening and saving designs (documents.cpp).
  void open_project_dialog();
  void open_project(const std::filesystem::path& path);
  void save_project(bool save_as);
  void set_design(design::Design d);
  void note_recent(const std::filesystem::path& path);
  // A file dialog: the script's answer or the platform's dialog; none when
  // cancelled, and an error toast when the dialog could not be shown.
  std::optional<std::filesystem::path> ask_file(const platform::FileDialog& dialog);

  // The session file (session.cpp).
  tabs::Session session() const;
  void restore_session();

  // Files from outside (outside.cpp): dropped files of this frame, and one
  // file opened by its extension.
  std::vector<std::filesystem::path> handle_drops();
  void open_by_extension(const std::filesystem::path& path);
  // Designs in and out (io_*.cpp): imports, exports, the digitize job, the
  // sewing-order proposal and name grid, new objects from the drawing tools.
  void pick_artwork();
  void open_artwork(const std::filesystem::path& path);
  bool load_backdrop(const std::filesystem::path& path, bool place);
  void import_svg();
  void pick_embroidery();
  void import_embroidery(const std::filesystem::path& path);
  void mark_placed();
  void export_machine_file();
  void export_png();
  void export_worksheet();
  std::optional<std::string> write_worksheet(const std::filesystem::path& path, std::string_view machine_file);
  void export_cut_lines();
  void export_per_name();
  std::optional<autodigitize::AutoOpts> auto_opts() const;
  void start_auto_digitize();
  void start_job(JobWork work);
  void apply_result(Doc& tab, JobResult result, bool replace);
  void sort_by_color();
  void apply_proposal();
  void make_name_grid();
  void add_name_lettering();
  void sync_new_params();
  void add_shape(double min_x, double min_y, double max_x, double max_y);
  void add_text(double x, double y);
  void finish_draft(bool closed);
  void export_dialog();
  // The export dialog's parts (dialogs/export.cpp).
  void export_machine_list();
  void export_file_type();
  void export_joining();
  void export_left_column();
  void export_plan_row(std::size_t step, const production::NeedleStop& s);
  void export_needle_plan();
  void export_footer();
  // The offset dialog and its two operations (dialogs/offset.cpp).
  void offset_dialog();
  void run_offset();
  void run_remove_overlaps();
  void import_svg_dialog();
  void auto_dialog();
  void personalize_dialog();
  void optimize_dialog();

  // The frame (frame.cpp).
  void raw_input_hook(platform::RawInput& raw);
  void ui();
  void frame_ui();
  void run(const menu::Cmd& cmd);
  // Menus (menu_*.cpp): the model of the menu bar (text focus as the toolkit
  // reports it, or as given), the Convert entries, and the in-window bar drawn
  // in the title band, returning where it ends; it runs the command picked.
  menu::Model menu_model() const;
  menu::Model menu_model(bool text_focus) const;
  menu::Entries convert_entries() const;
  float menus();
  // The menu items picked by automation since the last frame: commands, or
  // clipboard and text-field key events.
  void take_menu_picks(platform::RawInput& raw);
  // The close-request gate and the quit sequence.
  void close_gate();
  void continue_quit();
  // Pressed keys of this frame (the shortcut keys read presses, not state).
  bool pressed(platform::Key key, bool command) const;
  void zoom_keys();
  void shortcuts();
  void collect_jobs();
  void open_pending_files();
  void simulation_step(float dt);
  void commit_history();
  void write_recovery_copies(double now);
  void write_session();
  void track_focus();
  void track_selection();

  // The stitch plan (rebuild.cpp): brought up to date before returning; in a
  // frame, waited for only briefly, a heavy plan arriving in a later frame.
  void rebuild();
  void plan_step();
  void start_plan();
  bool take_plan(std::optional<std::chrono::steady_clock::time_point> until);
  void apply_plan(PlanMade made);

  // Panels (layout.cpp) and the canvas (canvas/view.cpp).
  void panels();
  void canvas(const Rect& area);
  // A design point in millimetres on the screen, by the canvas's view.
  ImVec2 screen_at(geom::Pt p) const;
  void fit_view(const Rect& area);
  // The design canvas (canvas_*.cpp): view, painting, routing and the Select tool.
  canvas::View view() const;
  void paint_scene(ImDrawList* dl, const canvas::View& v);
  void paint_hoop(ImDrawList* dl, const canvas::View& v);
  void paint_grid(ImDrawList* dl, const canvas::View& v, float inset);
  void paint_artwork(ImDrawList* dl, const canvas::View& v);
  void paint_stitches(ImDrawList* dl, const canvas::View& v);
  void paint_markers(ImDrawList* dl, const canvas::View& v);
  void paint_rulers(ImDrawList* dl, const canvas::View& v);
  void paint_marks(ImDrawList* dl, const canvas::View& v);
  void paint_tool_marks(ImDrawList* dl, const canvas::View& v);
  void paint_tool_lines(ImDrawList* dl, const canvas::View& v);
  void paint_cards(ImDrawList* dl, const canvas::View& v);
  void stroke_paths(ImDrawList* dl, const canvas::View& v, std::uint64_t id, float width, ui::theme::Rgba c) const;
  void route_pointer(const canvas::Gesture& g, const canvas::View& v);
  void select_input(const canvas::Gesture& g, const canvas::View& v, bool shift, double tol);
  void marker_pick_input(const canvas::Gesture& g, const canvas::View& v);
  std::optional<std::uint64_t> hit_test(geom::Pt p, double tol) const;
  std::pair<std::uint64_t, std::uint8_t> marker_at(const canvas::View& v, ImVec2 pointer) const;
  void restore(const std::vector<design::EmbObject>& snapshot, const design::Mat2& m, geom::Pt centre);
  std::optional<std::string> hint_text() const;
  std::optional<std::string> sew_readout() const;
  void fill_letter_boxes();
  // Snapping and the drawing tools (canvas/snap.cpp, canvas/draw.cpp).
  canvas::Snap snap_target(geom::Pt p, std::optional<std::pair<std::uint64_t, std::size_t>> exclude,
                           float at_zoom) const;
  bool closes_draft(geom::Pt p) const;
  void draw_input(const canvas::Gesture& g, const canvas::View& v);
  void paint_drafts(ImDrawList* dl, const canvas::View& v, std::optional<ImVec2> pointer);
  // The Measure and Angle tools (canvas/measure.cpp).
  std::vector<std::uint64_t> angle_targets() const;
  void measure_input(const canvas::Gesture& g, const canvas::View& v);
  void direction_tool_input(const canvas::Gesture& g, const canvas::View& v, double tol);

  // Dialogs and the job overlay (dialogs/modal.cpp).
  void dialog_step();
  void track_dialog_focus();
  void dialogs(Dialog d);
  // The dialogs' primary button: fires on a click or a pending Return.
  bool primary(bool enabled, std::string_view caption);
  // Returns whether "Cancel" was pressed.
  bool job_overlay(std::string_view label, float fraction);

  // Transient messages (toasts.cpp).
  void paint_toasts();
  // Editor chrome (panels/status_bar.cpp, panels/sim.cpp, panels/tool_rail.cpp,
  // panels/title_bar.cpp): the bottom bar with the design's counts and the
  // sew-out controls, the appearance switch, the simulation keys, the tool
  // rail, the title band.
  void timeline();
  void appearance_switch();
  void sim_controls(float width, float row);
  void scrub_bar(float width);
  void tool_rail();
  void title_band();
  void title_logo();

  // Workflow scripts (workflow_*.cpp): one frame of the script, run in the raw
  // input hook before the toolkit sees the input; one expectation against the
  // last frame's controls and the keyboard focus.
  void drive(workflow::Workflow& wf, platform::RawInput& raw);
  workflow::Verdict check(const workflow::Check& which, const std::vector<workflow::Control>& controls,
                          std::optional<std::uint64_t> focus);
  // The font of the first selected lettering, "Built-in Sans" without one.
  std::string selected_font();

  // Screenshot mode (workflow/snapshot.cpp): the step at the start of every
  // frame, and the staging of its second frame (false when the process was
  // ended).
  void dev_snapshot();
  bool stage_snapshot();
  void stage_tabs(std::string_view list);
  void stage_dialog(std::string_view value);
  void stage_sparkle();

  // Exit (exit.cpp): called once after the window closed.
  void on_exit();

  // Crash-recovery copies (recovery.cpp): every copy found at start-up into a
  // tab, or deleted; the copies of tabs at exit (failures on the error stream).
  void restore_recovered();
  void discard_recovered();
  void write_exit_copies();
  // Updates (updates/prompts.cpp, updates/dialog.cpp): the online updater at
  // start, its steps in every frame, the status bar chip's notice, the
  // check command, installing, showing a downloaded copy, the dialog.
  void start_updater();
  void update_step();
  std::optional<std::string> update_notice() const;
  void check_for_updates_now();
  void install_update();
  void begin_install(std::filesystem::path staged);
  void swap_at_exit();
  void show_update_in_folder();
  void open_download_page();
  std::pair<std::string, std::string> updates_title() const;
  void updates_dialog();
  void updates_body(const update::State& s, float width);
  void updates_footer(const update::State& s, float width);
  void stage_update(std::string_view arg);

  // Unsaved-changes questions (questions.cpp): the close command of a tab,
  // and what the confirm-discard dialog was opened for, carried out.
  void close_tab(std::size_t position);
  void run_discard(bool close, std::uint64_t tab);
  // The two question dialogs' bodies and footers (dialogs/modal.cpp).
  void recover_dialog();
  void confirm_discard_dialog();
  // The dialog frame and the dialogs drawn in it (dialogs/*.cpp).
  using DialogDrawer = std::function<void(float width)>;
  void shell(Dialog d, const DialogDrawer& body, const DialogDrawer& footer);
  void stand_in_dialog(Dialog d);
  bool dialog_vanishes(Dialog d) const;
  void dismiss_dialog(Dialog d);
  void limits_dialog();
  void leave_recover();
  void threads_dialog();
  void threads_body(float width);
  bool thread_rows();
  bool chart_section();
  bool match_all(const production::Palette& chart);
  bool needle_section();
  std::optional<std::size_t> threads_highlight_now() const;
  void library_dialog();
  void library_body(float width);
  void fabrics_section();
  bool charts_section();
  bool chart_import(const std::vector<production::Palette>& builtins);
  void export_chart(const production::Palette& chart);
  void choose_chart_file();
  bool styles_section();
  bool patches_section();
  bool hoops_section();

  // The tab strip (panels/tab_strip.cpp), drawn in the title band whose bottom edge
  // is at `bottom`: one tab, the menu of every tab, the insertion marker
  // while a tab is dragged (a drop moves it).
  void tab_strip(float bottom);
  std::optional<TabAction> tab_widget(std::size_t position, std::vector<tabs::TabSlot>& slots, float width,
                                      float height, float bottom);
  void tab_menu(bool overflow, std::size_t count, float width, std::optional<TabAction>& action, float bottom);
  void drag_marker(const tabs::StripLayout& layout, float left, float top, float height, float strip_w,
                   std::optional<TabAction>& action);

  // Properties panel (properties_*.cpp): the panel's body, the cards of one
  // object, and the saved-styles card's name text, kept across objects.
  void properties_panel();
  void object_properties();
  std::string style_name;
  // The lettering card's font-menu search text, kept while the application runs.
  std::string font_search;
  // The no-selection view's tab (properties/design.cpp), one for every open design.
  enum class DesignTab : std::uint8_t { Design = 0, Production = 1 };
  DesignTab design_tab = DesignTab::Design;

  // Options bar (options_*.cpp): the body of the "options" panel.
  void options_bar();

  // Left panel: the sequence list and the checks (sequence_*.cpp, checks_*.cpp).
  std::string sequence_filter;

  // Point, stitch and direction tools (canvas/points.cpp, canvas/stitches.cpp, canvas/dial.cpp).
  void points_input(const canvas::Gesture& g, const canvas::View& v, double tol);
  void paint_node_snap(ImDrawList* dl, const canvas::View& v, std::optional<ImVec2> pointer);
  void stitches_input(const canvas::Gesture& g, const canvas::View& v, bool shift, double tol);
  void paint_stitch_marks(ImDrawList* dl, const canvas::View& v);
  // The stitch-direction dial: its grips' input at the time `now` (seconds), then its painting.
  void direction_input(ImDrawList* dl, const canvas::View& v, double now);

  // The panels over the canvas (canvas/overlays.cpp), in the order the canvas
  // builds them; the view pill in its compact form below a canvas width.
  void canvas_overlays();
  void empty_state();
  void view_pill(bool compact);
  void zoom_pill();
  void selection_bar();

  // Dialogs: unsaved work, threads, library, setup, tutorials, patch, personalization (dialogs/*.cpp).
  void patch_dialog();
  void setup_dialog();
  // Ends the setup wizard: marks it done, keeps the chart, saves, then the tutorials or nothing.
  void finish_setup(bool tutorials);
  void tutorials_dialog();
  void open_sample(std::string_view name);

  // Updater: feed, states, prompts and the Updates dialog (update_*.cpp).

  // Auto-digitize workspace: jobs, tick, dialog and its columns (auto_*.cpp).
  // The vision services and the preview launcher the tick uses; tests fake them.
  workspace::Vision auto_vision = workspace::system_vision();
  std::function<bool(workspace::PreviewTask)> auto_launch = workspace::launch_preview;
  void auto_tick();
  // A current preview placed in the job slot as a finished job.
  void finished_job(workspace::Preview preview);
  void auto_empty_state(float width);
  void auto_preview_column();
  void auto_settings_column(float width);

};

// The save dialog every save of the shell goes through: one filter with one
// extension, the default file name filled in. None when cancelled; the error
// when no dialog could be shown.
std::expected<std::optional<std::filesystem::path>, std::string> save_file(std::string_view filter,
                                                                           std::string_view extension,
                                                                           std::string_view default_name);

}  // namespace app
