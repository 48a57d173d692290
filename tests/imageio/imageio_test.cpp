#include "imageio/imageio.hpp"
#include "imageio/sniff.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace {

imageio::Image gradient(std::uint32_t w, std::uint32_t h) {
  imageio::Image img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i * 7);
  return img;
}

std::filesystem::path temp_dir() {
  return std::filesystem::temp_directory_path() / ("velmora-imageio-test-" + std::to_string(::getpid()));
}

std::filesystem::path temp(const char* name) {
  std::filesystem::create_directories(temp_dir());
  return temp_dir() / name;
}

struct RemoveTemp : ::testing::Environment {
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(temp_dir(), ec);
  }
};
const auto* const remove_temp = ::testing::AddGlobalTestEnvironment(new RemoveTemp);

}  // namespace

TEST(ImageIo, PngRoundTripKeepsEveryPixel) {
  const auto img = gradient(13, 7);
  const auto png = imageio::encode_png(img);
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ((*png)[1], 'P');
  const auto back = imageio::decode(*png);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, img);

  const auto path = temp("Round.PNG");
  ASSERT_TRUE(imageio::save(path, img));
  const auto loaded = imageio::load(path);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, img);
}

TEST(ImageIo, GreyPngDecodesToOpaqueGrey) {
  const std::vector<std::uint8_t> grey{0, 128, 255, 7};
  const auto png = imageio::encode_png_grey(2, 2, grey);
  ASSERT_TRUE(png);
  const auto back = imageio::decode(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 7, 7, 7, 255}));
}

TEST(ImageIo, BadInputsGiveMessages) {
  EXPECT_FALSE(imageio::decode({}));
  const std::vector<std::uint8_t> junk(100, 0x42);
  EXPECT_FALSE(imageio::decode(junk));
  // A PNG header that claims 30000 x 10 pixels is refused before decoding.
  std::vector<std::uint8_t> huge{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0x00, 0x00, 0x75, 0x30, 0x00, 0x00, 0x00, 0x0A, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  const auto r = imageio::decode(huge);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "image is too large");
  // A truncated real file fails cleanly.
  auto png = imageio::encode_png(gradient(40, 40));
  ASSERT_TRUE(png);
  png->resize(png->size() / 2);
  EXPECT_FALSE(imageio::decode(*png));

  EXPECT_FALSE(imageio::encode_png(imageio::Image{4, 4, std::vector<std::uint8_t>(10)}));
  EXPECT_FALSE(imageio::save(temp("x.xyz"), gradient(2, 2)));
  const auto missing = imageio::read_file(temp("does-not-exist.png"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

namespace {

// Runs the write in a child process whose files may not grow past `limit`
// bytes (as on a full disk); returns whether the write reported failure.
bool write_fails_under_limit(const std::filesystem::path& path, std::size_t size, rlim_t limit) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    const std::vector<std::uint8_t> bytes(size, 0x55);
    ::_exit(imageio::write_file(path, bytes) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(WriteFile, FailedWriteKeepsTheFormerFileAndLeavesNoPartialOne) {
  const auto existing = temp("kept.dst");
  const std::vector<std::uint8_t> former(64, 0x11);
  ASSERT_TRUE(imageio::write_file(existing, former));
  EXPECT_TRUE(write_fails_under_limit(existing, 4096, 1024));
  auto back = imageio::read_file(existing);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, former);

  const auto fresh = temp("fresh.png");
  EXPECT_TRUE(write_fails_under_limit(fresh, 4096, 1024));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  for (const auto& e : std::filesystem::directory_iterator(temp_dir())) {
    EXPECT_NE(e.path().extension(), ".tmp") << "temporary left behind: " << e.path();
  }
  // A write that fits replaces the file whole.
  const std::vector<std::uint8_t> next(200, 0x22);
  ASSERT_TRUE(imageio::write_file(existing, next));
  EXPECT_EQ(*imageio::read_file(existing), next);
}

}  // namespace

namespace {

// A file of `size` bytes read with a limit of `limit` bytes.
struct ReadCase {
  const char* name;
  std::size_t size;
  std::size_t limit;
  bool fits;
};

class ReadFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFile, GivesEveryByteOrRefusesPastTheLimit) {
  const ReadCase c = GetParam();
  std::vector<std::uint8_t> bytes(c.size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
  const auto path = temp(c.name);
  ASSERT_TRUE(imageio::write_file(path, bytes));
  const auto back = imageio::read_file(path, c.limit);
  if (c.fits) {
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, bytes);
  } else {
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error(), "file is too large");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadFile,
                         ::testing::Values(ReadCase{"Empty", 0, 100, true}, ReadCase{"OneByte", 1, 100, true},
                                           ReadCase{"AtSmallLimit", 10, 10, true},
                                           ReadCase{"PastSmallLimit", 11, 10, false},
                                           ReadCase{"AroundFirstBuffer", 65537, 1 << 20, true},
                                           ReadCase{"Large", 3'000'001, 3'000'001, true},
                                           ReadCase{"PastLargeLimit", 3'000'001, 3'000'000, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

// A FIFO would block an ordinary open until a writer comes; a device never ends.
TEST(ReadFileStream, RefusesWhatIsNotARegularFile) {
  const auto fifo = temp("pipe.png");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::filesystem::path path;
    std::string error;
  };
  for (const Case& c : {Case{fifo, "not a regular file"}, Case{"/dev/zero", "not a regular file"},
                        Case{std::filesystem::temp_directory_path(), "Is a directory"}}) {
    const auto got = imageio::read_file(c.path);
    ASSERT_FALSE(got) << c.path;
    EXPECT_EQ(got.error(), c.error) << c.path;
  }
  std::filesystem::remove(fifo);
}

// Files that report no size (as those under /proc do) are read to their end.
TEST(ReadFileStream, ReadsAFileThatReportsNoSize) {
  const auto status = imageio::read_file("/proc/self/status");
  ASSERT_TRUE(status) << status.error();
  const std::string text(status->begin(), status->end());
  EXPECT_NE(text.find("Name:"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

namespace {

TEST(Resize, KeepsFlatColourAndTakesNoColourFromTransparentPixels) {
  // Left half opaque red, right half transparent black.
  imageio::Image img{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 0)};
  for (std::size_t y = 0; y < 4; ++y)
    for (std::size_t x = 0; x < 4; ++x) {
      std::uint8_t* p = &img.rgba[4 * (y * 8 + x)];
      p[0] = 200;
      p[3] = 255;
    }
  for (const auto filter : {imageio::Filter::Triangle, imageio::Filter::CatmullRom}) {
    for (const auto& [w, h] : {std::pair{16u, 8u}, std::pair{4u, 2u}}) {
      const auto out = imageio::resize(img, w, h, filter);
      ASSERT_TRUE(out);
      ASSERT_EQ(out->rgba.size(), std::size_t{w} * h * 4);
      EXPECT_EQ(out->rgba[0], 200);  // the red corner stays red
      EXPECT_EQ(out->rgba[3], 255);
      for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        if (out->rgba[4 * i + 3] == 0) continue;
        EXPECT_NEAR(out->rgba[4 * i], 200, 1) << i;  // no darkening at the edge
      }
    }
  }
  EXPECT_FALSE(imageio::resize(img, 0, 4, imageio::Filter::Triangle));
  EXPECT_FALSE(imageio::resize(imageio::Image{2, 2, {}}, 4, 4, imageio::Filter::Triangle));
}

// Reducing by a ratio between about two thirds and six sevenths once aborted
// the program inside the resizer; each reduces a ramp to a ramp.
TEST(Resize, EveryReducingRatioGivesAnImage) {
  const std::pair<std::uint32_t, std::uint32_t> widths[] = {{7, 5}, {13, 9}, {27, 19}, {640, 536}, {1000, 700}};
  for (const auto& [from, to] : widths) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    imageio::Image ramp{from, 3, std::vector<std::uint8_t>(std::size_t{from} * 3 * 4, 255)};
    for (std::size_t y = 0; y < 3; ++y) {
      for (std::size_t x = 0; x < from; ++x)
        ramp.rgba[4 * (y * from + x)] = static_cast<std::uint8_t>(x * 255 / (from - 1));
    }
    for (const auto& [w, h] : {std::pair{to, 3u}, std::pair{3u, to}}) {
      const imageio::Image in = w == to ? ramp : imageio::Image{3, from, ramp.rgba};
      const auto out = imageio::resize(in, w, h, imageio::Filter::Triangle);
      ASSERT_TRUE(out);
      ASSERT_EQ(out->rgba.size(), std::size_t{w} * h * 4);
      for (std::size_t i = 0; i < std::size_t{w} * h; ++i) ASSERT_EQ(out->rgba[4 * i + 3], 255) << i;
    }
    const auto across = imageio::resize(ramp, to, 3, imageio::Filter::Triangle);
    for (std::size_t x = 1; x < to; ++x) EXPECT_GE(across->rgba[4 * x], across->rgba[4 * (x - 1)]) << x;
    // The ends stay within one source step of the ramp's ends.
    const int step = 255 / static_cast<int>(from - 1) + 1;
    EXPECT_LE(across->rgba[0], step);
    EXPECT_GE(across->rgba[4 * (to - 1)], 255 - step);
  }
}

void be32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// A PNG chunk with its checksum.
void chunk(std::vector<std::uint8_t>& b, const char* type, const std::vector<std::uint8_t>& data) {
  be32(b, static_cast<std::uint32_t>(data.size()));
  const std::size_t from = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < b.size(); ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  be32(b, ~crc);
}

// A small PNG whose header claims a large 16-bit RGBA picture.
std::vector<std::uint8_t> claimed_png(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr.insert(ihdr.end(), {16, 6, 0, 0, 0});
  chunk(b, "IHDR", ihdr);
  // A stored zlib block of zeros: rows of filter 0 and black samples.
  std::vector<std::uint8_t> idat{0x78, 0x01, 0x01, 0x00, 0x80, 0xFF, 0x7F};
  idat.resize(idat.size() + 0x8000, 0);
  chunk(b, "IDAT", idat);
  chunk(b, "IEND", {});
  return b;
}

}  // namespace

// Only the formats the program names are decoded, and the decoded size is
// bounded from the header before anything is allocated.
TEST(ImageIo, OnlyNamedFormatsAreDecodedWithinTheMemoryBound) {
  // A Radiance header: a format the decoder library knows but the program does not read.
  static constexpr char HDR[] = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n\x02\x02\x00\x08";
  const std::string hdr(HDR, sizeof HDR - 1);
  const auto r = imageio::decode(std::span(reinterpret_cast<const std::uint8_t*>(hdr.data()), hdr.size()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unsupported or damaged image");

  // 10000 × 9000 16-bit RGBA: within the pixel cap, far past the memory bound.
  const auto big = claimed_png(10000, 9000);
  EXPECT_LT(big.size(), 40000u);
  const auto b = imageio::decode(big);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), "image is too large");
  // 20000 × 20000: the decoder library refuses the header itself; the reason
  // is still the size, from both the decoder and the header reader.
  const auto square = claimed_png(20000, 20000);
  const auto d = imageio::decode(square);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), "image is too large");
  const auto s = imageio::size_of(square);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "image is too large");

  struct Magic {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::optional<imageio::Kind> kind;
  };
  const std::vector<Magic> magics{
      {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, imageio::Kind::Png},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, imageio::Kind::Jpeg},
      {"webp", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, imageio::Kind::WebP},
      {"riff wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, std::nullopt},
      {"bmp", {'B', 'M', 0, 0}, imageio::Kind::Bmp},
      {"gif", {'G', 'I', 'F', '8', '9', 'a'}, imageio::Kind::Gif},
      {"tga", {0, 0, 2, 0, 0, 0, 0, 0}, std::nullopt},
      {"psd", {'8', 'B', 'P', 'S'}, std::nullopt},
  };
  for (const auto& m : magics) EXPECT_EQ(imageio::sniff(m.bytes), m.kind) << m.what;
}

TEST(ImageIo, WebPDecodes) {
  // A lossless 2 × 1 WebP: a red and a half-transparent blue pixel.
  const std::vector<std::uint8_t> webp{0x52, 0x49, 0x46, 0x46, 0x20, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50,
                                       0x56, 0x50, 0x38, 0x4C, 0x13, 0x00, 0x00, 0x00, 0x2F, 0x01, 0x00, 0x00,
                                       0x10, 0x0F, 0x10, 0xFB, 0x3F, 0xFF, 0x0F, 0xFC, 0x8F, 0x0A, 0x15, 0x88,
                                       0xE8, 0x7F, 0x00, 0x00};
  ASSERT_EQ(imageio::sniff(webp), imageio::Kind::WebP);
  const auto img = imageio::decode(webp);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, 2u);
  EXPECT_EQ(img->height, 1u);
  EXPECT_EQ(img->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
  std::vector<std::uint8_t> cut(webp.begin(), webp.end() - 12);
  EXPECT_FALSE(imageio::decode(cut));
}

// The size is read from the header alone: a picture claiming far more pixels
// than its bytes hold is measured without being decoded.
TEST(ImageIo, SizeComesFromTheHeader) {
  const auto png = imageio::encode_png(gradient(13, 7));
  ASSERT_TRUE(png);
  EXPECT_EQ(imageio::size_of(*png), (imageio::Size{13, 7}));
  EXPECT_EQ(imageio::size_of(claimed_png(10000, 9000)), (imageio::Size{10000, 9000}));
  const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  const auto r = imageio::size_of(junk);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unsupported or damaged image");
}

namespace {

imageio::Image flat(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  imageio::Image img{w, h, {}};
  img.rgba.reserve(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) img.rgba.insert(img.rgba.end(), rgba.begin(), rgba.end());
  return img;
}

bool near_colour(const imageio::Image& img, std::size_t pixel, std::array<std::uint8_t, 4> want, int tolerance) {
  for (std::size_t c = 0; c < 4; ++c) {
    if (std::abs(int{img.rgba[pixel * 4 + c]} - int{want[c]}) > tolerance) return false;
  }
  return true;
}

}  // namespace

// Every format artwork may come in decodes to RGBA, including pictures large
// enough that their buffers take the huge-page path.
TEST(ImageIo, EveryNamedFormatDecodes) {
  constexpr std::array<std::uint8_t, 4> RUST{180, 60, 30, 255};
  struct Case {
    const char* file;
    std::uint32_t w, h;
    int tolerance;  // JPEG is lossy
  };
  for (const Case& c : {Case{"small.png", 7, 5, 0}, Case{"large.png", 1500, 1000, 0}, Case{"small.bmp", 7, 5, 0},
                        Case{"large.bmp", 1500, 1000, 0}, Case{"small.jpg", 16, 8, 6}, Case{"large.jpg", 1500, 1000, 6}}) {
    SCOPED_TRACE(c.file);
    const auto path = temp(c.file);
    ASSERT_TRUE(imageio::save(path, flat(c.w, c.h, RUST)));
    const auto img = imageio::load(path);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    ASSERT_EQ(img->rgba.size(), std::size_t{c.w} * c.h * 4);
    EXPECT_TRUE(near_colour(*img, 0, RUST, c.tolerance));
    EXPECT_TRUE(near_colour(*img, std::size_t{c.w} * c.h - 1, RUST, c.tolerance));
  }
  // A one-pixel red GIF, as drawing programs write them.
  const std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
                                      ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
  const auto img = imageio::decode(gif);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, 1u);
  EXPECT_TRUE(near_colour(*img, 0, {255, 0, 0, 255}, 0));
}
