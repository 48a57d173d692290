// Damaged design documents: loading gives a repaired design or a message,
// never a crash or a hang, and every design it gives saves and loads again.
#include <gtest/gtest.h>

#include <unordered_set>

#include "design/project/doc_mutations.hpp"

namespace dp = design::project;
using namespace dp::testing;

namespace {

// The invariants repair promises, and a document that reads back.
::testing::AssertionResult sound(const dp::Loaded& l) {
  const design::Design& d = l.design;
  // Checked apart from the colour indices below, because a design with no objects never enters
  // that loop and could hide an empty palette.
  if (d.threads.empty()) return ::testing::AssertionFailure() << "empty palette";
  std::unordered_set<std::uint64_t> ids;
  for (const auto& o : d.objects) {
    // Colours are zero-based indices into the palette: with two threads, 0 and 1 pass and 2 fails.
    if (o.color >= d.threads.size()) return ::testing::AssertionFailure() << "thread " << o.color << " outside";
    if (o.params.blend && *o.params.blend >= d.threads.size())
      return ::testing::AssertionFailure() << "blend thread outside the palette";
    // insert reports false in `second` when the id is already in the set, so one pass finds any
    // repetition.
    if (!ids.insert(o.id).second) return ::testing::AssertionFailure() << "repeated id " << o.id;
    // Has to be strictly above, since a new object takes next_id as its own id, as seed_documents
    // does. An equal value would create a duplicate.
    if (o.id >= d.next_id) return ::testing::AssertionFailure() << "next_id " << d.next_id << " not above " << o.id;
  }
  // Written as a negated range so that NaN is caught: every comparison with NaN is false, which
  // makes the whole condition true.
  if (!(d.hoop.width >= 20.0 && d.hoop.width <= 1000.0 && d.hoop.height >= 20.0 && d.hoop.height <= 1000.0))
    return ::testing::AssertionFailure() << "hoop " << d.hoop.width << " x " << d.hoop.height;
  auto text = dp::document_text(d, l.source, false);
  if (!text) return ::testing::AssertionFailure() << "cannot save: " << text.error();
  auto again = dp::load_text(*text);
  if (!again) return ::testing::AssertionFailure() << "saved text does not load: " << again.error();
  // Repair has to be stable. Loading the saved text must not change the design a second time.
  if (again->design != d) return ::testing::AssertionFailure() << "saved text loads as another design";
  return ::testing::AssertionSuccess();
}

// Either outcome is accepted, since the damage may or may not leave a readable document. A refusal
// must still explain itself.
void expect_value_or_message(const std::string& text) {
  const auto r = dp::load_text(text);
  if (r) {
    EXPECT_TRUE(sound(*r)) << "from: " << text.substr(0, 200);
  } else {
    EXPECT_FALSE(r.error().empty());
  }
}

}  // namespace

TEST(DocumentFuzz, SeedsLoad) {
  const auto seeds = seed_documents();
  // The full design plus four fixtures. seed_documents leaves the full design out if it cannot be
  // saved, which would show here as 4.
  ASSERT_EQ(seeds.size(), 5u);
  for (const auto& s : seeds) {
    const auto r = dp::load_text(s.text);
    ASSERT_TRUE(r) << s.name << ": " << r.error();
    EXPECT_TRUE(sound(*r)) << s.name;
  }
}

TEST(DocumentFuzz, DamagedDocumentsGiveValueOrMessage) {
  for (const auto& text : all_damaged_documents(60)) expect_value_or_message(text);
}

TEST(DocumentFuzz, EveryNumberOddInTurn) {
  for (const auto& s : seed_documents()) {
    // Adds the seed's name to failures reported from inside the helper, which only knows the text.
    SCOPED_TRACE(s.name);
    for (const auto& text : with_odd_numbers(s.text, 2)) expect_value_or_message(text);
  }
}

// Loading a file gives what loading its text gives.
TEST(DocumentFuzz, FilesLoadLikeText) {
  TempDir dir;
  const auto docs = all_damaged_documents(4);
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const auto path = dir.write("d" + std::to_string(i) + ".vlm", docs[i]);
    const auto from_file = dp::load(path);
    const auto from_text = dp::load_text(docs[i]);
    // Stops the test on a mismatch, so both results hold a design when they are dereferenced
    // below. Two refusals pass whatever their messages say.
    ASSERT_EQ(from_file.has_value(), from_text.has_value()) << docs[i].substr(0, 200);
    if (from_file) {
      EXPECT_EQ(from_file->design, from_text->design);
    }
  }
}
