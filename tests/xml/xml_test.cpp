/*
 * Checks what xml::parse reads into its element tree and what it refuses, comparing whole error
 * sentences. Names, attributes, joined text and children are checked on accepted documents.
 * Document type lines are passed over, but entity declarations and references to undeclared
 * entities refuse the document.
 */
#include "xml/xml.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(Xml, ElementsAttributesAndText) {
  const auto doc = xml::parse(
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<svg:svg xmlns:svg=\"x\" a=\"1 &amp; 2\">"
      "<style><![CDATA[.a{fill:red}]]> p{} </style><g/><svg:path d=\"&#77;0\"/></svg:svg>");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(doc->name, "svg:svg");
  // attribute() returns a pointer that is null when the name is absent, so this check must come
  // before the value is read.
  ASSERT_NE(doc->attribute("a"), nullptr);
  EXPECT_EQ(*doc->attribute("a"), "1 & 2");
  EXPECT_EQ(doc->attribute("b"), nullptr);
  ASSERT_EQ(doc->children.size(), 3u);
  // The CDATA section and the plain text after it join into one string, with the spaces kept.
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
  // Running up to and including MAX_DEPTH opens one element more than the limit, the shallowest
  // nesting that must be refused.
  for (std::size_t i = 0; i <= xml::MAX_DEPTH; ++i) nested += "<g>";
  for (std::size_t i = 0; i <= xml::MAX_DEPTH; ++i) nested += "</g>";
  const Case cases[] = {
      {"an external entity", "<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><svg>&e;</svg>",
       "the document declares an entity (ENTITY), which is not read"},
      {"mismatched tags on line 2", "<svg>\n<g></svg>", "start-end tags mismatch at line 2"},
      {"no element", "  ", "no document element found at line 1"},
      {"too deep", nested, "elements are nested more than 512 deep"},
  };
  for (const Case& c : cases) {
    const auto doc = xml::parse(c.text);
    // Stops here on an accepted document, since there would be no error to compare.
    ASSERT_FALSE(doc) << c.what;
    EXPECT_EQ(doc.error(), c.error) << c.what;
  }
}

// Document type lines as drawing programs write them name a grammar that is
// never fetched: the document reads as if they were not there.
TEST(Xml, ReadsPastADocumentTypeLine) {
  // These cover public and system names, a line break between the two names, an empty subset and a
  // subset holding only a comment, whose quotes must not be taken for a literal.
  const char* cases[] = {
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">",
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.0//EN\"\n  \"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">",
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n]>",
      "<!DOCTYPE svg [ <!-- an 'empty' subset --> ]>",
      "<!DOCTYPE svg SYSTEM \"svg.dtd\">",
  };
  for (const char* doctype : cases) {
    // One body follows every line, so the results must be the same. &c; in a comment and &d; in
    // CDATA are plain characters there, not references, and must not cause a refusal.
    const auto doc = xml::parse(std::string("<?xml version=\"1.0\"?>\n") + doctype +
                                "\n<svg a=\"&lt;&#65;&quot;\" href=\"x?a=1&b=2;\">"
                                "<!-- &c; --><g>&amp;<![CDATA[&d;]]></g></svg>");
    ASSERT_TRUE(doc) << doctype << ": " << doc.error();
    EXPECT_EQ(doc->name, "svg") << doctype;
    EXPECT_EQ(*doc->attribute("a"), "<A\"") << doctype;
    EXPECT_EQ(*doc->attribute("href"), "x?a=1&b=2;") << doctype;  // a stray ampersand, as before
    // The comment before g is not counted as a child.
    ASSERT_EQ(doc->children.size(), 1u) << doctype;
    // The first ampersand comes from &amp; and the rest is the CDATA text as written.
    EXPECT_EQ(doc->children[0].text, "&&d;") << doctype;
  }
}

// Entities can expand without bound or name outside files: a declaration or a
// reference to one refuses the document in one sentence, whatever else it holds.
TEST(Xml, RefusesEntities) {
  // Each level multiplies the text by ten: lol2 stands for ten lol1, or 100 times "lol". More
  // levels would grow it without bound, so the declaration alone is enough to refuse.
  const std::string laughs =
      "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">]><lolz>&lol2;</lolz>";
  const std::string declared = "the document declares an entity (ENTITY), which is not read";
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // A declaration refuses the document even if nothing uses it, and its message comes first when a
  // reference follows, as with &x;. Without a declaration, the message quotes the reference
  // itself, whether it stands in text or in an attribute.
  const Case cases[] = {
      {"billion laughs", laughs, declared},
      {"an external entity after a public id",
       "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\" [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<svg><text>&x;</text></svg>",
       declared},
      {"a parameter entity", "<!DOCTYPE svg [<!ENTITY % p SYSTEM \"http://example.com/p.dtd\"> %p;]><svg/>", declared},
      {"an unused entity", "<!DOCTYPE svg [<!ENTITY ns \"http://www.w3.org/2000/svg\">]><svg/>", declared},
      {"an undeclared reference in text", "<svg><text>a&nbsp;b</text></svg>",
       "the document refers to an entity (&nbsp;), which is not read"},
      {"an undeclared reference in an attribute", "<!DOCTYPE svg><svg xmlns=\"&ns_svg;\"/>",
       "the document refers to an entity (&ns_svg;), which is not read"},
  };
  for (const Case& c : cases) {
    const auto doc = xml::parse(c.text);
    ASSERT_FALSE(doc) << c.what;
    EXPECT_EQ(doc.error(), c.error) << c.what;
  }
}
