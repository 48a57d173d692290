/*
 * Checks how pictures, stitch files and SVGs enter a design. Each test builds its own Harness,
 * puts small inputs in the harness's data directory, calls the app's loading methods and reads
 * back the design, forms, toasts and flags. Toasts pile up across calls, so tests that count them
 * after several loads clear them in between. The dialog field also carries over, and is set by
 * hand where a test must see whether a call opens, closes or keeps it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/io.hpp"
#include "document/pipeline.hpp"
#include "formats/format.hpp"
#include "imageio/imageio.hpp"
#include "support/plans.hpp"

namespace {

namespace fs = std::filesystem;
using apptest::Harness;
using apptest::setup_done;

fs::path write_png(const fs::path& p, std::uint32_t w, std::uint32_t h) {
  // Every byte is 200, alpha included. The size_t width makes the product run in that type, not in
  // 32 bits.
  imageio::Image img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200)};
  EXPECT_TRUE(imageio::save(p, img));
  return p;
}

fs::path write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are written
  // out before the path is returned.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
  return p;
}

// Two colour blocks: a square of stitches at (100, 100) … (140, 140) in 0.1 mm,
// then a second block further right.
std::vector<std::uint8_t> two_block_dst() {
  using stitch::Cmd;
  // The stitches cover x 100 to 340 and y 100 to 140, a box centred on (220, 120); the centring
  // test relies on that being away from the origin.
  const stitch::Pattern plan = test_support::plan_of(
      {{100, 100, Cmd::Jump},
       {140, 100, Cmd::Stitch},
       {140, 140, Cmd::Stitch},
       {100, 140, Cmd::Stitch},
       {100, 100, Cmd::Stitch},
       {100, 100, Cmd::ColorChange},
       {300, 100, Cmd::Jump},
       {340, 100, Cmd::Stitch},
       {340, 140, Cmd::Stitch},
       {340, 140, Cmd::End}},
      {{{200, 30, 40}, "Red"}, {{20, 35, 110}, "Navy"}});
  auto bytes = formats::write(formats::Format::Dst, plan, "two");
  EXPECT_TRUE(bytes) << bytes.error();
  return *bytes;
}

TEST(Artwork, NewArtworkFillsThreeQuartersOfTheHoopAtMost) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design.hoop.width = 100;
  a.design.hoop.height = 100;
  struct Case {
    std::uint32_t w, h;
    double width_mm;
  };
  // The longer side is held to 75% of the hoop. At 400 × 200 the width is 75 mm; at 200 × 400 the
  // height is 75 mm, which makes the width 37.5 mm, and the expected 38 shows rounding to whole
  // millimetres.
  for (const Case c : {Case{400, 200, 75}, Case{200, 400, 38}}) {
    const fs::path p = write_png(h.data.path / ("art" + std::to_string(c.w) + ".png"), c.w, c.h);
    ASSERT_TRUE(a.load_backdrop(p, true));
    ASSERT_TRUE(a.design.backdrop);
    EXPECT_EQ(a.design.backdrop->width_mm, c.width_mm) << c.w << " × " << c.h;
    EXPECT_EQ(a.design.backdrop->path, p.string());
    EXPECT_EQ(a.design.backdrop->opacity, 0.55f);
    EXPECT_EQ(a.design.backdrop->center, (geom::Pt{0, 0}));
    ASSERT_TRUE(a.artwork);
    EXPECT_EQ(a.artwork->width, c.w);
  }
  // Reloading a design's own artwork keeps where the user put it.
  a.design.backdrop->width_mm = 12;
  // The last picture loaded was 200 pixels wide, so a width of 400 shows that the file was read
  // while the 12 mm stayed. With true, as above, the width is worked out anew.
  ASSERT_TRUE(a.load_backdrop(h.data.path / "art400.png", false));
  EXPECT_EQ(a.design.backdrop->width_mm, 12);
  EXPECT_EQ(a.artwork->width, 400u);
}

TEST(Artwork, OpeningPicksTheSvgDialogOrTheImageDecoder) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const fs::path png = write_png(h.data.path / "photo.PNG", 40, 20);
  // The extension is .svgz, not .svg, so the file goes to the image decoder, which cannot read it.
  const fs::path svgz = write_bytes(h.data.path / "logo.svgz", {0x1f, 0x8b, 8, 0, 0, 0, 0, 0});
  // This file is never created: the dialog is chosen by extension alone, ignoring case, and no
  // toast means nothing tried to read it.
  a.open_artwork(h.data.path / "logo.SVG");
  EXPECT_EQ(a.forms.dialog, app::Dialog::ImportSvg);
  EXPECT_EQ(a.forms.svg_path, h.data.path / "logo.SVG");
  EXPECT_TRUE(a.toasts.empty());

  a.forms.dialog = app::Dialog::None;
  a.open_artwork(svgz);
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Couldn't open that image: unsupported or damaged image");
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_FALSE(a.artwork);
  EXPECT_FALSE(a.design.backdrop);
  EXPECT_FALSE(a.unsaved);

  a.open_artwork(png);
  EXPECT_EQ(a.forms.dialog, app::Dialog::Auto);
  EXPECT_TRUE(a.unsaved);
  EXPECT_TRUE(a.history.dirty);
  EXPECT_TRUE(a.fit_pending);
  EXPECT_TRUE(a.design.backdrop);
}

// A document can name any file as its artwork, and it is opened whenever the
// document loads: only regular files of a bounded size and picture are read,
// and nothing blocks.
TEST(Artwork, WhatIsNotAPictureOfBoundedSizeIsRefusedWithoutBlocking) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const fs::path fifo = h.data.path / "pipe.png";
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a loader
  // that simply opened it would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path big = h.data.path / "big.png";
  // resize_file needs an existing file, so one byte is put in first; the file is then stretched to
  // one byte over the limit.
  std::ofstream(big).put('x');
  fs::resize_file(big, app::io::MAX_ARTWORK_BYTES + 1);
  // A header claiming 9000 × 9000 pixels, far more than its bytes hold.
  std::vector<std::uint8_t> claim = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0, 0, 0x23, 0x28, 0, 0, 0x23, 0x28, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  // Each side is below 16384, but 9000 × 9000 is 81 million pixels, over the 40 million allowed,
  // so it is the area limit that refuses it.
  const fs::path huge = write_bytes(h.data.path / "huge.png", claim);
  struct Case {
    fs::path file;
    std::string toast;
  };
  const Case cases[] = {
      {fifo, "Couldn't open that image: not a regular file"},
      {h.data.path, "Couldn't open that image: Is a directory"},
      {big, "Couldn't open that image: the file is larger than 64 MiB"},
      {huge,
       "Couldn't open that image: the picture is 9000 × 9000 pixels; artwork can be at most 16384 pixels a side and "
       "40 million pixels"},
  };
  for (const Case& c : cases) {
    a.toasts.clear();
    EXPECT_FALSE(a.load_backdrop(c.file, true)) << c.file;
    ASSERT_EQ(a.toasts.size(), 1u) << c.file;
    EXPECT_EQ(a.toasts[0].text, c.toast);
    EXPECT_FALSE(a.artwork);
  }
  // A document naming the pipe opens; only its artwork is missing.
  design::Design d;
  d.backdrop = design::Backdrop{fifo.string(), {3, 4}, 50, 0.5f, true};
  a.toasts.clear();
  a.set_design(d);
  // The backdrop record keeps its path, position and size although no picture was read, so the
  // document does not lose the reference.
  EXPECT_EQ(a.design.backdrop, d.backdrop);
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Couldn't open that image: not a regular file");
}

TEST(StitchFiles, ImportedByExtensionIgnoringCase) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const fs::path dst = write_bytes(h.data.path / "design.DST", two_block_dst());
  std::ofstream(h.data.path / "notes.txt") << "notes";
  std::ofstream(h.data.path / "README") << "notes";
  struct Case {
    fs::path file;
    std::string toast;
    bool error;
  };
  // The counts are those the command line's conversion prints.
  const auto converted = document::convert(dst.string(), (h.data.path / "copy.dst").string());
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->colours, 2u);
  // README has no extension, which leaves nothing between the dot and the next word of its
  // message. gone.pes passes the extension check and fails only when it is read.
  const Case cases[] = {
      {dst,
       "Imported " + std::to_string(converted->stitches) + " stitches in 2 colours. Use the stitch tool (E) to edit them.",
       false},
      {h.data.path / "notes.txt", "Velmora can't read .txt files", true},
      {h.data.path / "README", "Velmora can't read . files", true},
      {h.data.path / "gone.pes", "Couldn't import " + (h.data.path / "gone.pes").string() + ": No such file or directory",
       true},
      {write_bytes(h.data.path / "short.jef", {1, 2, 3}), "", true},
  };
  for (const Case& c : cases) {
    a.toasts.clear();
    a.import_embroidery(c.file);
    ASSERT_EQ(a.toasts.size(), 1u) << c.file;
    // short.jef has no expected text; the check on the start of the message covers it.
    if (!c.toast.empty()) {
      EXPECT_EQ(a.toasts[0].text, c.toast);
    }
    EXPECT_TRUE(a.toasts[0].text.starts_with(c.error ? "Velmora can't" : "Imported") ||
                a.toasts[0].text.starts_with("Couldn't import "))
        << a.toasts[0].text;
    EXPECT_EQ(a.toasts[0].error, c.error) << c.file;
  }
}

TEST(StitchFiles, TwoBlocksBecomeOneCentredGroupSelected) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design = apptest::named("Logo");
  a.history.reset(a.design);
  a.import_embroidery(write_bytes(h.data.path / "two.dst", two_block_dst()));
  ASSERT_EQ(a.design.objects.size(), 3u);
  std::vector<std::uint64_t> ids;
  std::optional<std::uint64_t> group;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  // Index 0 is the object the design already had; the two imported blocks follow it.
  for (std::size_t i = 1; i < a.design.objects.size(); ++i) {
    const design::EmbObject& o = a.design.objects[i];
    EXPECT_TRUE(o.shape.is<design::Stitches>());
    ASSERT_TRUE(o.group);
    if (group) {
      EXPECT_EQ(o.group, group);
    }
    group = o.group;
    ids.push_back(o.id);
    for (const geom::Pt& p : o.shape.points()) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  EXPECT_FALSE(a.design.objects[0].group);
  // The plan's box was centred 22 mm and 12 mm from the origin, so a middle of zero shows that the
  // import moved the stitches.
  EXPECT_NEAR((x0 + x1) / 2, 0.0, 1e-9);
  EXPECT_NEAR((y0 + y1) / 2, 0.0, 1e-9);
  EXPECT_EQ(a.selection, ids);
  // The group's number must lie below next_id, or a later object could be given the same one.
  EXPECT_LT(*group, a.design.next_id);
  EXPECT_NE(*group, ids[0]);
  EXPECT_TRUE(a.unsaved);
  EXPECT_TRUE(a.needs_rebuild);
}

TEST(SvgImport, ThreePathsAndAnImageGiveThreeShapesSelected) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design = apptest::named("Logo");
  const fs::path svg = h.data.path / "logo.svg";
  std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="20mm" viewBox="0 0 40 20">
  <path d="M0 0 H10 V10 H0 Z" fill="#c00"/>
  <path d="M15 0 H25 V10 H15 Z" fill="#0c0"/>
  <path d="M30 0 H40 V20 H30 Z" fill="#00c"/>
  <image href="x.png" width="5" height="5"/>
</svg>)";
  a.forms.dialog = app::Dialog::ImportSvg;
  a.forms.svg_path = svg;
  a.import_svg();
  ASSERT_EQ(a.toasts.size(), 1u);
  // The paths span x 0 to 40 and y 0 to 20, and the viewBox maps one unit to one millimetre, hence
  // 40.0 × 20.0 mm. The image is the one item skipped.
  EXPECT_EQ(a.toasts[0].text, "Imported 3 shapes, 40.0 × 20.0 mm; skipped 1 (images, text or gradients)");
  EXPECT_FALSE(a.toasts[0].error);
  ASSERT_EQ(a.design.objects.size(), 4u);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{a.design.objects[1].id, a.design.objects[2].id,
                                                      a.design.objects[3].id}));
  EXPECT_EQ(a.forms.dialog, app::Dialog::None);
  EXPECT_TRUE(a.unsaved);
  EXPECT_TRUE(a.fit_pending);

  // One shape is counted in the singular.
  std::ofstream(svg, std::ios::trunc)
      << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0 H10 V10 H0 Z"/></svg>)";
  a.toasts.clear();
  a.forms.dialog = app::Dialog::ImportSvg;
  a.import_svg();
  ASSERT_EQ(a.toasts.size(), 1u);
  // With no width or height given, units count as CSS pixels, 96 to the inch: 10 × 25.4 / 96 is
  // about 2.646, shown as 2.6 mm.
  EXPECT_EQ(a.toasts[0].text, "Imported 1 shape, 2.6 × 2.6 mm");
  ASSERT_EQ(a.design.objects.size(), 5u);

  // A refused file keeps the dialog open and the design as it was.
  std::ofstream(svg, std::ios::trunc) << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  a.toasts.clear();
  a.forms.dialog = app::Dialog::ImportSvg;
  a.import_svg();
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_TRUE(a.toasts[0].text.starts_with("Couldn't import the SVG: ")) << a.toasts[0].text;
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_EQ(a.design.objects.size(), 5u);
  EXPECT_EQ(a.forms.dialog, app::Dialog::ImportSvg);
}

// An SVG just past 20 MB is refused unread; the dialog stays open.
TEST(SvgImport, AFileOverTwentyMegabytesIsRefused) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design = apptest::named("Logo");
  const fs::path svg = h.data.path / "huge.svg";
  {
    // The inner scope closes the stream, so the file is complete before the import looks at its
    // size. The padding alone passes 20,000,000 bytes and the path after it is valid, which leaves
    // size as the reason to refuse.
    std::ofstream out(svg);
    out << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="20mm" viewBox="0 0 40 20">)";
    out << "<!--" << std::string(20'000'000, ' ') << "-->";
    out << R"(<path d="M0 0 H10 V10 H0 Z" fill="#c00"/></svg>)";
  }
  a.forms.dialog = app::Dialog::ImportSvg;
  a.forms.svg_path = svg;
  a.import_svg();
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Couldn't import the SVG: it is larger than 20 MB");
  EXPECT_TRUE(a.toasts[0].error);
  EXPECT_EQ(a.design.objects.size(), 1u);
  EXPECT_EQ(a.forms.dialog, app::Dialog::ImportSvg);
}

}  // namespace
