/*
 * Reads text lines from an image through Tesseract's C interface, whose functions are looked up at
 * run time in a shared library instead of being linked. One table of function pointers serves all
 * calls, while each recognition or availability check builds its own engine and tears it down
 * again. Recognition flattens the image onto white, runs the engine, then walks its result line by
 * line, copying out text, box, baseline and confidence.
 */
#include "vision/tesseract.hpp"

#include <dlfcn.h>
#include <tesseract/capi.h>
#include <tesseract/version.h>

#include <memory>
#include <optional>

#include "files/loaded.hpp"

namespace vision::tesseract {

namespace {

// Two steps are needed because # does not expand its argument: the outer macro expands the version
// first, so a major version of 5 gives "libtesseract.so.5".
#define VELMORA_STR2(x) #x
#define VELMORA_STR(x) VELMORA_STR2(x)
// The shared library of the major version whose C interface this file is built against.
constexpr const char* LIBRARY = "libtesseract.so." VELMORA_STR(TESSERACT_MAJOR_VERSION);
#undef VELMORA_STR
#undef VELMORA_STR2

constexpr const char* LANGUAGE = "eng";
constexpr const char* NO_LIBRARY = "text recognition needs Tesseract (libtesseract5)";
constexpr const char* NO_LANGUAGE = "text recognition needs Tesseract's English language data";
// Confidences come in percent.
constexpr float PERCENT = 100.0f;
// Artwork carries no resolution; this is the engine's own assumption, stated to keep it quiet.
constexpr int ASSUMED_DPI = 70;

// The C entry points used, looked up once in the loaded library.
struct Api {
  // decltype takes only the type from the header's declaration, so no reference to the library is
  // left for the linker.
  decltype(&TessBaseAPICreate) create = nullptr;
  decltype(&TessBaseAPIDelete) destroy = nullptr;
  decltype(&TessBaseAPIInit2) init = nullptr;
  decltype(&TessBaseAPIEnd) end = nullptr;
  decltype(&TessBaseAPISetVariable) set_variable = nullptr;
  decltype(&TessBaseAPISetImage) set_image = nullptr;
  decltype(&TessBaseAPISetSourceResolution) set_resolution = nullptr;
  decltype(&TessBaseAPIRecognize) recognize = nullptr;
  decltype(&TessBaseAPIGetIterator) iterator = nullptr;
  decltype(&TessResultIteratorGetPageIterator) page_iterator = nullptr;
  decltype(&TessResultIteratorGetUTF8Text) text = nullptr;
  decltype(&TessResultIteratorConfidence) confidence = nullptr;
  decltype(&TessResultIteratorNext) next = nullptr;
  decltype(&TessResultIteratorDelete) delete_iterator = nullptr;
  decltype(&TessPageIteratorBoundingBox) box = nullptr;
  decltype(&TessPageIteratorBaseline) baseline = nullptr;
  decltype(&TessDeleteText) delete_text = nullptr;
};

using files::loaded::find;

// Stops at the first name that is not found, so true means the whole table is filled. The compiler
// can't check that a name matches its field; keep the pairs in step.
bool bind(void* lib, Api& a) {
  return find(lib, "TessBaseAPICreate", a.create) && find(lib, "TessBaseAPIDelete", a.destroy) &&
         find(lib, "TessBaseAPIInit2", a.init) && find(lib, "TessBaseAPIEnd", a.end) &&
         find(lib, "TessBaseAPISetVariable", a.set_variable) && find(lib, "TessBaseAPISetImage", a.set_image) &&
         find(lib, "TessBaseAPISetSourceResolution", a.set_resolution) &&
         find(lib, "TessBaseAPIRecognize", a.recognize) && find(lib, "TessBaseAPIGetIterator", a.iterator) &&
         find(lib, "TessResultIteratorGetPageIterator", a.page_iterator) &&
         find(lib, "TessResultIteratorGetUTF8Text", a.text) &&
         find(lib, "TessResultIteratorConfidence", a.confidence) && find(lib, "TessResultIteratorNext", a.next) &&
         find(lib, "TessResultIteratorDelete", a.delete_iterator) &&
         find(lib, "TessPageIteratorBoundingBox", a.box) && find(lib, "TessPageIteratorBaseline", a.baseline) &&
         find(lib, "TessDeleteText", a.delete_text);
}

const Api* api() { return files::loaded::once<Api>(LIBRARY, bind); }

// Owns one engine handle from creation to deletion; copying is barred because two owners would
// delete the same handle. The table it refers to must outlive it.
struct Engine {
  const Api& a;
  TessBaseAPI* handle;
  bool ready = false;
  explicit Engine(const Api& api_) : a(api_), handle(a.create()) {
    // The null data path leaves Tesseract to look in its default place for the language data; zero
    // means success.
    ready = a.init(handle, nullptr, LANGUAGE, ::tesseract::OEM_LSTM_ONLY) == 0;
    if (ready) a.set_variable(handle, "debug_file", "/dev/null");
  }
  ~Engine() {
    // Runs whether or not initialisation succeeded, since the handle exists either way.
    a.end(handle);
    a.destroy(handle);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

// RGBA over white as RGB rows.
std::vector<unsigned char> over_white(const imageio::Image& image) {
  const std::size_t n = std::size_t{image.width} * image.height;
  std::vector<unsigned char> rgb(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned a = image.rgba[i * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned v = image.rgba[i * 4 + c];
      // Adding 127 rounds to nearest: value 100 at alpha 51 gives (5100 + 52020 + 127) / 255 =
      // 224.
      rgb[i * 3 + c] = static_cast<unsigned char>((v * a + 255u * (255u - a) + 127u) / 255u);
    }
  }
  return rgb;
}

// Null counts as empty text. Spaces and line ends go from the back but only spaces from the front,
// so " Hi \n" becomes "Hi".
std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  std::size_t lead = 0;
  while (lead < s.size() && s[lead] == ' ') ++lead;
  return s.substr(lead);
}

}  // namespace

bool available() {
  const Api* a = api();
  if (!a) return false;
  // A trial engine is started because the library can be present without its language data; each
  // call pays for that start.
  Engine e(*a);
  return e.ready;
}

// RTLD_NOLOAD yields a handle only when the library is already mapped, so asking never loads it.
bool loaded() { return dlopen(LIBRARY, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

std::expected<std::vector<Line>, std::string> recognize(const imageio::Image& image) {
  const Api* a = api();
  if (!a) return std::unexpected(std::string(NO_LIBRARY));
  auto engine = std::make_unique<Engine>(*a);
  if (!engine->ready) return std::unexpected(std::string(NO_LANGUAGE));
  const std::vector<unsigned char> rgb = over_white(image);
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  // Three bytes per pixel and rows of w * 3 bytes, matching the unpadded buffer built above.
  a->set_image(engine->handle, rgb.data(), w, h, 3, w * 3);
  // The resolution belongs to the current image, so it must be set after the image.
  a->set_resolution(engine->handle, ASSUMED_DPI);
  if (a->recognize(engine->handle, nullptr) != 0) return std::unexpected(std::string("text recognition failed"));
  std::vector<Line> lines;
  TessResultIterator* it = a->iterator(engine->handle);
  if (!it) return lines;
  // Declared after the engine, so it is destroyed first, on every way out.
  const std::unique_ptr<TessResultIterator, decltype(a->delete_iterator)> owned(it, a->delete_iterator);
  // A view of the same iterator: it moves along with it and must not be deleted separately.
  const TessPageIterator* page = a->page_iterator(it);
  constexpr auto LEVEL = ::tesseract::RIL_TEXTLINE;
  do {
    char* raw = a->text(it, LEVEL);
    Line line{trimmed(raw)};
    // The text was allocated by the library and must be released there; trimmed has already copied
    // it.
    if (raw) a->delete_text(raw);
    // In a do-while loop, continue jumps to the condition, so a skipped line still advances the
    // iterator.
    if (line.text.empty()) continue;
    int l = 0, t = 0, r = 0, b = 0;
    if (!a->box(page, LEVEL, &l, &t, &r, &b)) continue;
    line.left = l;
    line.top = t;
    line.right = r;
    line.bottom = b;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Without a baseline the ends stay at zero, and equal ends tell callers there is none.
    if (a->baseline(page, LEVEL, &x1, &y1, &x2, &y2)) {
      line.base_x1 = x1;
      line.base_y1 = y1;
      line.base_x2 = x2;
      line.base_y2 = y2;
    }
    line.confidence = a->confidence(it, LEVEL) / PERCENT;
    lines.push_back(std::move(line));
  } while (a->next(it, LEVEL));
  return lines;
}

}  // namespace vision::tesseract
