/*
 * Turns a thread palette into comma-separated text and reads such text back, either as a new
 * palette or as corrections to a chart. Import runs in stages: records() splits the text with
 * FieldReader, row_of() checks and converts one record, and palette_from_csv() stops at the first
 * record that fails. palette_fixes_from_csv() goes through the same import before it matches codes
 * against the chart. cell() and FieldReader::quoted() form a pair, one undoing the quotes and
 * apostrophe guard the other adds, so they have to change together.
 */
#include "production/csv.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace production {

namespace {

constexpr std::string_view WHITE = " \t\r\n\v\f";
// Characters that make a spreadsheet read a cell as a formula.
constexpr std::string_view FORMULA_START = "=+-@";
// Characters that need a cell quoted to read back as one cell.
constexpr std::string_view NEEDS_QUOTES = ",\"\n\r";

std::string_view trim(std::string_view s, std::string_view chars) {
  const auto b = s.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(chars) - b + 1);
}

bool starts_formula(std::string_view s) { return !s.empty() && FORMULA_START.find(s.front()) != std::string_view::npos; }

// The guard goes in before the quoting test, and a cell that begins with an apostrophe is quoted
// even without a comma in it, because only quoted() drops the guard on import. So =1+2 is written
// as "'=1+2".
std::string cell(std::string_view text) {
  std::string s;
  if (starts_formula(text)) s = "'";
  s += text;
  if (s.find_first_of(NEEDS_QUOTES) == std::string::npos && s.front() != '\'') return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

// ---- Import: records of fields, each with the line it starts on ----

struct Record {
  std::size_t line = 0;
  std::vector<std::string> fields;
};

// One field from `pos`, which ends at a comma, a line feed or the end. A field
// whose first non-blank character is a double quote runs to its closing quote
// (a doubled quote inside stands for one, commas and line feeds are kept);
// without a closing quote it is read as plain text.
struct FieldReader {
  std::string_view text;
  std::size_t pos = 0;
  std::size_t line = 1;

  bool at_end() const { return pos >= text.size(); }

  std::string field() {
    const std::size_t start = pos;
    const std::size_t lead = text.find_first_not_of(" \t", pos);
    if (lead != std::string_view::npos && text[lead] == '"') {
      // quoted() moves pos and line only once it has found a closing quote, so after a failure the
      // plain reading below starts from an untouched position.
      if (auto q = quoted(lead)) return *q;
    }
    pos = std::min(text.find_first_of(",\n", start), text.size());
    // White space goes first so that quotes behind it are reached: an unclosed "abc with blanks
    // around it gives abc.
    return std::string(trim(trim(text.substr(start, pos - start), WHITE), "\""));
  }

  std::optional<std::string> quoted(std::size_t open) {
    std::string out;
    std::size_t i = open + 1, lines = 0;
    for (;; ++i) {
      if (i >= text.size()) return std::nullopt;
      if (text[i] == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          out += '"', ++i;
          continue;
        }
        break;
      }
      // Counted apart and added to `line` only on success, so that later records still report the
      // line they start on.
      if (text[i] == '\n') ++lines;
      out += text[i];
    }
    // Text after the closing quote up to the separator is kept as written.
    const std::size_t end = std::min(text.find_first_of(",\n", i + 1), text.size());
    out += trim(text.substr(i + 1, end - i - 1), WHITE);
    pos = end;
    line += lines;
    // An apostrophe that guarded a formula-like cell on export is dropped.
    if (out.size() > 1 && out.front() == '\'' && starts_formula(std::string_view(out).substr(1))) out.erase(0, 1);
    return out;
  }
};

// The \r of each \r\n pair is removed first, which leaves the reader one line ending to look for;
// a lone \r stays in the text.
std::vector<Record> records(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) clean += text[i];

  std::vector<Record> out;
  FieldReader r{clean};
  while (!r.at_end()) {
    Record rec{r.line, {}};
    // Judged on the raw text between separators, not on the field values: a line of bare commas is
    // dropped, while one holding "" counts as a record.
    bool blank = true;
    for (;;) {
      const std::size_t from = r.pos;
      rec.fields.push_back(r.field());
      if (!trim(std::string_view(clean).substr(from, r.pos - from), WHITE).empty()) blank = false;
      if (r.at_end()) break;
      // Stepping over a final comma can leave pos at the end of the text. The loop still reads
      // once more there, so "a,b," gives three fields, the last one empty.
      const char sep = clean[r.pos++];
      if (sep == '\n') {
        ++r.line;
        break;
      }
    }
    if (!blank) out.push_back(std::move(rec));
  }
  return out;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that passed the digit check in parse_uint(). Setting bit 0x20 turns A-F into
// a-f, so B and b both give 11.
unsigned digit_value(char c) {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// An unsigned number with an optional leading "+", at most `max`.
std::optional<std::uint64_t> parse_uint(std::string_view s, unsigned base, std::uint64_t max) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    const bool ok = base == 16 ? is_hex_digit(c) : (c >= '0' && c <= '9');
    if (!ok) return std::nullopt;
    // v is at most `max` before each step and callers pass no more than UINT32_MAX, so this can't
    // overflow 64 bits ahead of the check below.
    v = v * base + digit_value(c);
    if (v > max) return std::nullopt;
  }
  return v;
}

std::string at_line(std::size_t line, std::string_view msg) { return "line " + std::to_string(line) + ": " + std::string(msg); }
std::string quoted_text(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::expected<PaletteThread, std::string> row_of(const Record& rec) {
  const auto& f = rec.fields;
  PaletteThread t{f[0], f[1], {}, {}, "user supplied"};
  if (f.size() == 3) {
    std::string_view hex = f[2];
    // For an empty cell or one of only # signs the search gives npos; min() turns that into
    // removing everything, and parse_uint() then rejects the empty rest.
    hex.remove_prefix(std::min(hex.size(), hex.find_first_not_of('#')));
    auto v = parse_uint(hex, 16, UINT32_MAX);
    if (!v) return std::unexpected(at_line(rec.line, quoted_text(f[2]) + " isn't a colour like #A01020"));
    // Six digits: two for each of red, green and blue.
    if (hex.size() != 6) return std::unexpected(at_line(rec.line, "colours need six hex digits"));
    // Each cast keeps the low byte of its shift: A01020 gives A0, 10 and 20, that is 160, 16 and
    // 32.
    t.rgb = {static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 8), static_cast<std::uint8_t>(*v)};
  } else {
    for (std::size_t k = 0; k < 3; ++k) {
      auto v = parse_uint(f[2 + k], 10, 255);
      if (!v) return std::unexpected(at_line(rec.line, quoted_text(f[2 + k]) + " isn't 0\u2013255"));
      t.rgb[k] = static_cast<std::uint8_t>(*v);
    }
  }
  if (t.code.empty()) return std::unexpected(at_line(rec.line, "the thread code is empty"));
  return t;
}

bool is_header(const Record& rec) {
  if (rec.line != 1) return false;
  std::string first = rec.fields.front();
  std::transform(first.begin(), first.end(), first.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return first == "code";
}

// Makes 0310 and 310 equal. A code of zeros alone becomes empty, so 0 matches 000.
std::string_view without_leading_zeros(std::string_view code) {
  const auto b = code.find_first_not_of('0');
  return b == std::string_view::npos ? std::string_view{} : code.substr(b);
}

// Pads to two digits (7 becomes 07), since import insists on six in all.
std::string hex2(std::uint8_t v) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02x", v);
  return buf;
}

}  // namespace

std::string palette_to_csv(const Palette& palette) {
  std::string out = "code,name,hex\n";
  for (const PaletteThread& t : palette.threads) {
    out += cell(t.code) + ',' + cell(t.name) + ",#" + hex2(t.rgb[0]) + hex2(t.rgb[1]) + hex2(t.rgb[2]) + '\n';
  }
  return out;
}

std::expected<Palette, std::string> palette_from_csv(std::string_view name, std::string_view brand,
                                                     std::string_view text) {
  Palette p{std::string(name), std::string(brand), {}, "Imported from CSV."};
  for (const Record& rec : records(text)) {
    if (is_header(rec)) continue;
    if (rec.fields.size() != 3 && rec.fields.size() != 5)
      return std::unexpected(at_line(rec.line, "expected code,name,#rrggbb or code,name,r,g,b"));
    auto row = row_of(rec);
    if (!row) return std::unexpected(row.error());
    p.threads.push_back(std::move(*row));
  }
  if (p.threads.empty()) return std::unexpected(std::string("no threads found in the CSV"));
  return p;
}

std::expected<ChartFixes, std::string> palette_fixes_from_csv(const Palette& chart, std::string_view text) {
  auto imported = palette_from_csv(chart.name, chart.brand, text);
  if (!imported) return std::unexpected(imported.error());

  auto chart_row = [&](const PaletteThread& t) {
    return std::find_if(chart.threads.begin(), chart.threads.end(), [&](const PaletteThread& c) {
      return without_leading_zeros(c.code) == without_leading_zeros(t.code);
    });
  };

  // Unknown codes are gathered before giving up, so that one message lists them all. Passing this
  // check also means chart_row() finds a row for each thread in the last loop, which dereferences
  // the result.
  std::vector<std::string> unknown;
  for (const PaletteThread& t : imported->threads)
    if (chart_row(t) == chart.threads.end()) unknown.push_back(t.code);
  if (!unknown.empty()) {
    std::string list;
    for (const auto& c : unknown) list += (list.empty() ? "" : ", ") + c;
    return std::unexpected(std::string(unknown.size() == 1 ? "this code" : "these codes") + " isn't on the " +
                           chart.name + " chart: " + list);
  }

  ChartFixes out;
  for (const PaletteThread& t : imported->threads) {
    const PaletteThread& c = *chart_row(t);
    // Names are compared exactly, letter case included. A fix carries the chart's spelling of the
    // code, not the user's.
    if (c.name == t.name && c.rgb == t.rgb)
      ++out.already_matching;
    else
      out.fixes.push_back({chart.name, c.code, t.name, t.rgb});
  }
  return out;
}

}  // namespace production
