// Candidate sewing orders of a hand-made four-colour logo, drawn for a person
// to judge when VELMORA_LOOK_DIR names a folder.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "autodigitize/mod/order_fixture.hpp"
#include "autodigitize/mod/order_passes.hpp"
#include "autodigitize/mod/order_picture.hpp"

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
  for (std::size_t i = 0; i < got->size(); ++i) {
    const auto img = order_picture::candidate_picture((*got)[i], threads, sewing);
    EXPECT_EQ(img.width, 1000u);
    EXPECT_GT(img.height, 500u);
    order_picture::save_for_look(img, "order_logo_" + std::to_string(i));
  }
}

}  // namespace
