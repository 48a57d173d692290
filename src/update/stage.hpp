#pragma once
// Downloading a release into its version folder and checking it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "update/feed.hpp"
#include "update/source.hpp"

namespace update {

// The staged new copy's path, or a lower-case sentence ("cancelled" when the
// cancel flag stopped the download).
std::expected<std::filesystem::path, std::string> fetch_and_stage(const Source& source, const Manifest& release,
                                                                  const std::filesystem::path& version_folder,
                                                                  const Counter& progress, const Flag& cancel,
                                                                  const std::optional<std::filesystem::path>& bundle);

// Nothing when the file's size and SHA-256 are the release's, else why not.
std::expected<void, std::string> check_file(const std::filesystem::path& file, const Manifest& release);

// The file's SHA-256 as 64 lower-case hexadecimal digits.
std::expected<std::string, std::string> sha256_file(const std::filesystem::path& file);

// The version folder's name: the canonical "major.minor.patch" of a valid
// version text (no spaces, "+" or leading zeros).
std::string version_folder_name(std::string_view version_text);

}  // namespace update
