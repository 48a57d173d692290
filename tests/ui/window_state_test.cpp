// The window state kept in the data folder: read only from a regular file and
// without blocking, written without following a link out of the folder.
#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"
#include "ui/harness.hpp"

namespace {

namespace fs = std::filesystem;

constexpr float DEFAULT_X = 50, DEFAULT_Y = 60;

// One frame with a window that keeps its place between runs; its position.
ImVec2 kept_window_frame(uitest::Harness& h) {
  ui::begin_frame(&h.input);
  ImGui::SetNextWindowPos(ImVec2(DEFAULT_X, DEFAULT_Y), ImGuiCond_FirstUseEver);
  ImGui::Begin("Kept");
  const ImVec2 at = ImGui::GetWindowPos();
  ImGui::End();
  ui::end_frame();
  return at;
}

ImVec2 first_position(const fs::path& state_dir) {
  uitest::Harness h(state_dir);
  return kept_window_frame(h);
}

TEST(WindowState, IsWrittenWhenTheContextEndsAndReadInTheNextRun) {
  test_support::TempDir tmp;
  first_position(tmp.path);
  EXPECT_NE(test_support::slurp(tmp.path / ui::STATE_FILE).find("[Window][Kept]\nPos=50,60\n"), std::string::npos);
  tmp.write(ui::STATE_FILE, "[Window][Kept]\nPos=70,80\nSize=200,100\n");
  const ImVec2 at = first_position(tmp.path);
  EXPECT_EQ(at.x, 70);
  EXPECT_EQ(at.y, 80);
}

// A FIFO once kept the first frame waiting for a writer for ever.
TEST(WindowState, AStateFileThatIsNoRegularFileGivesTheDefaultsAtOnce) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& f) { fs::create_directory(f); }},
      {"link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"over the size cap", [](const fs::path& f) {
         std::string big = "[Window][Kept]\nPos=70,80\n";
         big.resize(2 << 20, '\n');
         std::ofstream(f, std::ios::binary) << big;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir tmp;
    c.make(tmp.path / ui::STATE_FILE);
    const ImVec2 at = first_position(tmp.path);
    EXPECT_EQ(at.x, DEFAULT_X);
    EXPECT_EQ(at.y, DEFAULT_Y);
  }
}

// The toolkit sized a table's saved state by the count in its header: a
// negative or huge count crashed every start until the file was deleted.
TEST(WindowState, ATableClaimingImpossibleColumnsIsLeftOutAndTheRestKept) {
  for (const char* table : {"[Table][0x00000001,-5]", "[Table][0x00000001,2000000000]",
                            "[Table][0x00000001,65]\nColumn 64 Width=3", "[Table]x[0x00000001,0]"}) {
    SCOPED_TRACE(table);
    test_support::TempDir tmp;
    tmp.write(ui::STATE_FILE, std::string(table) + "\n[Window][Kept]\nPos=70,80\n");
    const ImVec2 at = first_position(tmp.path);
    EXPECT_EQ(at.x, 70);
    EXPECT_EQ(at.y, 80);
  }
}

// A link in the data folder once had the state written over the file it named.
TEST(WindowState, ALinkInItsPlaceIsReplacedAndItsTargetLeftAlone) {
  test_support::TempDir tmp;
  const fs::path mine = tmp.write("notes.txt", "my notes\n");
  const fs::path data = tmp.path / "data";
  fs::create_directory(data);
  fs::create_symlink(mine, data / ui::STATE_FILE);
  first_position(data);
  EXPECT_EQ(test_support::slurp(mine), "my notes\n");
  EXPECT_FALSE(fs::is_symlink(data / ui::STATE_FILE));
  EXPECT_NE(test_support::slurp(data / ui::STATE_FILE).find("[Window][Kept]"), std::string::npos);
}

}  // namespace
