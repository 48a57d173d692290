// The interface cut: the digits are the face's own tabular figures and the
// zero has no slash; the keys family keeps the original face.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "harness.hpp"
#include "ui/theme.hpp"

extern const unsigned char velmora_font_atkinson[];
extern const std::size_t velmora_font_atkinson_size;
extern const unsigned char velmora_font_atkinson_semibold[];
extern const std::size_t velmora_font_atkinson_semibold_size;
extern const unsigned char velmora_font_atkinson_original[];
extern const std::size_t velmora_font_atkinson_original_size;

namespace {

constexpr const char* DIGIT_NAMES[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

struct Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  Face(const unsigned char* data, std::size_t size) {
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Memory_Face(lib, data, static_cast<FT_Long>(size), 0, &face), 0);
  }
  ~Face() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  // Advance in font units and number of contours of a glyph.
  std::pair<long, int> unscaled(FT_UInt glyph) const {
    EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE), 0);
    return {face->glyph->advance.x, face->glyph->outline.n_contours};
  }
  FT_UInt named(const std::string& name) const {
    return FT_Get_Name_Index(face, const_cast<char*>(name.c_str()));
  }
};

TEST(Fonts, InterfaceDigitsAreTheFacesOwnTabularFigures) {
  const Face original(velmora_font_atkinson_original, velmora_font_atkinson_original_size);
  const long tabular = original.unscaled(original.named("one.tf")).first;
  using Bytes = std::pair<const unsigned char*, std::size_t>;
  for (const auto& [data, size] : {Bytes{velmora_font_atkinson, velmora_font_atkinson_size},
                                   Bytes{velmora_font_atkinson_semibold, velmora_font_atkinson_semibold_size}}) {
    const Face cut(data, size);
    const long cut_tabular = cut.unscaled(cut.named("one.tf")).first;
    for (int d = 0; d < 10; ++d) {
      SCOPED_TRACE(d);
      const FT_UInt glyph = FT_Get_Char_Index(cut.face, static_cast<FT_ULong>('0' + d));
      EXPECT_EQ(glyph, cut.named(std::string(DIGIT_NAMES[d]) + ".tf"));
      EXPECT_EQ(cut.unscaled(glyph).first, cut_tabular);
    }
    // The zero: an outer contour and one whole counter, no slash.
    EXPECT_EQ(cut.unscaled(FT_Get_Char_Index(cut.face, '0')).second, 2);
  }
  // The original keeps its proportional digits and slashed zero.
  EXPECT_EQ(FT_Get_Char_Index(original.face, '1'), original.named("one"));
  EXPECT_EQ(original.unscaled(FT_Get_Char_Index(original.face, '0')).second, 3);

  // Drawn: "1147" advances by four tabular advances at the interface size.
  uitest::Harness h;
  ImFont* body = ui::theme::font(ui::theme::Family::Proportional, 13);
  const Face cut(velmora_font_atkinson, velmora_font_atkinson_size);
  const double px_per_unit = body->FontSize / static_cast<double>(cut.face->ascender - cut.face->descender);
  const float advance = body->FindGlyph('1')->AdvanceX;
  EXPECT_NEAR(advance, static_cast<double>(tabular) * px_per_unit, 0.5);
  for (char c : std::string("0123456789")) EXPECT_FLOAT_EQ(body->FindGlyph(static_cast<ImWchar>(c))->AdvanceX, advance);
  EXPECT_FLOAT_EQ(body->CalcTextSizeA(body->FontSize, 1e9f, 0, "1147").x, 4 * advance);
  // The tabular one is drawn as such (with its base), not a narrow one padded out.
  const long one_tf_width = [&] {
    FT_Load_Glyph(cut.face, cut.named("one.tf"), FT_LOAD_NO_SCALE);
    return cut.face->glyph->metrics.width;
  }();
  const ImFontGlyph* one = body->FindGlyph('1');
  EXPECT_NEAR(one->X1 - one->X0, static_cast<double>(one_tf_width) * px_per_unit, 2.0);
  // The keys family keeps the original face's proportional one.
  ImFont* keys = ui::theme::font(ui::theme::Family::Keys, 13);
  EXPECT_LT(keys->FindGlyph('1')->AdvanceX, advance);
}

}  // namespace
