/*
 * Reads and writes the JSON of stitch fonts and converts between characters and their "U+" names.
 * Reading runs in two stages: the text is parsed into a JSON value, then small readers, nested as
 * the data is, fill the structs and throw on a mismatch. read_json catches that exception and
 * returns it as a message with its place in the text. Writing goes the other way through a
 * streaming writer, and the tags and keys on both sides must agree for a written letter to be read
 * back.
 */
#include "lettering/folder.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "design/project/json_reader.hpp"
#include "design/project/json_writer.hpp"
#include "design/project/record_readers.hpp"
#include "design/project/records.hpp"
#include "lettering/files.hpp"
#include "lettering/json_where.hpp"

namespace lettering {
namespace {

namespace pj = design::project::json;
using pj::Value;

// The position of a key here is the index that read_meta switches on, so reordering or inserting
// keys means changing its cases too.
constexpr std::string_view kMetaKeys[] = {"name",          "cap_height_mm", "letter_spacing_mm", "license",
                                          "space_mm",      "min_height_mm", "max_height_mm",     "baselines",
                                          "text_direction", "advances",     "bearings",          "kerning"};
constexpr pj::RecordForm kMetaForm{"font metadata", kMetaKeys, 0b11, 0, false};

constexpr std::string_view kGlyphKeys[] = {"pieces"};
constexpr pj::RecordForm kGlyphForm{"a vector letter", kGlyphKeys, 0b1, 0, false};

constexpr std::string_view kPieceKeys[] = {"shape", "style", "params"};
constexpr pj::RecordForm kPieceForm{"a letter piece", kPieceKeys, 0b111, 0, false};

// Variant tags in PieceShape order; every variant carries fields.
constexpr std::string_view kShapeTags[] = {"Satin", "Run", "Fill"};
constexpr bool kShapeCarries[] = {true, true, true};

constexpr std::string_view kSatinKeys[] = {"left", "right", "rungs"};
constexpr pj::RecordForm kSatinForm{"a satin piece", kSatinKeys, 0b011, 0, false};
constexpr std::string_view kRunKeys[] = {"pts"};
constexpr pj::RecordForm kRunForm{"a run piece", kRunKeys, 0b1, 0, false};
constexpr std::string_view kFillKeys[] = {"rings"};
constexpr pj::RecordForm kFillForm{"a fill piece", kFillKeys, 0b1, 0, false};

std::vector<geom::Polyline> read_pt_lists(const Value& v) { return pj::read_list<geom::Polyline>(v, pj::read_pts); }

std::map<std::string, double> read_number_map(const Value& v) {
  if (!v.is_object()) pj::fail_type(v, "a map");
  std::map<std::string, double> out;
  // Each number is read under its own key, so that an error in it can be traced to that entry.
  for (auto it = v.begin(); it != v.end(); ++it)
    pj::at(it.key(), [&] { out[it.key()] = pj::read_f64(*it); });
  return out;
}

bool read_direction(const Value& v) {
  const std::string d = pj::read_string(v);
  if (d == RIGHT_TO_LEFT) return true;
  if (d == LEFT_TO_RIGHT) return false;
  pj::fail("unknown variant `" + d + "`, expected `" + std::string(LEFT_TO_RIGHT) + "` or `" +
           std::string(RIGHT_TO_LEFT) + "`");
}

FontMeta read_meta(const Value& v) {
  FontMeta m;
  pj::read_record(v, kMetaForm, [&](std::size_t i, const Value& f) {
    switch (i) {
      case 0: m.name = pj::read_string(f); break;
      case 1: m.cap_height_mm = pj::read_f64(f); break;
      case 2: m.letter_spacing_mm = pj::read_f64(f); break;
      case 3: m.license = pj::read_string(f); break;
      case 4: m.space_mm = pj::read_opt(f, pj::read_f64); break;
      case 5: m.min_height_mm = pj::read_opt(f, pj::read_f64); break;
      case 6: m.max_height_mm = pj::read_opt(f, pj::read_f64); break;
      case 7: m.baselines = read_number_map(f); break;
      case 8: m.right_to_left = read_direction(f); break;
      case 9: m.advances = read_number_map(f); break;
      case 10: m.bearings = read_number_map(f); break;
      // The default stands for index 11, "kerning"; a key added after it would land here too
      // unless given its own case.
      default: m.kerning = read_number_map(f); break;
    }
  });
  return m;
}

PieceShape read_shape(const Value& v) {
  const auto tagged = pj::read_tagged(v, kShapeTags, kShapeCarries);
  // Puts the variant's tag on the error path, so a mistake inside the shape is located within it.
  return pj::at(kShapeTags[tagged.index], [&]() -> PieceShape {
    const Value& d = *tagged.data;
    switch (tagged.index) {
      case 0: {
        Satin s;
        pj::read_record(d, kSatinForm, [&](std::size_t i, const Value& f) {
          if (i == 0) s.left = pj::read_pts(f);
          else if (i == 1) s.right = pj::read_pts(f);
          else s.rungs = read_pt_lists(f);
        });
        return s;
      }
      case 1: {
        Run r;
        pj::read_record(d, kRunForm, [&](std::size_t, const Value& f) { r.pts = pj::read_pts(f); });
        return r;
      }
      default: {
        Fill fl;
        pj::read_record(d, kFillForm, [&](std::size_t, const Value& f) { fl.rings = read_pt_lists(f); });
        return fl;
      }
    }
  });
}

GlyphPiece read_piece(const Value& v) {
  GlyphPiece p;
  pj::read_record(v, kPieceForm, [&](std::size_t i, const Value& f) {
    if (i == 0) p.shape = read_shape(f);
    else if (i == 1) p.style = pj::read_style(f);
    else p.params = pj::read_params(f);
  });
  return p;
}

VectorGlyph read_glyph(const Value& v) {
  VectorGlyph g;
  pj::read_record(v, kGlyphForm, [&](std::size_t, const Value& f) {
    g.pieces = pj::read_list<GlyphPiece>(f, read_piece);
  });
  return g;
}

// Parses the text and reads it; every message ends with the line and column.
template <class T>
std::expected<T, std::string> read_json(std::string_view text, T (*read)(const Value&)) {
  auto v = pj::parse(text, {.reject_duplicates = true});
  if (!v) {
    // Repeated keys make the parse fail as well, so the text is searched for one first, and only
    // without one is the parser's own error returned.
    if (auto dup = json_where::duplicate_key(text)) return std::unexpected(*dup);
    return std::unexpected(std::move(v.error()));
  }
  try {
    return read(*v);
  } catch (pj::ReadError& e) {
    // Recognised by the wording of the message, so changing that wording in the reader would
    // change what locate is told.
    const bool missing = e.msg.starts_with("missing field");
    return std::unexpected(e.msg + json_where::suffix(json_where::locate(text, e.path, missing)));
  }
}

// Emits shape, style and params in that order, the shape as an object with one key, its tag. Tags
// and field names repeat those in kShapeTags and the key lists by hand, so a change to one needs
// the other.
void write_piece(pj::Writer& w, const GlyphPiece& p) {
  w.begin_object();
  w.key("shape");
  w.begin_object();
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Satin>) {
          w.key("Satin");
          w.begin_object();
          w.key("left");
          pj::write_pts(w, s.left);
          w.key("right");
          pj::write_pts(w, s.right);
          w.key("rungs");
          pj::write_pt_lists(w, s.rungs);
          w.end_object();
        } else if constexpr (std::is_same_v<S, Run>) {
          w.key("Run");
          w.begin_object();
          w.key("pts");
          pj::write_pts(w, s.pts);
          w.end_object();
        } else {
          w.key("Fill");
          w.begin_object();
          w.key("rings");
          pj::write_pt_lists(w, s.rings);
          w.end_object();
        }
      },
      p.shape);
  w.end_object();
  w.key("style");
  pj::write_style(w, p.style);
  w.key("params");
  pj::write_params(w, p.params);
  w.end_object();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Letter files are written to 0.001 mm.
constexpr double kWriteResolution = 1000.0;

// Scales, rounds to a whole number and scales back: 1.23456 becomes 1234.56, then 1235, then
// 1.235. Halves go away from zero.
geom::Pt round_pt(geom::Pt p) {
  return {std::round(p.x * kWriteResolution) / kWriteResolution, std::round(p.y * kWriteResolution) / kWriteResolution};
}

}  // namespace

std::expected<FontMeta, std::string> read_font_meta(std::string_view text) { return read_json(text, read_meta); }

std::expected<VectorGlyph, std::string> read_vector_glyph(std::string_view text) {
  return read_json(text, read_glyph);
}

std::string write_vector_glyph(const VectorGlyph& glyph) {
  pj::Writer w(false);
  w.begin_object();
  w.key("pieces");
  w.begin_array();
  for (const auto& p : glyph.pieces) write_piece(w, p);
  w.end_array();
  w.end_object();
  return w.take();
}

// Splits at the last dot: "U+0041.SVG" gives the character 0x41 and the extension "svg". Hex
// digits may be of either case and leading zeros are optional, so "U+41" names the same character;
// a bare "U+" is refused.
std::optional<LetterName> parse_letter_name(std::string_view name) {
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_ext ? name.substr(0, dot) : name;
  if (!stem.starts_with("U+") || stem.size() == 2) return std::nullopt;
  std::uint64_t cp = 0;
  for (char c : stem.substr(2)) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    cp = cp * 16 + static_cast<std::uint64_t>(d);
    // Checked on each digit so that a long name cannot wrap round: cp stays within 32 bits before
    // the next multiplication by 16, which 64 bits hold easily.
    if (cp > 0xFFFFFFFFu) return std::nullopt;
  }
  // Surrogates and values above 0x10FFFF are not Unicode characters.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
  LetterName out{static_cast<char32_t>(cp), {}};
  if (has_ext) {
    for (char c : name.substr(dot + 1)) out.ext += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

std::string letter_stem(char32_t ch) {
  char buf[16];
  // At least four digits, more when needed: "U+0041", "U+1F600". Even eight digits with the prefix
  // and terminator take only 11 bytes.
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  return buf;
}

std::string pair_key(char32_t first, char32_t second) { return letter_stem(first) + " " + letter_stem(second); }

// Reverses pair_key: "U+0041 U+0056" gives 0x41 and 0x56. The split is at the first space, and
// neither half may carry extension text.
std::optional<std::pair<char32_t, char32_t>> parse_pair_key(std::string_view key) {
  const auto space = key.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto first = parse_letter_name(key.substr(0, space));
  const auto second = parse_letter_name(key.substr(space + 1));
  if (!first || !second || !first->ext.empty() || !second->ext.empty()) return std::nullopt;
  return std::pair{first->ch, second->ch};
}

}  // namespace lettering

namespace fontgen {

std::expected<void, std::string> write_vector(const std::filesystem::path& folder, std::string_view stem,
                                              std::vector<lettering::GlyphPiece> pieces) {
  lettering::VectorGlyph g;
  g.pieces.reserve(pieces.size());
  for (const auto& p : pieces) g.pieces.push_back(p.map(lettering::round_pt));
  // The suffix is appended to the stem as text, so "U+0041" becomes "U+0041.json" and a dot within
  // the stem is kept.
  return lettering::write_file(folder / (std::string(stem) + ".json"), lettering::write_vector_glyph(g));
}

}  // namespace fontgen
