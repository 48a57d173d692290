#pragma once
// A signer for tests: a key pair made at run time and release tokens signed
// with it. No private key is kept anywhere.
#include <sodium.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "update/config.hpp"

namespace update_test {

inline std::string b64url(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

struct Signer {
  std::string kid;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES]{};
  unsigned char sk[crypto_sign_SECRETKEYBYTES]{};

  explicit Signer(std::string id = "t1") : kid(std::move(id)) {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk, sk);
  }
  ~Signer() { sodium_memzero(sk, sizeof sk); }

  update::Key key() const {
    update::Key k;
    k.id = kid;
    std::copy(std::begin(pk), std::end(pk), k.public_key.begin());
    return k;
  }
  update::Keys keys() const { return {key()}; }

  std::string signature_over(std::string_view message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
  }
  // The payload segment, ".", the signature over the segment's text.
  std::string token(std::string_view payload) const {
    const std::string segment = b64url(payload);
    return segment + "." + b64url(signature_over(segment));
  }
};

// The payload of a release token with this test's defaults.
inline nlohmann::ordered_json release(std::string_view version, std::string_view kid = "t1",
                                      std::string_view file = "Velmora.zip") {
  nlohmann::ordered_json j;
  j["v"] = 1;
  j["kid"] = kid;
  j["kind"] = "release";
  j["version"] = version;
  j["date"] = 1781000000;
  j["channel"] = "stable";
  j["platform"] = update::platform();
  j["url"] = update::download_base() + std::string(version) + "/" + std::string(file);
  j["size"] = 1000;
  j["sha256"] = std::string(64, 'a');
  j["min_os"] = "6.1";
  j["notes"] = "Faster fills.";
  return j;
}

}  // namespace update_test
