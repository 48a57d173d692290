#include "vision/tesseract.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

namespace vision::tesseract {

namespace {

constexpr const char* LANGUAGE = "eng";
constexpr const char* NO_LANGUAGE = "text recognition needs Tesseract's English language data";
// Confidences come in percent.
constexpr float PERCENT = 100.0f;
// Artwork carries no resolution; this is the engine's own assumption, stated to keep it quiet.
constexpr int ASSUMED_DPI = 70;

struct Engine {
  ::tesseract::TessBaseAPI api;
  bool ready = false;
  Engine() {
    ready = api.Init(nullptr, LANGUAGE, ::tesseract::OEM_LSTM_ONLY) == 0;
    if (ready) api.SetVariable("debug_file", "/dev/null");
  }
  ~Engine() { api.End(); }
};

// RGBA over white as RGB rows.
std::vector<unsigned char> over_white(const imageio::Image& image) {
  const std::size_t n = std::size_t{image.width} * image.height;
  std::vector<unsigned char> rgb(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned a = image.rgba[i * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned v = image.rgba[i * 4 + c];
      rgb[i * 3 + c] = static_cast<unsigned char>((v * a + 255u * (255u - a) + 127u) / 255u);
    }
  }
  return rgb;
}

std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  std::size_t lead = 0;
  while (lead < s.size() && s[lead] == ' ') ++lead;
  return s.substr(lead);
}

}  // namespace

bool available() {
  Engine e;
  return e.ready;
}

std::expected<std::vector<Line>, std::string> recognize(const imageio::Image& image) {
  auto engine = std::make_unique<Engine>();
  if (!engine->ready) return std::unexpected(std::string(NO_LANGUAGE));
  const std::vector<unsigned char> rgb = over_white(image);
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  engine->api.SetImage(rgb.data(), w, h, 3, w * 3);
  engine->api.SetSourceResolution(ASSUMED_DPI);
  if (engine->api.Recognize(nullptr) != 0) return std::unexpected(std::string("text recognition failed"));
  std::vector<Line> lines;
  std::unique_ptr<::tesseract::ResultIterator> it(engine->api.GetIterator());
  if (!it) return lines;
  constexpr auto LEVEL = ::tesseract::RIL_TEXTLINE;
  do {
    std::unique_ptr<char[]> text(it->GetUTF8Text(LEVEL));
    Line line{trimmed(text.get())};
    if (line.text.empty()) continue;
    int l = 0, t = 0, r = 0, b = 0;
    if (!it->BoundingBox(LEVEL, &l, &t, &r, &b)) continue;
    line.left = l;
    line.top = t;
    line.right = r;
    line.bottom = b;
    line.confidence = it->Confidence(LEVEL) / PERCENT;
    lines.push_back(std::move(line));
  } while (it->Next(LEVEL));
  return lines;
}

}  // namespace vision::tesseract
