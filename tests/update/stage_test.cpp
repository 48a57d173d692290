// Unpacking and checking a downloaded release, the start-up tidy, and the
// whole road from a signed feed to a staged copy over HTTP.
#include "update/stage.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "support/temp_dir.hpp"
#include "update/fake_source.hpp"
#include "update/http_server.hpp"
#include "update/install.hpp"
#include "update/signer.hpp"
#include "update/small_disk.hpp"
#include "update/updater.hpp"
#include "update/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using update_test::Zip;

// Describes exactly the given archive, with its true size and checksum. Download checks therefore
// pass, and a test fails only for what is inside the archive.
update::Manifest release_of(const std::string& bytes, const TempDir& tmp, std::string version = "0.3.0") {
  update::Manifest m;
  m.version = version;
  m.channel = "stable";
  m.platform = update::platform();
  m.url = update::download_base() + version + "/Velmora.zip";
  m.size = bytes.size();
  // The checksum is taken from a file, so the bytes are first written to one. It lies in the
  // temporary root, outside Updates, where it can't be mistaken for part of a release.
  m.sha256 = *update::sha256_file(tmp.write("sum-" + version, bytes));
  return m;
}

// Holds the temporary folder and the version folder for one staging. tmp has to be declared before
// folder, as members are set up in that order and folder is built from tmp's path.
struct Staged {
  TempDir tmp;
  fs::path folder = tmp.path / "Updates" / "0.3.0";
  // Puts the archive where a finished download would lie, under the last part of the manifest's
  // address, then runs the staging on it. The source is a fake with nothing set up, so a result
  // can come only from the archive already there.
  std::expected<fs::path, std::string> run(const Zip& zip) {
    const std::string bytes = zip.bytes();
    fs::create_directories(folder);
    std::ofstream(folder / "Velmora.zip", std::ios::binary) << bytes;  // reused: no download
    update_test::FakeSource none;
    auto progress = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    return update::fetch_and_stage(none, release_of(bytes, tmp), folder, progress, cancel, std::nullopt);
  }
};

TEST(FetchAndStage, ChecksOfTheUnpackedCopyTable) {
  const std::string id = update::product_id();
  struct Case {
    std::string name;
    std::function<void(Zip&)> build;
    std::string want;  // exact, or a prefix ending in "("
  };
  const std::vector<Case> cases = {
      {"wrong top level", [&](Zip& z) { z.copy(id, "0.3.0", "Velmora-0.3.0"); },
       "the download has no Velmora folder in it"},
      {"program not executable",
       [&](Zip& z) {
         // Mode 0644 has no execute bit. The release.json is right, so the program's mode alone
         // makes this copy unacceptable.
         z.folder("Velmora").file("Velmora/bin/velmora", "x", 0644);
         z.file("Velmora/release.json", R"({"id": ")" + id + R"(", "version": "0.3.0"})");
       },
       "the download has no Velmora folder in it"},
      {"version 0.3.1", [&](Zip& z) { z.copy(id, "0.3.1"); }, "the app in the download is version 0.3.1, not 0.3.0"},
      {"no readable id",
       [&](Zip& z) {
         // Here the program is fine and the unreadable release.json is at fault; the id then reads
         // as empty, which is why the message has "" in it.
         z.folder("Velmora").file("Velmora/bin/velmora", "x", 0755);
         z.file("Velmora/release.json", "not json");
       },
       "the app in the download is \"\", not Velmora"},
      {"another product", [&](Zip& z) { z.copy("someone.else", "0.3.0"); },
       "the app in the download is \"someone.else\", not Velmora"},
      {"bin a link to another folder of the archive",
       [&](Zip& z) {
         // A complete copy is put under another top folder, and Velmora/bin links to its bin. The
         // target is inside the archive but outside Velmora, and that is enough to stop the
         // unpacking.
         z.copy(id, "0.3.0", "evil");
         z.folder("Velmora").link("Velmora/bin", "../evil/bin");
         z.file("Velmora/release.json", R"({"id": ")" + id + R"(", "version": "0.3.0"})");
       },
       "the download couldn't be unpacked (the link \"Velmora/bin\" leads out of the folder)"},
      {"bin a link inside the copy",
       [&](Zip& z) {
         // This link stays inside Velmora, so the unpacking itself succeeds. The copy is still
         // refused, since bin has to be a real folder and not a link to one, even with a working
         // program behind it.
         z.folder("Velmora").file("Velmora/lib/bin/velmora", "x", 0755).link("Velmora/bin", "lib/bin");
         z.file("Velmora/release.json", R"({"id": ")" + id + R"(", "version": "0.3.0"})");
       },
       "the download has no Velmora folder in it"},
      {"zip-slip", [&](Zip& z) { z.copy(id, "0.3.0").file("../../escaped", "x"); },
       "the download couldn't be unpacked (\"../../escaped\" leaves the folder)"},
  };
  for (const Case& c : cases) {
    Staged s;
    Zip z;
    c.build(z);
    const auto got = s.run(z);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error(), c.want) << c.name;
    // Where "../../escaped" would land depends on the folder it starts from: from Updates/0.3.0 it
    // is the temporary root, from Updates/0.3.0/unpacked it is Updates. Both places are checked.
    EXPECT_FALSE(fs::exists(s.tmp.path / "escaped")) << c.name;
    EXPECT_FALSE(fs::exists(s.tmp.path / "Updates" / "escaped")) << c.name;
  }
}

TEST(FetchAndStage, AGoodCopyIsStagedAndAnEarlierUnpackingIsReplaced) {
  Staged s;
  // Left from an earlier attempt. If the new archive were unpacked over it, this folder would
  // survive among the new files.
  fs::create_directories(s.folder / "unpacked" / "stale");
  const auto got = s.run(Zip().copy(update::product_id(), "0.3.0"));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, s.folder / "unpacked" / "Velmora");
  EXPECT_FALSE(fs::exists(s.folder / "unpacked" / "stale"));
  EXPECT_NE(fs::status(*got / "bin" / "velmora").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// ---- The start-up tidy ----

TEST(Tidy, Table) {
  TempDir tmp;
  const fs::path u = tmp.path / "Updates";
  auto log = [&](const std::string& version, const std::string& text) {
    fs::create_directories(u / version / "unpacked" / "Velmora");
    std::ofstream(u / version / "install.log") << text;
  };
  log("0.2.0", "installed\n");
  // The outcome is the last line of the log, after whatever the tools printed, and a Windows line
  // ending must not hide it.
  log("0.3.0", "mv: cannot move\nfailed\r\n");
  // This one failed as well, but the message below is about 0.3.0 alone, and this folder is
  // removed.
  log("0.1.0", "failed\n");
  // Logged as installed like 0.2.0, yet this folder must stay while that one goes: the log line by
  // itself doesn't decide the removal.
  log("0.4.0", "installed\n");
  fs::create_directories(u / "junk");
  std::ofstream(u / "stray.txt") << "x";
  fs::create_directories(tmp.path / "outside" / "keep");
  std::ofstream(tmp.path / "outside" / "keep" / "file") << "x";
  // Two links with version names, one higher and one lower than the real folders. Both must
  // remain, as a link is not a folder the stager made.
  fs::create_directory_symlink(tmp.path / "outside", u / "0.5.0");
  fs::create_directory_symlink(tmp.path / "outside", u / "0.0.1");
  // This link sits inside a folder that does get removed. The link goes with it, but the outside
  // file checked further down must not.
  fs::create_directory_symlink(tmp.path / "outside", u / "0.2.0" / "unpacked" / "Velmora" / "share");

  auto up = update::Updater::with(std::make_shared<update_test::FakeSource>(), {}, "stable", update::platform(), u, {});
  up.tidy();
  // Checked with ASSERT, as std::get below throws when the state is another one.
  ASSERT_TRUE(std::holds_alternative<update::state::Failed>(up.state));
  EXPECT_EQ(std::get<update::state::Failed>(up.state).message,
            "Velmora 0.3.0 is downloaded, but it couldn't be put in place of this version. Click Show in folder, then "
            "move the new Velmora folder into the place of this one.");
  EXPECT_TRUE(up.show_dialog);
  // The unpacked copy is kept and its path handed on, so the user can move it by hand as the
  // message says.
  EXPECT_EQ(up.manual_copy, u / "0.3.0" / "unpacked" / "Velmora");
  EXPECT_FALSE(fs::exists(u / "0.3.0" / "install.log"));
  EXPECT_TRUE(fs::exists(u / "0.3.0" / "unpacked" / "Velmora"));
  // Looks at the entry itself, so a link left under one of these names would count as still there.
  for (const char* gone : {"0.2.0", "0.1.0"}) EXPECT_FALSE(fs::exists(fs::symlink_status(u / gone))) << gone;
  // What the stager never makes is left alone, links included.
  for (const char* kept : {"junk", "stray.txt", "0.5.0", "0.0.1"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(u / kept))) << kept;
  }
  EXPECT_TRUE(fs::exists(u / "0.4.0"));
  EXPECT_TRUE(fs::exists(tmp.path / "outside" / "keep" / "file"));
  // The log is gone, so the next start says nothing.
  auto next = update::Updater::with(std::make_shared<update_test::FakeSource>(), {}, "stable", update::platform(), u, {});
  next.tidy();
  EXPECT_TRUE(std::holds_alternative<update::state::Idle>(next.state));
  EXPECT_FALSE(next.show_dialog);
  // No folder yet: nothing at all.
  auto fresh = update::Updater::with(nullptr, {}, "stable", update::platform(), tmp.path / "none", {});
  fresh.tidy();
  EXPECT_TRUE(std::holds_alternative<update::state::Idle>(fresh.state));
}

// A data folder whose "Updates" is a link to a user's folder, or a folder of
// the user's own: a start deletes nothing of the user's, only what the
// stager makes in a version folder.
TEST(Tidy, LeavesTheUsersFilesAlone) {
  TempDir tmp;
  const fs::path user = tmp.path / "Documents";
  // Mixes things of the user's with things of the stager's. 0.1.0 has a version name but holds a
  // user's file, 0.0.2 holds only what a staging leaves behind, and 01.0.0 isn't a proper version
  // because of its leading zero.
  auto fill = [](const fs::path& d) {
    fs::create_directories(d / "photos");
    std::ofstream(d / "notes.txt") << "x";
    std::ofstream(d / "photos" / "a.jpg") << "x";
    fs::create_directories(d / "0.1.0");
    std::ofstream(d / "0.1.0" / "mine.txt") << "x";
    fs::create_directories(d / "0.0.2" / "unpacked" / "Velmora");
    std::ofstream(d / "0.0.2" / "Velmora-0.0.2.zip") << "x";
    std::ofstream(d / "0.0.2" / "Velmora-0.0.2.zip.part") << "x";
    std::ofstream(d / "0.0.2" / "install.log") << "installed\n";
    fs::create_directories(d / "01.0.0");
  };
  fill(user);
  const fs::path linked = tmp.path / "linked-data" / "Updates";
  fs::create_directories(linked.parent_path());
  fs::create_directory_symlink(user, linked);
  auto through_link = update::Updater::with(nullptr, {}, "stable", update::platform(), linked, {});
  through_link.tidy();
  // When Updates itself is a link, even the archive in 0.0.2 stays, although the same folder is
  // removed in the second half of the test.
  for (const char* kept : {"notes.txt", "photos/a.jpg", "0.1.0/mine.txt", "0.0.2/Velmora-0.0.2.zip", "01.0.0"}) {
    EXPECT_TRUE(fs::exists(user / kept)) << kept;
  }
  const fs::path own = tmp.path / "data" / "Updates";
  fill(own);
  auto in_place = update::Updater::with(nullptr, {}, "stable", update::platform(), own, {});
  in_place.tidy();
  for (const char* kept : {"notes.txt", "photos/a.jpg", "0.1.0/mine.txt", "01.0.0"}) EXPECT_TRUE(fs::exists(own / kept)) << kept;
  // In a real Updates folder 0.0.2 holds nothing but the stager's own files, so it goes whole,
  // folder included.
  EXPECT_FALSE(fs::exists(own / "0.0.2"));
}

// A folder 30,000 levels deep (as a signed archive may unpack) is removed
// whole: no depth stops the walk. On a tmpfs, as removing 30,000 folders
// from a busy disk takes a minute and more; where none can be mounted, 1,000
// levels are still far beyond any limit of depth.
TEST(Tidy, RemovesAFolderThirtyThousandLevelsDeep) {
  TempDir tmp;
  // Declared after tmp, so it is unmounted before tmp is destroyed.
  const update_test::SmallDisk disk(tmp.path / "disk", "64m");
  const int levels = disk.error == 0 ? 30'000 : 1'000;
  const fs::path u = (disk.error == 0 ? disk.at : tmp.path) / "Updates";
  fs::create_directories(u / "0.1.0" / "unpacked" / "Velmora");
  // The tree is built through descriptors, one level at a time. As a path, 30,000 levels of "/d"
  // would be 60,000 characters, far over the 4,096 Linux accepts in one call.
  int fd = ::open((u / "0.1.0" / "unpacked" / "Velmora").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << i;
    // The next level is opened relative to the current one, which is then closed at once. So at
    // most two of these descriptors are open together, and the depth doesn't run into the limit on
    // open files.
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0) << i;
    fd = next;
  }
  ::close(::openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ::close(fd);
  auto up = update::Updater::with(nullptr, {}, "stable", update::platform(), u, {});
  up.tidy();
  // Both checks use short paths: the version folder must be gone, and nothing may have been moved
  // aside into Updates on the way.
  EXPECT_FALSE(fs::exists(u / "0.1.0"));
  EXPECT_TRUE(fs::is_empty(u));
}

// ---- From a signed feed to a staged copy ----

TEST(EndToEnd, AFeedAndItsArchiveOverHttpReachReady) {
  TempDir tmp;
  const update_test::Signer signer;
  const std::string zip = Zip().copy(update::product_id(), "0.3.0").bytes();
  const update::Manifest m = release_of(zip, tmp);
  nlohmann::ordered_json payload = update_test::release("0.3.0");
  // The payload's default size and checksum are made up. They are replaced with the archive's real
  // ones before signing, since the token's signature covers the whole payload.
  payload["size"] = m.size;
  payload["sha256"] = m.sha256;
  const std::string feed = nlohmann::json{{"releases", {signer.token(payload.dump())}}}.dump();
  // Plays both the feed and the download server and answers 404 to anything else. It captures feed
  // and zip by reference, so they have to be declared before it and outlive it.
  update_test::Server server([&](const update_test::Request& r) {
    if (r.target.starts_with("/v1/updates?")) return update_test::Reply(200, feed);
    if (r.target == "/download/0.3.0/Velmora.zip") return update_test::Reply(200, zip);
    return update_test::Reply(404, "{}");
  });
  auto https = std::make_shared<update::Https>(std::vector<std::string>{server.base()});
  // The signed address keeps the real download base. Only for fetching is that start swapped for
  // the local server's, which turns it into /download/0.3.0/Velmora.zip, the path answered above.
  https->serve_from = std::pair{update::download_base(), server.base() + "/download/"};
  auto u = update::Updater::with(https, signer.keys(), "stable", update::platform(), tmp.path / "Updates", {});
  // The work goes on in the background, so the state changes only through poll. Up to 2,000 tries
  // with 5 ms between them give it about 10 seconds before the test counts as failed.
  auto settle = [&] {
    for (int i = 0; i < 2000; ++i) {
      if (u.poll("")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  u.check(1);
  ASSERT_TRUE(settle());
  // The download needs the release held by this state, so the feed must have been checked and
  // accepted first.
  ASSERT_TRUE(std::holds_alternative<update::state::Offered>(u.state));
  u.download(std::get<update::state::Offered>(u.state).release);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(std::holds_alternative<update::state::Ready>(u.state))
      << std::get<update::state::Failed>(u.state).message;
  EXPECT_EQ(std::get<update::state::Ready>(u.state).app, tmp.path / "Updates" / "0.3.0" / "unpacked" / "Velmora");
  // The counter must equal the archive's size, so the bytes really came over HTTP and were counted
  // once.
  EXPECT_EQ(u.progress->load(), zip.size());
  // One request for the feed and one for the archive: nothing was retried or asked for twice.
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
