/*
 * Parses small XML documents and checks the flat element list that comes back. Elements refer to
 * one another by index into that list, and names and attributes are looked up by namespace URI
 * instead of by the prefix written in the source. Results are asserted before use, because a
 * failed parse holds an error and no document.
 */
#include "fontgen/xmlns.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace xmlns = fontgen::xmlns;

constexpr const char* INK = "http://www.inkscape.org/namespaces/inkscape";
constexpr const char* SVG = "http://www.w3.org/2000/svg";

TEST(XmlNamespaces, ElementsInDocumentOrderWithTheirDescendantRanges) {
  const auto doc = xmlns::parse("<a><b><c/></b><d/></a>");
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_EQ(doc->elements.size(), 4u);
  const auto& e = doc->elements;
  EXPECT_EQ(e[0].name, "a");
  EXPECT_EQ(e[1].name, "b");
  EXPECT_EQ(e[2].name, "c");
  EXPECT_EQ(e[3].name, "d");
  // An element's end is one past its last descendant: b at 1 contains c at 2, so it ends at 3. A
  // leaf ends at its own index plus one.
  EXPECT_EQ(e[0].end, 4u);
  EXPECT_EQ(e[1].end, 3u);
  EXPECT_EQ(e[2].end, 3u);
  EXPECT_EQ(e[3].end, 4u);
  EXPECT_FALSE(e[0].parent);
  EXPECT_EQ(e[2].parent, 1u);
  EXPECT_EQ(e[3].parent, 0u);
}

TEST(XmlNamespaces, PrefixesResolveToTheirNamespaces) {
  const auto doc = xmlns::parse(std::string("<svg xmlns='") + SVG + "' xmlns:ink='" + INK +
                                "'><g ink:label='A' label='plain'><x:p xmlns:x='urn:x' ink:label='B'/></g></svg>");
  ASSERT_TRUE(doc) << doc.error();
  const auto& e = doc->elements;
  EXPECT_EQ(e[0].ns, SVG);
  // g declares nothing itself and inherits the default namespace from svg.
  EXPECT_EQ(e[1].ns, SVG);
  EXPECT_EQ(e[1].name, "g");
  ASSERT_NE(e[1].attribute(INK, "label"), nullptr);
  EXPECT_EQ(*e[1].attribute(INK, "label"), "A");
  // An unprefixed attribute is in no namespace, whatever the default is.
  ASSERT_NE(e[1].attribute("", "label"), nullptr);
  EXPECT_EQ(*e[1].attribute("", "label"), "plain");
  EXPECT_EQ(e[2].ns, "urn:x");
  EXPECT_EQ(e[2].name, "p");
  EXPECT_EQ(*e[2].attribute(INK, "label"), "B");
  // Declarations are not attributes.
  EXPECT_EQ(e[0].attributes.size(), 0u);
}

TEST(XmlNamespaces, APrefixRenamedInsideMatchesByItsUri) {
  // Prefixes a and b are bound to the same URI, so one lookup key must find both labels.
  const auto doc = xmlns::parse(std::string("<r xmlns:a='") + INK + "'><s xmlns:b='" + INK +
                                "' b:label='X'/><t a:label='Y'/></r>");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(*doc->elements[1].attribute(INK, "label"), "X");
  EXPECT_EQ(*doc->elements[2].attribute(INK, "label"), "Y");
}

TEST(XmlNamespaces, ABindingEndsWithItsElement) {
  const auto doc = xmlns::parse("<r><s xmlns:a='urn:a'/><t a:k='v'/></r>");
  ASSERT_TRUE(doc) << doc.error();
  // t is a sibling of s, so prefix a is unbound there. The attribute is kept under its full
  // written name with an empty namespace, and the parse still succeeds.
  EXPECT_EQ(doc->elements[2].attribute("urn:a", "k"), nullptr);
  EXPECT_NE(doc->elements[2].attribute("", "a:k"), nullptr);
}

TEST(XmlNamespaces, ADocumentTypeIsStillRefused) {
  // The entity is declared and the markup well formed, so the document type alone must cause the
  // failure.
  EXPECT_FALSE(xmlns::parse("<!DOCTYPE svg [<!ENTITY x 'y'>]><svg>&x;</svg>"));
}

}  // namespace
