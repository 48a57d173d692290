/*
 * Takes extensions from paths as plain byte strings, where only '/' separates components.
 */
#include "text/path.hpp"

namespace text {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string path_ext(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // "a.tar.gz" gives "gz", while ".profile", "name" and "name." all give an empty string.
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

std::string lower_ext(std::string_view path) { return ascii_lower(path_ext(path)); }

}  // namespace text
