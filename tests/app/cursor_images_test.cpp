// The pictures of the pointer shapes the window system lacks.
#include <gtest/gtest.h>

#include "app/cursor_images.hpp"

namespace {

using ui::cursor::Shape;

// Counts opaque pixels by colour, so a blank picture or one without its edge fails even when its
// size is right.
TEST(CursorImages, TheMissingShapesHaveWhitePicturesWithABlackEdge) {
  for (const Shape s : {Shape::OpenHand, Shape::Grabbing, Shape::ResizeNWSE, Shape::ResizeNESW, Shape::Move, Shape::Alias}) {
    const auto p = app::cursors::picture(s);
    ASSERT_TRUE(p) << static_cast<int>(s);
    ASSERT_EQ(p->image.width, app::cursors::SIZE);
    ASSERT_EQ(p->image.rgba.size(), app::cursors::SIZE * app::cursors::SIZE * 4);
    EXPECT_LT(p->hot_x, 16);
    EXPECT_LT(p->hot_y, 16);
    std::size_t white = 0, black = 0;
    // Four bytes make a pixel: the fourth is alpha, and the first is enough to tell white (255)
    // from the edge.
    for (std::size_t i = 0; i < p->image.rgba.size(); i += 4) {
      if (p->image.rgba[i + 3] == 0) continue;
      (p->image.rgba[i] == 255 ? white : black) += 1;
    }
    EXPECT_GT(white, 10u) << static_cast<int>(s);
    EXPECT_GT(black, 20u) << static_cast<int>(s);
  }
  // The diagonals mirror each other.
  const auto a = app::cursors::picture(Shape::ResizeNWSE), b = app::cursors::picture(Shape::ResizeNESW);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      // Alpha alone is compared, with the columns reversed: column 3 of one picture must match
      // column 12 of the other in the same row.
      EXPECT_EQ(a->image.rgba[(y * 16 + x) * 4 + 3], b->image.rgba[(y * 16 + 15 - x) * 4 + 3]);
    }
  }
  // The shapes the window system draws itself have none.
  for (const Shape s : {Shape::Default, Shape::Text, Shape::Crosshair, Shape::ResizeNS, Shape::ResizeEW}) {
    EXPECT_FALSE(app::cursors::picture(s));
  }
}

}  // namespace
