/*
 * Prepares what the program needs at start-up: the cleaned argument list, the choice between
 * window and command line, and the window's size. The choice rests on whether each argument is an
 * existing document file, so it touches the file system.
 */
#include "main/entry.hpp"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "main/args.hpp"
#include "text/path.hpp"

namespace cli {

std::vector<std::string> program_args(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty string, since building a string from null is undefined.
    std::string a = argv[i] ? argv[i] : "";
    // macOS can add a -psn_ process serial number when it launches an application.
    if (a.starts_with("-psn_")) continue;
    args.push_back(std::move(a));
  }
  return args;
}

bool is_document_arg(const std::string& arg) {
  const std::filesystem::path p(arg);
  const std::string name = p.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  const std::string ext = text::lower_ext(name);
  if (ext != "vlm" && ext != "sfp") return false;
  // With an error code, status reports failure without throwing.
  std::error_code ec;
  const auto st = std::filesystem::status(p, ec);
  return !ec && std::filesystem::is_regular_file(st);
}

bool wants_window(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (!is_document_arg(a)) return false;
  }
  // Also reached with no arguments, which opens the window.
  return true;
}

std::pair<std::int32_t, std::int32_t> window_size(const std::optional<std::string>& value) {
  constexpr std::pair<std::int32_t, std::int32_t> fallback{1440, 920};
  if (!value) return fallback;
  const std::size_t x = value->find('x');
  if (x == std::string::npos) return fallback;
  auto half = [](std::string_view s) -> std::optional<std::int32_t> {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
      s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
      s.remove_suffix(1);
    }
    const auto v = parse_number(s);
    if (!v) return std::nullopt;
    const double t = std::trunc(*v);
    // Checked before the cast, which is undefined outside the 32-bit range.
    if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(t);
  };
  const auto w = half(std::string_view(*value).substr(0, x));
  const auto h = half(std::string_view(*value).substr(x + 1));
  // One unreadable half discards both: "1600x" gives 1440 by 920.
  if (!w || !h) return fallback;
  return {*w, *h};
}

}  // namespace cli
