#pragma once
// Colours, lengths, paints and simple style sheets of the SVG reader.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "formats/svg_tree.hpp"

namespace formats::svg {

std::string_view trim(std::string_view s);
std::string lower(std::string_view s);

// "none", "transparent", "currentColor", a colour, or url(…) (any other paint).
std::optional<Paint> parse_paint(std::string_view text, design::Rgb current_color);

// A length in user units: a number with an optional unit (px, in, cm, mm, Q, pt,
// pc, em, ex) or a percentage of `percent_of`.
std::optional<double> parse_length(std::string_view text, double percent_of);

struct Declaration {
  std::string property;  // lower case
  std::string value;
};
using Declarations = std::vector<Declaration>;

// "fill:#fff; stroke : none" → its declarations in order; "!important" is dropped.
Declarations parse_declarations(std::string_view text);

// A compound selector of an optional type, an optional id and classes.
struct Selector {
  std::string type;  // empty: any element
  std::string id;
  std::vector<std::string> classes;
  std::size_t ids = 0, types = 0;  // specificity with classes.size()

  bool matches(std::string_view element, std::string_view element_id,
               const std::vector<std::string_view>& element_classes) const;
};

struct Rule {
  Selector selector;
  Declarations declarations;
};

// Rules in the order they apply (specificity, then document order). Rules with
// selectors beyond type, id and class are left out; at-rules are skipped.
struct StyleSheet {
  std::vector<Rule> rules;
};
StyleSheet parse_style_sheet(std::string_view css);

}  // namespace formats::svg
