#include "stitch/box_chains.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "stitch/branch.hpp"

namespace stitch {

namespace {

// The boxes are bucketed on a square grid about one box wide, so a box is
// tested only against those sharing its cells; a box spanning many cells (or
// one the grid cannot place) is kept apart and tested from every box.
class BoxChains {
 public:
  explicit BoxChains(std::span<const geom::BBox> boxes)
      : boxes_(boxes), seen_(boxes.size(), 0), ranges_(boxes.size()) {
    double extent = 0.0;
    std::size_t counted = 0;
    for (const geom::BBox& b : boxes) {
      if (!placeable(b)) continue;
      all_.extend(geom::Pt{b.min_x, b.min_y});
      all_.extend(geom::Pt{b.max_x, b.max_y});
      extent += (b.max_x - b.min_x) + (b.max_y - b.min_y);
      ++counted;
    }
    const double w = all_.max_x - all_.min_x, h = all_.max_y - all_.min_y;
    // At most about four cells per box, and never more than kMaxSide a side.
    const double per_side = std::min(kMaxSide, std::ceil(2.0 * std::sqrt(static_cast<double>(counted))));
    const double side =
        counted == 0 ? 0.0
                     : std::max({extent / (2.0 * static_cast<double>(counted)), w / per_side, h / per_side, kMinSide});
    // No box to place, or extents past the doubles: no grid, and every box is
    // tested from every link (no box has cells).
    if (!std::isfinite(side) || side <= 0.0) return;
    per_mm_ = 1.0 / side;
    cols_ = static_cast<std::size_t>(w * per_mm_) + 1;
    rows_ = static_cast<std::size_t>(h * per_mm_) + 1;
    // Bucket lists in one array: counted, then filled.
    start_.assign(cols_ * rows_ + 1, 0);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      ranges_[k] = cells_of(boxes[k]);
      if (bucketed(k)) {
        each_cell(*ranges_[k], [&](std::size_t c) { ++start_[c + 1]; });
      } else {
        apart_.push_back(k);
      }
    }
    for (std::size_t c = 0; c < cols_ * rows_; ++c) start_[c + 1] += start_[c];
    members_.resize(start_.back());
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (bucketed(k)) each_cell(*ranges_[k], [&](std::size_t c) { members_[next[c]++] = k; });
    }
  }

  // Marks every box connected to the seed box.
  void grow_from(const geom::BBox& seed) {
    visit(seed, cells_of(seed));
    while (!stack_.empty()) {
      const std::size_t k = stack_.back();
      stack_.pop_back();
      visit(boxes_[k], ranges_[k]);
    }
  }

  std::vector<char> seen() && { return std::move(seen_); }

 private:
  static constexpr double kMaxSide = 256.0;    // cells per side at most: bounds the grid on any extents
  static constexpr double kMinSide = 1e-3;     // mm; boxes of single points still get a grid
  static constexpr std::size_t kMaxSpan = 16;  // cells a bucketed box may cover

  struct Range {
    std::size_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::size_t cells() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
  };

  // Finite and not inverted on either axis: a box the grid can place.
  static bool placeable(const geom::BBox& b) {
    return std::isfinite(b.min_x) && std::isfinite(b.max_x) && std::isfinite(b.min_y) && std::isfinite(b.max_y) &&
           b.min_x <= b.max_x && b.min_y <= b.max_y;
  }
  std::size_t cell(double v, double lo, std::size_t n) const {
    const double c = std::floor((v - lo) * per_mm_);
    if (!(c > 0.0)) return 0;
    return std::min(static_cast<std::size_t>(c), n - 1);
  }
  // The cells a box covers, for a box the grid can place.
  std::optional<Range> cells_of(const geom::BBox& b) const {
    if (cols_ == 0 || !placeable(b)) return std::nullopt;
    return Range{cell(b.min_x, all_.min_x, cols_), cell(b.max_x, all_.min_x, cols_), cell(b.min_y, all_.min_y, rows_),
                 cell(b.max_y, all_.min_y, rows_)};
  }
  bool bucketed(std::size_t k) const { return ranges_[k] && ranges_[k]->cells() <= kMaxSpan; }
  template <class F>
  void each_cell(const Range& r, F&& f) const {
    for (std::size_t y = r.y0; y <= r.y1; ++y)
      for (std::size_t x = r.x0; x <= r.x1; ++x) f(y * cols_ + x);
  }
  void take(std::size_t k, const geom::BBox& box) {
    if (seen_[k] || !branch::boxes_meet(boxes_[k], box)) return;
    seen_[k] = 1;
    stack_.push_back(k);
  }
  // Tests the box, covering the cells `r`, against the boxes kept apart and
  // those sharing its cells; a box the grid cannot place (no cells) is tested
  // against every box.
  void visit(const geom::BBox& box, const std::optional<Range>& r) {
    if (!r) {
      for (std::size_t k = 0; k < boxes_.size(); ++k) take(k, box);
      return;
    }
    for (std::size_t k : apart_) take(k, box);
    each_cell(*r, [&](std::size_t c) {
      for (std::size_t i = start_[c]; i < start_[c + 1]; ++i) take(members_[i], box);
    });
  }

  std::span<const geom::BBox> boxes_;
  std::vector<char> seen_;
  std::vector<std::optional<Range>> ranges_;  // per box: its cells, when the grid can place it
  std::vector<std::size_t> stack_;
  geom::BBox all_;
  double per_mm_ = 1.0;  // grid cells per millimetre
  std::size_t cols_ = 0, rows_ = 0;
  std::vector<std::size_t> start_;
  std::vector<std::size_t> members_;
  std::vector<std::size_t> apart_;
};

// Below this many boxes, testing every box from every link costs less than
// bucketing them.
constexpr std::size_t kFewBoxes = 16;

std::vector<char> connected_few(std::span<const geom::BBox> boxes, std::span<const geom::BBox> seeds) {
  std::vector<char> seen(boxes.size(), 0);
  std::vector<geom::BBox> stack(seeds.begin(), seeds.end());
  while (!stack.empty()) {
    const geom::BBox link = stack.back();
    stack.pop_back();
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (seen[k] || !branch::boxes_meet(boxes[k], link)) continue;
      seen[k] = 1;
      stack.push_back(boxes[k]);
    }
  }
  return seen;
}

}  // namespace

std::vector<char> connected_boxes(std::span<const geom::BBox> boxes, std::span<const geom::BBox> seeds) {
  if (boxes.size() <= kFewBoxes) return connected_few(boxes, seeds);
  BoxChains chains(boxes);
  for (const geom::BBox& seed : seeds) chains.grow_from(seed);
  return std::move(chains).seen();
}

}  // namespace stitch
