#pragma once
// Colours, lengths, paints and simple style sheets of the SVG reader.
#include <cstddef>
#include <memory>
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

// A compound selector: an optional type, an optional id and classes.
struct Compound {
  std::string type;  // empty: any element
  std::string id;
  std::vector<std::string> classes;

  bool matches(std::string_view element, std::string_view element_id,
               const std::vector<std::string_view>& element_classes) const;
};

// What selectors look at of one element.
struct ElementFacts {
  std::string_view type;
  std::string_view id;
  std::vector<std::string_view> classes;
};

// Compounds joined by descendant (" ") and child (">") combinators, as
// drawing programs write them ("g.outline > rect", "#logo .st0").
struct Selector {
  Compound subject;
  // The compounds left of the subject, nearest first. `child`: the compound
  // to its right must be a child of it, not any descendant.
  struct Step {
    Compound compound;
    bool child = false;
  };
  std::vector<Step> context;
  std::size_t ids = 0, classes = 0, types = 0;  // specificity

  // chain: the element's facts, then its parent's, grandparent's, …
  bool matches(const std::vector<ElementFacts>& chain) const;
};

// The selectors of one rule share its declarations: a long selector list does
// not multiply them.
struct Rule {
  Selector selector;
  std::shared_ptr<const Declarations> declarations;
};

// Rules in the order they apply (specificity, then document order). Rules with
// selectors beyond type, id, class and the descendant and child combinators
// are left out; at-rules are skipped.
struct StyleSheet {
  std::vector<Rule> rules;
};
StyleSheet parse_style_sheet(std::string_view css);

}  // namespace formats::svg
