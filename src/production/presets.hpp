#pragma once
// The presets shipped with the program: stitch styles, fabrics, stabilizers,
// thread weights, patch templates and machine families. Each call builds a
// fresh list; none of them is stored in library.json.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/format.hpp"
#include "production/library.hpp"

namespace production {

struct StabilizerPreset {
  std::string name;
  std::string note;  // when to use it
  bool operator==(const StabilizerPreset&) const = default;
};

struct ThreadPreset {
  std::string name;
  double factor = 1.0;       // spacing factor relative to 40 wt
  std::uint16_t weight = 0;  // thread weight number
  bool operator==(const ThreadPreset&) const = default;
};

struct MachinePreset {
  std::string name;
  std::uint32_t spm = 0;     // stitches per minute
  std::uint8_t needles = 0;
  formats::Format format;    // the family's machine file
  bool operator==(const MachinePreset&) const = default;
};

std::vector<SavedStyle> builtin_styles();
std::vector<FabricPreset> builtin_fabrics();
std::vector<StabilizerPreset> builtin_stabilizers();
std::vector<ThreadPreset> builtin_thread_weights();
std::vector<PatchTemplate> builtin_patches();
// Machine families; the command line's worksheet uses the first.
std::vector<MachinePreset> machines();

}  // namespace production
