#pragma once
// The installed copy and its replacement: finding the copy this program runs
// from, reading its release.json, the check that its folder can be changed,
// the Trash, and the swap script that runs after the program has ended.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace update {

// The installed copy's reverse-DNS id (a build constant).
std::string product_id();

// A value of the copy's release.json ("id", "version"): nothing when the file
// is missing, over 64 KiB, not JSON text or lacks the key as text.
std::optional<std::string> plist_value(const std::filesystem::path& bundle, std::string_view key);

// The signing team of a copy: Linux releases are signed by their tokens, so
// there is none.
std::optional<std::string> team(const std::filesystem::path& bundle);

// A folder, not a link, holding an executable file bin/velmora with no link
// on the way.
bool is_copy(const std::filesystem::path& copy);

// The installed copy holding an executable: the folder above the executable's
// folder when that is "bin" and the folder above holds a release.json with
// this build's id.
std::optional<std::filesystem::path> bundle_of(const std::filesystem::path& executable);
// The same for this process (/proc/self/exe, links resolved).
std::optional<std::filesystem::path> running_bundle();

// Nothing when the folder holding the copy can be changed, else why not.
std::expected<void, std::string> can_replace(const std::filesystem::path& bundle);

// The user's Trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash), made
// with its "files" and "info" folders, readable by the user alone.
std::expected<std::filesystem::path, std::string> trash_dir();

// Appends lines to the install log.
std::expected<void, std::string> append_to_log(const std::filesystem::path& log, std::string_view lines);

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// The variables passed on to the relaunched program: VELMORA_DATA_DIR and
// VELMORA_UPDATE_CHANNEL when set and valid UTF-8.
EnvPairs relaunch_env();

// A ready-to-start command: the program and its arguments (argv[0] included).
struct Command {
  std::string program;
  std::vector<std::string> args;
};

// The end of the swap, after the program has put the new copy in place:
// waits for the process to end (at most 10 minutes; then the next start
// finishes), moves the old copy (when the swap succeeded) into the Trash with
// the Trash's record of where it came from, and starts the installed copy.
Command swap_command(std::uint32_t pid, const std::filesystem::path& current, const std::filesystem::path& old,
                     const std::filesystem::path& trash, const std::filesystem::path& log, const EnvPairs& env);

// A path as the Trash's records write it: bytes other than unreserved
// characters and "/" percent-encoded.
std::string percent_encoded(std::string_view path);

// The environment the swap script runs with: this one without its VELMORA_
// variables (those the relaunch needs travel as "--env" arguments).
std::vector<std::string> script_environment(char** environ_list);

// Starts the command detached, its standard streams inherited; the system's
// description of the error when it can't be started.
std::expected<void, std::string> start(const Command& command, const std::vector<std::string>& environment);

}  // namespace update
