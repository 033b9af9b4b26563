// The event script's parser: what each command becomes, comments and blank
// lines, and a malformed line named by its number with what is wrong.
#include <gtest/gtest.h>

#include "tests/support/GuiFixtures.h"
#include "toolbox/gui/Display.h"
#include "toolbox/gui/backends/EventScript.h"

namespace {

using tb::ParseEventScript;
using tb::ScriptCommand;
using tb::ScriptError;
using tb::ScriptKey;

// Nine lines give seven commands. The comment and the blank line yield none, and leading blanks, a
// trailing comment and a carriage return do not disturb the move.
TEST(EventScriptParser, TurnsEachCommandIntoItsKindPointItemAndText) {
  const std::string script =
      "# a comment, then a blank line\n"
      "\n"
      "press 10 -12\n"
      "  move 11 12   # trailing comment\r\n"
      "release-item 3 4 5\n"
      "click-item 19\n"
      "type 12 a\n"
      "key cmd-period\n"
      "snapshot out dir/shot.PNG\n";
  std::vector<ScriptCommand> c;
  ScriptError error;
  ASSERT_TRUE(ParseEventScript(script, &c, &error)) << error.line << ": " << error.why;
  ASSERT_EQ(c.size(), 7u);

  EXPECT_EQ(c[0].kind, ScriptCommand::kPress);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_FALSE(c[0].byItem);
  EXPECT_EQ(c[0].at.h, 10);
  EXPECT_EQ(c[0].at.v, -12);

  EXPECT_EQ(c[1].kind, ScriptCommand::kMove);
  EXPECT_EQ(c[1].at.v, 12);

  EXPECT_EQ(c[2].kind, ScriptCommand::kRelease);
  // With an item, the point is an offset that goes with item 3. The click-item below has no offset
  // and sets itemCentre instead.
  EXPECT_TRUE(c[2].byItem);
  EXPECT_EQ(c[2].item, 3);
  EXPECT_EQ(c[2].at.h, 4);
  EXPECT_EQ(c[2].at.v, 5);

  EXPECT_EQ(c[3].kind, ScriptCommand::kClick);
  EXPECT_TRUE(c[3].itemCentre);
  EXPECT_EQ(c[3].item, 19);

  EXPECT_EQ(c[4].kind, ScriptCommand::kType);
  // Everything after the command word is text here, so the 12 is not read as a number.
  EXPECT_EQ(c[4].text, "12 a") << "typed text keeps its inner blanks";

  EXPECT_EQ(c[5].kind, ScriptCommand::kKey);
  EXPECT_EQ(c[5].key, ScriptKey::kCmdPeriod);

  EXPECT_EQ(c[6].kind, ScriptCommand::kSnapshot);
  // A file name may hold a blank, and the ending is accepted in capitals.
  EXPECT_EQ(c[6].text, "out dir/shot.PNG");
}

TEST(EventScriptParser, TypesMacRomanForTextWrittenInUtf8) {
  std::vector<ScriptCommand> c;
  ScriptError error;
  ASSERT_TRUE(ParseEventScript("type \xC2\xB5m \xC3\xA9\n", &c, &error)) << error.why;
  ASSERT_EQ(c.size(), 1u);
  // The two UTF-8 bytes C2 B5 become the single Mac Roman byte B5, and C3 A9 becomes 8E. Plain
  // ASCII stays as it is.
  EXPECT_EQ(c[0].text, "\xB5m \x8E");
}

TEST(EventScriptParser, NamesTheFirstMalformedLineAndWhatIsWrong) {
  struct Case {
    const char* line;
    const char* because;
  };
  // Coordinates must fit 16 signed bits, so 40000 is refused, and item numbers start at 1. E2 82
  // is a three-byte UTF-8 sequence cut short, while E2 9C 93 is complete but has no Mac Roman
  // character, hence the different messages.
  const Case cases[] = {
      {"clck 1 2", "'clck' is not a command"},
      {"press 1", "press takes a point: X Y"},
      {"press 1 2 3", "press takes a point: X Y"},
      {"move 1.5 2", "'1.5' is not a whole number"},
      {"release 40000 2", "'40000' is not a whole number from -32768 to 32767"},
      {"click x y", "'x' is not a whole number"},
      {"press-item 3 4", "press-item takes an item number and an offset"},
      {"move-item 0 1 1", "'0' is not a whole number from 1 to 32767"},
      {"click-item", "click-item takes an item number"},
      {"click-item 2 3", "click-item takes an item number"},
      {"type", "type takes the text to type"},
      {"type a\tb", "cannot be typed"},
      {"type \xE2\x82", "not valid UTF-8"},
      {"type \xE2\x9C\x93", "cannot be typed"},
      {"key space", "key takes one of return, enter, escape, tab, backspace, cmd-period"},
      {"key", "key takes one of"},
      {"snapshot", "snapshot takes a file name ending in .png"},
      {"snapshot shot.jpg", "snapshot takes a file name ending in .png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The bad line is always the third, between sound ones, so the parser must count the lines
    // before it.
    std::string script = std::string("# first\npress 1 1\n") + c.line + "\nclick 2 2\n";
    // Starts with one element, so that both clearing the list and adding the sound commands to it
    // would be noticed.
    std::vector<ScriptCommand> commands{ScriptCommand{}};
    ScriptError error;
    EXPECT_FALSE(ParseEventScript(script, &commands, &error));
    EXPECT_EQ(error.line, 3);
    EXPECT_NE(error.why.find(c.because), std::string::npos) << error.why;
    EXPECT_EQ(commands.size(), 1u) << "nothing is handed out from a malformed script";
  }
}

TEST(EventScriptParser, AMalformedScriptLeavesTheHeadlessDisplaysScriptAsItWas) {
  testsupport::HeadlessScreen screen;
  ASSERT_TRUE(screen.Script("move 1 1\nmove 2 2\n"));
  int32_t line = 0;
  char why[200];
  EXPECT_FALSE(TBSetEventScript("move 1 1\nwiggle\n", &line, why, sizeof why));
  EXPECT_EQ(line, 2);
  // No event has been asked for, so both moves of the first script are still waiting. The sound
  // first line of the refused script was not taken over either.
  EXPECT_EQ(TBEventScriptRemaining(), 2);
}

TEST(EventScriptParser, IsRefusedWithoutTheHeadlessDisplay) {
  TBUseNoDisplay();
  // Starts at -1 so that the 0 below must have been written by the call. Zero means that no line
  // of the script is to blame.
  int32_t line = -1;
  char why[200];
  EXPECT_FALSE(TBSetEventScript("move 1 1\n", &line, why, sizeof why));
  EXPECT_EQ(line, 0);
  EXPECT_NE(std::string(why).find("headless"), std::string::npos);
}

}  // namespace
