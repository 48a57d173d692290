// Documents read straight from their text: the same design the tree reader
// gives, or the text left to the tree reader, and the same messages either way.
#include <gtest/gtest.h>

#include "design/project/doc_mutations.hpp"
#include "design/project/document_reader.hpp"

namespace dp = design::project;
using namespace dp::testing;

namespace {

// Serialises on one line with no source path, so only the design itself shows in the text. A
// design that document_text refuses becomes "unsavable", so two such designs look alike here and
// only == can tell them apart.
std::string compact(const design::Design& d) { return dp::document_text(d, std::nullopt, false).value_or("unsavable"); }

// Nothing from the direct read, or exactly what the tree reader gives (the
// written text tells a negative zero from zero, which == does not).
::testing::AssertionResult agrees(const std::string& text, bool& taken) {
  // The direct read runs first and `taken` is set before any return, so a caller can tell a text
  // that was declined from one that was read and matched. Both give success here.
  const auto direct = dp::read_direct(text);
  taken = direct.has_value();
  // Declining is an allowed answer, so it counts as agreement. A reader that declined everything
  // would therefore pass this check, which is why the callers also look at `taken`.
  if (!direct) return ::testing::AssertionSuccess();
  // From here the rule runs one way: whatever the direct read accepts, the tree reader must accept
  // too. A text that only the tree reader accepts has already returned above.
  const auto tree = dp::read_tree(text);
  if (!tree) return ::testing::AssertionFailure() << "taken directly, refused by the tree: " << tree.error();
  // Both comparisons are needed. A width of -0.0 against 0.0 passes ==, but the writer gives
  // "-0.0" and "0.0", so the compact texts differ.
  if (direct->design != tree->design || compact(direct->design) != compact(tree->design))
    return ::testing::AssertionFailure() << "another design than the tree's";
  // These three values come from outside the design object, so the design comparison above cannot
  // catch a difference in them. A document without a version, for example, must be marked upgraded
  // by both readers.
  if (direct->source != tree->source || direct->version != tree->version || direct->upgraded != tree->upgraded)
    return ::testing::AssertionFailure() << "another wrapper than the tree's";
  return ::testing::AssertionSuccess();
}

// `wrapper_fields` is pasted as raw text between the format and the design, so it must bring its
// own trailing comma and space, or be empty. Passing "" gives a document with no version at all.
std::string wrapped(std::string_view design, std::string_view wrapper_fields = R"("version": 3, )") {
  return R"({"format": "orvanta", )" + std::string(wrapper_fields) + R"("design": )" + std::string(design) + "}";
}

// A design with one object whose fields the cases give, on one line (messages
// give columns).
std::string with_object(std::string_view object_fields, std::string_view design_fields = "") {
  // `object_fields` follows a comma already in the text, so it must be non-empty and start without
  // one, while `design_fields` gets its comma added. Both land after the built-in fields. A case
  // that names "color", "style" or "next_id" again therefore repeats the key, and its value
  // replaces the default.
  return R"({"name": "d", "objects": [{"id": 1, "name": "o", "style": "Run", "params": {}, "color": 0, )" +
         std::string(object_fields) +
         R"(}], "threads": [{"name": "t", "rgb": [1, 2, 3]}], "hoop": {"name": "h", "width": 100, "height": 100}, "next_id": 2)" +
         (design_fields.empty() ? "" : ", " + std::string(design_fields)) + "}";
}

// Has no comma at either end, because with_object supplies the one before it. Fields added after
// it must begin with ", ".
constexpr std::string_view kPath = R"("shape": {"Path": {"nodes": [{"p": [1, 2]}], "closed": false}})";

// The document around a design with one path object; the cases add fields.
std::string doc(std::string_view object_fields, std::string_view design_fields = "") {
  // Unlike with_object, this takes `object_fields` that are empty or start with ", ", since they
  // are glued to the end of kPath. `design_fields` still starts without a comma.
  return wrapped(with_object(std::string(kPath) + std::string(object_fields), design_fields));
}

}  // namespace

// Being taken is demanded here as well as agreement, so a form that the direct read stops
// supporting fails this test instead of quietly falling back to the tree reader.
TEST(DirectRead, TakesEveryFormTheTreeReads) {
  // The cases mix the spellings a value may have: a point as [0, 0] or {"x": 1, "y": 2}, a variant
  // as "Jump" or {"Stop": null}, and a record as an object or as an array in field order. The
  // number cases sit on range edges: 18446744073709551616 is 2^64 and -9223372036854775809 is one
  // below the 64-bit signed minimum, so both fit only as floating point. They are still taken,
  // because the fields they stand in hold fractions.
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
    // Starts false for each text, and agrees overwrites it with the outcome of the direct read.
    bool taken = false;
    EXPECT_TRUE(agrees(text, taken)) << text.substr(0, 300);
    EXPECT_TRUE(taken) << text.substr(0, 300);
  }
}

// A round trip through text must lose nothing and reorder nothing: write, open, write again, and
// compare bytes. Comparing designs alone would miss a change in layout or number form.
TEST(DirectRead, SavingWhatWasOpenedGivesTheSameBytes) {
  const design::Design designs[] = {full_design(), dp::load_text(seed_documents().front().text)->design};
  for (const auto& d : designs) {
    // Both layouts go through the direct read, so the whitespace and line breaks of the indented
    // form are covered as well as the compact one.
    for (bool indented : {true, false}) {
      const std::string text = *dp::document_text(d, std::string("a.vlm"), indented);
      // Shows that the writer's own output is a form the direct read takes, so opening a file just
      // saved does not depend on the tree reader.
      ASSERT_TRUE(dp::read_direct(text).has_value());
      const auto opened = dp::load_text(text);
      ASSERT_TRUE(opened.has_value()) << opened.error();
      // The source read back is passed on in place of the literal "a.vlm". A source lost on
      // opening would then change the bytes too.
      EXPECT_EQ(dp::document_text(opened->design, opened->source, indented), text);
    }
  }
}

// Declined does not mean invalid. The byte order mark and the escaped surrogate pair are both
// declined here, yet load_text opens them in DamagedDocumentMessages. The test only fixes where
// the direct read stops.
TEST(DirectRead, LeavesOtherTextsToTheTreeReader) {
  const std::string design = with_object(kPath);
  // Several cases differ from an accepted one by a single detail. A repeated key is taken inside
  // the design but not for "version" in the wrapper. 2^64 is taken for a spacing but declined for
  // "color", which must be an unsigned integer. A repeated "name" is declined when the last value
  // is a number. 1e-400 lies below the smallest double, about 5e-324, and the 201 nested arrays of
  // the last case pass the limit of 127.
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

// Compares the two readers on texts nobody wrote by hand. The damage comes from fixed seeds, so a
// failing text turns up again on the next run.
TEST(DirectRead, AgreesWithTheTreeOnDamagedDocuments) {
  // Declined texts count as agreement, so these counters keep the test from passing with nothing
  // compared. More than a tenth of all texts must have been read directly.
  std::size_t taken_count = 0, total = 0;
  auto check = [&](const std::string& text) {
    bool taken = false;
    EXPECT_TRUE(agrees(text, taken)) << text.substr(0, 300);
    // The bool adds 1 for a text that was read directly and 0 for one that was declined.
    taken_count += taken;
    ++total;
  };
  // Each seed gives 60 truncations, 60 byte flips and 60 splices, then the deeply nested texts and
  // one text per odd value with every number replaced.
  for (const auto& text : all_damaged_documents(60)) check(text);
  // Here one number changes at a time and the rest of the document stays whole, so these texts are
  // the likeliest to be taken directly.
  for (const auto& s : seed_documents())
    for (const auto& text : with_odd_numbers(s.text, 2)) check(text);
  // Most odd numbers still read: the direct read must have taken a share.
  EXPECT_GT(taken_count, total / 10) << taken_count << " of " << total;
}

// Damaged documents give the messages they gave before the direct read (or
// load, "" in the table); every one of these is left to the tree reader.
TEST(DirectRead, DamagedDocumentMessages) {
  // The expected columns are counted on this exact text, so changing a character in wrapped,
  // with_object or kPath shifts nearly all of them. The text is 315 bytes long. Its first 40 end
  // in `"des`, so the missing quote is reported at column 41, and in `whole + " x"` the stray x
  // stands at column 317.
  const std::string whole = doc("");
  // The nesting cases count from the place where "extra" stands: wrapper, design, object list and
  // object already make four levels. 120 more arrays give 124, within the limit of 127, while 126
  // give 130 and are refused.
  struct Case {
    // Built with doc where possible, so a case that repeats a built-in key tests the later value.
    // `"name": 5, "name": "a"` loads, because the wrong type in the earlier one is never looked
    // at, and the reverse order fails.
    std::string text;
    // Compared in full. Text that is not valid JSON, nests too deep, overflows a double or names
    // another format begins with "not a Velmora project". Well-formed text with a wrong value
    // begins with "the project is damaged" and ends with the path to that value, such as
    // objects[0].color.
    std::string error;
  } cases[] = {
      // Cut short.
      {whole.substr(0, 1),
       "not a Velmora project (parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; expected string literal)"},
      {whole.substr(0, 40),
       R"(not a Velmora project (parse error at line 1, column 41: syntax error while parsing object key - invalid string: missing closing quote; last read: '"des'; expected string literal))"},
      {whole.substr(0, whole.find("\"o\"") + 2),
       R"(not a Velmora project (parse error at line 1, column 93: syntax error while parsing value - invalid string: missing closing quote; last read: '"o'))"},
      {whole.substr(0, whole.find("[1, 2]") + 2),
       "not a Velmora project (parse error at line 1, column 175: syntax error while parsing array - unexpected end of input; expected ']')"},
      {whole.substr(0, whole.size() - 1),
       "not a Velmora project (parse error at line 1, column 315: syntax error while parsing object - unexpected end of input; expected '}')"},
      // Wrong types and values.
      {doc(R"(, "name": 5)"),
       "the project is damaged (invalid type: integer `5`, expected a string at objects[0].name)"},
      {doc("", R"("objects": {})"),
       "the project is damaged (invalid type: object, expected an array at objects)"},
      {doc("", R"("threads": [1])"),
       "the project is damaged (invalid type: integer `1`, expected a thread object or array at threads[0])"},
      {doc("", R"("fabric": "red")"),
       R"(the project is damaged (invalid type: string "red", expected a colour array of three integers at fabric))"},
      {doc(R"(, "visible": "yes")"),
       R"(the project is damaged (invalid type: string "yes", expected a boolean at objects[0].visible))"},
      {doc(R"(, "color": -1)"),
       "the project is damaged (invalid value: integer `-1`, expected a non-negative integer at objects[0].color)"},
      {doc(R"(, "color": 1.5)"),
       "the project is damaged (invalid type: floating point `1.5`, expected a non-negative integer at objects[0].color)"},
      {doc(R"(, "id": "1")"),
       R"(the project is damaged (invalid type: string "1", expected a non-negative integer at objects[0].id))"},
      {doc(R"(, "shape": "Path")"),
       R"(the project is damaged (invalid type: string "Path", expected an object holding the data of `Path` at objects[0].shape))"},
      {doc(R"(, "style": "Sideways")"),
       "the project is damaged (unknown variant `Sideways`, expected one of `Run`, `Bean`, `Zigzag`, `Satin`, `Tatami`, `SatinFill`, `Contour`, `Guided`, `Motif`, `Stipple`, `Applique` at objects[0].style)"},
      {doc("", R"("hoop": {"name": "h", "width": 100, "height": 100, "shape": "Oval"})"),
       "the project is damaged (unknown variant `Oval`, expected one of `Rect`, `Round`, `Cap` at hoop.shape)"},
      {doc(R"(, "params": {"repeats": 256})"),
       "the project is damaged (invalid value: integer `256`, expected an integer from 0 to 255 at objects[0].params.repeats)"},
      {doc(R"(, "shape": {"Path": {"nodes": [], "closed": false}, "Area": {"rings": []}})"),
       "the project is damaged (invalid value: object with 2 keys, expected an object with exactly one key at objects[0].shape)"},
      // Numbers beyond the integer and float ranges.
      {doc(R"(, "color": 18446744073709551616)"),
       "the project is damaged (invalid type: floating point `1.8446744073709552e+19`, expected a non-negative integer at objects[0].color)"},
      {doc(R"(, "params": {"width": 1e400})"),
       "not a Velmora project (number overflow parsing '1e400')"},
      {doc("", R"("next_id": 1e19)"),
       "the project is damaged (invalid type: floating point `1e+19`, expected a non-negative integer at next_id)"},
      {doc(R"(, "params": {"width": -1e400})"),
       "not a Velmora project (number overflow parsing '-1e400')"},
      // Words and numbers JSON does not have.
      {doc(R"(, "params": {"width": NaN})"),
       R"(not a Velmora project (parse error at line 1, column 222: syntax error while parsing value - invalid literal; last read: '"width": N'))"},
      {doc(R"(, "params": {"width": Infinity})"),
       R"(not a Velmora project (parse error at line 1, column 222: syntax error while parsing value - invalid literal; last read: '"width": I'))"},
      {doc(R"(, "params": {"width": -Infinity})"),
       "not a Velmora project (parse error at line 1, column 223: syntax error while parsing value - invalid number; expected digit after '-'; last read: '-I')"},
      {doc(R"(, "params": {"width": nan})"),
       R"(not a Velmora project (parse error at line 1, column 223: syntax error while parsing value - invalid literal; last read: '"width": na'))"},
      {doc(R"(, "params": {"width": -})"),
       "not a Velmora project (parse error at line 1, column 223: syntax error while parsing value - invalid number; expected digit after '-'; last read: '-}')"},
      // The quote after an "expected …" in the message is cut, not the message itself.
      {doc(R"(, "params": {"width": 1e})"),
       "not a Velmora project (parse error at line 1, column 224: syntax error while parsing value - invalid number; expected '+', '-', or digit after exponent; last read: '1e}')"},
      {doc(R"(, "params": {"width": 0x10})"),
       "not a Velmora project (parse error at line 1, column 223: syntax error while parsing object - invalid literal; last read: '0x'; expected '}')"},
      // Nesting past the limit.
      {doc(R"(, "extra": )" + std::string(200, '[') + std::string(200, ']')),
       "not a Velmora project (recursion limit exceeded: more than 127 nested arrays and objects)"},
      {doc(R"(, "extra": )" + std::string(126, '[') + std::string(126, ']')),
       "not a Velmora project (recursion limit exceeded: more than 127 nested arrays and objects)"},
      // Repeated keys: the last one counts.
      {doc(R"(, "name": "a", "name": 5)"),
       "the project is damaged (invalid type: integer `5`, expected a string at objects[0].name)"},
      {doc(R"(, "name": 5, "name": "a")"),
       ""},
      {R"({"format": "orvanta", "format": "x", "version": 3, "design": {}})",
       R"(not a Velmora project (format "x"))"},
      {R"({"format": "orvanta", "version": 9, "version": 3, "design": null, "design": )" + with_object(kPath) + "}",
       ""},
      // Strings.
      {doc(R"(, "name": "a)" "\xff" R"(")"),
       R"(not a Velmora project (parse error at line 1, column 212: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '"a)" "\xff" R"('))"},
      {doc(R"(, "name": "tab)" "\t" R"(")"),
       R"(not a Velmora project (parse error at line 1, column 214: syntax error while parsing value - invalid string: control character U+0009 (HT) must be escaped to \u0009 or \t; last read: '"tab<U+0009>'))"},
      {doc(R"(, "name": "\x")"),
       R"(not a Velmora project (parse error at line 1, column 212: syntax error while parsing value - invalid string: forbidden character after backslash; last read: '"\x'))"},
      {doc(R"(, "name": "\ud800")"),
       R"(not a Velmora project (parse error at line 1, column 217: syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '"\ud800"'))"},
      {doc(R"(, "name": "\ud83e\uddf5")"),
       ""},
      // Around the whole text (a byte order mark is skipped).
      {"\xEF\xBB\xBF" + whole,
       ""},
      {whole + " x",
       "not a Velmora project (parse error at line 1, column 317: syntax error while parsing value - invalid literal; last read: '2}} x'; expected end of input)"},
      {doc(R"(, "visible": True)"),
       R"(not a Velmora project (parse error at line 1, column 213: syntax error while parsing value - invalid literal; last read: '"visible": T'))"},
      {doc(R"(, "guide": [1, 2,])"),
       "not a Velmora project (parse error at line 1, column 217: syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal)"},
      // Deep but within the limit.
      {doc(R"(, "extra": )" + std::string(120, '[') + std::string(120, ']')),
       ""},
  };
  for (const auto& c : cases) {
    // Goes through load_text and not read_tree, so the messages checked are those a caller of the
    // ordinary loading function receives.
    const auto r = dp::load_text(c.text);
    if (c.error.empty()) {
      // The streamed part is evaluated only when the expectation fails, so error() is not called
      // on a result that holds a design.
      EXPECT_TRUE(r.has_value()) << c.text.substr(0, 300) << ": " << r.error();
    } else {
      // Must be an ASSERT: the next line calls error(), which is valid only when the result holds
      // no value.
      ASSERT_FALSE(r.has_value()) << c.text.substr(0, 300);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}
