// The workspace's background jobs: the thread starter, the artwork's change
// key, the system's vision services and the subject job.
#include <bit>
#include <system_error>
#include <thread>

#include "app/auto.hpp"

namespace app::workspace {
namespace {

// SipHash's initial state constants ("somepseudorandomlygeneratedbytes").
constexpr std::uint64_t SIP_C0 = 0x736f6d6570736575ull, SIP_C1 = 0x646f72616e646f6dull,
                        SIP_C2 = 0x6c7967656e657261ull, SIP_C3 = 0x7465646279746573ull;
// The finalisation marker xored into v2.
constexpr std::uint64_t SIP_FINAL = 0xff;
// SipHash-1-3: one compression round per block, three finalisation rounds.
constexpr int SIP_C_ROUNDS = 1, SIP_D_ROUNDS = 3;
constexpr std::size_t SIP_BLOCK = 8;
// The length's low byte goes into the top byte of the last block.
constexpr int SIP_LENGTH_SHIFT = 56;

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    for (int i = 0; i < SIP_C_ROUNDS; ++i) round();
    v0 ^= m;
  }
};

}  // namespace

bool spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes) {
  SipState s{k0 ^ SIP_C0, k1 ^ SIP_C1, k0 ^ SIP_C2, k1 ^ SIP_C3};
  const std::size_t whole = bytes.size() / SIP_BLOCK * SIP_BLOCK;
  for (std::size_t i = 0; i < whole; i += SIP_BLOCK) {
    std::uint64_t m = 0;
    for (std::size_t b = 0; b < SIP_BLOCK; ++b) m |= std::uint64_t{bytes[i + b]} << (8 * b);
    s.compress(m);
  }
  std::uint64_t last = std::uint64_t{bytes.size() & 0xff} << SIP_LENGTH_SHIFT;
  for (std::size_t b = 0; whole + b < bytes.size(); ++b) last |= std::uint64_t{bytes[whole + b]} << (8 * b);
  s.compress(last);
  s.v2 ^= SIP_FINAL;
  for (int i = 0; i < SIP_D_ROUNDS; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::vector<std::uint8_t> sampled_bytes(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out;
  out.reserve(rgba.size() / ARTWORK_STRIDE + 1);
  for (std::size_t i = 0; i < rgba.size(); i += ARTWORK_STRIDE) out.push_back(rgba[i]);
  return out;
}

ArtKey art_key(const imageio::Image& art, std::uint64_t loads) {
  return {art.width, art.height, siphash13(0, 0, sampled_bytes(art.rgba)), loads};
}

Vision system_vision() {
  // Asking starts a recognition engine with its language data: once per run is enough.
  const auto abilities = [] {
    static const vision::Abilities found = vision::abilities();
    return found;
  };
  return {abilities, vision::recognize_text, vision::foreground, spawn_detached};
}

Pending<autodigitize::Subject> start_subject(const imageio::Image& art, const Vision& v) {
  return Pending<autodigitize::Subject>::start(
      [art, find = v.subject]() -> Outcome<autodigitize::Subject> {
        auto mask = find(art);
        if (!mask) return std::unexpected(mask.error());
        return autodigitize::Subject{std::make_shared<const vision::Mask>(std::move(*mask))};
      },
      v.spawn);
}

bool AutoState::settled() const {
  return (current() || failed()) && !text_job.running() && !subject_job.running() && action.empty();
}

}  // namespace app::workspace
