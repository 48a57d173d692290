/*
 * Finds the chart thread that looks closest to an RGB colour. The colour is converted to CIELAB
 * once, search scans a chart from front to back comparing CIEDE2000 differences, and the two
 * public functions turn the winner into an index or into a pair of strings. The CIELAB values of
 * both built-in charts are kept in function-local statics that the first lookup fills and later
 * lookups read. Another chart can be passed to nearest as well, at the cost of converting its
 * entries again on each search.
 */
#include "formats/charts.hpp"

#include <limits>

#include "autodigitize/color/color.hpp"

namespace formats::charts {

// The order is part of the data, because nearest returns positions in this array. Here the code is
// the position in decimal, so PEC[5] is code 5, Red. Names repeat (Orange is at 12 and 62) and
// cannot identify an entry.
const std::array<ChartThread, 65> PEC{{
    {"Unknown", "0", {0, 0, 0}},
    {"Prussian Blue", "1", {14, 31, 124}},
    {"Blue", "2", {10, 85, 163}},
    {"Teal Green", "3", {0, 135, 119}},
    {"Cornflower Blue", "4", {75, 107, 175}},
    {"Red", "5", {237, 23, 31}},
    {"Reddish Brown", "6", {209, 92, 0}},
    {"Magenta", "7", {145, 54, 151}},
    {"Light Lilac", "8", {228, 154, 203}},
    {"Lilac", "9", {145, 95, 172}},
    {"Mint Green", "10", {158, 214, 125}},
    {"Deep Gold", "11", {232, 169, 0}},
    {"Orange", "12", {254, 186, 53}},
    {"Yellow", "13", {255, 255, 0}},
    {"Lime Green", "14", {112, 188, 31}},
    {"Brass", "15", {186, 152, 0}},
    {"Silver", "16", {168, 168, 168}},
    {"Russet Brown", "17", {125, 111, 0}},
    {"Cream Brown", "18", {255, 255, 179}},
    {"Pewter", "19", {79, 85, 86}},
    {"Black", "20", {0, 0, 0}},
    {"Ultramarine", "21", {11, 61, 145}},
    {"Royal Purple", "22", {119, 1, 118}},
    {"Dark Gray", "23", {41, 49, 51}},
    {"Dark Brown", "24", {42, 19, 1}},
    {"Deep Rose", "25", {246, 74, 138}},
    {"Light Brown", "26", {178, 118, 36}},
    {"Salmon Pink", "27", {252, 187, 197}},
    {"Vermilion", "28", {254, 55, 15}},
    {"White", "29", {240, 240, 240}},
    {"Violet", "30", {106, 28, 138}},
    {"Seacrest", "31", {168, 221, 196}},
    {"Sky Blue", "32", {37, 132, 187}},
    {"Pumpkin", "33", {254, 179, 67}},
    {"Cream Yellow", "34", {255, 243, 107}},
    {"Khaki", "35", {208, 166, 96}},
    {"Clay Brown", "36", {209, 84, 0}},
    {"Leaf Green", "37", {102, 186, 73}},
    {"Peacock Blue", "38", {19, 74, 70}},
    {"Gray", "39", {135, 135, 135}},
    {"Warm Gray", "40", {216, 204, 198}},
    {"Dark Olive", "41", {67, 86, 7}},
    {"Flesh Pink", "42", {253, 217, 222}},
    {"Pink", "43", {249, 147, 188}},
    {"Deep Green", "44", {0, 56, 34}},
    {"Lavender", "45", {178, 175, 212}},
    {"Wisteria Violet", "46", {104, 106, 176}},
    {"Beige", "47", {239, 227, 185}},
    {"Carmine", "48", {247, 56, 102}},
    {"Amber Red", "49", {181, 75, 100}},
    {"Olive Green", "50", {19, 43, 26}},
    {"Dark Fuchsia", "51", {199, 1, 86}},
    {"Tangerine", "52", {254, 158, 50}},
    {"Light Blue", "53", {168, 222, 235}},
    {"Emerald Green", "54", {0, 103, 62}},
    {"Purple", "55", {78, 41, 144}},
    {"Moss Green", "56", {47, 126, 32}},
    {"Flesh Pink", "57", {255, 204, 204}},
    {"Harvest Gold", "58", {255, 217, 17}},
    {"Electric Blue", "59", {9, 91, 166}},
    {"Lemon Yellow", "60", {240, 249, 112}},
    {"Fresh Green", "61", {227, 243, 91}},
    {"Orange", "62", {255, 153, 0}},
    {"Cream Yellow", "63", {255, 240, 141}},
    {"Applique", "64", {255, 200, 200}},}};

// Unlike in the PEC chart, the code does not follow from the position: JEF[10] is Red with code
// 225. Sorting the rows by code would change the indexes that nearest returns.
const std::array<ChartThread, 79> JEF{{
    {"Placeholder", "000", {0, 0, 0}},
    {"Black", "002", {0, 0, 0}},
    {"White", "001", {255, 255, 255}},
    {"Yellow", "204", {255, 255, 23}},
    {"Orange", "203", {255, 102, 0}},
    {"Olive Green", "219", {47, 89, 51}},
    {"Green", "226", {35, 115, 54}},
    {"Sky", "217", {101, 194, 200}},
    {"Purple", "208", {171, 90, 150}},
    {"Pink", "201", {246, 105, 160}},
    {"Red", "225", {255, 0, 0}},
    {"Brown", "214", {177, 112, 78}},
    {"Blue", "207", {11, 47, 132}},
    {"Gold", "003", {228, 195, 93}},
    {"Dark Brown", "205", {72, 26, 5}},
    {"Pale Violet", "209", {172, 156, 199}},
    {"Pale Yellow", "210", {252, 242, 148}},
    {"Pale Pink", "211", {249, 153, 183}},
    {"Peach", "212", {250, 179, 129}},
    {"Beige", "213", {201, 164, 128}},
    {"Wine Red", "215", {151, 5, 51}},
    {"Pale Sky", "216", {160, 184, 204}},
    {"Yellow Green", "218", {127, 194, 28}},
    {"Silver Gray", "220", {229, 229, 229}},
    {"Gray", "221", {136, 155, 155}},
    {"Pale Aqua", "227", {152, 214, 189}},
    {"Baby Blue", "228", {178, 225, 227}},
    {"Powder Blue", "229", {54, 139, 160}},
    {"Bright Blue", "230", {79, 131, 171}},
    {"Slate Blue", "231", {56, 106, 145}},
    {"Navy Blue", "232", {7, 22, 80}},
    {"Salmon Pink", "233", {249, 153, 162}},
    {"Coral", "234", {249, 103, 107}},
    {"Burnt Orange", "235", {227, 49, 31}},
    {"Cinnamon", "236", {226, 161, 136}},
    {"Umber", "237", {181, 148, 116}},
    {"Blond", "238", {228, 207, 153}},
    {"Sunflower", "239", {255, 203, 0}},
    {"Orchid Pink", "240", {225, 173, 212}},
    {"Peony Purple", "241", {195, 0, 126}},
    {"Burgundy", "242", {128, 0, 75}},
    {"Royal Purple", "243", {84, 5, 113}},
    {"Cardinal Red", "244", {177, 5, 37}},
    {"Opal Green", "245", {202, 224, 192}},
    {"Moss Green", "246", {137, 152, 86}},
    {"Meadow Green", "247", {92, 148, 26}},
    {"Dark Green", "248", {0, 49, 20}},
    {"Aquamarine", "249", {93, 174, 148}},
    {"Emerald Green", "250", {76, 191, 143}},
    {"Peacock Green", "251", {0, 119, 114}},
    {"Dark Gray", "252", {89, 91, 97}},
    {"Ivory White", "253", {255, 255, 242}},
    {"Hazel", "254", {177, 88, 24}},
    {"Toast", "255", {203, 138, 7}},
    {"Salmon", "256", {152, 108, 128}},
    {"Cocoa Brown", "257", {152, 105, 45}},
    {"Sienna", "258", {77, 52, 25}},
    {"Sepia", "259", {76, 51, 11}},
    {"Dark Sepia", "260", {51, 32, 10}},
    {"Violet Blue", "261", {82, 58, 151}},
    {"Blue Ink", "262", {13, 33, 126}},
    {"Sola Blue", "263", {30, 119, 172}},
    {"Green Dust", "264", {178, 221, 83}},
    {"Crimson", "265", {243, 54, 137}},
    {"Floral Pink", "266", {222, 100, 158}},
    {"Wine", "267", {152, 65, 97}},
    {"Olive Drab", "268", {76, 86, 18}},
    {"Meadow", "269", {76, 136, 31}},
    {"Mustard", "270", {228, 222, 121}},
    {"Yellow Ocher", "271", {203, 138, 26}},
    {"Old Gold", "272", {203, 162, 28}},
    {"Honey Dew", "273", {255, 152, 5}},
    {"Tangerine", "274", {252, 178, 87}},
    {"Canary Yellow", "275", {255, 229, 5}},
    {"Vermilion", "202", {240, 51, 31}},
    {"Bright Green", "206", {26, 132, 45}},
    {"Ocean Blue", "222", {56, 108, 174}},
    {"Beige Gray", "223", {227, 196, 180}},
    {"Bamboo", "224", {227, 172, 129}},}};

namespace {

using autodigitize::color::Lab;

// CIELAB of every entry, computed once per chart.
template <std::size_t N>
std::array<Lab, N> labs_of(const std::array<ChartThread, N>& chart) {
  // N comes from the chart's own type, so the result has the same length and the same indexes as
  // the chart.
  std::array<Lab, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = autodigitize::color::cielab(chart[i].rgb);
  return out;
}

// Needs i below chart.size(). The first call converts both built-in charts, whichever chart it was
// asked about; the language makes that initialisation happen once even with several threads.
Lab entry_lab(std::span<const ChartThread> chart, std::size_t i) {
  static const auto pec = labs_of(PEC);
  static const auto jef = labs_of(JEF);
  // A chart is recognised by the address of its first element. A copy of PEC, or a span starting
  // further in, misses the cache and is converted below, with the same values.
  if (chart.data() == PEC.data()) return pec[i];
  if (chart.data() == JEF.data()) return jef[i];
  return autodigitize::color::cielab(chart[i].rgb);
}

// Smallest difference over the eligible entries; ties keep the earlier entry.
struct Best {
  std::size_t index = 0;
  double diff = std::numeric_limits<double>::infinity();
  // Tells "nothing eligible" apart from a real match at index 0, which index alone cannot do.
  bool found = false;
};

Best search(std::span<const ChartThread> chart, const Lab& lab, std::span<const bool> skip) {
  Best best;
  for (std::size_t i = 0; i < chart.size(); ++i) {
    // The length test must come first, since skip may be shorter than the chart or empty.
    if (i < skip.size() && skip[i]) continue;
    const double d = autodigitize::color::ciede2000(lab, entry_lab(chart, i));
    // The first eligible entry is taken whatever its difference, so found is set as soon as one
    // entry is not skipped. The strict comparison then keeps the earlier of two equal entries.
    if (!best.found || d < best.diff) best = {i, d, true};
  }
  return best;
}

}  // namespace

std::size_t nearest(std::span<const ChartThread> chart, stitch::Rgb rgb, std::span<const bool> skip) {
  const auto lab = autodigitize::color::cielab(rgb);
  Best best = search(chart, lab, skip);
  // Reached when the flags rule out the whole chart, so the search is repeated without them. An
  // empty chart finds nothing here either and yields 0, which is no valid index into it.
  if (!best.found) best = search(chart, lab, {});
  return best.index;
}

std::pair<std::string, std::string> nearest_name(stitch::Rgb rgb) {
  const auto lab = autodigitize::color::cielab(rgb);
  const Best brother = search(PEC, lab, {});
  const Best janome = search(JEF, lab, {});
  // Differences from the two charts compare directly because both are measured from the same lab
  // value. Pure red (255, 0, 0) equals JEF[10] exactly while the PEC red is (237, 23, 31), so the
  // result is "Red" and "Janome 225".
  const bool use_janome = janome.diff < brother.diff;
  const ChartThread& t = use_janome ? JEF[janome.index] : PEC[brother.index];
  return {std::string(t.name), std::string(use_janome ? "Janome " : "Brother ") + std::string(t.code)};
}

}  // namespace formats::charts
