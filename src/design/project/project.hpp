#pragma once
// Design documents (.vlm): the versioned wrapper, loading with the repairs
// every loaded design gets, safe saving; crash-recovery copies and the
// per-user data folder.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"

namespace design::project {

inline constexpr std::string_view kFormatTag = "orvanta";
inline constexpr std::uint32_t kFormatVersion = 3;
inline constexpr std::string_view kAppVersion = "0.2.0";

// What load gives: the repaired design, the wrapper's "source" (recovery
// copies of saved documents), whether the document was in an older format,
// and the format version it was read as (1 for a version-1 document).
struct Loaded {
  Design design;
  std::optional<std::string> source;
  bool upgraded = false;
  std::uint32_t version = 0;
};

// Reads a design document or a recovery copy, current or version 1.
std::expected<Loaded, std::string> load(const std::filesystem::path& path);
// Loads from text already in memory (same checks and repairs as load).
std::expected<Loaded, std::string> load_text(std::string_view text);

// Writes the design as an indented document through a temporary sibling.
std::expected<void, std::string> save(const Design& design, const std::filesystem::path& path);

// Writes bytes to `path` with the extension vlm-tmp, flushes them to disk and
// renames that file over `path`; the temporary file is left after a failure.
// The error is the system's I/O error text.
std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::string_view bytes);

// The document text: wrapper with "format", "version", "app", optional
// "source" and "design", indented (documents) or compact (recovery copies).
// A NaN or an infinity is repaired in a copy first, so the text reads back;
// the error says when that is impossible.
std::expected<std::string, std::string> document_text(const Design& design, const std::optional<std::string>& source,
                                                      bool indented);

// The repairs applied to every loaded design: default palette when empty,
// next_id above every id, fresh ids for repeated ones, thread and blend
// indices inside the palette, validated parameters, allowed styles, and every
// stored number finite, the hoop and backdrop sizes in a usable range.
void repair(Design& design);

// ---- Data folder and recovery copies ----

// VELMORA_DATA_DIR when set; otherwise Velmora in $XDG_DATA_HOME (when
// absolute) or ~/.local/share (./.local/share without HOME). The first call
// of a run that gets here moves a former Orvanta folder there once.
std::filesystem::path data_dir();

// Creates a folder and its missing parents, readable by the user alone;
// for the folders kept in the data folder. The error is the system's text.
std::expected<void, std::string> create_private_dirs(const std::filesystem::path& dir);

// Data folder / Recovery. A link in its place is refused: copies are never
// listed, written or deleted through one, so none reaches a folder of the user's.
std::expected<std::filesystem::path, std::string> recovery_folder();

// Data folder / Recovery / <key>.vlm. Copies live only inside Recovery: a
// key that is empty, holds a path separator or a NUL, or is a dot segment is
// refused, so deleting the answer can never reach outside that folder.
std::expected<std::filesystem::path, std::string> recovery_file(std::string_view key);

// Writes a compact recovery copy for the key (refused as by recovery_file).
std::expected<void, std::string> write_recovery(std::string_view key, const Design& design,
                                                const std::optional<std::filesystem::path>& source);

struct Recovered {
  std::filesystem::path path;
  Loaded loaded;
  std::chrono::system_clock::time_point modified;
};

// Every readable .vlm copy in Recovery, in path order; unreadable ones are skipped.
std::vector<Recovered> read_recoveries();

}  // namespace design::project
