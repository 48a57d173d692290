/*
 * Scans a JSON text into a small tree of positions, so that a message about a value can name its
 * line and column. Scanner builds the Node tree in one recursive pass and notes the first repeated
 * key on the way. locate then walks that tree along a key path, taking one Step after another from
 * the front of the path, while duplicate_key needs only the note. Each call scans the text afresh,
 * so nothing is shared between calls.
 */
#include "lettering/json_where.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "text/utf8.hpp"

namespace lettering::json_where {
namespace {

// Deeper texts were already refused by the parser; the scan stops there too.
constexpr std::size_t kMaxDepth = 128;

struct Node {
  Pos begin;  // after the first character
  Pos end;    // after the last character
  bool container = false;
  std::vector<std::pair<std::string, std::unique_ptr<Node>>> members;
  std::vector<std::unique_ptr<Node>> items;
};

// A tolerant scanner: it reads well-formed JSON and stops quietly anywhere else.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  // Gives null at the end of the text or past the depth limit: the root has depth 0, so a value at
  // depth 128 is still read and one at 129 is not. The parent then stops without adding that child
  // but keeps those already read, which leaves a usable partial tree.
  std::unique_ptr<Node> value(std::size_t depth) {
    skip_ws();
    if (i_ >= t_.size() || depth > kMaxDepth) return nullptr;
    auto n = std::make_unique<Node>();
    const char c = t_[i_];
    take();
    n->begin = pos_;
    if (c == '{') {
      n->container = true;
      object(*n, depth);
    } else if (c == '[') {
      n->container = true;
      array(*n, depth);
    } else if (c == '"') {
      // The string's content is not needed, but it must go through string_rest so that a bracket,
      // comma or escaped quote inside it does not end the value.
      std::string ignored;
      string_rest(ignored);
    } else {
      while (i_ < t_.size() && !is_delim(t_[i_])) take();
    }
    n->end = pos_;
    return n;
  }

  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  static bool is_delim(char c) {
    return c == ',' || c == '}' || c == ']' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
  }
  // The one place that moves i_, which keeps pos_ in step with it. A newline leaves column 0, so
  // the next byte is column 1.
  void take() {
    if (t_[i_] == '\n') {
      ++pos_.line;
      pos_.column = 0;
    } else {
      ++pos_.column;
    }
    ++i_;
  }
  void skip_ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) take();
  }
  bool eat(char c) {
    skip_ws();
    if (i_ < t_.size() && t_[i_] == c) {
      take();
      return true;
    }
    return false;
  }
  std::uint32_t hex4() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4 && i_ < t_.size(); ++k) {
      const char h = t_[i_];
      const std::uint32_t d = h >= '0' && h <= '9'   ? static_cast<std::uint32_t>(h - '0')
                              : h >= 'a' && h <= 'f' ? static_cast<std::uint32_t>(h - 'a' + 10)
                              : h >= 'A' && h <= 'F' ? static_cast<std::uint32_t>(h - 'A' + 10)
                                                     : 0;
      v = v * 16 + d;
      take();
    }
    return v;
  }
  // After the opening quote; decodes escapes so that keys compare as values.
  void string_rest(std::string& out) {
    while (i_ < t_.size()) {
      const char c = t_[i_];
      take();
      if (c == '"') return;
      if (c != '\\' || i_ >= t_.size()) {
        out += c;
        continue;
      }
      const char e = t_[i_];
      take();
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && i_ + 1 < t_.size() && t_[i_] == '\\' && t_[i_ + 1] == 'u') {
            take();
            take();
            const std::uint32_t lo = hex4();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          text::utf8::append(out, cp);
          break;
        }
        default: out += e; break;
      }
    }
  }
  void object(Node& n, std::size_t depth) {
    // A fresh set for each object, so the same key inside a nested object is no repeat.
    std::set<std::string> seen;
    if (eat('}')) return;
    while (i_ < t_.size()) {
      if (!eat('"')) return;
      std::string key;
      string_rest(key);
      if (!seen.insert(key).second && !duplicate_)
        duplicate_ = "duplicate field `" + key + "`" + suffix(pos_);
      if (!eat(':')) return;
      auto child = value(depth + 1);
      if (!child) return;
      n.members.emplace_back(std::move(key), std::move(child));
      if (eat(',')) continue;
      eat('}');
      return;
    }
  }
  void array(Node& n, std::size_t depth) {
    if (eat(']')) return;
    while (i_ < t_.size()) {
      auto child = value(depth + 1);
      if (!child) return;
      n.items.push_back(std::move(child));
      if (eat(',')) continue;
      eat(']');
      return;
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
  Pos pos_;
  std::optional<std::string> duplicate_;
};

// The next step of a key path: a key (after an optional dot) or an index.
struct Step {
  std::string key;
  std::optional<std::size_t> index;
};

// Cuts the step it returns off the front of `path`, so repeated calls use the path up:
// "pieces[0].shape" gives the key pieces, the index 0, then the key shape. None means the path is
// finished or an index is malformed; locate stops on both.
std::optional<Step> next_step(std::string_view& path) {
  if (path.empty()) return std::nullopt;
  if (path.front() == '[') {
    const auto close = path.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::size_t v = 0;
    for (char c : path.substr(1, close - 1)) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    path.remove_prefix(close + 1);
    return Step{{}, v};
  }
  if (path.front() == '.') path.remove_prefix(1);
  const auto stop = path.find_first_of(".[");
  Step s{std::string(path.substr(0, stop)), std::nullopt};
  path.remove_prefix(stop == std::string_view::npos ? path.size() : stop);
  return s;
}

// A key looked up in an array, or an index in an object, meets an empty list and gives null.
const Node* child_of(const Node& n, const Step& s) {
  if (s.index) return *s.index < n.items.size() ? n.items[*s.index].get() : nullptr;
  // The reader sees the last of repeated keys.
  for (auto it = n.members.rbegin(); it != n.members.rend(); ++it)
    if (it->first == s.key) return it->second.get();
  return nullptr;
}

}  // namespace

std::string suffix(Pos p) {
  return " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
}

std::optional<std::string> duplicate_key(std::string_view text) {
  Scanner s(text);
  s.value(0);
  return s.duplicate();
}

Pos locate(std::string_view text, std::string_view path, bool at_end) {
  Scanner s(text);
  const auto root = s.value(0);
  if (!root) return {};
  const Node* n = root.get();
  while (auto step = next_step(path)) {
    const Node* c = child_of(*n, *step);
    if (!c) break;
    n = c;
  }
  return at_end || !n->container ? n->end : n->begin;
}

}  // namespace lettering::json_where
