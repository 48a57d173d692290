// Writes a feed of one release token for the window's update check, signed by
// a key pair made here and thrown away: the token is well formed, but no build
// trusts its key. Usage: sign_feed FEED_FILE
#include <fstream>
#include <iostream>

#include "update/signer.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sign_feed FEED_FILE\n";
    return 2;
  }
  // The build's own key id, so the program finds a key and must refuse the signature.
  const update_test::Signer signer(update::builtin_keys().front().id);
  const std::string token = signer.token(update_test::release("0.3.0", signer.kid).dump());
  std::ofstream out(argv[1]);
  out << nlohmann::json{{"releases", {token}}}.dump() << "\n";
  return out ? 0 : 1;
}
