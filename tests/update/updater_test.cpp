/*
 * Tests the updater from check to staged copy, without a network. The first half drives an Updater
 * whose FakeSource answers on worker threads: a test starts a job, may hold it at the source's
 * gate to look at the state in between, then calls settle() to take the result. Tables cover the
 * pure decisions, which are what to offer and when an automatic check is due. The staging half
 * calls the hashing, checking and unpacking functions directly, with real archives and digests in
 * a temporary folder.
 */
#include "update/updater.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/temp_dir.hpp"
#include "update/fake_source.hpp"
#include "update/signer.hpp"
#include "update/source.hpp"
#include "update/stage.hpp"
#include "update/install.hpp"
#include "update/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using update_test::FakeSource;
using update_test::Signer;

constexpr std::string_view NO_SKIP = "";

// Polls until the job's result is taken (the workers are real threads).
bool settle(update::Updater& u, std::string_view skipped = NO_SKIP) {
  // The limit makes a stuck worker fail the test instead of hanging it, and the steady clock keeps
  // it right if the system time changes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (u.poll(skipped)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// An unsigned manifest for calls that take one directly, skipping the feed. The size and digest
// are placeholders of the right shape; tests that check a real file replace the digest, and the
// size too unless the file has 1000 bytes.
update::Manifest release(std::string version) {
  update::Manifest m;
  m.version = version;
  m.channel = "stable";
  m.platform = update::platform();
  m.url = update::download_base() + version + "/Velmora.zip";
  m.size = 1000;
  m.sha256 = std::string(64, 'a');
  return m;
}

// The source is shared, so a test can change its answers and its gate after the updater has been
// built with it. The updater is declared last and so is destroyed before the temporary folder it
// works in.
struct Rig {
  TempDir tmp;
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  Signer signer;
  update::Updater u;
  Rig() { u = update::Updater::with(source, signer.keys(), "stable", update::platform(), tmp.path / "Updates", {}); }
  // The feed answers with these versions, signed.
  void feed(std::vector<std::string> versions) {
    std::vector<std::string> tokens;
    for (const auto& v : versions) tokens.push_back(signer.token(update_test::release(v).dump()));
    // The tokens are captured by value because the worker asks for the feed after this function
    // has returned.
    source->on_feed = [tokens] { return nlohmann::json{{"releases", tokens}}; };
  }
};

template <class S>
bool is(const update::State& s) {
  return std::holds_alternative<S>(s);
}

// Any other state gives a fixed text, so a comparison with an expected sentence fails readably
// instead of throwing.
std::string failure(const update::State& s) {
  const auto* f = std::get_if<update::state::Failed>(&s);
  return f ? f->message : "(not failed)";
}

TEST(Updater, ACheckOffersTheNewestRelease) {
  Rig r;
  r.feed({"0.2.5", "0.3.0", "0.1.0"});
  // The gate is closed before the check starts; otherwise the worker could finish before the
  // Checking state is looked at.
  r.source->gate.close();
  r.u.check(1000);
  EXPECT_TRUE(is<update::state::Checking>(r.u.state));
  EXPECT_EQ(r.u.last_check, 1000u);
  EXPECT_FALSE(r.u.poll(NO_SKIP));  // nothing yet
  r.source->gate.release();
  ASSERT_TRUE(settle(r.u));
  ASSERT_TRUE(is<update::state::Offered>(r.u.state));
  EXPECT_EQ(std::get<update::state::Offered>(r.u.state).release.version, "0.3.0");
  // The whole list is kept, not just the release on offer.
  EXPECT_EQ(r.u.releases.size(), 3u);
  EXPECT_FALSE(r.u.job_running());
}

// Skipping the newest release silences the offer altogether: with 0.3.0 skipped, 0.2.5 isn't
// offered in its place. Skipping 0.2.5 has no effect while 0.3.0 is there.
TEST(Updater, OfferTable) {
  struct Case {
    std::vector<std::string> versions;
    std::string skipped;
    std::optional<std::string> offered;
  };
  const std::vector<Case> cases = {
      {{"0.3.0", "0.2.5"}, "0.3.0", std::nullopt},
      {{"0.3.0", "0.2.5"}, "0.2.5", "0.3.0"},
      {{"0.3.0"}, "", "0.3.0"},
      {{"0.2.0", "0.1.0"}, "", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<update::Manifest> list;
    for (const auto& v : c.versions) list.push_back(release(v));
    const update::State s = update::Updater::offer(list, c.skipped);
    if (c.offered) {
      ASSERT_TRUE(is<update::state::Offered>(s)) << c.skipped;
      EXPECT_EQ(std::get<update::state::Offered>(s).release.version, *c.offered);
    } else {
      EXPECT_TRUE(is<update::state::UpToDate>(s)) << c.skipped;
    }
  }
}

// An error returned by the source is quoted in brackets inside a fixed sentence. An exception in
// the worker gets a sentence of its own, without the exception's text. No keys are needed, as none
// of these sources delivers a feed.
TEST(Updater, CheckFailureSentences) {
  struct Case {
    std::string name;
    std::shared_ptr<const update::Source> source;
    std::string want;
  };
  auto thrower = std::make_shared<FakeSource>();
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  thrower->on_feed = []() -> std::expected<nlohmann::json, std::string> { throw std::runtime_error("worker died"); };
  auto erring = std::make_shared<FakeSource>();
  erring->on_feed = []() -> std::expected<nlohmann::json, std::string> { return std::unexpected("it answered 503"); };
  const std::vector<Case> cases = {
      {"offline", std::make_shared<update::Nowhere>(),
       "Couldn't check for updates (this copy of Velmora doesn't go online). Check the internet connection and try "
       "again."},
      {"no server", std::make_shared<update::Https>(std::vector<std::string>{}),
       "Couldn't check for updates (no server is set). Check the internet connection and try again."},
      {"an error", erring,
       "Couldn't check for updates (it answered 503). Check the internet connection and try again."},
      {"a worker gone without a message", thrower, "The update check stopped. Try again."},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    auto u = update::Updater::with(c.source, {}, "stable", update::platform(), tmp.path, {});
    u.check(5);
    ASSERT_TRUE(settle(u)) << c.name;
    EXPECT_EQ(failure(u.state), c.want) << c.name;
  }
}

TEST(Updater, TheOfflineUpdaterNeverGoesOnline) {
  auto u = update::Updater::offline();
  u.check(5);
  ASSERT_TRUE(settle(u));
  EXPECT_EQ(failure(u.state),
            "Couldn't check for updates (this copy of Velmora doesn't go online). Check the internet connection and "
            "try again.");
  EXPECT_FALSE(u.bundle);
}

// One job runs at a time: while a download is under way, a check or a second download is ignored,
// not queued. The ignored check doesn't touch last_check either, so it doesn't count as having
// been made.
TEST(Updater, CheckDuringADownloadChangesNothing) {
  Rig r;
  r.source->gate.close();
  r.u.download(release("0.3.0"));
  ASSERT_TRUE(is<update::state::Downloading>(r.u.state));
  r.u.check(777);
  EXPECT_EQ(r.u.last_check, 0u);
  EXPECT_TRUE(is<update::state::Downloading>(r.u.state));
  EXPECT_TRUE(std::holds_alternative<update::DownloadJob>(*r.u.job));
  r.u.download(release("0.4.0"));  // dropped too
  EXPECT_EQ(std::get<update::state::Downloading>(r.u.state).release.version, "0.3.0");
  r.source->gate.release();
  ASSERT_TRUE(settle(r.u));
  // The source's own counters show that the ignored calls never reached it.
  EXPECT_EQ(r.source->feeds.load(), 0);
  EXPECT_EQ(r.source->downloads.load(), 1);
}

TEST(Updater, ACancelledDownloadGoesBackToTheOfferKeepingProgress) {
  Rig r;
  r.feed({"0.3.0"});
  r.u.check(1);
  ASSERT_TRUE(settle(r.u));
  // Reports 500 bytes before giving up, so there is progress to find after the cancel.
  r.source->on_download = [](const fs::path&, const update::Counter& progress, const update::Flag&) {
    progress->fetch_add(500);
    return std::expected<void, std::string>(std::unexpected("cancelled"));
  };
  r.source->gate.close();
  r.u.download(std::get<update::state::Offered>(r.u.state).release);
  // Set while the gate still holds the worker, so the flag is up before the source answers.
  r.u.cancel->store(true);
  r.source->gate.release();
  ASSERT_TRUE(settle(r.u));
  ASSERT_TRUE(is<update::state::Offered>(r.u.state)) << failure(r.u.state);
  EXPECT_EQ(std::get<update::state::Offered>(r.u.state).release.version, "0.3.0");
  EXPECT_EQ(r.u.progress->load(), 500u);
  // The next download starts the counter and the flag afresh.
  r.source->gate.close();
  // With the gate closed the worker can't have added its 500 bytes yet, so the zero read below
  // comes from download() itself resetting the counter.
  r.u.download(release("0.3.0"));
  EXPECT_EQ(r.u.progress->load(), 0u);
  EXPECT_FALSE(r.u.cancel->load());
  r.source->gate.release();
  ASSERT_TRUE(settle(r.u));
}

TEST(Updater, DownloadFailureSentences) {
  Rig r;
  r.source->on_download = [](const fs::path&, const update::Counter&, const update::Flag&) {
    return std::expected<void, std::string>(std::unexpected("the download answered 403"));
  };
  r.u.download(release("0.3.0"));
  ASSERT_TRUE(settle(r.u));
  EXPECT_EQ(failure(r.u.state),
            "The update couldn't be installed: the download answered 403. Try again, or download it from "
            "velmora.example.");
  auto gone = std::make_shared<FakeSource>();
  gone->on_download = [](const fs::path&, const update::Counter&, const update::Flag&) -> std::expected<void, std::string> {
    throw std::runtime_error("worker died");
  };
  // The source is swapped only after the first job has settled. The state is then Failed, from
  // which a new download may start.
  r.u.source = gone;
  r.u.download(release("0.3.0"));
  ASSERT_TRUE(settle(r.u));
  EXPECT_EQ(failure(r.u.state), "The download stopped. Try again.");
}

// The state is replaced while the worker is held. Its result is still collected, so settle()
// succeeds, but it no longer belongs to a Downloading state and must not overwrite the newer one.
TEST(Updater, ADownloadResultAfterTheStateMovedOnIsDropped) {
  Rig r;
  r.source->gate.close();
  r.u.download(release("0.3.0"));
  r.u.state = update::state::Failed{"elsewhere"};
  r.source->gate.release();
  ASSERT_TRUE(settle(r.u));
  EXPECT_EQ(failure(r.u.state), "elsewhere");
}

// With an update ready to install, a check still runs, but it neither shows Checking nor swaps the
// ready 0.3.0 for an offer of 0.4.0. Only the list of releases changes.
TEST(Updater, ACheckInReadyOnlyReplacesTheReleases) {
  Rig r;
  r.feed({"0.4.0"});
  r.u.state = update::state::Ready{release("0.3.0"), "/tmp/new"};
  r.u.check(9);
  EXPECT_TRUE(is<update::state::Ready>(r.u.state));
  ASSERT_TRUE(settle(r.u));
  EXPECT_TRUE(is<update::state::Ready>(r.u.state));
  ASSERT_EQ(r.u.releases.size(), 1u);
  EXPECT_EQ(r.u.releases[0].version, "0.4.0");
}

// A check is due from exactly 86,400 seconds after the last one, and only when the program is
// online, the setting is on and no update is being downloaded or waiting. With the clock set back
// by 100,000 seconds, a plain unsigned subtraction would wrap round to 18,446,744,073,709,451,616
// and look long overdue, so that case must answer no.
TEST(Updater, AutomaticCheckTable) {
  struct Case {
    std::string name;
    std::uint64_t last_check, now;
    bool online = true, setting = true;
    update::State state = update::state::Idle{};
    bool want;
  };
  const std::uint64_t T = 1'800'000'000;
  const std::vector<Case> cases = {
      {"never checked", 0, T, true, true, update::state::Idle{}, true},
      {"86,399 s later", T, T + 86'399, true, true, update::state::UpToDate{}, false},
      {"86,400 s later", T, T + 86'400, true, true, update::state::UpToDate{}, true},
      {"setting off", 0, T, true, false, update::state::Idle{}, false},
      {"screenshot mode", 0, T, false, true, update::state::Idle{}, false},
      {"downloading", 0, T, true, true, update::state::Downloading{}, false},
      {"ready", 0, T, true, true, update::state::Ready{}, false},
      {"failed a day ago", T, T + 90'000, true, true, update::state::Failed{"x"}, true},
      {"clock before the last check", T, T - 100'000, true, true, update::state::Idle{}, false},
  };
  for (const Case& c : cases) {
    update::Updater u;
    u.last_check = c.last_check;
    u.state = c.state;
    EXPECT_EQ(update::auto_check_due(u, c.online, c.setting, c.now), c.want) << c.name;
  }
}

// ---- Staging ----

std::string sha256_of(const std::string& bytes, const TempDir& tmp) {
  return *update::sha256_file(tmp.write("hash-me", bytes));
}

// The first two digests are the well-known SHA-256 values of "abc" and of no bytes at all, so an
// empty file is hashed like any other. A file that can't be read gives an error, not a digest.
TEST(Staging, Sha256File) {
  TempDir tmp;
  EXPECT_EQ(sha256_of("abc", tmp), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_of("", tmp), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Across several chunks.
  EXPECT_EQ(sha256_of(std::string(200'000, 'a'), tmp).size(), 64u);
  EXPECT_FALSE(update::sha256_file(tmp.path / "missing"));
}

TEST(Staging, CheckFileTable) {
  TempDir tmp;
  const std::string bytes(1000, 'v');
  const fs::path good = tmp.write("good.zip", bytes);
  std::string changed = bytes;
  // The length stays at 1000, so only the digest can reveal this change.
  changed[500] = 'w';
  const fs::path bad = tmp.write("changed.zip", changed);
  // Both size and digest are wrong here; the expected message names the size, so that is what gets
  // reported first.
  const fs::path short_file = tmp.write("short.zip", std::string(990, 'v'));
  update::Manifest m = release("0.3.0");
  m.sha256 = sha256_of(bytes, tmp);
  update::Manifest upper = m;
  // The digest is compared as text and in lower case: the same value in capitals is refused.
  std::ranges::transform(upper.sha256, upper.sha256.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  struct Case {
    std::string name;
    fs::path file;
    update::Manifest release;
    std::string want;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"good", good, m, ""},
      {"one changed byte", bad, m, "the download doesn't match its release's checksum"},
      {"990 of 1000", short_file, m, "the download is 990 bytes, not the 1000 its release says"},
      {"upper-case sha256", good, upper, "the download doesn't match its release's checksum"},
  };
  for (const Case& c : cases) {
    const auto r = update::check_file(c.file, c.release);
    EXPECT_EQ(r ? std::string() : r.error(), c.want) << c.name;
  }
  EXPECT_FALSE(update::check_file(tmp.path / "missing.zip", m));
}

// Surrounding spaces, a leading plus and leading zeros are dropped, so different spellings of a
// version share one folder.
TEST(Staging, VersionFolderName) {
  EXPECT_EQ(update::version_folder_name(" +02.0.1 "), "2.0.1");
  EXPECT_EQ(update::version_folder_name("0.3.0"), "0.3.0");
}

// Runs fetch_and_stage directly and gets its result back, with no Updater to poll. The constructor
// replaces the placeholder size and digest with those of the archive, so a test that changes
// nothing has a matching release.
struct StageRig {
  TempDir tmp;
  FakeSource source;
  std::string bytes = update_test::Zip().copy(update::product_id(), "0.3.0").bytes();
  update::Manifest m = release("0.3.0");
  update::Counter progress = std::make_shared<std::atomic<std::uint64_t>>(0);
  update::Flag cancel = std::make_shared<std::atomic<bool>>(false);
  fs::path folder = tmp.path / "Updates" / "0.3.0";
  StageRig() {
    m.size = bytes.size();
    m.sha256 = sha256_of(bytes, tmp);
  }
  auto stage() { return update::fetch_and_stage(source, m, folder, progress, cancel, std::nullopt); }
};

TEST(Staging, AReusedArchiveNeedsNoRequest) {
  StageRig r;
  fs::create_directories(r.folder);
  // Placed under the final name, where staging looks before it downloads.
  std::ofstream(r.folder / "Velmora.zip", std::ios::binary) << r.bytes;
  const auto got = r.stage();
  EXPECT_EQ(r.source.downloads.load(), 0);
  // Progress goes straight to the full size although nothing was fetched.
  EXPECT_EQ(r.progress->load(), r.bytes.size());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, r.folder / "unpacked" / "Velmora");
}

// The download is written to a .part name and takes its final name only once it is complete and
// checked. The version folder and the unpacked folder are open to their owner alone.
TEST(Staging, ADownloadedArchiveIsCheckedAndRenamed) {
  StageRig r;
  fs::path written;
  r.source.on_download = [&](const fs::path& dest, const update::Counter& p, const update::Flag&) {
    written = dest;
    std::ofstream(dest, std::ios::binary) << r.bytes;
    p->fetch_add(r.bytes.size());
    return std::expected<void, std::string>();
  };
  const auto got = r.stage();
  EXPECT_EQ(written, r.folder / "Velmora.zip.part");
  EXPECT_TRUE(fs::exists(r.folder / "Velmora.zip"));
  EXPECT_FALSE(fs::exists(r.folder / "Velmora.zip.part"));
  EXPECT_EQ(fs::status(r.folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(r.folder / "unpacked").permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(fs::status(*got / "bin" / "velmora").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

TEST(Staging, RefusalsTable) {
  struct Case {
    std::string name;
    std::function<void(StageRig&)> setup;
    std::string want;
    bool part_left;
  };
  const std::vector<Case> cases = {
      {"not on the download base",
       [](StageRig& r) { r.m.url = "https://elsewhere.example/download/0.3.0/Velmora.zip"; },
       "the release isn't on velmora.example", false},
      {"cancelled",
       [](StageRig& r) {
         r.source.on_download = [](const fs::path& dest, const update::Counter&, const update::Flag&) {
           std::ofstream(dest) << "part";
           return std::expected<void, std::string>(std::unexpected("cancelled"));
         };
       },
       "cancelled", true},
      {"a short archive",
       [](StageRig& r) {
         // Capturing the rig by reference is fine, as the source that keeps this function is a
         // member of it.
         r.source.on_download = [&r](const fs::path& dest, const update::Counter&, const update::Flag&) {
           std::ofstream(dest, std::ios::binary) << r.bytes.substr(10);
           return std::expected<void, std::string>();
         };
       },
       "the download is " + std::to_string(StageRig().bytes.size() - 10) + " bytes, not the " +
           std::to_string(StageRig().bytes.size()) + " its release says",
       true},
  };
  for (const Case& c : cases) {
    StageRig r;
    c.setup(r);
    const auto got = r.stage();
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error(), c.want) << c.name;
    EXPECT_EQ(fs::exists(r.folder / "Velmora.zip.part"), c.part_left) << c.name;
    EXPECT_FALSE(fs::exists(r.folder / "Velmora.zip")) << c.name;
  }
}

// Goes through the whole Updater because that is what picks the folder: version 00.3.0 must
// download into 0.3.0.
TEST(Staging, TheVersionFolderIsNamedByTheCanonicalVersion) {
  Rig r;
  fs::path dest;
  r.source->on_download = [&](const fs::path& d, const update::Counter&, const update::Flag&) {
    dest = d;
    return std::expected<void, std::string>(std::unexpected("stop"));
  };
  update::Manifest m = release("00.3.0");
  r.u.download(m);
  ASSERT_TRUE(settle(r.u));
  EXPECT_EQ(dest.parent_path(), r.tmp.path / "Updates" / "0.3.0");
}

}  // namespace
