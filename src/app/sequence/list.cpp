// The sequence list's arithmetic: colour blocks, the filter, the header texts,
// moving rows and blocks, the needle map and the requests of a frame.
#include <algorithm>

#include "app/app.hpp"
#include "app/properties/cards.hpp"
#include "app/sequence/list.hpp"
#include "design/params.hpp"
#include "production/needles.hpp"
#include "text/case.hpp"

namespace app::sequence {

namespace {

// Luminance above which a bar is bordered on a light panel, below which on a dark one.
constexpr double PALE_BAR = 200, DARK_BAR = 50;

std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

std::vector<design::EmbObject>::iterator find_id(design::Design& d, std::uint64_t id) {
  return std::ranges::find(d.objects, id, &design::EmbObject::id);
}

}  // namespace

void focus_object_name(App& app) {
  // The properties panel, drawn after the list, shows the object's name field
  // this frame; the focus goes to it at the start of the next.
  app.pending_focus = {properties::object_name_id(), 1};
}

// Groups neighbouring objects of one colour into half-open ranges. Colours 0, 0, 1, 0 give [0, 2),
// [2, 3) and [3, 4): a colour that returns later starts a block of its own, because the sewing
// order matters. An empty design has no blocks.
std::vector<ColourBlock> colour_blocks(const design::Design& design) {
  std::vector<ColourBlock> out;
  for (std::size_t i = 0; i < design.objects.size(); ++i) {
    const std::size_t c = design.objects[i].color;
    if (out.empty() || out.back().color != c) out.push_back({i, i, c});
    out.back().end = i + 1;
  }
  return out;
}

// Trims and lowercases the typed text. Blank input gives an empty key, which matches takes as no
// filter.
std::string filter_key(std::string_view typed) {
  constexpr std::string_view SPACE = " \t\r\n\f\v";
  const std::size_t a = typed.find_first_not_of(SPACE);
  if (a == std::string_view::npos) return {};
  const std::size_t b = typed.find_last_not_of(SPACE);
  return text::lower(typed.substr(a, b - a + 1));
}

// The key must already be lower case, as filter_key returns it; only the object's name and style
// label are lowered here.
bool matches(const design::EmbObject& object, std::string_view key) {
  if (key.empty()) return true;
  if (text::lower(object.name).find(key) != std::string::npos) return true;
  return text::lower(design::params::style_label(object.style)).find(key) != std::string::npos;
}

std::string summary(std::size_t objects, std::size_t blocks, std::size_t stops) {
  std::string out = std::to_string(objects) + " object" + plural(objects) + ", " + std::to_string(blocks) +
                    " colour block" + plural(blocks);
  // Stops appear only when there are some: "1 object, 1 colour block", but "3 objects, 2 colour
  // blocks, 1 stop".
  if (stops > 0) out += ", " + std::to_string(stops) + " stop" + plural(stops);
  return out;
}

std::optional<Pill> checks_pill(const std::vector<stitch::diagnostics::Warning>& warnings) {
  using stitch::diagnostics::Severity;
  std::size_t errors = 0, warns = 0;
  for (const auto& w : warnings) {
    errors += w.severity == Severity::Error;
    warns += w.severity == Severity::Warning;
  }
  const bool error = errors > 0;
  // Errors hide the warnings: 2 errors and 5 warnings give "2" and "2 errors in Checks". Notes are
  // not counted, so a list of notes alone yields no pill.
  const std::size_t n = error ? errors : warns;
  if (n == 0) return std::nullopt;
  const std::string word = std::string(error ? "error" : "warning") + plural(n);
  return Pill{std::to_string(n), std::to_string(n) + " " + word + " in Checks", error};
}

bool bar_bordered(design::Rgb colour, bool dark) {
  const double l = luminance(colour);
  return dark ? l < DARK_BAR : l > PALE_BAR;
}

bool drop(design::Design& design, std::uint64_t dragged, std::size_t target) {
  const auto it = find_id(design, dragged);
  if (it == design.objects.end()) return false;
  const auto i = static_cast<std::size_t>(it - design.objects.begin());
  // The target is a gap between rows, counted before the removal. The gaps just above and below
  // the dragged row leave it where it is, so they are no move.
  if (target == i || target == i + 1) return false;
  design::EmbObject moved = std::move(*it);
  design.objects.erase(it);
  // Taking the row out shifts later gaps down by one: dragging A in A B C D to gap 3 inserts at 2
  // and gives B C A D. A target past the end is held to the end.
  const std::size_t at = std::min(i < target ? target - 1 : target, design.objects.size());
  design.objects.insert(design.objects.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  return true;
}

bool move_block(design::Design& design, std::size_t k, bool later) {
  const std::vector<ColourBlock> blocks = colour_blocks(design);
  // The first block cannot go earlier nor the last one later; an index out of range, or a design
  // without blocks, is refused too.
  if (later ? k + 1 >= blocks.size() : k == 0 || k >= blocks.size()) return false;
  const ColourBlock& first = blocks[later ? k : k - 1];
  const ColourBlock& second = blocks[later ? k + 1 : k];
  auto at = [&](std::size_t i) { return design.objects.begin() + static_cast<std::ptrdiff_t>(i); };
  // Swaps two adjacent blocks and keeps the order inside each. Blocks of one colour that become
  // neighbours count as one afterwards: moving blue earlier in red, blue, red leaves two blocks,
  // so block indices must be worked out anew.
  std::rotate(at(first.start), at(first.end), at(second.end));
  return true;
}

std::map<std::size_t, std::uint8_t> needle_map(const App& app) {
  std::map<std::size_t, std::uint8_t> out;
  // With a single needle there is nothing to assign, so the map stays empty.
  if (app.machine.needles <= 1) return out;
  for (const production::NeedleStop& s :
       production::needle_plan(app.design, app.pattern, app.machine.needles, app.library.needles)) {
    // Stops without a thread are skipped; if a thread occurs at several stops, the last one's
    // needle is kept.
    if (s.thread) out[*s.thread] = s.needle;
  }
  return out;
}

// Carries out what the list recorded during a frame. Selection comes before the edits, and a
// rename replaces whatever was selected with its one object.
void apply(App& app, const Requests& r) {
  app.list_hovered = r.hovered;
  if (r.select) {
    app.select(r.select->first, r.select->second);
    app.selection_quiet = true;
  }
  if (r.rename) {
    app.selection = {*r.rename};
    app.selection_quiet = true;
    focus_object_name(app);
  }
  // A vanished id still marks the design edited: an empty undo step.
  if (r.toggle_visible) {
    if (auto it = find_id(app.design, *r.toggle_visible); it != app.design.objects.end()) it->visible = !it->visible;
    app.mark_edited();
  }
  if (r.toggle_locked) {
    if (auto it = find_id(app.design, *r.toggle_locked); it != app.design.objects.end()) {
      it->seq.locked = !it->seq.locked;
    }
    app.mark_edited();
  }
  // Marked edited only when something moved, so dropping a row back in its place adds no undo
  // step.
  if (r.drop && drop(app.design, r.drop->first, r.drop->second)) app.mark_edited();
  if (r.block_move && move_block(app.design, r.block_move->first, r.block_move->second)) app.mark_edited();
}

}  // namespace app::sequence
