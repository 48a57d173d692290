/*
 * Runs the vision engines on one image and prints what they offer and find. The steps go from
 * loading through abilities and text to the optional mask, and the first failure ends the command,
 * leaving the lines already printed in place.
 */
#include <cmath>
#include <cstdio>

#include "imageio/imageio.hpp"
#include "main/args.hpp"
#include "main/vision_command.hpp"
#include "vision/vision.hpp"

namespace cli {

namespace {

constexpr double DEG_PER_RAD = 57.29577951308232;
constexpr double PERCENT = 100.0;

const char* availability(bool yes) { return yes ? "available" : "not available"; }

void print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// "TEXT" 97% at (120, 40) px, 32 px tall, 0.0°
std::string describe(const vision::FoundText& t) {
  // Averaging all four corners, and the left and right sides for the height, keeps the figures
  // meaningful for tilted text.
  const auto& c = t.corners;  // top-left, top-right, bottom-right, bottom-left
  const geom::Pt centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
  const double tall = (c[0].dist(c[3]) + c[1].dist(c[2])) * 0.5;
  const geom::Pt bottom = c[2] - c[3];
  // The tilt is the direction of the bottom edge: an edge of (10, 10) gives 45.0.
  const double angle = std::atan2(bottom.y, bottom.x) * DEG_PER_RAD;
  // Holds only the numeric part; the recognised text, of unknown length, is joined outside this
  // buffer.
  char tail[160];
  std::snprintf(tail, sizeof tail, " %.0f%% at (%.0f, %.0f) px, %.0f px tall, %.1f\u00b0\n",
                static_cast<double>(t.confidence * static_cast<float>(PERCENT)), centre.x, centre.y, tall, angle);
  return "\"" + t.text + "\"" + tail;
}

}  // namespace

std::expected<void, std::string> vision_command(const Args& args) {
  auto image = imageio::load(args[1]);
  if (!image) return std::unexpected(image.error());
  const vision::Abilities can = vision::abilities();
  // Printed before recognition starts, so the abilities are shown even if recognition then fails.
  print(std::string("text recognition: ") + availability(can.text) +
        ", background removal: " + availability(can.subject) + "\n");
  auto found = vision::recognize_text(*image);
  if (!found) return std::unexpected(found.error());
  for (const vision::FoundText& t : *found) print(describe(t));
  if (const auto mask_path = opt_text(args, "--mask")) {
    auto mask = vision::foreground(*image);
    if (!mask) return std::unexpected(mask.error());
    if (auto saved = imageio::save_grey(*mask_path, mask->width, mask->height, mask->grey); !saved)
      return std::unexpected(saved.error());
    print("mask \u2192 " + *mask_path + "\n");
  }
  return {};
}

}  // namespace cli
