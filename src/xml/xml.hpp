#pragma once
// XML documents read into a plain element tree. The only module that knows the
// XML parser: nothing outside it sees the parser's types.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

struct Attribute {
  std::string name;  // as written, prefix included ("xlink:href")
  std::string value;
};

struct Element {
  std::string name;  // as written, prefix included ("svg:path")
  std::vector<Attribute> attributes;
  std::vector<Element> children;  // child elements in document order
  std::string text;               // the character data directly inside, CDATA included

  // The value of the attribute of that name, or null.
  const std::string* attribute(std::string_view attr) const;
};

// Elements nested deeper than this are refused: the tree is walked recursively.
inline constexpr std::size_t MAX_DEPTH = 512;

// Parses a whole document and returns its root element. Character and the five
// predefined entity references are expanded; nothing else is: a document type
// line is read past, but one that declares entities is refused, as is any other
// entity reference, so no entity or external resource is ever resolved.
std::expected<Element, std::string> parse(std::string_view text);

}  // namespace xml
