#pragma once
// Writing stitch plans and designs to files chosen by the output extension.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "stitch/types/types.hpp"

namespace cli {

inline constexpr stitch::Rgb PREVIEW_BACKGROUND{236, 232, 224};
inline constexpr float PREVIEW_SCALE = 12.0f;

// One plan to one file: .png preview, a machine file or the .svg stitch drawing.
std::expected<void, std::string> write_output(const std::string& path, const stitch::Pattern& plan,
                                              std::string_view label);

// The `export` subcommand: loads a design document, makes its stitch plan and
// writes the output its extension names (.svg: the cutting lines).
std::expected<void, std::string> export_design(const std::string& input, const std::string& output);

// Folder joined with "{name}.{ext}".
std::filesystem::path bundle_path(const std::filesystem::path& folder, std::string_view name, std::string_view ext);

// A file-system error as its display text.
std::string io_error_text(const std::error_code& ec);

}  // namespace cli
