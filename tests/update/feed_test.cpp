#include "update/feed.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "update/crypto.hpp"
#include "update/signer.hpp"

namespace {

using nlohmann::ordered_json;
using update_test::release;
using update_test::Signer;

// ---- The version rule ----

struct VersionCase {
  std::string text;
  std::optional<update::Version> want;
};

TEST(Version, Table) {
  const std::vector<VersionCase> cases = {
      {" 2.0.1 ", update::Version{2, 0, 1}},
      {"\u00a02.0.1\u2003", update::Version{2, 0, 1}},
      {"+1.2.3", update::Version{1, 2, 3}},
      {"4294967295.0.0", update::Version{4294967295u, 0, 0}},
      {"2.0.1.", std::nullopt},
      {"2.0", std::nullopt},
      {"2.0.1.4", std::nullopt},
      {"2.0.-1", std::nullopt},
      {"2. 0.1", std::nullopt},
      {"4294967296.0.0", std::nullopt},
      {"", std::nullopt},
      {"+.1.1", std::nullopt},
      {"1..1", std::nullopt},
      {"1.2.x", std::nullopt},
  };
  for (const VersionCase& c : cases) EXPECT_EQ(update::version(c.text), c.want) << "\"" << c.text << "\"";
}

TEST(Version, LeadingZerosOrderAsTheNumber) {
  EXPECT_EQ(update::version("02.0.1"), update::version("2.0.1"));
  EXPECT_GT(*update::version("1.10.0"), *update::version("1.9.0"));
}

// ---- Tokens ----

TEST(Verify, AValidTokenGivesItsRelease) {
  const Signer s;
  const auto m = update::verify(s.token(release("0.3.0").dump()), s.keys());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->version, "0.3.0");
  EXPECT_EQ(m->date, 1781000000);
  EXPECT_EQ(m->channel, "stable");
  EXPECT_EQ(m->platform, update::platform());
  EXPECT_EQ(m->url, "https://velmora.example/download/0.3.0/Velmora.zip");
  EXPECT_EQ(m->size, 1000u);
  EXPECT_EQ(m->min_os, "6.1");
  EXPECT_EQ(m->notes, "Faster fills.");
}

TEST(Verify, WhiteSpaceAroundTheTokenIsTrimmed) {
  const Signer s;
  const std::string t = s.token(release("0.3.0").dump());
  EXPECT_TRUE(update::verify(t + "\n", s.keys()));
  EXPECT_TRUE(update::verify("  " + t + " \r\n", s.keys()));
}

// Adds the group order L to the signature's scalar: the same signature to a
// lax check, a non-canonical one to a strict check.
std::string non_canonical(std::string sig) {
  static const unsigned char L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                      0xa2, 0xde, 0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    const unsigned sum = static_cast<unsigned char>(sig[32 + i]) + L[i] + carry;
    sig[static_cast<std::size_t>(32 + i)] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  return sig;
}

TEST(Verify, SignatureFaultsAreRefused) {
  const Signer s;
  const std::string payload = release("0.3.0").dump();
  const std::string segment = update_test::b64url(payload);
  const std::string good_sig = s.signature_over(segment);
  update::Key small_order = s.key();
  small_order.public_key = {};
  small_order.public_key[0] = 1;  // the neutral element
  struct Case {
    std::string name, token;
    update::Keys keys;
  };
  const std::vector<Case> cases = {
      {"padded payload", segment + "==." + update_test::b64url(good_sig), s.keys()},
      {"signed over the decoded JSON", segment + "." + update_test::b64url(s.signature_over(payload)), s.keys()},
      {"unknown kid", s.token(release("0.3.0", "zz").dump()), s.keys()},
      {"empty key list", s.token(payload), {}},
      {"non-canonical S", segment + "." + update_test::b64url(non_canonical(good_sig)), s.keys()},
      {"small-order key", s.token(payload), {small_order}},
      {"all-zero key", s.token(payload), {update::Key{"t1", {}}}},
      {"another signer's key", s.token(payload), Signer("t1").keys()},
      {"no dot", segment, s.keys()},
      {"short signature", segment + "." + update_test::b64url(good_sig.substr(0, 63)), s.keys()},
      {"padded signature", segment + "." + update_test::b64url(good_sig) + "=", s.keys()},
  };
  // The unpadded form does verify, so each case fails for its own reason.
  ASSERT_TRUE(update::verify(segment + "." + update_test::b64url(good_sig), s.keys()));
  for (const Case& c : cases) EXPECT_FALSE(update::verify(c.token, c.keys)) << c.name;
}

TEST(Verify, ReleaseFaultsAreRefused) {
  const Signer s;
  struct Case {
    std::string name;
    std::string payload;
  };
  auto with = [](auto edit) {
    ordered_json j = release("1.2.3");
    edit(j);
    return j.dump();
  };
  const std::string base = update::download_base();
  const std::vector<Case> cases = {
      {"v 2", with([](ordered_json& j) { j["v"] = 2; })},
      {"kind Release", with([](ordered_json& j) { j["kind"] = "Release"; })},
      {"version 1.2", with([&](ordered_json& j) { j["version"] = "1.2"; })},
      {"folder of another version", with([&](ordered_json& j) { j["url"] = base + "1.2.4/Velmora.zip"; })},
      {"not below the base", with([&](ordered_json& j) { j["url"] = "https://elsewhere.example/download/1.2.3/V.zip"; })},
      {"a/b.zip", with([&](ordered_json& j) { j["url"] = base + "1.2.3/a/b.zip"; })},
      {"..zip", with([&](ordered_json& j) { j["url"] = base + "1.2.3/..zip"; })},
      {"a..b.zip", with([&](ordered_json& j) { j["url"] = base + "1.2.3/a..b.zip"; })},
      {"empty name", with([&](ordered_json& j) { j["url"] = base + "1.2.3/"; })},
      {".", with([&](ordered_json& j) { j["url"] = base + "1.2.3/."; })},
      {"install.log", with([&](ordered_json& j) { j["url"] = base + "1.2.3/install.log"; })},
      {"unpacked", with([&](ordered_json& j) { j["url"] = base + "1.2.3/unpacked"; })},
      {"control character", with([&](ordered_json& j) { j["url"] = base + "1.2.3/a\tb.zip"; })},
      {"a 256-byte name", with([&](ordered_json& j) { j["url"] = base + "1.2.3/" + std::string(252, 'a') + ".zip"; })},
      {"a 30,000-byte name", with([&](ordered_json& j) { j["url"] = base + "1.2.3/" + std::string(30'000, 'a') + ".zip"; })},
      {"63-character sha256", with([](ordered_json& j) { j["sha256"] = std::string(63, 'a'); })},
      {"no min_os", with([](ordered_json& j) { j.erase("min_os"); })},
      {"no date", with([](ordered_json& j) { j.erase("date"); })},
      {"size as text", with([](ordered_json& j) { j["size"] = "5"; })},
      {"size 1.5", with([](ordered_json& j) { j["size"] = 1.5; })},
      {"size -1", with([](ordered_json& j) { j["size"] = -1; })},
      {"size beyond 64 bits", with([](ordered_json& j) { j["size"] = 18446744073709551616.0; })},
      {"v beyond 32 bits", with([](ordered_json& j) { j["v"] = 4294967297ull; })},
      {"v 1.0", R"({"v":1.0,"kid":"t1","kind":"release","version":"1.2.3","date":1,"channel":"stable","platform":")" +
                    update::platform() + R"(","url":")" + base + R"(1.2.3/V.zip","size":1,"sha256":")" +
                    std::string(64, 'a') + R"(","min_os":"6.1"})"},
      {"version as a number", with([](ordered_json& j) { j["version"] = 3; })},
      {"notes as an object", with([](ordered_json& j) { j["notes"] = ordered_json::object(); })},
      {"a repeated key", with([](ordered_json&) {}).insert(1, R"("size":1000,)")},
      {"a second object after it", with([](ordered_json&) {}) + "{}"},
      {"an array", "[" + with([](ordered_json&) {}) + "]"},
      {"not JSON", "release 1.2.3"},
  };
  // The unedited payload verifies, so each case fails for its own reason.
  ASSERT_TRUE(update::verify(s.token(with([](ordered_json&) {})), s.keys()));
  for (const Case& c : cases) EXPECT_FALSE(update::verify(s.token(c.payload), s.keys())) << c.name;
}

TEST(Verify, ReleaseFileNameTable) {
  struct Case {
    std::string name;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"Velmora-0.3.0-linux-x86_64.zip", true},
      {std::string(251, 'a') + ".zip", true},
      {std::string(252, 'a') + ".zip", false},
      {std::string(30'000, 'a') + ".zip", false},
      {"9_a.b-c.zip", true},
      {".zip", false},
      {"-a.zip", false},
      {"_a.zip", false},
      {"a.ZIP", false},
      {"a.zip.part", false},
      {"a..b.zip", false},
      {"a b.zip", false},
      {"a\x01b.zip", false},
      {"\xC3\xA9.zip", false},
      {"a/b.zip", false},
  };
  for (const Case& c : cases) EXPECT_EQ(update::release_file_name(c.name), c.ok) << c.name.substr(0, 40);
}

TEST(Verify, OptionalAndUnknownKeys) {
  const Signer s;
  ordered_json j = release("1.2.3");
  j.erase("notes");
  j["build"] = "a1b2";
  j["extra"] = ordered_json::array({1, {{"size", 1}, {"size", 2}}});
  const std::string text = " \n" + j.dump() + "\n ";
  const auto m = update::verify(s.token(text), s.keys());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->notes, "");
}

// ---- The feed ----

nlohmann::json feed_of(std::vector<nlohmann::json> releases) { return nlohmann::json{{"releases", releases}}; }

TEST(ReadFeed, SkipsWhatIsNotAToken) {
  const Signer s;
  const std::string t1 = s.token(release("0.3.0").dump()), t2 = s.token(release("0.4.0").dump());
  const auto got = update::read_feed(feed_of({t1, 5, t2, "junk"}), s.keys(), "stable", update::platform());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].version, "0.4.0");
  EXPECT_EQ(got[1].version, "0.3.0");
}

TEST(ReadFeed, WrongShapesGiveNothing) {
  const Signer s;
  const std::string t1 = s.token(release("0.3.0").dump());
  for (const nlohmann::json& body : {nlohmann::json{{"releases", t1}}, nlohmann::json::array({t1}),
                                     nlohmann::json(t1), nlohmann::json{{"other", {t1}}}}) {
    EXPECT_TRUE(update::read_feed(body, s.keys(), "stable", update::platform()).empty()) << body.dump();
  }
}

TEST(ReadFeed, OneReleasePerVersionTheFirstInTheFeed) {
  const Signer s;
  ordered_json first = release("0.3.0"), second = release("0.3.0");
  first["notes"] = "first";
  second["notes"] = "second";
  const auto got = update::read_feed(feed_of({s.token(second.dump()), s.token(first.dump())}), s.keys(), "stable",
                                     update::platform());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].notes, "second");
}

TEST(ReadFeed, OtherPlatformsAndChannelsAreDropped) {
  const Signer s;
  ordered_json other_platform = release("0.5.0"), internal = release("0.4.0");
  other_platform["platform"] = "linux-aarch64-not-this";
  internal["channel"] = "internal";
  const nlohmann::json body =
      feed_of({s.token(other_platform.dump()), s.token(internal.dump()), s.token(release("0.3.0").dump())});
  const auto stable = update::read_feed(body, s.keys(), "stable", update::platform());
  ASSERT_EQ(stable.size(), 1u);
  EXPECT_EQ(stable[0].version, "0.3.0");
  const auto inside = update::read_feed(body, s.keys(), "internal", update::platform());
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].version, "0.4.0");
}

update::Manifest at(std::string v) {
  update::Manifest m;
  m.version = std::move(v);
  return m;
}

TEST(Newest, Table) {
  struct Case {
    std::vector<std::string> versions;
    std::string current;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {{"0.1.9", "0.2.0", "0.3.0"}, "0.2.0", "0.3.0"},
      {{"0.3.0", "0.2.5"}, "0.2.0", "0.3.0"},
      {{"0.2.0", "0.1.9"}, "0.2.0", std::nullopt},
      {{}, "0.2.0", std::nullopt},
      {{"0.3.0"}, "not a version", std::nullopt},
      {{"0.3.0", "00.3.0"}, "0.2.0", "00.3.0"},
  };
  for (const Case& c : cases) {
    std::vector<update::Manifest> list;
    for (const auto& v : c.versions) list.push_back(at(v));
    const auto got = update::newest(list, c.current);
    EXPECT_EQ(got ? std::optional<std::string>(got->version) : std::nullopt, c.want) << c.current;
  }
}

TEST(Channel, OnlyExactlyInternal) {
  EXPECT_EQ(update::channel_of("internal"), "internal");
  for (auto v : {std::optional<std::string_view>("Internal"), std::optional<std::string_view>(""),
                 std::optional<std::string_view>("beta"), std::optional<std::string_view>()}) {
    EXPECT_EQ(update::channel_of(v), "stable");
  }
}

TEST(Config, ServerOverrideRule) {
  struct Case {
    std::string value;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"https://updates.example", true}, {"http://127.0.0.1:8123", true}, {"http://[::1]:8123", true},
      {"http://example.com", false},     {"https://updates.example/", false}, {"https://a.example b", false},
      {" https://a.example", false},     {"http://127.0.0.1.evil.example", false}, {"ftp://a.example", false},
      {"", false},
      // Text before "@" is a user name: the host is the one after it.
      {"http://127.0.0.1:8123@evil.example", false}, {"http://[::1]@evil.example", false},
      {"http://127.0.0.1:80x", false}, {"http://127.0.0.1/v", true}, {"http://127.0.0.1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(update::server_override(c.value).has_value(), c.taken) << c.value;
}

TEST(Config, TheFeedHostIsTheServerAsked) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://updates.example.org/v1", "updates.example.org"},
      {"https://a.example:8443", "a.example"},
      {"http://127.0.0.1:8123", "127.0.0.1"},
      {"http://[::1]:99/x", "[::1]"},
      {"http://[::1]", "[::1]"},
  };
  for (const auto& [base, want] : cases) EXPECT_EQ(update::server_host(base), want) << base;
  const char* old = std::getenv("VELMORA_UPDATE_SERVER");
  const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("VELMORA_UPDATE_SERVER", "http://127.0.0.1:8123", 1);
  EXPECT_EQ(update::feed_host(), "127.0.0.1");
  ::unsetenv("VELMORA_UPDATE_SERVER");
  // A developer build has no servers: the website's host.
  EXPECT_EQ(update::feed_host(), update::configured_bases().empty() ? update::host()
                                                                    : update::server_host(update::configured_bases()[0]));
  if (kept) ::setenv("VELMORA_UPDATE_SERVER", kept->c_str(), 1);
}

TEST(Config, ADeveloperBuildTrustsNoToken) {
  // The default key: 32 zero bytes, a small-order point.
  const update::Keys keys = update::builtin_keys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].id.size(), 2u);
  const Signer s(keys[0].id);
  EXPECT_FALSE(update::verify(s.token(release("0.3.0", keys[0].id).dump()), keys));
}

}  // namespace
