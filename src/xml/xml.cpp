#include "xml/xml.hpp"

#include <algorithm>
#include <pugixml.hpp>

namespace xml {

namespace {

// Line number (from 1) of a byte offset, for error messages.
std::size_t line_of(std::string_view text, std::ptrdiff_t offset) {
  const auto end = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size())));
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

std::string lower_first(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

bool copy(const pugi::xml_node& from, Element& to, std::size_t depth) {
  if (depth > MAX_DEPTH) return false;
  to.name = from.name();
  for (const pugi::xml_attribute& a : from.attributes()) to.attributes.push_back({a.name(), a.value()});
  for (const pugi::xml_node& c : from.children()) {
    switch (c.type()) {
      case pugi::node_element:
        to.children.emplace_back();
        if (!copy(c, to.children.back(), depth + 1)) return false;
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        to.text += c.value();
        break;
      default:
        break;
    }
  }
  return true;
}

bool at(std::string_view text, std::size_t i, std::string_view what) { return text.substr(i, what.size()) == what; }

// Index just past the first `close` at or after `from`, or the end of the text.
std::size_t past(std::string_view text, std::size_t from, std::string_view close) {
  const std::size_t end = text.find(close, from);
  return end == std::string_view::npos ? text.size() : end + close.size();
}

// Index just past the document type declaration starting at `from`: its
// closing '>' lies outside quotes, comments and the bracketed internal subset.
std::size_t past_doctype(std::string_view text, std::size_t from) {
  std::size_t depth = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = past(text, i + 1, std::string_view(&c, 1)) - 1;
    } else if (at(text, i, "<!--")) {
      i = past(text, i + 4, "-->") - 1;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']' && depth > 0) {
      --depth;
    } else if (c == '>' && depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Letters, digits and the punctuation names may hold; bytes of other scripts count as letters.
bool in_name(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '-' || c == '.' || u >= 0x80;
}

// The first entity reference ("&name;") in markup or character data that is
// not one of the five predefined ones, or empty; character references ("&#…;")
// and a lone ampersand are no such reference. Comments, CDATA sections,
// processing instructions and the document type declaration hold none.
std::string_view unknown_reference(std::string_view text) {
  static constexpr std::string_view PREDEFINED[] = {"amp", "lt", "gt", "quot", "apos"};
  for (std::size_t i = 0; i < text.size();) {
    if (at(text, i, "<!--")) {
      i = past(text, i + 4, "-->");
    } else if (at(text, i, "<![CDATA[")) {
      i = past(text, i + 9, "]]>");
    } else if (at(text, i, "<?")) {
      i = past(text, i + 2, "?>");
    } else if (at(text, i, "<!")) {
      i = past_doctype(text, i + 2);
    } else if (text[i] == '&') {
      std::size_t j = i + 1;
      while (j < text.size() && in_name(text[j])) ++j;
      const std::string_view name = text.substr(i + 1, j - i - 1);
      if (j < text.size() && text[j] == ';' && !name.empty() &&
          std::find(std::begin(PREDEFINED), std::end(PREDEFINED), name) == std::end(PREDEFINED)) {
        return text.substr(i, j + 1 - i);
      }
      i = j;
    } else {
      ++i;
    }
  }
  return {};
}

}  // namespace

const std::string* Element::attribute(std::string_view attr) const {
  for (const Attribute& a : attributes) {
    if (a.name == attr) return &a.value;
  }
  return nullptr;
}

std::expected<Element, std::string> parse(std::string_view text) {
  pugi::xml_document doc;
  // The document type is kept in the tree only so that its internal subset can be checked.
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!r) {
    return std::unexpected(lower_first(r.description()) + " at line " + std::to_string(line_of(text, r.offset)));
  }
  for (const pugi::xml_node& n : doc.children()) {
    if (n.type() == pugi::node_doctype && std::string_view(n.value()).find("<!ENTITY") != std::string_view::npos) {
      return std::unexpected(std::string("the document declares an entity (ENTITY), which is not read"));
    }
  }
  if (const std::string_view ref = unknown_reference(text); !ref.empty()) {
    return std::unexpected("the document refers to an entity (" + std::string(ref) + "), which is not read");
  }
  const pugi::xml_node root = doc.document_element();
  if (!root) return std::unexpected(std::string("the document has no root element"));
  Element out;
  if (!copy(root, out, 1)) {
    return std::unexpected("elements are nested more than " + std::to_string(MAX_DEPTH) + " deep");
  }
  return out;
}

}  // namespace xml
