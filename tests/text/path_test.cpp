/*
 * Pins how an extension is found: only the last path component counts, its last dot decides, and a
 * lone leading or trailing dot gives none.
 */
#include "text/path.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TextPath, Extensions) {
  struct Case {
    const char* path;
    const char* ext;
  };
  const Case cases[] = {
      {"in.xyz", "xyz"}, {"in.DST", "DST"}, {"a/b.c/name", ""}, {".vlm", ""},
      {"dir/.vlm", ""},  {"name.", ""},     {"x.tar.gz", "gz"}, {"noext", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text::path_ext(c.path), c.ext) << c.path;
  EXPECT_EQ(text::lower_ext("Out.PnG"), "png");
  EXPECT_EQ(text::ascii_lower("\xC3\x84" "Bc"), "\xC3\x84" "bc");
}

}  // namespace
