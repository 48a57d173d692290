#pragma once
// The fonts a user can choose from: outline-font files installed on the
// machine and the stitch-font folders shipped with the program.
#include <filesystem>
#include <string>
#include <vector>

namespace lettering {

// TrueType and OpenType files under the usual font folders, sorted
// case-insensitively by file name.
std::vector<std::string> system_fonts();
// The same over the given folders, in this order.
std::vector<std::string> system_fonts_in(const std::vector<std::filesystem::path>& folders);

// Appends the .ttf and .otf files of a folder, following sub-folders while the
// depth is at most 3 (roots are walked at depth 0). Entries are taken in name order.
void walk(const std::filesystem::path& folder, int depth, std::vector<std::string>& out);

}  // namespace lettering

namespace fontgen {

// The shipped stitch-font folders (those holding font.json) of the first root
// that has any: the program's resources, the folder beside the executable, then
// the assets of the checkout named by VELMORA_DEV_ROOT, or else of the checkout
// whose build folder holds the executable.
std::vector<std::string> bundled_fonts();
// The same over the given roots, in this order.
std::vector<std::string> bundled_fonts_in(const std::vector<std::filesystem::path>& roots);

}  // namespace fontgen
