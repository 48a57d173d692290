/*
 * Feeds short scripts to the workflow parser and compares the steps, numbers, texts and error
 * messages that come back. Most cases pass through two helpers: one hands back the single step of
 * a one-line script, the other the message of a script that must fail. Steps and checks are
 * variants, so a test names the alternative it expects and reads its fields. The word splitter,
 * variable expander, coordinate reader and key table are also called directly. The scripts are
 * only parsed here, so no window or running app is needed.
 */
#include "app/workflow/script.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace wf = app::workflow;

// A failed parse or a step count other than one yields Release, so a caller's std::get of another
// alternative throws and fails the test instead of reading a missing element.
wf::Step only_step(const std::string& script) {
  auto r = wf::parse(script);
  EXPECT_TRUE(r) << r.error();
  if (!r || r->size() != 1) return wf::step::Release{};
  return r->front().step;
}

// A script that parses by mistake gives "", which also fails the caller's comparison with a
// message.
std::string error_of(const std::string& script) {
  auto r = wf::parse(script);
  EXPECT_FALSE(r) << script;
  return r ? "" : r.error();
}

TEST(WorkflowScript, BlankAndCommentLinesGiveAnEmptyScript) {
  auto r = wf::parse("\n# a comment\n   \n\t# indented comment\r\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->empty());
}

TEST(WorkflowScript, LinesKeepTheirNumbersAndTrimmedText) {
  auto r = wf::parse("# setup\n\n  wait \"Export\" 2   # then\nrelease\n");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].line, 3u);
  EXPECT_EQ((*r)[0].text, "wait \"Export\" 2");
  EXPECT_EQ((*r)[1].line, 4u);
}

TEST(WorkflowScript, ClickOccurrences) {
  struct Case {
    const char* line;
    std::uint64_t want;
  };
  // Zero or a word that is no number falls back to the first occurrence rather than failing the
  // line; a leading plus is accepted.
  for (const Case& c : {Case{"click \"Save as\" 2", 2}, Case{"click \"Save as\" 0", 1},
                        Case{"click \"Save as\" twice", 1}, Case{"click \"Save as\"", 1}, Case{"click Save +3", 3}}) {
    const auto s = only_step(c.line);
    ASSERT_TRUE(std::holds_alternative<wf::step::Click>(s)) << c.line;
    EXPECT_EQ(std::get<wf::step::Click>(s).occurrence, c.want) << c.line;
  }
  // A double click is the same Click alternative with a flag set, not a step type of its own.
  const auto d = std::get<wf::step::Click>(only_step("double-click \"Save as\""));
  EXPECT_EQ(d.name, "Save as");
  EXPECT_TRUE(d.twice);
}

TEST(WorkflowScript, WordsAndQuotes) {
  // An opening quote continues the word before it, but a closing quote ends the word: ab joins "c
  // d", and the e after it stands alone.
  EXPECT_EQ(wf::split_words("ab\"c d\"e"), (std::vector<std::string>{"abc d", "e"}));
  // Empty quotes still count as a word, which is how a step can be given an empty argument.
  EXPECT_EQ(wf::split_words("type \"\""), (std::vector<std::string>{"type", ""}));
  EXPECT_EQ(wf::split_words("a   b"), (std::vector<std::string>{"a", "b"}));
  // " #" cuts the line even inside quotes; the open quote runs to the cut.
  EXPECT_EQ(std::get<wf::step::Type>(only_step("type \"red #1 thread\"")).text, "red");
  EXPECT_EQ(std::get<wf::step::Type>(only_step("type \"\"")).text, "");
  // Only the bare word cancel means no path; with the trailing space kept by the quotes it is an
  // ordinary file name.
  EXPECT_EQ(std::get<wf::step::Answer>(only_step("answer \"cancel \"")).path, std::filesystem::path("cancel "));
  EXPECT_FALSE(std::get<wf::step::Answer>(only_step("answer cancel")).path);
}

TEST(WorkflowScript, VariablesExpandAfterSplitting) {
  ::setenv("VELMORA_TEST_DIR", "/tmp/with space", 1);
  ::unsetenv("VELMORA_TEST_UNSET");
  EXPECT_EQ(wf::expand("$VELMORA_TEST_DIR/a.png"), "/tmp/with space/a.png");
  EXPECT_EQ(wf::expand("${VELMORA_TEST_DIR}/a.png"), "/tmp/with space/a.png");
  // The dot ends the variable name, and an unset variable expands to nothing, so x and .y meet.
  EXPECT_EQ(wf::expand("x$VELMORA_TEST_UNSET.y"), "x.y");
  // A dollar sign with no usable name after it stays as written: a digit, a second dollar, empty
  // braces, an unclosed brace or a space.
  EXPECT_EQ(wf::expand("$1 $$ ${} ${open $"), "$1 $$ ${} ${open $");
  // The space in the value doesn't split the argument, because the line was already cut into
  // words.
  EXPECT_EQ(std::get<wf::step::Drop>(only_step("drop $VELMORA_TEST_DIR/a.png")).path, "/tmp/with space/a.png");
}

TEST(WorkflowScript, KeyCombinations) {
  const auto k = std::get<wf::step::Key>(only_step("key cmd+shift+z"));
  // Two typed modifiers set three flags, so code that compares whole KeyMods values must expect
  // the extra one.
  EXPECT_EQ(k.mods, (wf::KeyMods{false, false, true, true, true}));
  EXPECT_EQ(wf::keys()[k.key].name, "Z");
  EXPECT_EQ(wf::keys()[std::get<wf::step::Key>(only_step("key arrowdown")).key].name, "Down");
  EXPECT_EQ(wf::keys()[std::get<wf::step::Key>(only_step("key Command+S")).key].name, "S");
  EXPECT_EQ(wf::keys()[std::get<wf::step::Key>(only_step("key num7")).key].name, "7");
  const auto alt = std::get<wf::step::Key>(only_step("key opt+ctrl+escape"));
  EXPECT_TRUE(alt.mods.alt);
  EXPECT_TRUE(alt.mods.ctrl);
  EXPECT_FALSE(alt.mods.command);
  // The text after the last plus is the key, here empty, so the message ends in a space.
  EXPECT_EQ(error_of("key cmd+"), "line 1: unknown key ");
  EXPECT_EQ(error_of("key Hyper+a"), "line 1: unknown modifier hyper");
  // An empty piece before a plus is refused as a modifier before the key is looked at.
  EXPECT_EQ(error_of("key ++a"), "line 1: unknown modifier ");
}

TEST(WorkflowScript, TheKeyTableHasEveryName) {
  EXPECT_EQ(wf::keys().size(), 145u);
  // A key can be listed by name and yet have no code, so callers must test code before using it.
  EXPECT_FALSE(wf::keys()[std::get<wf::step::Key>(only_step("key F30")).key].code);
  EXPECT_TRUE(wf::keys()[std::get<wf::step::Key>(only_step("key F12")).key].code);
  EXPECT_TRUE(wf::keys()[std::get<wf::step::Key>(only_step("key Plus")).key].shifted);
}

TEST(WorkflowScript, DragControlModes) {
  const auto d = std::get<wf::step::DragControl>(only_step("drag-control \"Angle\" by 10,0 hold"));
  EXPECT_EQ(d.to, (wf::DragTo{wf::DragTo::By{10, 0}}));
  EXPECT_TRUE(d.hold);
  // A trailing word other than hold is ignored, not reported.
  const auto a = std::get<wf::step::DragControl>(only_step("drag-control Dial to-angle 45 later"));
  EXPECT_EQ(a.to, (wf::DragTo{wf::DragTo::ToAngle{45}}));
  EXPECT_FALSE(a.hold);
  EXPECT_EQ(error_of("drag-control Dial sideways 1,2"),
            "line 1: drag-control wants \"to X,Y\", \"by DX,DY\" or \"to-angle DEG\", not sideways");
  EXPECT_EQ(error_of("drag-control Dial to-angle steep"), "line 1: to-angle wants degrees");
}

TEST(WorkflowScript, CoordinatePairs) {
  EXPECT_EQ(wf::mm(" 1.5 , -2 "), (std::pair{1.5, -2.0}));
  EXPECT_EQ(wf::mm("3").error(), "3: expected x,y in mm");
  EXPECT_EQ(wf::mm("a,2").error(), "a,2: bad x");
  // The text is split at the first comma, leaving "2,3" as a y that is no number.
  EXPECT_EQ(wf::mm("1,2,3").error(), "1,2,3: bad y");
  EXPECT_EQ(error_of("drag 0,0 5"), "line 1: 5: expected x,y in mm");
}

TEST(WorkflowScript, Checks) {
  EXPECT_EQ(std::get<wf::step::Expect>(only_step("expect objects > 3")).check, wf::Check{wf::check::ObjectsOver{3}});
  EXPECT_EQ(std::get<wf::step::Expect>(only_step("expect objects 3")).check, wf::Check{wf::check::Objects{3}});
  EXPECT_EQ(std::get<wf::step::Expect>(only_step("expect stitches > 100")).check,
            wf::Check{wf::check::StitchesOver{100}});
  EXPECT_EQ(std::get<wf::step::Expect>(only_step("expect unsaved")).check, wf::Check{wf::check::Saved{false}});
  EXPECT_EQ(std::get<wf::step::Expect>(only_step("expect value Width 2.5")).check,
            (wf::Check{wf::check::Value{"Width", "2.5"}}));
  // Stitches can be checked only with ">"; a plain count, which objects accepts, is an unknown
  // check.
  EXPECT_EQ(error_of("expect stitches 100"), "line 1: unknown check stitches");
  EXPECT_EQ(error_of("expect colour red"), "line 1: unknown check colour");
  EXPECT_EQ(error_of("expect angle steep"), "line 1: expect angle wants degrees");
  EXPECT_EQ(error_of("expect objects many"), "line 1: many: expected a number");
}

TEST(WorkflowScript, Errors) {
  EXPECT_EQ(error_of("Click Save"), "line 1: unknown step Click");
  EXPECT_EQ(error_of("wait Save\nclick"), "line 2: click: missing argument");
  EXPECT_EQ(error_of("hold soon"), "line 1: hold wants seconds");
  EXPECT_EQ(error_of("hold -1"), "line 1: hold wants seconds");
  EXPECT_EQ(error_of("hold inf"), "line 1: hold wants seconds");
  // Finite but huge values are refused along with negative and infinite ones.
  EXPECT_EQ(error_of("hold 1e300"), "line 1: hold wants seconds");
  for (const char* t : {"nan", "inf", "-1", "-3", "1e300"}) {
    EXPECT_EQ(error_of(std::string("wait Export ") + t), "line 1: wait wants seconds") << t;
  }
  // The open quote starts a word holding only blanks, so the line isn't empty but has no step
  // name; the message quotes the trimmed line.
  EXPECT_EQ(error_of("release\n  \"  "), "line 2: \": no step on this line");
  EXPECT_EQ(error_of("\"unclosed"), "line 1: unknown step unclosed");
  EXPECT_EQ(error_of("set Width"), "line 1: set Width: missing argument");
}

TEST(WorkflowScript, WaitTimeouts) {
  EXPECT_EQ(std::get<wf::step::Wait>(only_step("wait Export 2.5")).timeout, wf::Seconds(2.5));
  // A word that is no number leaves the timeout unset, while a number out of range, such as -1, is
  // an error.
  EXPECT_FALSE(std::get<wf::step::Wait>(only_step("wait Export later")).timeout);
  EXPECT_TRUE(std::get<wf::step::OpenInFinder>(only_step("open-in-finder")).paths.empty());
}

}  // namespace
