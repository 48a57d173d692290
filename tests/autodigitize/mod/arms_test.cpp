/*
 * Paints arms pixel by pixel beside a square body and checks the verdict of arm_is_real. Each test
 * draws one arm into a fresh Scene from a predicate: a plain bar must pass, and every shape in a
 * table must fail.
 */
#include <gtest/gtest.h>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/raster/raster.hpp"
#include "support/masks.hpp"

namespace {

using namespace autodigitize;

// A body square of side 40 at (10, 10) and an arm drawn by the caller; the
// body mask is the square alone, the arm its own pixels.
struct Scene {
  static constexpr std::size_t SIZE = 120;
  raster::Mask body = raster::Mask::sized(SIZE, SIZE);
  std::vector<std::uint32_t> arm;
  Scene() {
    for (std::size_t y = 10; y < 50; ++y)
      for (std::size_t x = 10; x < 50; ++x) body.set(x, y, true);
  }
  // Arm pixels where inside(x, y) holds, outside the body.
  template <class F>
  void draw(F inside) {
    // Predicates see pixel centres, so x >= 50 && x < 100 takes exactly columns 50 to 99.
    for (std::size_t y = 0; y < SIZE; ++y)
      for (std::size_t x = 0; x < SIZE; ++x)
        if (!body.at(x, y) && inside(double(x) + 0.5, double(y) + 0.5)) arm.push_back(std::uint32_t(y * SIZE + x));
  }
  bool real(float r = 6.0f, double s = 10.0) const { return arm_is_real(arm, SIZE, body, r, s); }
};

TEST(ArmIsReal, TakesABarStickingOutOfItsBody) {
  Scene sc;
  sc.draw([](double x, double y) { return x >= 50 && x < 100 && y >= 25 && y < 33; });  // 50 × 8 px
  EXPECT_TRUE(sc.real());
}

TEST(ArmIsReal, RefusesEachWayAnArmIsNotReal) {
  struct Case {
    const char* what;
    std::function<bool(double, double)> inside;
    float r;
  };
  // The first case is the accepted bar with a larger r: its 400 px are under 0.6 · 30² = 540.
  const std::vector<Case> cases = {
      {"area below 0.6 r²", [](double x, double y) { return x >= 50 && x < 100 && y >= 25 && y < 33; }, 30.0f},
      {"two contacts: a bridge", [](double x, double y) {
         // Both prongs meet the body's right edge, at rows 12–17 and 42–47; the upright at x = 94
         // joins them.
         return (x >= 50 && x < 100 && y >= 12 && y < 18) || (x >= 94 && x < 100 && y >= 12 && y < 48) ||
                (x >= 50 && x < 100 && y >= 42 && y < 48);
       }, 6.0f},
      {"not attached", [](double x, double y) { return x >= 60 && x < 110 && y >= 25 && y < 33; }, 6.0f},
      {"shorter than 2 mm", [](double x, double y) { return x >= 50 && x < 68 && y >= 27 && y < 33; }, 2.0f},
      {"less than three times as long as wide", [](double x, double y) {
         // 30 × 30 px is 3 mm long at s = 10, so length alone would pass.
         return x >= 50 && x < 80 && y >= 15 && y < 45;
       }, 6.0f},
      {"a tapering spike", [](double x, double y) {
         const double t = (x - 50) / 60.0;  // 0 at the body, 1 at the tip
         // The full width shrinks from 20 px at the body to 0 at x = 110.
         return x >= 50 && t < 1 && std::abs(y - 30) < 10 * (1 - t);
       }, 6.0f},
      {"no pixels", [](double, double) { return false; }, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // draw appends to arm, so a shared Scene would mix the cases' pixels.
    Scene sc;
    sc.draw(c.inside);
    EXPECT_FALSE(sc.real(c.r));
  }
}

}  // namespace
