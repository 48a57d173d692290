#pragma once
// The digitize subcommand: artwork to a design document or machine file.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "autodigitize/mod/model.hpp"
#include "main/args.hpp"
#include "vision/vision.hpp"

namespace cli {

// Widths the command takes, mm: above 0 and up to this.
inline constexpr double MAX_WIDTH_MM = 1000.0;

// One --drop item: leading "#" removed, the rest read as hexadecimal, the low
// 24 bits as red, green and blue.
std::expected<autodigitize::Rgb, std::string> drop_colour(std::string_view item);

// The engine's options from the command line (preset, numbers, fabric,
// background, drop list), before any vision step.
std::expected<autodigitize::AutoOpts, std::string> digitize_options(const Args& args);

// The recognised words as words of a design `width_mm` wide centred on the origin.
std::vector<autodigitize::Rebuild> words_of(const std::vector<vision::FoundText>& found, std::size_t image_w,
                                            std::size_t image_h, double width_mm);

// A line of progress for standard error ("digitizing: 40%") when at least
// PROGRESS_EVERY has passed since the last line (or since the start); the
// engine reports far more often, so a long run shows a line every second or two.
inline constexpr std::chrono::milliseconds PROGRESS_EVERY{1000};
inline constexpr float PERCENT = 100.0f;
struct ProgressLines {
  std::chrono::steady_clock::time_point last;
  std::optional<std::string> line(float done, std::chrono::steady_clock::time_point now);
};

std::expected<void, std::string> digitize_command(const Args& args);

}  // namespace cli
