// Damaged design documents through the whole export chain: whatever loads
// stitches into a sound plan that every machine format writes, reads back and
// previews without a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>

#include "design/project/doc_mutations.hpp"
#include "formats/format.hpp"
#include "lettering/lettering.hpp"
#include "document/pipeline.hpp"
#include "preview/preview.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "stitch/plan_check.hpp"

namespace dp = design::project;
using namespace dp::testing;

namespace {

void export_everywhere(const std::string& text) {
  auto loaded = dp::load_text(text);
  if (!loaded) {
    EXPECT_FALSE(loaded.error().empty());
    return;
  }
  design::Design& d = loaded->design;
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  const auto assembled = stitch::plan::assemble(d, d.sewing);
  if (!assembled) {  // over the stitch budget: refused with a sentence
    EXPECT_FALSE(assembled.error().empty());
    return;
  }
  const stitch::Pattern& plan = *assembled;
  const double split = std::clamp(d.sewing.max_move, 1.0, 12.1) * 10.0;
  ASSERT_TRUE(stitch_test::check_plan(plan, split)) << text.substr(0, 300);
  for (const formats::Format f : formats::ALL_FORMATS) {
    const auto bytes = formats::write(f, plan, d.name);
    if (!bytes) {
      EXPECT_FALSE(bytes.error().empty());
      continue;
    }
    if (f == formats::Format::Svg) continue;  // drawings are written, not read
    const auto back = formats::read(f, *bytes);
    EXPECT_TRUE(back) << f.ext() << ": " << back.error();
  }
  const auto img = preview::render_in(plan, 48, 48, {-2.0, -2.0}, document::PREVIEW_SCALE);
  EXPECT_EQ(img.rgba.size(), std::size_t{48} * 48 * 4);
}

}  // namespace

TEST(DocumentFuzz, DamagedDocumentsExport) {
  for (const auto& text : all_damaged_documents(12)) export_everywhere(text);
}

// One odd number at a time in every numeric field of the full design.
TEST(DocumentFuzz, OddNumbersExport) {
  const auto seeds = seed_documents();
  ASSERT_FALSE(seeds.empty());
  for (const auto& text : with_odd_numbers(seeds.front().text, 3)) export_everywhere(text);
}
