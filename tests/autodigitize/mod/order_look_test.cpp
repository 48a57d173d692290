// Candidate sewing orders of a hand-made four-colour logo and of the objects
// made from analysed artwork, drawn for a person to judge when
// VELMORA_LOOK_DIR names a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <set>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/made.hpp"
#include "autodigitize/mod/order_fixture.hpp"
#include "autodigitize/mod/order_passes.hpp"
#include "autodigitize/mod/order_picture.hpp"
#include "support/artwork.hpp"

namespace {

using namespace autodigitize;
using order_test::Maker;
using geom::Pt;

// A ring of n points round (cx, cy).
std::vector<Pt> circle(double cx, double cy, double r, int n = 32) {
  std::vector<Pt> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

std::size_t area(Maker& m, std::vector<Pt> ring, std::size_t colour, std::size_t region) {
  auto obj = new_object(m.design, design::Area{{design::geometry::corners(ring)}}, design::params::Style::Tatami,
                        colour);
  return m.add(std::move(obj), region);
}

// Navy shield in two touching halves; a gold bar over it and a gold T (stem,
// then its bar); three red dots; black run lines below. Fills first, as the
// build lists them.
void logo(Maker& m) {
  m.design.threads = {{"Navy", {20, 40, 100}, "", "", 0},
                      {"Gold", {230, 170, 30}, "", "", 0},
                      {"Red", {200, 30, 40}, "", "", 0},
                      {"Black", {20, 20, 20}, "", "", 0}};
  area(m, {{0, 0}, {20, 0}, {20, 30}, {10, 40}, {0, 30}}, 0, 0);
  area(m, {{20.2, 0}, {40, 0}, {40, 30}, {30, 40}, {20.2, 30}}, 0, 1);
  for (int i = 0; i < 3; ++i) area(m, circle(8 + 12.0 * i, 8, 3), 2, 10 + static_cast<std::size_t>(i));
  m.bar(2, 38, 20, 3, 1, 2);
  const auto stem = m.column({{55, 5}, {55, 38}}, {{59, 5}, {59, 38}}, 1, 3);
  const auto top = m.bar(45, 69, 5, 4, 1, 3);
  m.made[top].after = {m.made[stem].object.id};
  for (int i = 0; i < 3; ++i) m.path({{0, 48.0 + 4 * i}, {40, 48.0 + 4 * i}}, 3, 4);
  m.path({{45, 48}, {69, 48}, {69, 56}, {45, 56}}, 3, 5);
}

TEST(OrderLook, LogoCandidatesAreDrawn) {
  Maker m;
  logo(m);
  const auto threads = m.design.threads;
  const design::params::Sewing sewing;
  const auto got = group_by_thread(std::move(m.made), nullptr, sewing.trim_len);
  ASSERT_TRUE(got);
  for (std::size_t i = 0; i < got->candidates.size(); ++i) {
    const auto img = order_picture::candidate_picture(got->candidates[i], threads, sewing);
    EXPECT_EQ(img.width, 1000u);
    EXPECT_GT(img.height, 500u);
    order_picture::save_for_look(img, "order_logo_" + std::to_string(i));
  }
}

// The candidates of the objects made from the artwork, each drawn; every
// candidate holds every made object once.
void order_made(const imageio::Image& img, const std::string& name) {
  const AutoOpts o = AutoOpts::for_preset(Preset::Logo);
  const auto a = analyze(img, o, nullptr, [](float) { return true; });
  ASSERT_TRUE(a);
  auto r = test_made::make_all(*a, o, [](float) { return true; });
  ASSERT_TRUE(r.done);
  lettering::FontCache fonts;
  std::multiset<std::uint64_t> ids;
  for (auto& m : r.made) {
    ids.insert(m.object.id);
    if (m.object.blocks) continue;
    auto [blocks, outline] = stitch::generate(m.object, fonts);
    m.object.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
    m.object.outline = std::make_shared<const design::OutlineList>(std::move(outline));
  }
  const auto grouping = group_by_thread(std::move(r.made), nullptr, r.design.sewing.trim_len);
  ASSERT_TRUE(grouping);
  const auto* got = &grouping->candidates;
  ASSERT_GE(got->size(), 1u);
  ASSERT_LE(got->size(), 10u);
  for (std::size_t i = 0; i < got->size(); ++i) {
    std::multiset<std::uint64_t> seen;
    for (const auto& obj : (*got)[i]) seen.insert(obj.id);
    EXPECT_EQ(seen, ids) << name << " candidate " << i;
    const auto written = order_picture::save_for_look(
        order_picture::candidate_picture((*got)[i], r.design.threads, r.design.sewing),
        "order_" + name + "_" + std::to_string(i));
    if (written.empty()) continue;
    std::printf("%s\n", written.c_str());
    const auto arrivals = order_picture::arrivals_of((*got)[i], r.design.threads, r.design.sewing);
    for (std::size_t k = 0; k < (*got)[i].size(); ++k) {
      const auto& obj = (*got)[i][k];
      const auto& arrival = arrivals[k];
      std::printf("  %zu %s colour %zu%s%s%s\n", k + 1, obj.name.c_str(), obj.color, obj.seq.entry ? " entry" : "",
                  obj.seq.branch ? " branch" : "",
                  !arrival ? "" : arrival->color_change ? ", colour change" : arrival->trims ? ", trim" : "");
    }
  }
}

TEST(OrderLook, CandidatesOfTheDrawnLogoHoldEveryMadeObject) { order_made(test_art::logo(600, 90.0), "drawn_logo"); }

// With VELMORA_LOOK_DIR and VELMORA_LOOK_IMAGES (paths joined by ':') set,
// draws the candidates of each image's made objects.
TEST(OrderLook, CandidatesOfNamedArtworkAreDrawn) {
  const char* images = std::getenv("VELMORA_LOOK_IMAGES");
  if (!images || !std::getenv("VELMORA_LOOK_DIR")) GTEST_SKIP() << "no artwork named to look at";
  const std::string list = images;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::filesystem::path path = list.substr(start, end - start);
    start = end + 1;
    const auto img = imageio::load(path);
    ASSERT_TRUE(img) << path;
    order_made(*img, path.stem().string());
  }
}

}  // namespace
