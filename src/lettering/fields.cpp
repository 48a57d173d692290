/*
 * Fills placeholders one pair at a time, building a new string on each pass; with a as "{b}" and
 * then b as "x", "{a}" ends as "x".
 */
#include "lettering/fields.hpp"

namespace lettering {

std::string fill_fields(std::string_view text, const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string cur(text);
  for (const auto& [key, value] : fields) {
    const std::string placeholder = "{" + key + "}";
    std::string next;
    std::size_t from = 0;
    for (auto at = cur.find(placeholder); at != std::string::npos; at = cur.find(placeholder, from)) {
      next.append(cur, from, at - from);
      next += value;
      // The braces make the placeholder at least two characters long, even for an empty key, so
      // the search advances.
      from = at + placeholder.size();
    }
    next.append(cur, from);
    cur = std::move(next);
  }
  return cur;
}

}  // namespace lettering
