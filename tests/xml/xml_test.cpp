#include "xml/xml.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(Xml, ElementsAttributesAndText) {
  const auto doc = xml::parse(
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<svg:svg xmlns:svg=\"x\" a=\"1 &amp; 2\">"
      "<style><![CDATA[.a{fill:red}]]> p{} </style><g/><svg:path d=\"&#77;0\"/></svg:svg>");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(doc->name, "svg:svg");
  ASSERT_NE(doc->attribute("a"), nullptr);
  EXPECT_EQ(*doc->attribute("a"), "1 & 2");
  EXPECT_EQ(doc->attribute("b"), nullptr);
  ASSERT_EQ(doc->children.size(), 3u);
  EXPECT_EQ(doc->children[0].text, ".a{fill:red} p{} ");
  EXPECT_EQ(doc->children[1].name, "g");
  EXPECT_EQ(*doc->children[2].attribute("d"), "M0");
}

TEST(Xml, RefusesWhatItWillNotRead) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  std::string nested;
  for (std::size_t i = 0; i <= xml::MAX_DEPTH; ++i) nested += "<g>";
  for (std::size_t i = 0; i <= xml::MAX_DEPTH; ++i) nested += "</g>";
  const Case cases[] = {
      {"an external entity", "<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><svg>&e;</svg>",
       "the document declares a document type (DOCTYPE), which is not read"},
      {"a public document type", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\"><svg/>",
       "the document declares a document type (DOCTYPE), which is not read"},
      {"mismatched tags on line 2", "<svg>\n<g></svg>", "start-end tags mismatch at line 2"},
      {"no element", "  ", "no document element found at line 1"},
      {"too deep", nested, "elements are nested more than 512 deep"},
  };
  for (const Case& c : cases) {
    const auto doc = xml::parse(c.text);
    ASSERT_FALSE(doc) << c.what;
    EXPECT_EQ(doc.error(), c.error) << c.what;
  }
}
