#pragma once
// Screenshot mode: environment variables stage the window, one picture of it
// is written, and the process ends.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/workflow/run.hpp"

namespace app::snapshot {

// A variable's value when it is set and valid UTF-8, as it stands.
std::optional<std::string> var(const char* name);
// Whether screenshot mode is on: VELMORA_SNAPSHOT counts.
bool active();
// An unsigned decimal of the word size: an optional single "+", then digits only.
std::optional<std::size_t> parse_count(std::string_view text);
// An interface zoom the toolkit may take: a positive finite 32-bit float,
// capped so the font atlas stays bounded; none for anything else.
std::optional<float> parse_zoom(std::string_view text);

// The screenshot callback: writes the image as a PNG to the path and ends the
// process with 0, or prints "Couldn't write the screenshot {}: {}" and ends
// it with 1 when the image is short or the file cannot be written.
workflow::ShotCallback writer(std::filesystem::path path, std::function<void(int)> end);

}  // namespace app::snapshot
