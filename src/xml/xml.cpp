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

}  // namespace

const std::string* Element::attribute(std::string_view attr) const {
  for (const Attribute& a : attributes) {
    if (a.name == attr) return &a.value;
  }
  return nullptr;
}

std::expected<Element, std::string> parse(std::string_view text) {
  pugi::xml_document doc;
  // The declaration is kept in the tree only so that it can be refused.
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!r) {
    return std::unexpected(lower_first(r.description()) + " at line " + std::to_string(line_of(text, r.offset)));
  }
  for (const pugi::xml_node& n : doc.children()) {
    if (n.type() == pugi::node_doctype) {
      return std::unexpected(std::string("the document declares a document type (DOCTYPE), which is not read"));
    }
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
