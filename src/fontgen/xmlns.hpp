#pragma once
// An XML document flattened into document order with its namespace prefixes
// resolved, as Ink/Stitch glyph files need: their attributes are told apart by
// namespace, whatever prefix a file binds to it.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fontgen::xmlns {

struct Attribute {
  std::string ns;    // namespace URI; empty for an unprefixed attribute
  std::string name;  // local name
  std::string value;
  bool operator==(const Attribute&) const = default;
};

// One element. A prefix bound to no namespace leaves the element or attribute in
// no namespace under its whole prefixed name, so that no lookup matches it.
struct Element {
  std::string ns;    // namespace URI; empty when none applies
  std::string name;  // local name
  std::vector<Attribute> attributes;  // namespace declarations left out
  std::optional<std::size_t> parent;  // index of the parent element
  std::size_t end = 0;                // one past the last descendant

  // The value of the attribute with this namespace and local name.
  const std::string* attribute(std::string_view ns, std::string_view name) const;
};

// Every element in document order; element 0 is the root, and the descendants
// of element i are the elements i + 1 … end − 1.
struct Document {
  std::vector<Element> elements;
};

// The parsed document, or the parser's one-sentence message.
std::expected<Document, std::string> parse(std::string_view text);

}  // namespace fontgen::xmlns
