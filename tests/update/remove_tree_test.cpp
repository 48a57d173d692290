/*
 * Builds small trees with links and locked folders, removes them through an open folder
 * descriptor, and checks that nothing outside was touched. A test opens the parent, lists its
 * children as name and type, and passes one of them with the parent's descriptor to the removal.
 * The type is a hint from the directory listing which some file systems leave unknown, so the
 * table is run with and without it. Links must be removed as links and not followed, whichever way
 * their kind was found.
 */
#include "update/remove_tree.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// A folder outside the removed entry that links inside it point at.
struct Outside {
  // The file lies two levels down, so a removal that followed a link into this folder and emptied
  // it would be noticed by the file being gone.
  fs::path dir, file;
  explicit Outside(const fs::path& root) : dir(root / "outside"), file(root / "outside" / "keep" / "file") {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
};

struct Case {
  const char* what;
  std::function<void(const fs::path& entry, const Outside& out)> make;
};

// Each case builds the entry "e" and removes it, once as listed and once as a
// file system that gives no types lists it: the entry is gone, and what its
// links point at is whole.
TEST(RemoveTree, Table) {
  const Case cases[] = {
      {"a file", [](const fs::path& e, const Outside&) { std::ofstream(e) << "x"; }},
      {"a link to an outside folder", [](const fs::path& e, const Outside& o) { fs::create_directory_symlink(o.dir, e); }},
      {"a dangling link", [](const fs::path& e, const Outside&) { fs::create_symlink("nowhere", e); }},
      {"a folder with nested links out",
       [](const fs::path& e, const Outside& o) {
         fs::create_directories(e / "unpacked" / "Velmora" / "bin");
         fs::create_directory_symlink(o.dir, e / "unpacked" / "Velmora" / "share");
         fs::create_symlink(o.file, e / "unpacked" / "Velmora" / "bin" / "velmora");
         // Seen from e/unpacked/Velmora, the four steps up pass unpacked, e and Updates and end at
         // the temporary root. A walk that followed this link would reach its own start and the
         // outside folder.
         fs::create_directory_symlink("../../../..", e / "unpacked" / "Velmora" / "up");
       }},
      {"a folder holding folders its owner can't read or change",
       [](const fs::path& e, const Outside&) {
         fs::create_directories(e / "unreadable" / "inner");
         std::ofstream(e / "unreadable" / "inner" / "file") << "x";
         fs::create_directories(e / "read-only");
         std::ofstream(e / "read-only" / "file") << "x";
         // The inner folder has to be locked first: once the outer one has no permissions, an
         // ordinary user can't reach inner to change it.
         fs::permissions(e / "unreadable" / "inner", fs::perms::none);
         fs::permissions(e / "unreadable", fs::perms::none);
         fs::permissions(e / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
       }},
  };
  for (const Case& c : cases) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(typed ? "typed" : "untyped");
      TempDir tmp;
      const Outside out(tmp.path);
      const fs::path parent = tmp.path / "Updates";
      fs::create_directories(parent);
      c.make(parent / "e", out);
      const update::OpenFolder dir = update::open_folder(parent);
      ASSERT_GE(dir.fd, 0);
      auto listed = update::children(dir.fd);
      ASSERT_EQ(listed.size(), 1u) << c.what;
      // Overwrites the type the listing gave, so the removal has to find out for itself whether
      // the entry is a folder or a link.
      if (!typed) listed[0].type = DT_UNKNOWN;
      EXPECT_TRUE(update::remove_tree(dir.fd, listed[0])) << c.what;
      // symlink_status looks at the entry itself. A plain exists follows links and would call a
      // dangling link that was left behind gone.
      EXPECT_FALSE(fs::exists(fs::symlink_status(parent / "e"))) << c.what;
      EXPECT_TRUE(fs::exists(out.file)) << c.what;
      EXPECT_TRUE(fs::is_empty(parent)) << c.what;
    }
  }
}

TEST(RemoveTree, ChildrenListsNamesAndTypesWithoutDots) {
  TempDir tmp;
  fs::create_directories(tmp.path / "folder");
  std::ofstream(tmp.path / "file") << "x";
  fs::create_directory_symlink(tmp.path / "folder", tmp.path / "link");
  const update::OpenFolder dir = update::open_folder(tmp.path);
  auto listed = update::children(dir.fd);
  // A folder is listed in no fixed order; sorted by name, the indexes below are file, folder,
  // link.
  std::ranges::sort(listed, {}, &update::Child::name);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, "file");
  EXPECT_EQ(listed[1].name, "folder");
  EXPECT_EQ(listed[2].name, "link");
  EXPECT_FALSE(update::is_folder(dir.fd, listed[0]));
  EXPECT_TRUE(update::is_folder(dir.fd, listed[1]));
  EXPECT_FALSE(update::is_folder(dir.fd, listed[2]));
  // With no type given, the name has to be looked up without following it, or this link to a
  // folder would count as a folder.
  EXPECT_FALSE(update::is_folder(dir.fd, {"link", DT_UNKNOWN}));
  EXPECT_TRUE(update::is_folder(dir.fd, {"folder", DT_UNKNOWN}));
  EXPECT_LT(update::open_folder(tmp.path / "missing").fd, 0);
}

}  // namespace
