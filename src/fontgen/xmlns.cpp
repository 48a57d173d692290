/*
 * Parses XML and flattens its tree into one list of elements with namespaces resolved. A
 * depth-first walk carries a stack of bindings: each element pushes its own declarations, resolves
 * its names, visits its children and then drops what it pushed. Parents and subtree ends are kept
 * as indexes into the list, which lies in document order.
 */
#include "fontgen/xmlns.hpp"

#include <tuple>
#include <utility>

#include "xml/xml.hpp"

namespace fontgen::xmlns {
namespace {

// Bound to the prefix "xml" in every document.
constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view DECLARE_DEFAULT = "xmlns";
constexpr std::string_view DECLARE_PREFIX = "xmlns:";

struct Binding {
  std::string prefix;  // empty for the default namespace
  std::string uri;
};

// In-scope namespace bindings; the innermost binding of a prefix wins.
struct Scope {
  std::vector<Binding> bindings;

  std::optional<std::string_view> lookup(std::string_view prefix) const {
    if (prefix == "xml") return XML_NS;
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
      if (it->prefix == prefix) return it->uri;
    }
    return std::nullopt;
  }
};

bool is_declaration(std::string_view qname) {
  return qname == DECLARE_DEFAULT || qname.starts_with(DECLARE_PREFIX);
}

void declare(const ::xml::Element& node, Scope& scope) {
  for (const auto& a : node.attributes) {
    const std::string_view q = a.name;
    if (q == DECLARE_DEFAULT) scope.bindings.push_back({"", a.value});
    else if (q.starts_with(DECLARE_PREFIX)) scope.bindings.push_back({std::string(q.substr(DECLARE_PREFIX.size())), a.value});
  }
}

// (namespace, local name) of a qualified name; unprefixed names take the
// default namespace for elements only.
std::pair<std::string, std::string> resolve(std::string_view qname, const Scope& scope, bool use_default) {
  const auto colon = qname.find(':');
  if (colon == std::string_view::npos) {
    const auto uri = use_default ? scope.lookup("") : std::nullopt;
    return {uri ? std::string(*uri) : std::string(), std::string(qname)};
  }
  const auto uri = scope.lookup(qname.substr(0, colon));
  // An undeclared prefix is no error: the name keeps its prefix and colon, and the namespace is
  // empty.
  if (!uri) return {std::string(), std::string(qname)};
  return {std::string(*uri), std::string(qname.substr(colon + 1))};
}

void flatten(const ::xml::Element& node, std::optional<std::size_t> parent, Scope& scope, Document& out) {
  const std::size_t mark = scope.bindings.size();
  // Comes before any name is resolved, because an element's declarations apply to its own name and
  // attributes too.
  declare(node, scope);
  // Kept as an index, since the recursion appends to the same vector and may move its elements.
  const std::size_t index = out.elements.size();
  {
    Element e;
    std::tie(e.ns, e.name) = resolve(node.name, scope, true);
    e.parent = parent;
    for (const auto& a : node.attributes) {
      if (is_declaration(a.name)) continue;
      auto [ns, name] = resolve(a.name, scope, false);
      e.attributes.push_back({std::move(ns), std::move(name), a.value});
    }
    out.elements.push_back(std::move(e));
  }
  for (const auto& child : node.children) flatten(child, index, scope, out);
  // One past the last descendant, so the subtree is index up to end: a root with two leaf children
  // gets 3, the leaves 2 and 3.
  out.elements[index].end = out.elements.size();
  scope.bindings.resize(mark);
}

}  // namespace

// The pointer refers into this element and is null when nothing matches; with duplicates the first
// match wins.
const std::string* Element::attribute(std::string_view want_ns, std::string_view want_name) const {
  for (const auto& a : attributes) {
    if (a.ns == want_ns && a.name == want_name) return &a.value;
  }
  return nullptr;
}

std::expected<Document, std::string> parse(std::string_view text) {
  const auto root = ::xml::parse(text);
  if (!root) return std::unexpected(root.error());
  Document doc;
  Scope scope;
  flatten(*root, std::nullopt, scope, doc);
  return doc;
}

}  // namespace fontgen::xmlns
