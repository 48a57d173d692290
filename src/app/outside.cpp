// Files that reach the window from outside (the command line, a script, files
// dropped on the window), opened one by one by their extension.
#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "files/files.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace app {
namespace {

// The library dialog's section that imports a thread chart.
constexpr std::size_t THREAD_CHARTS_SECTION = 1;

enum class Opener : std::uint8_t { Artwork, Project, Chart, Embroidery };

struct ByExtension {
  std::string_view ext;
  Opener opener;
};
constexpr std::array<ByExtension, 10> OPENERS{{
    {"png", Opener::Artwork},
    {"jpg", Opener::Artwork},
    {"jpeg", Opener::Artwork},
    {"bmp", Opener::Artwork},
    {"gif", Opener::Artwork},
    {"webp", Opener::Artwork},
    {"svg", Opener::Artwork},
    {"vlm", Opener::Project},
    {"sfp", Opener::Project},
    {"csv", Opener::Chart},
}};

// Anything else, an empty extension too, is offered to the stitch-file import.
Opener opener_for(const std::filesystem::path& p) {
  const std::string ext = text::lower_ext(p.filename().string());
  for (const ByExtension& e : OPENERS) {
    if (e.ext == ext) return e.opener;
  }
  return Opener::Embroidery;
}

}  // namespace

std::vector<std::filesystem::path> App::handle_drops() { return std::exchange(tk.dropped, {}); }

void App::open_by_extension(const std::filesystem::path& p) {
  const std::string name = text::utf8::lossy(p.filename().string());
  switch (opener_for(p)) {
    case Opener::Project: open_project(p); return;
    case Opener::Artwork: open_artwork(p); return;
    case Opener::Embroidery: import_embroidery(p); return;
    case Opener::Chart: break;
  }
  // One reader with the library dialog's file button, and its size limit.
  auto csv = dialogs::read_chart_csv(p);
  if (!csv) {
    toast_err(csv.error());
    return;
  }
  forms.chart_csv = std::move(*csv);
  forms.chart_name = dialogs::chart_stem(p);
  forms.library_section = THREAD_CHARTS_SECTION;
  forms.dialog = Dialog::Library;
}

}  // namespace app
