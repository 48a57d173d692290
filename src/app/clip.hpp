#pragma once
// The clipboard record of copied objects, shared by every tab of the window.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "design/design.hpp"

namespace app::tabs {

// Objects copied or cut: they stay in the process; the system clipboard only
// gets the marker text naming them.
struct Clip {
  std::vector<design::EmbObject> objects;      // in sewing order
  std::vector<design::Thread> threads;         // the palette copied from
  std::string marker;                          // also on the system clipboard
  std::map<std::uint64_t, std::uint32_t> pastes;  // pastes so far, by tab number
  std::uint64_t source = 0;                    // tab number copied from
  bool cut = false;
};

// "Velmora objects: " with the first three names and how many more there are.
std::string clip_marker(const std::vector<design::EmbObject>& objects);

}  // namespace app::tabs
