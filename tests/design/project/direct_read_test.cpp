// Documents read straight from their text: the same design the tree reader
// gives, or the text left to the tree reader, and the same messages either way.
#include <gtest/gtest.h>

#include "design/project/doc_mutations.hpp"
#include "design/project/document_reader.hpp"

namespace dp = design::project;
using namespace dp::testing;

namespace {

std::string compact(const design::Design& d) { return dp::document_text(d, std::nullopt, false).value_or("unsavable"); }

// Nothing from the direct read, or exactly what the tree reader gives (the
// written text tells a negative zero from zero, which == does not).
::testing::AssertionResult agrees(const std::string& text, bool& taken) {
  const auto direct = dp::read_direct(text);
  taken = direct.has_value();
  if (!direct) return ::testing::AssertionSuccess();
  const auto tree = dp::read_tree(text);
  if (!tree) return ::testing::AssertionFailure() << "taken directly, refused by the tree: " << tree.error();
  if (direct->design != tree->design || compact(direct->design) != compact(tree->design))
    return ::testing::AssertionFailure() << "another design than the tree's";
  if (direct->source != tree->source || direct->version != tree->version || direct->upgraded != tree->upgraded)
    return ::testing::AssertionFailure() << "another wrapper than the tree's";
  return ::testing::AssertionSuccess();
}

std::string wrapped(std::string_view design, std::string_view wrapper_fields = R"("version": 3, )") {
  return R"({"format": "orvanta", )" + std::string(wrapper_fields) + R"("design": )" + std::string(design) + "}";
}

// A design with one object whose fields the cases give.
std::string with_object(std::string_view object_fields, std::string_view design_fields = "") {
  return R"({"name": "d", "objects": [{"id": 1, "name": "o", "style": "Run", "params": {}, "color": 0, )" +
         std::string(object_fields) + R"(}], "threads": [{"name": "t", "rgb": [1, 2, 3]}],
    "hoop": {"name": "h", "width": 100, "height": 100}, "next_id": 2)" +
         (design_fields.empty() ? "" : ", " + std::string(design_fields)) + "}";
}

constexpr std::string_view kPath = R"("shape": {"Path": {"nodes": [{"p": [1, 2]}], "closed": false}})";

}  // namespace

TEST(DirectRead, TakesEveryFormTheTreeReads) {
  const std::string cases[] = {
      seed_documents().front().text,
      *dp::document_text(full_design(), std::string("/a/b.vlm"), false),
      slurp(fixture("golden.vlm")),
      wrapped(with_object(kPath), ""),  // no version: 0, upgraded
      wrapped(with_object(kPath), R"("version": -0, "app": "x", "source": 5, "other": [{"a": null}], )"),
      wrapped(with_object(kPath, R"("hoop": ["h", 1, 2, {"Cap": null}], "fabric": [-0, 0, 255])")),
      wrapped(with_object(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, "F", "Left", {"Arc": {"radius": 40, "inside": true}}, true, [[2, 0.5, -1]]]})")),
      wrapped(with_object(R"("shape": {"Column": {"left": [], "right": [], "rungs": [[[0, 0], {"x": 1, "y": 2}]]}})")),
      wrapped(with_object(R"("shape": {"Area": {"rings": [[[[0, 0], "Smooth", null, [1, 1]]]]}}, "style": {"Tatami": null})")),
      wrapped(with_object(R"("shape": {"Stitches": {"pts": [[[1, 2], "Jump"], {"cmd": {"Stop": null}, "p": [3, 4]}]}})")),
      wrapped(with_object(std::string(kPath) + R"(, "params": [2.5, 1, 3, 3.5, null, 0.4, 0.2, 0, 6.5, 0.3, true, "Blunt", 45, 0.75, 0, [1, 2], 1, "Wave", 4, 1, false, [true], [["Fill", 0, 2, 90, 3]]])")),
      // Repeated keys inside the design: the last one counts.
      wrapped(with_object(std::string(kPath) + R"(, "name": "first", "name": "last", "color": 0)")),
      // Escapes, text beyond ASCII, and every kind of number.
      wrapped(with_object(std::string(kPath) + R"(, "name": "a\"\\\/\b\f\n\r\t\u00e9\u20ac é 🧵")",
                          R"("sewing": [1e2, 12345678901234567890, true, false, -1.5E-3, true], "info": [4294967295, "n"])")),
      wrapped(with_object(std::string(kPath) + R"(, "params": {"stitch_len": 1e-300, "width": -9223372036854775808, "angle": 1.7976931348623157e308, "spacing": 18446744073709551616, "pull_comp": -9223372036854775809})")),
      "  \r\n\t" + wrapped(with_object(kPath)) + " \n",
  };
  for (const auto& text : cases) {
    bool taken = false;
    EXPECT_TRUE(agrees(text, taken)) << text.substr(0, 300);
    EXPECT_TRUE(taken) << text.substr(0, 300);
  }
}

TEST(DirectRead, LeavesOtherTextsToTheTreeReader) {
  const std::string design = with_object(kPath);
  const std::string cases[] = {
      slurp(fixture("v1_lines.json")),
      slurp(fixture("v1_array.json")),
      wrapped(design, R"("version": 4, )"),
      wrapped(design, R"("version": 3, "version": 2, )"),
      wrapped(design, R"("version": 3.0, )"),
      wrapped(design, R"("version": 123456789012345678901234567890, )"),
      R"({"format": "Orvanta", "version": 3, "design": )" + design + "}",
      R"({"format": 3, "version": 3, "design": )" + design + "}",
      R"({"format": "orvanta", "version": 3})",
      wrapped(design) + ",",
      "\xEF\xBB\xBF" + wrapped(design),
      wrapped(with_object(std::string(kPath) + R"(, "name": "\ud83e\uddf5")")),
      wrapped(with_object(std::string(kPath) + R"(, "params": {"width": 1e-400})")),
      wrapped(with_object(std::string(kPath) + R"(, "color": 18446744073709551616)")),
      wrapped(with_object(std::string(kPath) + R"(, "name": "first", "name": 5)")),
      wrapped(with_object(std::string(kPath) + R"(, "params": {"width": NaN})")),
      wrapped(with_object(std::string(kPath) + R"(, "params": {"width": 01})")),
      wrapped(with_object(std::string(kPath) + R"(, "params": {"width": 1.})")),
      wrapped(with_object(std::string(kPath) + R"(, "params": {"width": .5})")),
      wrapped(with_object(std::string(kPath) + R"(, "params": {"width": +1})")),
      wrapped(with_object(std::string(kPath) + R"(, "name": "tab	inside")")),
      wrapped(with_object(std::string(kPath) + R"(, "name": "\x")")),
      wrapped(with_object(std::string(kPath) + R"(, "guide": [1, 2,])")),
      wrapped(with_object(std::string(kPath) + R"(, "visible": True)")),
      wrapped(with_object(std::string(kPath) + R"(, "extra": [)" + std::string(200, '[') + std::string(200, ']') + "]")),
  };
  for (const auto& text : cases) EXPECT_FALSE(dp::read_direct(text).has_value()) << text.substr(0, 300);
}

TEST(DirectRead, AgreesWithTheTreeOnDamagedDocuments) {
  std::size_t taken_count = 0, total = 0;
  auto check = [&](const std::string& text) {
    bool taken = false;
    EXPECT_TRUE(agrees(text, taken)) << text.substr(0, 300);
    taken_count += taken;
    ++total;
  };
  for (const auto& text : all_damaged_documents(60)) check(text);
  for (const auto& s : seed_documents())
    for (const auto& text : with_odd_numbers(s.text, 2)) check(text);
  // Most odd numbers still read: the direct read must have taken a share.
  EXPECT_GT(taken_count, total / 10) << taken_count << " of " << total;
}
