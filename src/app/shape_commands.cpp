// Commands that change the kind or the grouping of the selected objects:
// conversions, boolean combinations and branching.
#include <array>
#include <string_view>

#include "app/app.hpp"
#include "ops/arrange.hpp"
#include "ops/convert.hpp"
#include "ops/region.hpp"

namespace app {
namespace {

using Ids = std::vector<std::uint64_t>;
using menu::Conversion;

// What each boolean operation says when done, in the operations' order.
constexpr std::array<std::string_view, 4> BOOLEAN_DONE = {"United", "Subtracted", "Intersected", "Overlap excluded"};

// The object's hand-placed stitches become its shape; the parametric shape,
// the shape recipe and the caches go.
void freeze_hand_edits(design::EmbObject& o) {
  // Moving out of an optional does not empty it: without the reset on the next line, `o.manual`
  // would still test true and hold moved-from stitches.
  o.shape = design::Shape{design::Stitches{std::move(*o.manual)}};
  o.manual.reset();
  o.spec.reset();
  o.invalidate();
}

}  // namespace

// Works only with exactly one object selected. The id is read before the edit and captured by
// every conversion, so the selection list that `op` passes in goes unused.
void App::convert(std::uint8_t kind) {
  if (selection.size() != 1) return;
  const std::uint64_t id = selection.front();
  design::EmbObject* o = design.find(id);
  if (!o) return;
  // For conversions that give back a list of ids, which becomes the new selection. When `op`
  // returns no value, the selection is not replaced here.
  const auto list = [&](std::string_view done, auto&& edit) {
    if (auto ids = op(done, [&](design::Design& d, const Ids&) { return edit(d); })) selection = std::move(*ids);
  };
  const auto one = [&](std::string_view done, auto&& edit) {
    if (auto made = op(done, [&](design::Design& d, const Ids&) { return edit(d); })) selection = {*made};
  };
  switch (static_cast<Conversion>(kind)) {
    case Conversion::RunOutlines:
      list("Now outlines", [&](design::Design& d) { return ops::to_outlines(d, id, false); });
      break;
    case Conversion::SatinBorders:
      list("Now satin borders", [&](design::Design& d) { return ops::to_outlines(d, id, true); });
      break;
    case Conversion::FilledShape:
      list("Now a fill", [&](design::Design& d) { return ops::to_area(d, id, fonts); });
      break;
    case Conversion::SatinColumn:
      one("Now a column: drag either edge's points to shape its width",
          [&](design::Design& d) { return ops::to_column(d, id); });
      break;
    case Conversion::LetterShapes:
      list("Each letter is now its own shape (grouped)",
           [&](design::Design& d) { return ops::text_to_objects(d, id, fonts); });
      break;
    case Conversion::PlainStitches:
      // Hand-placed stitches are already plain stitches, so the object is changed in place and
      // keeps its id, and the selection stays right. This branch does not go through `op`, so it
      // calls mark_edited itself.
      if (o->manual) {
        freeze_hand_edits(*o);
        mark_edited();
      } else {
        one("Now plain stitches: edit them with the stitch tool (E)",
            [&](design::Design& d) { return ops::to_stitches(d, id, fonts); });
      }
      break;
    default: break;  // no conversion has this number
  }
}

void App::boolean(polyops::BoolOp operation) {
  // The operation's value is the index into BOOLEAN_DONE, so 4 or more returns before the lookup.
  const auto index = static_cast<std::size_t>(operation);
  if (index >= BOOLEAN_DONE.size()) return;
  if (auto id = op(BOOLEAN_DONE[index],
                   [&](design::Design& d, const Ids& ids) { return ops::boolean(d, ids, operation); })) {
    selection = {*id};
  }
}

void App::branch_selection() {
  std::size_t joined = 0;
  // The message passed to `op` is empty because the count is known only once the edit has run. The
  // edit leaves it in `joined`, and the toast below is shown only if `op` succeeded.
  if (op({}, [&](design::Design& d, const Ids& ids) -> std::expected<void, std::string> {
        auto n = ops::branch(d, ids);
        if (!n) return std::unexpected(n.error());
        joined = *n;
        return {};
      })) {
    toast("Branched " + std::to_string(joined) + " objects: they sew on one thread, travelling inside the shapes");
  }
}

}  // namespace app
