#pragma once
// Thread matching to a palette, and needle plans: which thread goes on which
// needle of the machine for every run of stitches between colour changes and
// stops.
#include <cstdint>
#include <string>
#include <vector>

#include "design/design.hpp"
#include "formats/worksheet.hpp"
#include "production/library.hpp"
#include "stitch/types/types.hpp"

namespace production {

using NeedleStop = formats::worksheet::NeedleStop;

// Gives every design thread without a code the nearest row of the palette
// (name, code, colour and the palette's brand); pinned needles stay.
void match_threads(design::Design& design, const Palette& palette);

// The steps of the plan in sewing order, each with its needle; steps that sew
// nothing and start at no stop are left out. `loaded` holds the thread code
// on each needle, needle 1 first; entries past the needle count are ignored.
std::vector<NeedleStop> needle_plan(const design::Design& design, const stitch::Pattern& plan,
                                    std::uint8_t needles, const std::vector<std::string>& loaded);

// The needle of every colour block of the plan once its stops are colour
// changes, as a machine file written from it has them: the needle plan with
// the empty steps kept.
std::vector<std::uint8_t> block_needles(const design::Design& design, const stitch::Pattern& plan,
                                        std::uint8_t needles, const std::vector<std::string>& loaded);

}  // namespace production
