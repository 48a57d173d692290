// Hostile inputs run through the built program under a memory ceiling: each is
// refused with one sentence (or handled) instead of exhausting memory or time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "design/geometry.hpp"
#include "design/project/project.hpp"
#include "imageio/imageio.hpp"
#include "support/bounded_run.hpp"
#include "support/temp_dir.hpp"

#ifdef VELMORA_BINARY
namespace {

namespace fs = std::filesystem;
using test_support::shell_quoted;
using test_support::run_bounded;
using test_support::TempDir;

test_support::BoundedRun velmora(const std::string& args, const TempDir& tmp) {
  return run_bounded(VELMORA_BINARY, args, tmp.path);
}

TEST(HostileInputs, TenThousandUnderlayLayersAreRefusedNamingTheObject) {
  TempDir tmp;
  design::Design d;
  const auto id = d.add(design::Area{{design::geometry::corners({{0, 0}, {400, 0}, {400, 400}, {0, 400}})}},
                        design::params::Style::Tatami, 0);
  design::EmbObject& o = *d.find(id);
  o.name = "Backing";
  o.params.underlay.assign(10000, {design::params::UnderlayKind::Fill, 0.0, 0.3, 90.0, 3.0});
  const fs::path doc = tmp.path / "layers.vlm";
  ASSERT_TRUE(design::project::save(d, doc));
  const auto r = velmora("export " + shell_quoted(doc) + " " + shell_quoted(tmp.path / "out.dst"), tmp);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "the object \"Backing\" has 10000 underlay layers, more than the 16 an object may carry\n");
  EXPECT_FALSE(fs::exists(tmp.path / "out.dst"));
}

// A Radiance picture whose run of length 0 once made the decoder loop forever:
// only the formats the program names reach a decoder.
TEST(HostileInputs, ImagesOfFormatsNotNamedAreRefusedUnread) {
  TempDir tmp;
  static constexpr char HDR[] = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n\x02\x02\x00\x08";
  const std::string hdr(HDR, sizeof HDR - 1);
  const fs::path img = tmp.write("loop.hdr", hdr);
  const auto r = velmora("vision " + shell_quoted(img), tmp);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "unsupported or damaged image\n");
}

// A strip of 1 × 4000 pixels at 90 mm wide once made a design 360 m tall:
// the digitize ran for minutes in a gigabyte.
TEST(HostileInputs, ArtworkTallerThanAnyHoopIsRefusedAtOnce) {
  TempDir tmp;
  imageio::Image strip{1, 4000, {}};
  for (std::uint32_t y = 0; y < strip.height; ++y) {
    const std::uint8_t v = y % 2 ? 0 : 255;
    strip.rgba.insert(strip.rgba.end(), {v, v, v, 255});
  }
  const fs::path png = tmp.path / "strip.png";
  ASSERT_TRUE(imageio::save(png, strip));
  const auto started = std::chrono::steady_clock::now();
  const auto r = velmora("digitize " + shell_quoted(png) + " " + shell_quoted(tmp.path / "out.dst"), tmp);
  // Minutes before; a busy machine under sanitizers starts the process in seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "The artwork is 1 \u00d7 4000 pixels: at 90 mm wide its design would be 360000 mm tall, taller than the "
            "largest hoop (500 mm)\n");
  EXPECT_FALSE(fs::exists(tmp.path / "out.dst"));
}

}  // namespace
#endif
