// Benchmark cases: the case file, the cases folder, the reference case.
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "autodigitize/bench/bench.hpp"
#include "design/project/json_reader.hpp"
#include "files/files.hpp"
#include "text/utf8.hpp"

namespace autodigitize::bench {

namespace {

namespace json = design::project::json;

// Case files are a few lines; anything larger is not one.
constexpr std::uint64_t MAX_CASE_BYTES = 16 * files::MIB;
// Points a case may ask the stitching to reach: a piece of artwork has a few
// dozen tips; each is measured against every stitch.
constexpr std::size_t MAX_TIPS = 1000;
// Colours a case may list: grey values 0 to 254 of the truth name them (255
// names none), and an analysis tells no more colours apart.
constexpr std::size_t MAX_CASE_COLOURS = 255;
// The reference package's finished width, mm.
constexpr double REFERENCE_WIDTH_MM = 80.05;
constexpr const char* REFERENCE_KIND = "reference";

constexpr std::string_view CASE_KEYS[] = {"artwork", "truth", "width_mm", "palette",
                                          "background", "tips", "kind", "drop"};
enum Key : std::size_t { ARTWORK, TRUTH, WIDTH, PALETTE, BACKGROUND, TIPS, KIND, DROP };
constexpr std::uint32_t REQUIRED = (1u << ARTWORK) | (1u << WIDTH);

Tip read_tip(const json::Value& v) {
  if (!json::is_array(v)) json::fail_type(v, "a point array of two numbers");
  if (v.size() != 2) json::fail_length(v.size(), "2 values (x, y)");
  Tip t{};
  for (std::size_t i = 0; i < 2; ++i) json::at(json::index_key(i), [&] { t[i] = json::read_f64(v[i]); });
  return t;
}

std::vector<Rgb> read_colours(const json::Value& v) { return json::read_list<Rgb>(v, json::read_rgb); }

Case read_case(const json::Value& v) {
  Case c;
  const json::RecordForm form{"case", CASE_KEYS, REQUIRED, 0, false};
  json::read_record(v, form, [&](std::size_t key, const json::Value& f) {
    switch (key) {
      case ARTWORK: c.artwork = json::read_string(f); break;
      case TRUTH: c.truth = json::read_opt(f, json::read_string); break;
      case WIDTH: c.width_mm = json::read_f64(f); break;
      case PALETTE: c.palette = read_colours(f); break;
      case BACKGROUND:
        c.background = json::read_opt(f, [](const json::Value& x) {
          return json::read_uint(x, std::numeric_limits<std::uint64_t>::max());
        });
        break;
      case TIPS: c.tips = json::read_list<Tip>(f, read_tip); break;
      case KIND: c.kind = json::read_string(f); break;
      case DROP: c.drop = read_colours(f); break;
      default: break;
    }
  });
  return c;
}

// The text after the last dot of a name that does not start with that dot.
bool has_json_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "json") == 0;
}

std::string name_of(const std::filesystem::path& file) { return text::utf8::lossy(file.stem().string()); }

// A list of the case longer than its cap, in one sentence.
std::optional<std::string> overlong_list(const Case& c) {
  const auto over = [](std::string_view key, std::size_t n, std::size_t cap, std::string_view what) {
    if (n <= cap) return std::optional<std::string>();
    return std::optional(std::string(key) + " lists " + std::to_string(n) + " " + std::string(what) +
                         ", more than the " + std::to_string(cap) + " a case may list");
  };
  if (auto o = over("tips", c.tips.size(), MAX_TIPS, "points")) return o;
  if (auto o = over("palette", c.palette.size(), MAX_CASE_COLOURS, "colours")) return o;
  return over("drop", c.drop.size(), MAX_CASE_COLOURS, "colours");
}

}  // namespace

bool usable_width(double width_mm) { return std::isfinite(width_mm) && width_mm > 0.0 && width_mm <= MAX_WIDTH_MM; }

std::expected<Case, std::string> parse_case(std::string_view text) {
  auto value = json::parse(text, json::ParseOptions{.reject_duplicates = true});
  if (!value) return std::unexpected(value.error());
  return json::run([&] { return read_case(*value); });
}

std::expected<std::vector<Case>, std::string> load_cases(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(folder.string() + ": " + ec.message());
  std::vector<std::filesystem::path> paths;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // an unreadable entry ends the listing without failing it
    if (has_json_extension(it->path().filename().string())) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Case> cases;
  for (const auto& path : paths) {
    const auto bytes = files::read_regular(path, MAX_CASE_BYTES);
    if (!bytes) return std::unexpected(bytes.error());
    auto c = parse_case(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!c) return std::unexpected(path.string() + ": " + c.error());
    if (!usable_width(c->width_mm))
      return std::unexpected(path.string() + ": width_mm must be a number above 0 and at most 1000");
    if (auto overlong = overlong_list(*c)) return std::unexpected(path.string() + ": " + *overlong);
    c->name = name_of(path);
    c->folder = folder;
    cases.push_back(std::move(*c));
  }
  return cases;
}

std::expected<Case, std::string> reference_case(const std::filesystem::path& folder) {
  // Both files' metadata must be readable.
  std::error_code art_ec, machine_ec;
  const bool present = std::filesystem::exists(folder / REFERENCE_ARTWORK, art_ec) &&
                       std::filesystem::exists(folder / REFERENCE_MACHINE_FILE, machine_ec);
  if (!present)
    return std::unexpected(folder.string() + " doesn't have Quillmoor_V4_artwork.png and QM4SEW.DST");
  Case c;
  c.name = "quillmoor";
  c.folder = folder;
  c.artwork = REFERENCE_ARTWORK;
  c.width_mm = REFERENCE_WIDTH_MM;
  c.kind = REFERENCE_KIND;
  c.machine_file = folder / REFERENCE_MACHINE_FILE;
  return c;
}

}  // namespace autodigitize::bench
