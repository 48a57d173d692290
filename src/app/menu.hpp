#pragma once
// The user commands of the window and the menu model that offers them: plain
// values, built from the application state whenever a menu bar needs them.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app::menu {

// Which user command: one byte; 65 is unused.
enum class Tag : std::uint8_t {
  NewDesign = 0,
  OpenDesign = 1,
  OpenRecent = 2,
  ClearRecent = 3,
  OpenSample = 4,
  CloseDesign = 5,
  NextDesign = 6,
  PreviousDesign = 7,
  MoveTabLeft = 8,
  MoveTabRight = 9,
  ShowTab = 10,
  Save = 11,
  SaveAs = 12,
  ImportArtwork = 13,
  ImportStitchFile = 14,
  ExportForMachine = 15,
  PrintWorksheet = 16,
  ExportCutLines = 17,
  ExportPreview = 18,
  Quit = 19,
  Undo = 20,
  Redo = 21,
  Cut = 22,
  Copy = 23,
  Paste = 24,
  Duplicate = 25,
  Delete = 26,
  SelectAll = 27,
  Group = 28,
  Ungroup = 29,
  Align = 30,
  SpaceAcross = 31,
  SpaceDown = 32,
  Boolean = 33,
  CombineWithHoles = 34,
  BreakApart = 35,
  RemoveOverlaps = 36,
  Offset = 37,
  SplitAtPoint = 38,
  JoinLines = 39,
  ReverseDirection = 40,
  Convert = 41,
  Branch = 42,
  StopBranching = 43,
  NewPatch = 44,
  CentreInHoop = 45,
  OptimizeOrder = 46,
  CheckDesign = 47,
  ThreadsAndNeedles = 48,
  Personalize = 49,
  Library = 50,
  RegenerateStitches = 51,
  FitHoop = 52,
  FitDesign = 53,
  FitSelection = 54,
  PreviousView = 55,
  ToggleView = 56,
  ResetPanelSize = 57,
  UiLarger = 58,
  UiSmaller = 59,
  UiActualSize = 60,
  Appearance = 61,
  SetupGuide = 62,
  Tutorials = 63,
  MachineLimits = 64,
  CheckForUpdates = 66,
  // No command: never the tag of one.
  Nothing = 0xFF,
};

// The view settings `ToggleView` flips, by sub-kind.
enum class View : std::uint8_t {
  Stitches = 0,
  ThreadShading = 1,
  StageColours = 2,
  Needles = 3,
  Jumps = 4,
  Markers = 5,
  Density = 6,
  Outlines = 7,
  GridAndWeave = 8,
  Rulers = 9,
  Snap = 10,
  Artwork = 11,
  WoodenHoop = 12,
  SelectionActions = 13,
};

// The conversions `Convert` asks for, by sub-kind (3 is unused).
enum class Conversion : std::uint8_t {
  RunOutlines = 0,
  SatinBorders = 1,
  FilledShape = 2,
  SatinColumn = 4,
  LetterShapes = 5,
  PlainStitches = 6,
};

// A user command: a tag with a sub-kind (Align, Boolean, Convert, ToggleView,
// Appearance) or a list index (OpenRecent, ShowTab). The default value is no command.
struct Cmd {
  Tag tag = Tag::Nothing;
  std::uint8_t sub = 0;
  std::optional<std::size_t> index;
  bool operator==(const Cmd&) const = default;
  explicit operator bool() const { return tag != Tag::Nothing; }
};

// The key equivalent shown beside an item. Keys are written as shown:
// upper-case letters, digits, "[", "=", and U+2212 for the minus key.
struct Keys {
  enum class Kind : std::uint8_t {
    None,
    Cmd,       // Command (Ctrl here) plus the key
    ShiftCmd,  // Shift, Command and the key
    Text,      // a hint for keys the window handles itself
  } kind = Kind::None;
  std::string_view key;  // static text
  bool operator==(const Keys&) const = default;
};

// The state mark of an item: a tick, or the chosen one of a group.
struct Mark {
  enum class Kind : std::uint8_t { None, Check, Radio } kind = Kind::None;
  bool on = false;
  bool operator==(const Mark&) const = default;
};

struct Entry;
struct Item {
  Keys keys;
  std::string label;
  Cmd cmd;
  Mark mark;
  bool enabled = true;
};
struct Submenu {
  std::string title;
  std::vector<Entry> entries;
};
struct Separator {};
// Faint text that cannot be picked.
struct Note {
  std::string text;
};
// One line of a menu.
struct Entry {
  std::variant<Item, Submenu, Separator, Note> v;
};
using Entries = std::vector<Entry>;

// One menu of the bar: its title and its entries.
struct Menu {
  std::string_view title;
  Entries entries;
};
// The menus of the bar, in order.
using Model = std::vector<Menu>;

// The key text of an item in the in-window bar, with Linux's modifier names:
// "Ctrl+N", "Shift+Ctrl+S", the hint itself, or nothing.
std::string key_text(const Keys& keys);

// The label of a recent file: the last component of the path when it is a
// name (invalid UTF-8 replaced), otherwise the whole path ("/", "a/..").
std::string recent_label(std::string_view path);

// While a dialog is open: every item disabled, except the six text-editing
// commands, which get `keep`. Submenus are walked; separators and notes stay.
void block(Entries& entries, bool keep);

// Draws the entries inside an open menu; the command of the entry clicked this
// frame, else no command. Check items keep the menu open, the others close it.
Cmd show_entries(const Entries& entries);

// Queries for automation, answered from the model. The walk matches a menu
// bar's: a submenu's entries before its own title, each menu's entries before
// the menu's title; notes count as titles, separators do not.
struct Found {
  std::string title;
  bool enabled = true;
  bool ticked = false;
  Cmd cmd;  // none for a submenu or menu title and for a note
};
std::vector<Found> all_items(const Model& model);
// Puts the command of the first item titled exactly `title` on the pick list;
// fails when it is greyed out or no item has the title.
std::expected<void, std::string> pick_menu_item(const Model& model, std::string_view title);
// Whether the first item with the title can be chosen; none without one.
std::optional<bool> menu_item_enabled(const Model& model, std::string_view title);
// Whether the first item with the title is ticked; none without one.
std::optional<bool> menu_item(const Model& model, std::string_view title);
// Takes the picks not taken yet, in pick order.
std::vector<Cmd> take_picks();

}  // namespace app::menu
