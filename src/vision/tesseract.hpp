#pragma once
// Gateway to the Tesseract text-recognition engine.
#include <expected>
#include <string>
#include <vector>

#include "imageio/imageio.hpp"

namespace vision::tesseract {

// One recognised text line: its box in image pixels and confidence 0 … 1.
struct Line {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  float confidence = 0.0f;
};

// Whether the engine starts with its English language data.
bool available();
// Text lines of the image, its RGBA composited over white; one engine per call.
std::expected<std::vector<Line>, std::string> recognize(const imageio::Image& image);

}  // namespace vision::tesseract
