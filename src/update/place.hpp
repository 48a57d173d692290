#pragma once
// Putting a staged copy in the place of the installed one by renames only.
// The new copy is first copied beside the installed folder, on its file
// system; at exit the two are exchanged in one step; a start after a swap
// that was cut short finishes or undoes it.
#include <expected>
#include <filesystem>
#include <string>

#include "update/install.hpp"

namespace update {

// The names beside an installed folder "X", in the same folder:
// ".X.velmora-part" while the new copy is copied, ".X.velmora-new" once it is
// complete, ".X.velmora-old" for the old copy on its way to the Trash.
struct Beside {
  std::filesystem::path part, fresh, old;
};
Beside beside(const std::filesystem::path& installed);

// The installed folder a copy belongs to: its own path, or the installed
// folder's when it runs from one of the names beside it.
std::filesystem::path installed_place(const std::filesystem::path& bundle);

// Copies the staged copy beside the installed one, after checking that it
// fits, and gives it the installed folder's mode: the complete copy's path,
// or why not as a sentence beginning with "Velmora" (nothing left behind).
std::expected<std::filesystem::path, std::string> place_beside(const std::filesystem::path& installed,
                                                               const std::filesystem::path& staged);

// Copies the folder `from` to `to` (which must not exist): folders, files
// and links as links, with their modes, flushed to the disk. What was
// copied is removed again on failure; the system's description then.
std::expected<void, std::string> copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts the complete new copy beside in the installed folder's place, in one
// step where the file system can exchange two names, else by two renames;
// gives where the old copy now is.
std::expected<std::filesystem::path, std::string> swap_in(const std::filesystem::path& installed);

// At exit: puts the new copy beside in the installed folder's place, logs
// "installed" (or why not and "failed") and gives the command of the helper
// that ends the swap once the process `pid` has ended.
Command put_in_place(std::uint32_t pid, const std::filesystem::path& installed, const std::filesystem::path& trash,
                     const std::filesystem::path& log, const EnvPairs& env);

// At start: removes a partial copy beside the installed folder, undoes a
// swap that never began, finishes one cut short and moves an old copy left
// beside into the Trash.
void settle(const std::filesystem::path& installed);

// Moves a copy into the Trash with the record of where it came from; the
// Trash's name for it, or why not.
std::expected<std::string, std::string> to_trash(const std::filesystem::path& copy,
                                                 const std::filesystem::path& came_from);

}  // namespace update
