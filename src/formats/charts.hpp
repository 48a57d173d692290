#pragma once
// The Brother and Janome machine thread charts. Files store an entry as its
// index plus one; the writers pick the entry nearest to each thread colour.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "stitch/types/types.hpp"

namespace formats::charts {

struct ChartThread {
  std::string_view name;  // the maker's colour name
  std::string_view code;  // the thread number the maker prints
  stitch::Rgb rgb;
};

// Brother chart (PES, PEC): 65 entries.
extern const std::array<ChartThread, 65> PEC;
// Janome chart (JEF): 79 entries.
extern const std::array<ChartThread, 79> JEF;

// Index of the chart entry nearest to rgb by CIEDE2000 between CIELAB values;
// of equal differences the lower index wins. Entries whose flag in `skip` is
// set are passed over (a shorter `skip` leaves the rest eligible); when every
// entry is skipped the nearest of all is returned.
std::size_t nearest(std::span<const ChartThread> chart, stitch::Rgb rgb,
                    std::span<const bool> skip = {});

// Name and label ("Brother 5", "Janome 225") of the entry of either chart
// nearest to rgb; the Brother chart is searched first and wins ties.
std::pair<std::string, std::string> nearest_name(stitch::Rgb rgb);

}  // namespace formats::charts
