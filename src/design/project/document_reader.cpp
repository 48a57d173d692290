/*
 * Reads a whole document in one pass over its text, building no tree. read_direct walks the
 * wrapper object with a Cursor, records the known keys in a bit mask and hands the design's value
 * to read_design. Whatever it cannot take, thrown or tested, ends as an empty optional, so the
 * caller never sees a partly filled design.
 */
#include "design/project/document_reader.hpp"

#include <cstdint>

#include "design/project/record_readers.hpp"

namespace design::project {

namespace {

// The wrapper's keys the direct read takes, each at most once.
enum WrapperKey : std::uint8_t { kFormat, kVersion, kSource, kDesign, kOther };
constexpr std::string_view kWrapperKeys[] = {"format", "version", "source", "design"};

// kOther serves as the number of names and as the answer when none matches.
WrapperKey wrapper_key(std::string_view k) {
  for (std::uint8_t i = 0; i < kOther; ++i)
    if (kWrapperKeys[i] == k) return static_cast<WrapperKey>(i);
  return kOther;
}

}  // namespace

std::optional<Loaded> read_direct(std::string_view text) {
  using json::events::Cursor;
  Loaded out;
  std::uint64_t version = 0;
  unsigned seen = 0;
  try {
    Cursor c(text);
    c.open('{');
    while (c.more('}')) {
      const WrapperKey k = wrapper_key(c.key());
      if (k == kOther) {
        c.skip_value();
        continue;
      }
      if (seen >> k & 1u) return std::nullopt;  // the last one counts: the tree sees to that
      seen |= 1u << k;
      switch (k) {
        case kFormat:
          if (c.peek() != '"' || c.view() != kFormatTag) return std::nullopt;
          break;
        case kVersion: version = json::events::read_uint(c, kFormatVersion); break;
        case kSource:
          if (c.peek() == '"')
            out.source = c.string();
          else
            c.skip_value();
          break;
        default: out.design = json::records::read_design(c); break;
      }
    }
    c.finish();
  } catch (const json::ReadError&) {
    return std::nullopt;
  }
  if (!(seen >> kFormat & 1u) || !(seen >> kDesign & 1u)) return std::nullopt;
  out.version = static_cast<std::uint32_t>(version);
  // A version below kFormatVersion gets this far too and is marked here.
  out.upgraded = version != kFormatVersion;
  return out;
}

}  // namespace design::project
