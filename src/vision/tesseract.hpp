#pragma once
// Gateway to the Tesseract text-recognition engine, loaded on first use so
// commands that read no text never map its libraries.
#include <expected>
#include <string>
#include <vector>

#include "imageio/imageio.hpp"

namespace vision::tesseract {

// One recognised text line: its box and baseline in image pixels, confidence 0 … 1.
struct Line {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  // The baseline from its left end to its right end; equal ends when the engine gave none.
  double base_x1 = 0, base_y1 = 0, base_x2 = 0, base_y2 = 0;
  float confidence = 0.0f;
};

// Whether the engine's library loads and starts with its English language data.
bool available();
// Whether the engine's library has been loaded into this process.
bool loaded();
// Text lines of the image, its RGBA composited over white; one engine per call.
std::expected<std::vector<Line>, std::string> recognize(const imageio::Image& image);

}  // namespace vision::tesseract
