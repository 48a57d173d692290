/*
 * Runs the HTTP source against local servers with scripted replies, and checks what it asks for,
 * what it writes and which error it reports. Feed tests pass a list of base addresses, while
 * download tests leave that list empty and give a full address. A download shares two atomics with
 * its caller, a byte counter it adds to and a flag that cancels it, which lets another thread
 * watch and stop it. The source that stays offline is checked last.
 */
#include "update/source.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "update/config.hpp"
#include "update/http_server.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using update_test::Reply;
using update_test::Server;

// Short limits so a silent server fails quickly.
constexpr update::Limits TEST_LIMITS{std::chrono::milliseconds(400), std::chrono::milliseconds(2000), 262'144};

// The smallest feed used here: valid JSON with no releases, enough for an answer to count as a
// success.
const std::string JSON_BODY = R"({"releases": []})";

// Held by shared_ptr and atomic, as the download and a second thread may use the same counter at
// once.
update::Counter counter(std::uint64_t start = 0) { return std::make_shared<std::atomic<std::uint64_t>>(start); }
update::Flag flag(bool v = false) { return std::make_shared<std::atomic<bool>>(v); }

TEST(HttpsFeed, NoBasesAsksNoServer) {
  const update::Https https({}, TEST_LIMITS);
  const auto r = https.feed("stable", update::platform());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no server is set");
}

TEST(HttpsFeed, AsksWithChannelPlatformAndUserAgent) {
  Server server(std::vector<Reply>{{200, JSON_BODY}});
  const update::Https https({server.base()}, TEST_LIMITS);
  const auto r = https.feed("stable", update::platform());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["releases"], nlohmann::json::array());
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/v1/updates?channel=stable&platform=" + update::platform());
  EXPECT_EQ(seen[0].user_agent, update::user_agent());
  EXPECT_TRUE(seen[0].user_agent.starts_with("Velmora/0.2.0 (Linux")) << seen[0].user_agent;
}

// The first address refuses the connection, so success here means the next one was asked after a
// failure.
TEST(HttpsFeed, TheFirstBaseThatAnswersJsonWins) {
  Server good(std::vector<Reply>{{200, JSON_BODY}});
  const update::Https https({update_test::refused_base(), good.base()}, TEST_LIMITS);
  const auto r = https.feed("stable", update::platform());
  ASSERT_TRUE(r) << r.error();
}

TEST(HttpsFeed, FailuresTable) {
  struct Case {
    std::string name;
    std::vector<Reply> first;  // empty: a refused connection
    std::vector<Reply> second;
    std::string want_contains;
    std::string want_not;
  };
  // The oversized reply is "[", 299,998 spaces and "]": valid JSON, so only its 300,000 bytes
  // against the limit of 262,144 can make it fail. In the first case both servers fail, and the
  // error kept must be the first one's time-out, not the second one's 500.
  const std::vector<Case> cases = {
      {"time-out then 500: the first's error", {Reply::silent()}, {{500, R"({"error": "x"})"}}, "timed out", "answered"},
      {"404 with HTML: the JSON error", {{404, "<html>Not found</html>"}}, {}, "isn't JSON", "answered"},
      {"503 with JSON", {{503, "{}"}}, {}, "it answered 503", ""},
      {"300,000 bytes", {{200, "[" + std::string(300'000 - 2, ' ') + "]"}}, {}, "larger than 262144", ""},
      {"a redirect to http", {{302, "", {{"Location", "http://127.0.0.1:1/v1"}}}}, {}, "", "answered"},
  };
  for (const Case& c : cases) {
    // The second server is built in each round, with a filler reply when the case has none, but
    // its address joins the list only if the case gives it replies.
    Server one(c.first), two(c.second.empty() ? std::vector<Reply>{{500, "{}"}} : c.second);
    std::vector<std::string> bases = {one.base()};
    if (!c.second.empty()) bases.push_back(two.base());
    const update::Https https(bases, TEST_LIMITS);
    const auto r = https.feed("stable", update::platform());
    ASSERT_FALSE(r) << c.name;
    // An empty text is found at position 0, so the redirect case only checks here that the feed
    // failed.
    EXPECT_NE(r.error().find(c.want_contains), std::string::npos) << c.name << ": " << r.error();
    // The same rule makes this guard necessary: searching for an empty text would succeed and fail
    // the check.
    if (!c.want_not.empty()) {
      EXPECT_EQ(r.error().find(c.want_not), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(HttpsDownload, WritesTheBodyAndCountsEveryByte) {
  TempDir tmp;
  const std::string body(200'000, 'x');
  Server server(std::vector<Reply>{{200, body}});
  const update::Https https({}, TEST_LIMITS);
  // Starting at 7 shows that the download adds to the counter and doesn't set it: 7 + 200,000 =
  // 200,007 at the end.
  const auto progress = counter(7);
  const fs::path dest = tmp.path / "a.zip.part";
  const auto r = https.download(server.base() + "/a.zip", dest, body.size(), progress, flag());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(progress->load(), 7 + body.size());
  EXPECT_EQ(test_support::slurp(dest), body);
  // The mode is exactly 0600, readable and writable by the owner alone.
  EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(HttpsDownload, FailuresTable) {
  TempDir tmp;
  struct Case {
    std::string name;
    Reply reply;
    std::uint64_t size;
    bool cancelled;
    std::string want;         // exact, or empty when only a failure is checked
    bool file_made;
  };
  // The sizes of the 403 and the cancelled case match their bodies, so neither can fail on length.
  // The third sends 10 bytes where 5 were promised; it fails while writing, so it is the one case
  // that leaves a file.
  const std::vector<Case> cases = {
      {"403", {403, "no"}, 2, false, "the download answered 403", false},
      // Seen before any answer: nothing is asked for or written.
      {"cancel set before", {200, "abc"}, 3, true, "cancelled", false},
      {"more than size + 1", {200, std::string(10, 'a')}, 5, false, "", true},
      {"a redirect to http", {302, "", {{"Location", "http://127.0.0.1:1/x"}}}, 3, false, "", false},
  };
  for (const Case& c : cases) {
    Server server(std::vector<Reply>{c.reply});
    const update::Https https({}, TEST_LIMITS);
    // The cases share one temporary folder, so each needs a file name of its own, or a file left
    // by one would spoil the check of the next.
    const fs::path dest = tmp.path / (c.name + ".part");
    const auto progress = counter();
    const auto r = https.download(server.base() + "/a.zip", dest, c.size, progress, flag(c.cancelled));
    ASSERT_FALSE(r) << c.name;
    if (!c.want.empty()) {
      EXPECT_EQ(r.error(), c.want) << c.name;
    }
    EXPECT_EQ(fs::exists(dest), c.file_made) << c.name;
    if (c.cancelled) {
      EXPECT_EQ(progress->load(), 0u);
    }
  }
}

// A server that sends half the archive and then waits.
Reply half_then_silence(std::size_t size) {
  Reply r(200, std::string(size, 'x'));
  // Of 400,000 bytes, 200,000 are sent before the server goes quiet, so the client has progress
  // but no end.
  r.stall_after = size / 2;
  return r;
}

TEST(HttpsDownload, ACancelStopsAStalledDownloadAtOnce) {
  TempDir tmp;
  constexpr std::size_t SIZE = 400'000;
  Server server(std::vector<Reply>{half_then_silence(SIZE)});
  update::Limits limits = TEST_LIMITS;
  // Far longer than the test may take, so the time limit for the whole download can't end it
  // before the cancel does.
  limits.download_timeout = std::chrono::milliseconds(60'000);
  const update::Https https({}, limits);
  const auto progress = counter();
  const auto cancel = flag();
  std::chrono::steady_clock::time_point cancelled_at;
  // Waits for the first bytes, then 300 ms more, so that the cancel arrives while the transfer is
  // stalled and not before it began.
  std::thread canceller([&] {
    while (progress->load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancelled_at = std::chrono::steady_clock::now();
    cancel->store(true);
  });
  const auto r = https.download(server.base() + "/a.zip", tmp.path / "a.zip.part", SIZE, progress, cancel);
  const auto returned = std::chrono::steady_clock::now();
  // cancelled_at is a plain variable written by the other thread, so it may be read only after
  // this join. The join also comes before the first ASSERT, as returning with a running
  // std::thread would end the program.
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "cancelled");
  EXPECT_LT(returned - cancelled_at, std::chrono::milliseconds(5000));
  EXPECT_GT(progress->load(), 0u);
  // Both bounds are strict: some of the body arrived, but not all.
  EXPECT_LT(progress->load(), SIZE);
}

TEST(HttpsDownload, AStalledDownloadGivesUpNamingTheHost) {
  TempDir tmp;
  constexpr std::size_t SIZE = 400'000;
  Server server(std::vector<Reply>{half_then_silence(SIZE)});
  update::Limits limits = TEST_LIMITS;
  limits.download_timeout = std::chrono::milliseconds(60'000);
  // One second without enough data ends the download long before the 60-second limit, and the
  // message below gives this same time as "1 seconds".
  limits.stall_time = std::chrono::milliseconds(1000);
  const update::Https https({}, limits);
  const auto start = std::chrono::steady_clock::now();
  const auto r = https.download(server.base() + "/a.zip", tmp.path / "a.zip.part", SIZE, counter(), flag());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the download from 127.0.0.1 stalled (less than 1024 bytes a second for 1 seconds)");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
}

TEST(HttpsDownload, OnlyHttpsAwayFromLoopback) {
  TempDir tmp;
  const update::Https https({}, TEST_LIMITS);
  // Plain http is accepted for the loopback servers above but not for another host, and no file
  // may be made for it.
  const auto r = https.download("http://example.com/a.zip", tmp.path / "a", 1, counter(), flag());
  ASSERT_FALSE(r);
  EXPECT_FALSE(fs::exists(tmp.path / "a"));
}

// Both calls must fail with the same message, and the download must not even create its target
// file.
TEST(Nowhere, NeverGoesOnline) {
  TempDir tmp;
  const update::Nowhere none;
  EXPECT_EQ(none.feed("stable", "x").error(), "this copy of Velmora doesn't go online");
  EXPECT_EQ(none.download("https://a", tmp.path / "a", 1, counter(), flag()).error(),
            "this copy of Velmora doesn't go online");
  EXPECT_FALSE(fs::exists(tmp.path / "a"));
}

}  // namespace
