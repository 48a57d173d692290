#pragma once
// The cryptography library's only gateway: strict base64url decoding, strict
// Ed25519 verification and streaming SHA-256.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace update::crypto {

// Initialises the library once; false when it can't be used.
bool ready();

// Decodes base64url without padding: "=", characters outside the alphabet and
// non-zero trailing bits give nothing.
std::optional<std::vector<std::uint8_t>> base64url(std::string_view text);

// Strict Ed25519 verification: non-canonical signature scalars and
// small-order or non-canonical keys fail.
bool verify(std::span<const std::uint8_t> signature, std::string_view message,
            const std::array<std::uint8_t, 32>& public_key);

// SHA-256 over bytes fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void add(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 32> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace update::crypto
