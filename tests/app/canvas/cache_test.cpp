// Canvas painting kept between frames: replays give the triangles a fresh
// painting gives, and edits, zooms and selections repaint.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "app/canvas/cache.hpp"
#include "app/canvas/rules.hpp"
#include "app/canvas_harness.hpp"

namespace {

using design::ManualCmd;
using design::ManualStitch;

// Frames over unchanged inputs until a kept painting is replayed: the first
// settle what is compared and hold, the next records, the last replays.
constexpr int FRAMES_TO_REPLAY = 3 + app::canvas::RECORD_AFTER;

// A draw list as the canvas's window would have it.
struct List {
  ImDrawList dl{ImGui::GetDrawListSharedData()};
  List() {
    dl._ResetForNewFrame();
    dl.Flags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex | ImDrawListFlags_AntiAliasedFill |
               ImDrawListFlags_AllowVtxOffset;
    dl.PushClipRectFullScreen();
    dl.PushTextureID(ImGui::GetIO().Fonts->TexID);
  }
};

// One corner of a painted triangle: position, texture point and colour.
using Corner = std::tuple<float, float, float, float, ImU32>;

// The triangles of a list from its first command on, by their corners.
std::vector<Corner> triangles(const ImDrawList& dl) {
  std::vector<Corner> out;
  for (const ImDrawCmd& c : dl.CmdBuffer) {
    for (unsigned i = 0; i < c.ElemCount; ++i) {
      const ImDrawVert& v = dl.VtxBuffer[static_cast<int>(c.VtxOffset + dl.IdxBuffer[static_cast<int>(c.IdxOffset + i)])];
      out.emplace_back(v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col);
    }
  }
  return out;
}

// Squares in a row: four vertices each.
void squares(ImDrawList* dl, int n) {
  for (int i = 0; i < n; ++i) {
    const auto x = static_cast<float>(i % 500), y = static_cast<float>(i / 500);
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 0.5f, y + 0.5f), IM_COL32(i % 256, 10, 20, 255));
  }
}

TEST(CanvasCache, AReplayGivesThePaintedTrianglesAcrossVertexOffsets) {
  apptest::Harness h(800, 600, apptest::setup_done);
  // Counts of squares: none, a few, and more than 16-bit indices address at once.
  for (const int n : {0, 3, 20000}) {
    SCOPED_TRACE(n);
    List painted, replayed;
    // Something already in the lists, more in the replayed one, so the
    // replay starts at another vertex.
    squares(&painted.dl, 10);
    squares(&replayed.dl, 16000);
    const std::vector<Corner> before = triangles(replayed.dl);
    app::canvas::PaintRecord r;
    r.start(&painted.dl);
    squares(&painted.dl, n);
    r.finish(&painted.dl);
    ASSERT_TRUE(r.ready());
    EXPECT_EQ(r.vertices(), static_cast<std::size_t>(4 * n));
    r.replay(&replayed.dl);
    const std::vector<Corner> all = triangles(replayed.dl), fresh = triangles(painted.dl);
    // The replayed list holds what it had, then the recorded triangles.
    ASSERT_EQ(all.size(), before.size() + 6 * static_cast<std::size_t>(n));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), all.begin()));
    EXPECT_TRUE(std::equal(all.begin() + static_cast<std::ptrdiff_t>(before.size()), all.end(),
                           fresh.end() - 6 * static_cast<std::ptrdiff_t>(n)));
  }
}

TEST(CanvasCache, AListPaintedInPartsGivesItsTrianglesInOrder) {
  apptest::Harness h(800, 600, apptest::setup_done);
  // Three commands under one vertex offset (a clip change between), then
  // more squares than 16-bit indices address at once: later commands start
  // vertex offsets of their own.
  List whole;
  squares(&whole.dl, 30);
  whole.dl.PushClipRect(ImVec2(0, 0), ImVec2(100, 100));
  squares(&whole.dl, 40);
  whole.dl.PopClipRect();
  squares(&whole.dl, 40000);
  const int commands = whole.dl.CmdBuffer.Size;
  ASSERT_GE(commands, 5);
  const std::vector<Corner> want = triangles(whole.dl);
  // Where the list is cut: whole, at each command, and in uneven parts.
  const std::vector<std::vector<int>> cuts = {
      {0, commands}, {0, 1, 2, 3, commands}, {0, 2, commands}, {0, 1, commands - 1, commands}};
  for (const std::vector<int>& cut : cuts) {
    std::vector<Corner> got;
    for (std::size_t k = 0; k + 1 < cut.size(); ++k) {
      ImDrawList part(ImGui::GetDrawListSharedData());
      app::canvas::copy_commands(whole.dl, cut[k], cut[k + 1], part);
      for (int c = 0; c < part.CmdBuffer.Size; ++c) {
        const ImDrawCmd& mine = part.CmdBuffer[c];
        const ImDrawCmd& theirs = whole.dl.CmdBuffer[cut[k] + c];
        EXPECT_EQ(mine.ClipRect.z, theirs.ClipRect.z);
        EXPECT_EQ(mine.GetTexID(), theirs.GetTexID());
      }
      const std::vector<Corner> t = triangles(part);
      got.insert(got.end(), t.begin(), t.end());
    }
    EXPECT_EQ(got, want) << "cut in " << cut.size() - 1 << " parts";
  }
}

TEST(CanvasCache, AMeshDrawnInRangesGivesItsTrianglesInOrder) {
  apptest::Harness h(800, 600, apptest::setup_done);
  app::canvas::Mesh m;
  constexpr int QUADS = 40000;  // past one 16-bit command
  for (int i = 0; i < QUADS; ++i) {
    const auto x = static_cast<float>(i % 400), y = static_cast<float>(i / 400);
    app::canvas::add_square(m, ImVec2(x, y), 0.4f, IM_COL32(i % 256, 5, 9, 255));
  }
  List whole;
  app::canvas::draw_mesh(&whole.dl, m, ImVec2(3, 4));
  const std::vector<Corner> want = triangles(whole.dl);
  for (const std::size_t step : {std::size_t{7}, std::size_t{16000}, std::size_t{25000}, std::size_t{QUADS}}) {
    std::vector<Corner> got;
    for (std::size_t from = 0; from < m.quads(); from += step) {
      List part;
      app::canvas::draw_mesh(&part.dl, m, ImVec2(3, 4), from, from + step);
      const std::vector<Corner> t = triangles(part.dl);
      got.insert(got.end(), t.begin(), t.end());
    }
    EXPECT_EQ(got, want) << "ranges of " << step;
  }
}

TEST(CanvasCache, APainterThatClipsIsNotKept) {
  apptest::Harness h(800, 600, apptest::setup_done);
  List l;
  app::canvas::PaintRecord r;
  r.start(&l.dl);
  squares(&l.dl, 2);
  l.dl.PushClipRect(ImVec2(0, 0), ImVec2(10, 10));
  squares(&l.dl, 2);
  l.dl.PopClipRect();
  r.finish(&l.dl);
  EXPECT_FALSE(r.ready());
}

// A stitch object of rows of points on the canvas.
struct Rows : apptest::Canvas {
  std::uint64_t id = 0;
  explicit Rows(std::size_t points) {
    design::Stitches s;
    for (std::size_t i = 0; i < points; ++i) {
      const double x = static_cast<double>(i % 50) * 0.8 - 20, y = static_cast<double>(i / 50) * 0.5 - 20;
      s.pts.push_back({{x, y}, i % 50 == 0 ? ManualCmd::Jump : ManualCmd::Stitch});
    }
    id = app->design.add(s, design::params::Style::Run, 0);
    app->tool = app::Tool::Stitches;
    app->selection = {id};
    settle();
  }
  std::vector<ManualStitch>& pts() { return app->design.find(id)->shape.get_if<design::Stitches>()->pts; }
};

TEST(CanvasCache, TheStitchesToolsMarksFollowEditsZoomsAndTheSelection) {
  // Few points get large dots, many get small ones.
  for (const std::size_t points : {200, 4000}) {
    SCOPED_TRACE(points);
    Rows r(points);
    app::App& a = *r.app;
    app::canvas::View v = a.view();
    std::vector<Corner> last;
    // Each step changes what the marks show; the kept painting must follow.
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"first frame", [] {}},
        {"one point moved", [&] { r.pts()[60].p.x += 1.5; }},
        {"zoomed", [&] { v.zoom *= 1.25f; }},
        {"panned", [&] { v.origin.x += 7; }},
        {"selected", [&] { a.stitch_selection = {3, 60}; }},
        {"a stitch made a jump", [&] { r.pts()[61].cmd = ManualCmd::Jump; }},
        {"a trim added", [&] { r.pts()[70].cmd = ManualCmd::Trim; }},
    };
    for (const auto& [name, change] : steps) {
      SCOPED_TRACE(name);
      change();
      List fresh;
      app::canvas::paint_stitch_list(&fresh.dl, v, r.pts(), a.stitch_selection);
      const std::vector<Corner> now = triangles(fresh.dl);
      EXPECT_NE(now, last);
      // Frames painted directly, recorded, then replayed all show the change.
      for (int frame = 0; frame < FRAMES_TO_REPLAY; ++frame) {
        List kept;
        a.paint_stitch_marks(&kept.dl, v);
        EXPECT_EQ(triangles(kept.dl), now) << frame;
      }
      last = now;
    }
  }
}

TEST(CanvasCache, TheOutlineOfALargeObjectFollowsAnEditAndAZoom) {
  Rows r(3000);
  app::App& a = *r.app;
  app::canvas::View v = a.view();
  const ui::theme::Rgba white{255, 255, 255, 255};
  // A copy of the object under another id paints afresh what the kept one should show.
  auto fresh = [&] {
    design::EmbObject copy = *a.design.find(r.id);
    copy.id = a.design.next_id++;
    a.design.objects.push_back(copy);
    List l;
    a.stroke_paths(&l.dl, v, copy.id, 1, white);
    a.design.objects.pop_back();
    return triangles(l.dl);
  };
  // Frames painted directly, recorded, then replayed all show the same.
  auto kept = [&] {
    std::vector<std::vector<Corner>> frames;
    for (int frame = 0; frame < FRAMES_TO_REPLAY; ++frame) {
      List l;
      a.stroke_paths(&l.dl, v, r.id, 1, white);
      frames.push_back(triangles(l.dl));
    }
    for (const auto& f : frames) EXPECT_EQ(f, frames.front());
    return frames.front();
  };
  const std::vector<Corner> first = kept();
  EXPECT_EQ(kept(), first);
  EXPECT_EQ(first, fresh());
  r.pts()[100].p.y += 2;
  const std::vector<Corner> edited = kept();
  EXPECT_NE(edited, first);
  EXPECT_EQ(edited, fresh());
  v.zoom *= 2;
  const std::vector<Corner> zoomed = kept();
  EXPECT_NE(zoomed, edited);
  EXPECT_EQ(zoomed, fresh());
}

TEST(CanvasCache, ALongRunIsStrokedWithTrianglesOfItsOwnPoints) {
  apptest::Canvas c;
  app::App& a = *c.app;
  // One run of stitches back and forth in rows, more points than one
  // polyline's 16-bit indices could reach.
  constexpr std::size_t POINTS = 30000, PER_ROW = 400;
  design::Stitches s;
  for (std::size_t i = 0; i < POINTS; ++i) {
    const std::size_t row = i / PER_ROW, col = i % PER_ROW;
    const double x = static_cast<double>(row % 2 == 0 ? col : PER_ROW - 1 - col) * 0.1 - 20;
    s.pts.push_back({{x, static_cast<double>(row) * 0.5 - 20}, ManualCmd::Stitch});
  }
  const std::uint64_t id = a.design.add(s, design::params::Style::Run, 0);
  const app::canvas::View v = a.view();
  const float width = 2.5f;
  List l;
  a.stroke_paths(&l.dl, v, id, width, {0, 0, 0, 255});
  const std::vector<Corner> t = triangles(l.dl);
  ASSERT_GE(t.size(), 3 * POINTS);
  // Each triangle joins corners of neighbouring points: a wrapped index
  // would join points rows apart.
  const float reach = 0.5f * v.zoom + 2 * width;
  float longest = 0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    for (const auto& [p, q] : {std::pair{t[i], t[i + 1]}, {t[i + 1], t[i + 2]}, {t[i], t[i + 2]}}) {
      longest = std::max(longest, std::hypot(std::get<0>(p) - std::get<0>(q), std::get<1>(p) - std::get<1>(q)));
    }
  }
  EXPECT_LT(longest, reach);
}

// The stitch layer without a window: the kept meshes, moved to the view, give
// what fresh meshes of the same view give (the plan stays on the canvas,
// where the two hold the same quads), through pans near and far, edits
// of the plan, zooms and toggles.
TEST(CanvasCache, TheStitchLayerFollowsPansEditsZoomsAndToggles) {
  using stitch::Cmd;
  apptest::Harness h(800, 600, apptest::setup_done);
  stitch::Pattern p;
  for (int i = 0; i < 40; ++i) p.stitches.push_back({(i % 2) * 300 - 150, i * 5 - 100, Cmd::Stitch});
  p.stitches.push_back({0, 0, Cmd::ColorChange});
  for (int i = 0; i < 10; ++i) p.stitches.push_back({i * 25, 100, Cmd::Stitch});
  p.colors = {{{200, 30, 40}, ""}, {{20, 90, 200}, ""}};
  app::canvas::StitchView v;
  v.origin = ImVec2(400, 300);
  v.zoom = 4;
  v.canvas_min = ImVec2(0, 0);
  v.canvas_max = ImVec2(800, 600);
  v.merge_below = 1;
  struct Step {
    const char* what;
    void (*change)(stitch::Pattern&, app::canvas::StitchView&);
  };
  const Step steps[] = {
      {"the first frame", [](stitch::Pattern&, app::canvas::StitchView&) {}},
      {"a short pan", [](stitch::Pattern&, app::canvas::StitchView& sv) { sv.origin.x += 30; }},
      {"a pan far off", [](stitch::Pattern&, app::canvas::StitchView& sv) { sv.origin.x += 5000; }},
      {"and back", [](stitch::Pattern&, app::canvas::StitchView& sv) { sv.origin.x -= 5000; }},
      {"a stitch moved", [](stitch::Pattern& q, app::canvas::StitchView&) { q.stitches[3].x += 40; }},
      {"a thread recoloured", [](stitch::Pattern& q, app::canvas::StitchView&) { q.colors[1].rgb = {0, 160, 60}; }},
      {"a zoom", [](stitch::Pattern&, app::canvas::StitchView& sv) { sv.zoom = 12; }},
      {"jumps and stages", [](stitch::Pattern&, app::canvas::StitchView& sv) { sv.shading = true; }},
      {"the simulation", [](stitch::Pattern&, app::canvas::StitchView& sv) { sv.limit = 20; }},
  };
  for (const Step& s : steps) {
    s.change(p, v);
    List kept, fresh;
    app::canvas::paint_stitch_layer(&kept.dl, p, v, true, true);
    app::canvas::Mesh m;
    app::canvas::stitch_mesh(p, v, m);
    app::canvas::needle_mesh(p, v, m);
    app::canvas::draw_mesh(&fresh.dl, m);
    const std::vector<Corner> got = triangles(kept.dl), want = triangles(fresh.dl);
    ASSERT_EQ(got.size(), want.size()) << s.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(std::get<0>(got[i]), std::get<0>(want[i]), 1e-3) << s.what << " corner " << i;
      EXPECT_NEAR(std::get<1>(got[i]), std::get<1>(want[i]), 1e-3) << s.what << " corner " << i;
      EXPECT_EQ(std::get<4>(got[i]), std::get<4>(want[i])) << s.what << " corner " << i;
    }
  }
}

}  // namespace
