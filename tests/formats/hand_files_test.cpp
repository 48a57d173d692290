// Whole machine files written out byte by byte for one small plan that uses
// every command, compared with what the writers produce and what the readers
// give back; and files laid out the way other programs write them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "formats/charts.hpp"
#include "formats/pec.hpp"
#include "formats/plan_helpers.hpp"

using namespace test_plans;
using formats::Bytes;
using formats::Format;
using stitch::Stitch;

namespace {

// "55 A0 83" → bytes; text in quotes is copied as ASCII.
Bytes hex(std::string_view s) {
  Bytes out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
    } else if (s[i] == '"') {
      const std::size_t end = s.find('"', i + 1);
      out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(i + 1), s.begin() + static_cast<std::ptrdiff_t>(end));
      i = end + 1;
    } else {
      out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes spaces(std::size_t n) { return Bytes(n, ' '); }

const stitch::Rgb RED{237, 23, 31}, BLUE{10, 85, 163};        // Brother entries 5 and 2
const stitch::Rgb JRED{255, 0, 0}, JBLUE{11, 47, 132};        // Janome entries 10 and 12

// Jump, stitches, a trim, a jump, a colour change, a stop and the end.
stitch::Pattern audit_plan(stitch::Rgb first, stitch::Rgb second) {
  return plan_of({{10, -20, Cmd::Jump},
                  {15, -20, Cmd::Stitch},
                  {40, 0, Cmd::Stitch},
                  {40, 30, Cmd::Stitch},
                  {40, 30, Cmd::Trim},
                  {-60, 30, Cmd::Jump},
                  {-60, 50, Cmd::Stitch},
                  {-60, 50, Cmd::ColorChange},
                  {-30, 50, Cmd::Stitch},
                  {-30, 50, Cmd::Stop},
                  {-30, 20, Cmd::Stitch},
                  {-30, 20, Cmd::End}},
                 {{first, "first"}, {second, "second"}});
}

// The plan as every writer sees it: the stop is a colour change.
const std::vector<Stitch> CONVERTED{{10, -20, Cmd::Jump},  {15, -20, Cmd::Stitch},     {40, 0, Cmd::Stitch},
                                    {40, 30, Cmd::Stitch}, {40, 30, Cmd::Trim},        {-60, 30, Cmd::Jump},
                                    {-60, 50, Cmd::Stitch}, {-60, 50, Cmd::ColorChange}, {-30, 50, Cmd::Stitch},
                                    {-30, 50, Cmd::ColorChange}, {-30, 20, Cmd::Stitch}, {-30, 20, Cmd::End}};

// The DST and DSB header of the plan with `st` in its record count field.
Bytes dst_header(std::string_view st,
                 std::string_view rest = "CO:  2\r+X:   40\r-X:   60\r+Y:   20\r-Y:   50\rAX:-   30\rAY:-   20\r") {
  const std::string text = std::string("LA:Audit plan      \r") + "ST:" + std::string(st) + "\r" + std::string(rest) +
                           "MX:+    0\rMY:+    0\rPD:******\r";
  Bytes h(text.begin(), text.end());
  h.push_back(0x1A);
  h.resize(512, ' ');
  return h;
}

Bytes icon_with(std::initializer_list<std::array<int, 2>> pixels) {
  formats::pec::Icon icon = formats::pec::blank_icon();
  for (const auto& [c, r] : pixels) icon[static_cast<std::size_t>(r * 6 + c / 8)] |= static_cast<std::uint8_t>(1u << (c % 8));
  return Bytes(icon.begin(), icon.end());
}

// The PEC block of the plan, every byte.
Bytes pec_block_expected() {
  return cat({hex("\"LA:Audit pl\""), spaces(8), hex("0D"), spaces(12), hex("FF 00 06 26"), spaces(12),
              hex("02 06 03 03"), spaces(460), hex("00 00 2B 00 00 31 FF F0 64 00 46 00 E0 01 B0 01"),
              // jump 90, stitches, cut-and-jump A0, colour changes 02 then 01, end
              hex("90 0A 9F EC 05 00 19 14 00 1E AF 9C A0 00 00 14 FE B0 02 1E 00 FE B0 01 00 62 FF"),
              icon_with({{35, 3}, {46, 12}, {46, 25}, {2, 34}, {15, 34}, {15, 21}}),
              icon_with({{34, 3}, {45, 12}, {45, 25}, {2, 34}}), icon_with({{15, 34}}), icon_with({{15, 21}})});
}

void expect_bytes(const Bytes& got, const Bytes& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i]) {
      ADD_FAILURE() << "first difference at byte " << i << ": got " << int(got[i]) << ", want " << int(want[i]);
      return;
    }
  }
}

}  // namespace

TEST(HandFiles, EveryFormatWritesTheExpectedBytesAndReadsThemBack) {
  const std::vector<Stitch> dst_back{{10, -20, Cmd::Jump},  {15, -20, Cmd::Stitch}, {40, 0, Cmd::Stitch},
                                     {40, 30, Cmd::Stitch}, {42, 32, Cmd::Jump},    {38, 28, Cmd::Jump},
                                     {38, 28, Cmd::Trim},   {40, 30, Cmd::Jump},    {-60, 30, Cmd::Jump},
                                     {-60, 50, Cmd::Stitch}, {-60, 50, Cmd::ColorChange}, {-30, 50, Cmd::Stitch},
                                     {-30, 50, Cmd::ColorChange}, {-30, 20, Cmd::Stitch}, {-30, 20, Cmd::End}};
  std::vector<Stitch> jef_back = CONVERTED;
  jef_back.erase(jef_back.begin() + 4);  // JEF carries no trims

  std::array<bool, formats::charts::JEF.size()> skip{};
  skip[12] = true;
  const auto third = static_cast<std::uint8_t>(formats::charts::nearest(formats::charts::JEF, JBLUE, skip) + 1);
  const Bytes jef = cat({hex("8C 00 00 00 14 00 00 00"), Bytes(14, '0'),
                         hex("00 00 03 00 00 00 0F 00 00 00 01 00 00 00"
                             " 32 00 00 00 23 00 00 00 32 00 00 00 23 00 00 00"
                             " F4 01 00 00 03 02 00 00 F4 01 00 00 03 02 00 00"
                             " C8 00 00 00 D7 00 00 00 C8 00 00 00 D7 00 00 00"
                             " 8A 02 00 00 C5 03 00 00 8A 02 00 00 C5 03 00 00"
                             " 8A 02 00 00 C5 03 00 00 8A 02 00 00 C5 03 00 00"
                             " 0B 00 00 00 0D 00 00 00"),
                         Bytes{third, 0, 0, 0}, hex("0D 00 00 00 0D 00 00 00 0D 00 00 00"),
                         hex("80 02 0A 14 05 00 19 EC 00 E2 80 02 9C 00 00 EC 80 01 00 00 1E 00 80 01 00 00 00 1E"
                             " 80 10")});

  const Bytes pec = pec_block_expected();
  const Bytes pes = cat({hex("\"#PES0001\" CC 00 00 00 01 00 01 00 01 00 FF FF 00 00 07 00 \"CEmbOne\""), Bytes(16, 0),
                         hex("00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F 00 80 6D 44 00 60 81 44"
                             " 01 00 00 00 00 00 64 00 46 00 00 00 00 00 00 00 00 00 06 00 FF FF 00 00 07 00"
                             " \"CSewSeg\""),
                         // jump to the first position, three stitches, the cut jump, one stitch (all Red)
                         hex("01 00 06 00 02 00 3C 00 CE FF 46 00 BA FF 03 80"
                             " 00 00 06 00 03 00 4B 00 BA FF 64 00 CE FF 64 00 EC FF 03 80"
                             " 01 00 06 00 02 00 64 00 EC FF 00 00 EC FF 03 80"
                             " 00 00 06 00 01 00 00 00 00 00 03 80"
                             // then Blue twice
                             " 00 00 03 00 01 00 1E 00 00 00 03 80 00 00 03 00 01 00 1E 00 E2 FF"
                             // colour log and the two zeros
                             " 02 00 00 00 06 00 04 00 03 00 00 00 00 00"),
                         pec});

  struct Case {
    Format format;
    bool janome;  // colours from the Janome chart
    Bytes want;
    std::vector<Stitch> back;
    std::vector<std::string> colors;
  };
  const std::vector<Case> cases{
      {Format::Dst, false,
       cat({dst_header("     14"), hex("55 A0 83 06 02 03 A1 56 03 00 50 03 82 41 83 82 82 83 82 41 83 06 08 8B"
                                         " A0 50 03 00 00 C3 00 05 03 00 00 C3 00 A0 03 00 00 F3")}),
       dst_back, {"Color 1", "Color 2", "Color 3"}},
      {Format::Dsb, false,
       cat({dst_header("     13"), hex("E9 00 00 81 14 0A 80 00 05 C0 14 19 C0 1E 00 E7 00 00 A1 00 64 C0 14 00"
                                         " EA 00 00 80 00 1E EB 00 00 80 1E 00 F8 00 00")}),
       CONVERTED, {"Color 1", "Color 2", "Color 3"}},
      {Format::Exp, false,
       hex("80 04 0A 14 05 00 19 EC 00 E2 80 80 07 00 80 04 9C 00 00 EC 80 01 00 00 1E 00 80 01 00 00 00 1E"),
       CONVERTED, {"Color 1", "Color 2", "Color 3"}},
      {Format::Jef, true, jef, jef_back,
       {"Red", "Blue", std::string(formats::charts::JEF[third - 1u].name)}},
      {Format::Pec, false, cat({hex("\"#PEC0001\""), pec}), CONVERTED, {"Red", "Blue", "Blue"}},
      {Format::Pes, false, pes, CONVERTED, {"Red", "Blue", "Blue"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format.ext()));
    const stitch::Pattern plan = c.janome ? audit_plan(JRED, JBLUE) : audit_plan(RED, BLUE);
    Bytes got = write_ok(c.format, plan, "Audit plan");
    if (c.format == Format::Jef && got.size() > 22) {
      for (std::size_t i = 8; i < 22; ++i) {
        EXPECT_TRUE(got[i] >= '0' && got[i] <= '9');
        got[i] = '0';
      }
    }
    expect_bytes(got, c.want);

    auto back = formats::read(c.format, view(c.want));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->stitches, c.back);
    std::vector<std::string> names;
    for (const auto& e : back->colors) names.push_back(e.label);
    EXPECT_EQ(names, c.colors);
  }

  // The stitch drawing of the same plan: the stitches after the trim and after
  // each colour change are lone points and are dropped.
  const std::string poly = "<polyline fill=\"none\" stroke=\"#ed171f\" stroke-width=\"3.5\" "
                           "stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"";
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-80 -40 140 110\" width=\"14mm\" "
                          "height=\"11mm\">\n" +
                          poly + "10,-20 15,-20 40,0 40,30\"/>\n" + poly + "-60,30 -60,50\"/>\n</svg>\n";
  expect_bytes(write_ok(Format::Svg, audit_plan(RED, BLUE), "Audit plan"), Bytes(svg.begin(), svg.end()));
}

namespace {

// A PEC block as other programs lay it out: a 16-letter label, other bytes
// where the thumbnail size sits, a colour count byte and the stitch data. The
// data length at offset 514 reaches past the data unless given.
Bytes foreign_pec_block(std::uint8_t count, const Bytes& colors, const Bytes& data, std::uint32_t length = 0xFFFF) {
  Bytes b = cat({hex("\"LA:Sixteen letters!\" 0D"), Bytes(12, 0), hex("00 00 06 26 01 02 03 04 05 06 07 08 09 0A 0B 0C")});
  b.push_back(count);
  b.insert(b.end(), colors.begin(), colors.end());
  b.resize(512, 0x20);
  b = cat({b, hex("00 00"),
           Bytes{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(length >> 16)},
           hex("31 FF F0 00 00 00 00 E0 01 B0 01"), data});
  b.resize(b.size() + 228, 0);
  return b;
}

}  // namespace

TEST(HandFiles, FilesAsOtherProgramsWriteThemRead) {
  Bytes odd_dst_header = hex("\"LA:other\" 0D 0A \"ST:9999\" 0D 0A");
  odd_dst_header.resize(512, 0);  // zero padding, no 0x1A
  Bytes zero_header(512, 0);

  // JEF: one listed thread, 16 unknown bytes before the records, counts that
  // disagree with the data.
  Bytes jef = hex("8C 00 00 00 14 00 00 00 \"20010101000000\" 00 00 01 00 00 00 63 00 00 00 07 00 00 00");
  jef.resize(116, 0xEE);
  jef = cat({jef, hex("0B 00 00 00 0D 00 00 00"), Bytes(16, 0),
             hex("05 00 80 01 00 00 1E 00 80 01 00 00 00 1E 80 10 05 05 05")});

  const Bytes pec_data = hex("0A 00 FE B0 02 14 00 FF 0A 0A");
  Bytes pes6 = hex("\"#PES0060\" 30 00 00 00");
  pes6.resize(0x30, 0xCD);
  pes6 = cat({pes6, foreign_pec_block(0xFF, {}, pec_data)});

  const std::vector<Stitch> two_blocks{
      {5, 0, Cmd::Stitch}, {5, 0, Cmd::ColorChange}, {35, 0, Cmd::Stitch}, {35, 0, Cmd::End}};
  struct Case {
    const char* what;
    std::string_view ext;
    Bytes file;
    std::vector<Stitch> back;
    std::vector<std::string> colors;
  };
  const std::vector<Case> cases{
      {"DST: other header, bytes after the end record", "DST",
       cat({odd_dst_header, hex("06 02 03 00 00 C3 00 05 03 00 00 F3 1A 06 02 03")}), two_blocks,
       {"Color 1", "Color 2"}},
      {"DST: no end record, a partial last record", "dst", cat({zero_header, hex("06 02 03 00 05 03 06 02")}),
       {{5, 0, Cmd::Stitch}, {35, 0, Cmd::Stitch}, {35, 0, Cmd::End}}, {"Color 1"}},
      {"DSB: stitch before the first needle select, bytes after the end", "Dsb",
       cat({zero_header, hex("80 00 05 EA 00 00 80 00 1E EB 00 00 F8 00 00 80 00 05")}),
       {{5, 0, Cmd::Stitch}, {5, 0, Cmd::ColorChange}, {35, 0, Cmd::Stitch}, {35, 0, Cmd::ColorChange},
        {35, 0, Cmd::End}},
       {"Color 1", "Color 2", "Color 3"}},
      {"DSB: jumps first, then the file's only needle select", "dsb",
       cat({zero_header, hex("81 00 0A 81 00 0A EA 00 00 80 00 05 80 00 05 F8 00 00")}),
       {{10, 0, Cmd::Jump}, {20, 0, Cmd::Jump}, {20, 0, Cmd::ColorChange}, {25, 0, Cmd::Stitch},
        {30, 0, Cmd::Stitch}, {30, 0, Cmd::End}},
       {"Color 1", "Color 2"}},
      {"DSB: needle selects and a trim before any move", "DSB",
       cat({zero_header, hex("E9 00 00 E7 00 00 EB 00 00 80 00 05 F8 00 00")}),
       {{0, 0, Cmd::Trim}, {5, 0, Cmd::Stitch}, {5, 0, Cmd::End}}, {"Color 1"}},
      {"EXP: control move, colour change with a move, lone last byte", "eXp",
       hex("05 00 80 02 1E 00 80 01 05 00 07"),
       {{5, 0, Cmd::Stitch}, {35, 0, Cmd::Jump}, {35, 0, Cmd::ColorChange}, {40, 0, Cmd::Jump}, {40, 0, Cmd::End}},
       {"Color 1", "Color 2"}},
      {"JEF: later record offset, fewer threads than blocks, bytes after the end", "JEF", jef,
       {{5, 0, Cmd::Stitch},
        {5, 0, Cmd::ColorChange},
        {35, 0, Cmd::Stitch},
        {35, 0, Cmd::ColorChange},
        {35, -30, Cmd::Stitch},
        {35, -30, Cmd::End}},
       {"Red", "Color 2", "Color 3"}},
      {"PES version 6: PEC block through the offset, colour count 0xFF", "Pes", pes6,
       {{10, 0, Cmd::Stitch}, {10, 0, Cmd::ColorChange}, {30, 0, Cmd::Stitch}, {30, 0, Cmd::End}},
       {"Color 1", "Color 2"}},
      {"PEC: stitch data ends where its length says, before the end byte", "PEC",
       cat({hex("\"#PEC0001\""), foreign_pec_block(0xFF, {}, pec_data, 16 + 5)}),
       {{10, 0, Cmd::Stitch}, {10, 0, Cmd::ColorChange}, {10, 0, Cmd::End}}, {"Color 1", "Color 2"}},
      {"PEC: colour byte 0 and an out-of-chart byte", "pec",
       cat({hex("\"#PEC0001\""), foreign_pec_block(1, hex("00 48"), pec_data)}),
       {{10, 0, Cmd::Stitch}, {10, 0, Cmd::ColorChange}, {30, 0, Cmd::Stitch}, {30, 0, Cmd::End}},
       {"Unknown", std::string(formats::charts::PEC[(0x48 - 1) % 65].name)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = Format::from_ext(c.ext);
    ASSERT_TRUE(f);
    auto back = formats::read(*f, view(c.file));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->stitches, c.back);
    std::vector<std::string> names;
    for (const auto& e : back->colors) names.push_back(e.label);
    EXPECT_EQ(names, c.colors);
  }
}

// A jump longer than one record, and a trim and a colour change away from the
// needle, as plans read from other files hold them: the moves are split into
// records of the same kind, the commands get a jump first, and the headers
// count the records written.
TEST(HandFiles, LongMovesAndCommandsAwayFromTheNeedle) {
  const stitch::Pattern plan = plan_of({{5, 5, Cmd::Stitch},
                                        {305, -255, Cmd::Jump},
                                        {310, -255, Cmd::Trim},
                                        {310, -250, Cmd::ColorChange},
                                        {320, -250, Cmd::Stitch},
                                        {320, -250, Cmd::End}});
  const std::string_view rest = "CO:  1\r+X:  320\r-X:    5\r+Y:  255\r-Y:    5\rAX:+  320\rAY:+  250\r";
  const Bytes head = dst_header("     12", rest);
  const Bytes dsb_head = dst_header("     10", rest);
  struct Case {
    Format format;
    Bytes want;
    std::vector<Stitch> back;
  };
  const std::vector<Case> cases{
      {Format::Dst,
       cat({head, hex("96 82 03 69 44 A7 29 44 A7 29 44 A7 06 02 83 82 41 83 82 82 83 82 41 83 90 80 83 00 00 C3"
                      " 05 00 03 00 00 F3")}),
       // three jump records in a row read as a trim before the third
       {{5, 5, Cmd::Stitch},
        {105, -81, Cmd::Jump},
        {205, -168, Cmd::Jump},
        {205, -168, Cmd::Trim},
        {305, -255, Cmd::Jump},
        {310, -255, Cmd::Jump},
        {312, -253, Cmd::Jump},
        {308, -257, Cmd::Jump},
        {310, -255, Cmd::Jump},
        {310, -250, Cmd::Jump},
        {310, -250, Cmd::ColorChange},
        {320, -250, Cmd::Stitch},
        {320, -250, Cmd::End}}},
      {Format::Dsb,
       cat({dsb_head, hex("E9 00 00 C0 05 05 81 82 96 81 82 96 81 00 05 E7 00 00 C1 05 00 EA 00 00 80 00 0A F8 00 00")}),
       {{5, 5, Cmd::Stitch},
        {155, -125, Cmd::Jump},
        {305, -255, Cmd::Jump},
        {310, -255, Cmd::Jump},
        {310, -255, Cmd::Trim},
        {310, -250, Cmd::Jump},
        {310, -250, Cmd::ColorChange},
        {320, -250, Cmd::Stitch},
        {320, -250, Cmd::End}}},
      {Format::Exp,
       hex("05 FB 80 04 64 56 80 04 64 57 80 04 64 57 80 04 05 00 80 80 07 00 80 04 00 FB 80 01 00 00 0A 00"),
       {{5, 5, Cmd::Stitch},
        {105, -81, Cmd::Jump},
        {205, -168, Cmd::Jump},
        {305, -255, Cmd::Jump},
        {310, -255, Cmd::Jump},
        {310, -255, Cmd::Trim},
        {310, -250, Cmd::Jump},
        {310, -250, Cmd::ColorChange},
        {320, -250, Cmd::Stitch},
        {320, -250, Cmd::End}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format.ext()));
    expect_bytes(write_ok(c.format, plan, "Audit plan"), c.want);
    auto back = formats::read(c.format, view(c.want));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->stitches, c.back);
  }
}

// A blank design as other programs write it: no colours, the end byte right
// after width and height, and the stitch-data length ending there, before the
// thumbnails. No thumbnail byte may read as a stitch.
TEST(HandFiles, BlankPecReadsAsNoStitchesAndNoColours) {
  const formats::pec::Icon frame = formats::pec::blank_icon();
  const Bytes icons = cat({Bytes(frame.begin(), frame.end()), Bytes(frame.begin(), frame.end())});
  Bytes block = cat({hex("\"LA:blank\""), spaces(11), hex("0D"), spaces(12), hex("FF 00 06 26"),
                     hex("20 20 20 20 64 20 00 20 00 20 20 20 FF")});
  block.resize(512, ' ');
  block = cat({block, hex("00 00 0D 00 00 31 FF F0 00 00 00 00 FF"), icons});
  const Bytes pec = cat({hex("\"#PEC0001\""), block});

  const auto raw = formats::pec::read_pec_at(view(pec), 8);
  ASSERT_TRUE(raw) << raw.error();
  EXPECT_TRUE(raw->stitches.empty());
  EXPECT_TRUE(raw->colors.empty());

  // A PES file around the same block: the whole plan is the final End.
  Bytes pes = hex("\"#PES0001\" 16 00 00 00 01 00 01 00 00 00 00 00 00 00");
  pes = cat({pes, block});
  for (const auto& [format, file] : {std::pair<Format, Bytes>{Format::Pec, pec}, std::pair<Format, Bytes>{Format::Pes, pes}}) {
    SCOPED_TRACE(std::string(format.ext()));
    const auto p = formats::read(format, view(file));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->stitches, (std::vector<Stitch>{{0, 0, Cmd::End}}));
    EXPECT_TRUE(p->colors.empty()) << "the file lists no thread";
    // Written again, it is still a design without threads.
    const Bytes again = write_ok(Format::Pec, *p, "blank");
    EXPECT_EQ(again[8 + 48], 0xFF);
    EXPECT_EQ(again[8 + 40], 0x64);
  }
}

// Blank designs keep what their file says about threads: formats that list
// their threads keep an empty or short list; formats without a thread list
// still get one thread for the design's one colour block.
TEST(HandFiles, BlankDesignsKeepTheThreadsTheirFileLists) {
  Bytes jef_none = hex("74 00 00 00 14 00 00 00 \"20010101000000\" 00 00 00 00 00 00 01 00 00 00");
  jef_none.resize(116, 0);
  jef_none = cat({jef_none, hex("80 10")});
  Bytes jef_one = jef_none;
  jef_one[0] = 0x7C;
  jef_one[24] = 1;
  jef_one.resize(116);
  jef_one = cat({jef_one, hex("0B 00 00 00 0D 00 00 00 80 10")});
  const Bytes pec_threads =
      cat({hex("\"#PEC0001\""), foreign_pec_block(1, hex("06 0B"), hex("FF"), 16 + 1)});
  const Bytes pec_jump_only =
      cat({hex("\"#PEC0001\""), foreign_pec_block(0xFF, {}, hex("90 0A 90 00 FF"), 16 + 5)});
  struct Case {
    const char* what;
    Format format;
    Bytes file;
    std::size_t colors;
  };
  const std::vector<Case> cases{
      {"JEF listing no thread", Format::Jef, jef_none, 0},
      {"JEF listing one thread", Format::Jef, jef_one, 1},
      {"PEC listing two threads", Format::Pec, pec_threads, 2},
      {"PEC with a jump and no thread", Format::Pec, pec_jump_only, 0},
      {"DST without records", Format::Dst, Bytes(512, ' '), 1},
      {"EXP without records", Format::Exp, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = formats::read(c.format, view(c.file));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->colors.size(), c.colors);
  }
}
