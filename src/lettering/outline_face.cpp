/*
 * Reads outline fonts through FreeType and hands back plain numbers, rings and bytes, with all
 * measures in unscaled font units. Opening a face creates a FreeType library of its own, and both
 * live in Impl until the OutlineFace goes. The const methods still change the FreeType face: glyph
 * switches its character map, while measured_cap and outline overwrite its one glyph slot. A face
 * must therefore not be used by two threads at once.
 */
#include "lettering/outline_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_BBOX_H

namespace lettering {
namespace {

// OS/2 fsSelection bit: the typographic metrics are the ones to use.
constexpr FT_UShort kUseTypoMetrics = 1 << 7;
// The OS/2 table records the capital height from this version on.
constexpr FT_UShort kCapHeightVersion = 2;

// Capitals with a flat top standing on the baseline, whose outline is exactly
// the capital height; the first one the font has is measured. Cyrillic En and
// Greek Eta serve fonts without Latin letters.
constexpr char32_t kFlatCapitals[] = {U'H', U'I', U'E', U'F', U'T', U'L', U'\u041D', U'\u0397'};

geom::Pt pt(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

// The four callbacks get the Flatten through the user pointer. Returning 0 lets the decomposition
// go on; any other value would stop it.
int on_move(const FT_Vector* to, void* user) {
  static_cast<Flatten*>(user)->move_to(pt(to));
  return 0;
}
int on_line(const FT_Vector* to, void* user) {
  static_cast<Flatten*>(user)->line_to(pt(to));
  return 0;
}
int on_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<Flatten*>(user)->quad_to(pt(c), pt(to));
  return 0;
}
int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<Flatten*>(user)->curve_to(pt(c1), pt(c2), pt(to));
  return 0;
}

}  // namespace

struct OutlineFace::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // The face goes first, because closing the library also frees its faces. The null checks cover
  // an open that failed halfway.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

OutlineFace::OutlineFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the header, because unique_ptr needs the complete Impl to delete
// it.
OutlineFace::~OutlineFace() = default;
OutlineFace::OutlineFace(OutlineFace&&) noexcept = default;
OutlineFace& OutlineFace::operator=(OutlineFace&&) noexcept = default;

std::optional<OutlineFace> OutlineFace::open(std::span<const std::uint8_t> bytes) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->lib) != 0) return std::nullopt;
  if (FT_New_Memory_Face(impl->lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &impl->face) != 0)
    return std::nullopt;
  // Bitmap-only fonts parse but have no outlines to flatten.
  if (!FT_IS_SCALABLE(impl->face)) return std::nullopt;
  return OutlineFace(std::move(impl));
}

std::optional<std::uint16_t> OutlineFace::glyph(char32_t ch) const {
  FT_Face f = impl_->face;
  for (FT_Int i = 0; i < f->num_charmaps; ++i) {
    FT_CharMap cm = f->charmaps[i];
    if (cm->encoding != FT_ENCODING_UNICODE) continue;
    if (FT_Set_Charmap(f, cm) != 0) continue;
    const FT_UInt g = FT_Get_Char_Index(f, ch);
    // Index 0 is the missing glyph, so the search moves on to the next Unicode map. Larger indices
    // than 16 bits hold count as unmapped too.
    if (g != 0 && g <= 0xFFFF) return static_cast<std::uint16_t>(g);
  }
  return std::nullopt;
}

int OutlineFace::units_per_cap() const {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(impl_->face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF, which would otherwise pass the
  // version test.
  if (os2 && os2->version != 0xFFFF && os2->version >= kCapHeightVersion && os2->sCapHeight > 0)
    return os2->sCapHeight;
  if (const auto measured = measured_cap()) return *measured;
  return ascender();
}

std::optional<int> OutlineFace::measured_cap() const {
  for (const char32_t ch : kFlatCapitals) {
    const auto g = glyph(ch);
    // Any step that fails for one capital moves on to the next, so one empty or damaged glyph does
    // not end the measuring.
    if (!g || FT_Load_Glyph(impl_->face, *g, FT_LOAD_NO_SCALE) != 0) continue;
    FT_GlyphSlot slot = impl_->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) continue;
    FT_BBox box{};
    // This box follows the curve itself, not its control points, which may lie outside the shape.
    if (FT_Outline_Get_BBox(&slot->outline, &box) != 0 || box.yMax <= 0) continue;
    return static_cast<int>(box.yMax);
  }
  return std::nullopt;
}

int OutlineFace::ascender() const {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(impl_->face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(impl_->face, FT_SFNT_HHEA));
  // The font's own request for typographic metrics wins; otherwise hhea comes first, and a zero
  // ascender there counts as not given.
  if (os2 && os2->version != 0xFFFF && (os2->fsSelection & kUseTypoMetrics)) return os2->sTypoAscender;
  if (hhea && hhea->Ascender != 0) return hhea->Ascender;
  if (os2 && os2->version != 0xFFFF) {
    if (os2->sTypoAscender != 0) return os2->sTypoAscender;
    return static_cast<std::int16_t>(os2->usWinAscent);
  }
  return impl_->face->ascender;
}

int OutlineFace::advance(std::uint16_t glyph) const {
  FT_Fixed adv = 0;
  if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
  // Without scaling the advance arrives in whole font units, not in 16.16 fixed point, so no shift
  // is needed.
  return static_cast<int>(adv);
}

void OutlineFace::outline(std::uint16_t glyph, Flatten& to) const {
  if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_NO_SCALE) != 0) return;
  FT_GlyphSlot slot = impl_->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  // The two zeros are shift and delta, so coordinates reach the callbacks unchanged.
  const FT_Outline_Funcs funcs{on_move, on_line, on_conic, on_cubic, 0, 0};
  FT_Outline_Decompose(&slot->outline, &funcs, &to);
  // FreeType reports no end of contour. Each move_to keeps the contour before it, and this call
  // keeps the last one.
  to.finish();
}

std::vector<std::uint8_t> OutlineFace::table(std::uint32_t tag) const {
  FT_ULong len = 0;
  // With a null buffer and zero length, FreeType only reports the table's size; the second call
  // copies the bytes.
  if (FT_Load_Sfnt_Table(impl_->face, tag, 0, nullptr, &len) != 0 || len == 0) return {};
  std::vector<std::uint8_t> out(len);
  if (FT_Load_Sfnt_Table(impl_->face, tag, 0, out.data(), &len) != 0) return {};
  return out;
}

}  // namespace lettering
