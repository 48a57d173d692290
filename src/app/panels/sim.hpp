#pragma once
// The sew-out simulation: positions are indices into the stitch list of the
// active design's plan, 0 to n (every entry counts, the final End included).
#include <cstddef>
#include <optional>
#include <vector>

#include "app/app.hpp"
#include "stitch/types/types.hpp"

namespace app::sim {

// The next block boundary after `cur` (forward) or before it: the boundaries
// are 0, the entry after every Stop and ColorChange, and n. None past the ends.
std::optional<std::size_t> step_block(const stitch::Pattern& pattern, std::size_t cur, bool forward);

// The five buttons, the leave button, a scrub to a fraction of the bar
// (0 to 1) and the arrow keys' step.
void previous_block(Doc& d);
void back_one(Doc& d);
void play(Doc& d);
void forward_one(Doc& d);
void next_block(Doc& d);
void show_whole(Doc& d);
void scrub(Doc& d, double t);
void nudge(Doc& d, int step);

// One colour block of the scrub bar: entries [start, end) in one thread.
// Stops do not split blocks; a block without a colour entry is grey.
struct Segment {
  std::size_t start = 0, end = 0;
  stitch::Rgb rgb{0, 0, 0};
};
inline constexpr stitch::Rgb MISSING_COLOUR{128, 128, 128};
std::vector<Segment> colour_segments(const stitch::Pattern& pattern);

}  // namespace app::sim
