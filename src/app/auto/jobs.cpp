// The workspace's background jobs: the thread starter, the artwork's change
// key, the system's vision services and the subject job.
#include <system_error>
#include <thread>

#include "app/auto/workspace.hpp"
#include "stitch/branch.hpp"
#include "vision/words.hpp"

namespace app::workspace {
namespace {

// SipHash-1-3: one compression round per block, three finalisation rounds.
constexpr unsigned SIP_C_ROUNDS = 1, SIP_D_ROUNDS = 3;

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
  return stitch::branch::siphash(bytes, k0, k1, SIP_C_ROUNDS, SIP_D_ROUNDS);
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
  return {abilities, vision::recognize_words, vision::foreground, spawn_detached};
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
