#pragma once
// Files handed to the desktop's opener (a worksheet to its browser), started
// as child processes that are never waited for; finished ones are reaped.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app::launch {

// The argument vector that opens the file: the opener and the absolute path.
std::vector<std::string> open_args(const std::filesystem::path& path);

// Starts a program with its arguments, found on PATH; does not wait for it.
using Spawner = std::function<std::expected<void, std::string>(const std::vector<std::string>& argv)>;
// Replaces the spawner (tests record instead of starting); empty restores it.
void set_spawner(Spawner spawner);

// Opens the file with the desktop's opener; the error when it could not start.
std::expected<void, std::string> open_file(const std::filesystem::path& path);

// Collects the exit status of every started child that has ended, so none
// lingers as a zombie; returns how many are still running.
std::size_t reap();

}  // namespace app::launch
