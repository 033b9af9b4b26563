// The log entries: the exact bytes each appends, the escaping of Mac Roman
// text with its cut at 255 bytes, and entries without a page.
#include <string>

#include "harness/log/LogEscape.h"
#include "tests/harness/log/LogTestSupport.h"
#include "harness/util/Strings.h"

namespace {

using logtest::kFoot;
using logtest::kHead;
using logtest::LogTest;
using logtest::P;
using logtest::Pascal;

// The length goes in as an argument and the result is cut out by its length byte, so a zero byte
// passes through both ways like any other.
std::string Escaped(const std::string& text) {
  Str255 out;
  _EscapeHTML(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  return std::string(reinterpret_cast<char*>(out + 1), out[0]);
}

std::string Repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

class LogEntriesTest : public LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    SetLogPath("Run.txt");
  }
  // What the run's entries added to the page.
  std::string Entries() {
    // Closing writes the foot, so the page has to be closed before it is read; head and foot are
    // then checked and cut off, leaving the entries alone.
    _CloseIndexHTML();
    std::string page = Page("Run/index.html");
    EXPECT_EQ(page.substr(0, kHead.size()), kHead);
    EXPECT_EQ(page.substr(page.size() - kFoot.size()), kFoot);
    return page.substr(kHead.size(), page.size() - kHead.size() - kFoot.size());
  }
};

TEST_F(LogEntriesTest, EachEntryAppendsItsOwnBytes) {
  std::string real;
  {
    Str255 text;
    // The expected digits come from the same conversion, so this test fixes where the number
    // stands and not how it is formatted.
    RealToString(2.5f, text);
    real.assign(reinterpret_cast<char*>(text + 1), text[0]);
  }
  EXPECT_EQ(LogText(info.get(), P(Pascal("a<b & c>d"))), 0);
  // LogLabelVal puts a return between number and suffix. An empty or null suffix therefore leaves
  // two returns before the break, while LogLabelReal joins its suffix directly to the number.
  EXPECT_EQ(LogLabelVal(info.get(), P(Pascal("Level 1 ")), -5, P(Pascal(""))), 0);
  EXPECT_EQ(LogLabelVal(info.get(), nullptr, 7, nullptr), 0);
  EXPECT_EQ(LogLabelReal(info.get(), P(Pascal("Size ")), 2.5f, P(Pascal("(mm)"))), 0);
  EXPECT_EQ(LogLabelReal(info.get(), nullptr, 2.5f, nullptr), 0);
  EXPECT_EQ(LogCString(info.get(), "<not_saved>"), 0);
  EXPECT_EQ(Entries(),
            "a&lt;b &amp; c&gt;d\r<br>\r"
            "Level 1 -5\r\r<br>\r"
            "7\r\r<br>\r"
            "Size " + real + "(mm)\r<br>\r" +
            real + "\r<br>\r"
            "&lt;not_saved&gt;\r<br>\r");
}

TEST_F(LogEntriesTest, LabelAndSuffixAreEscapedToo) {
  EXPECT_EQ(LogLabelVal(info.get(), P(Pascal("A&B ")), 1, P(Pascal("\xB5m"))), 0);
  EXPECT_EQ(Entries(), "A&amp;B 1\r&micro;m\r<br>\r");
}

// Digits need no escaping, so of the 300 characters the cut falls on the input: 25 whole groups of
// ten and then "01234".
TEST_F(LogEntriesTest, LogCStringLogsOnlyTheFirst255Characters) {
  std::string text = Repeat("0123456789", 30);
  EXPECT_EQ(LogCString(info.get(), text.c_str()), 0);
  EXPECT_EQ(Entries(), text.substr(0, 255) + "\r<br>\r");
}

// The input is within the 255 characters LogCString takes, so only the escaped form is cut: 255
// ampersands would need 1275 bytes, and 51 entities of 5 bytes fill the 255 exactly.
TEST_F(LogEntriesTest, AnEscapedTextIsCutAt255Bytes) {
  EXPECT_EQ(LogCString(info.get(), std::string(255, '&').c_str()), 0);
  EXPECT_EQ(Entries(), Repeat("&amp;", 51) + "\r<br>\r");
}

// 63 entities of 4 bytes take 252 bytes, so the 64th "&lt;" has room for three and loses its
// semicolon. With "&amp;" 51 entities end on byte 255 and nothing of the 52nd remains.
TEST(LogEscapeTest, TheCutDropsWhatDoesNotFitEvenInsideAnEntity) {
  EXPECT_EQ(Escaped(std::string(52, '&')), Repeat("&amp;", 51));
  std::string lt = Escaped(std::string(64, '<'));
  EXPECT_EQ(lt, Repeat("&lt;", 63) + "&lt");
  EXPECT_EQ(lt.size(), 255u);
}

// Two different bytes may share an entity, as 0xA5 and 0xE1 do, so the escaping cannot be
// reversed. The apostrophe and 0xAA stay as they are.
TEST(LogEscapeTest, MacRomanCharactersBecomeTheirEntities) {
  struct Case {
    std::string text;
    std::string html;
  };
  const Case cases[] = {
      {"\xA5", "&middot;"},  {"\xE1", "&middot;"}, {"\xD0", "&shy;"},    {"\\", "&#92;"},
      {"\"", "&quot;"},      {"\x80", "&Auml;"},   {"\x8E", "&eacute;"}, {"\xA7", "&szlig;"},
      {"\xCA", "&nbsp;"},    {"\xFC", "&cedil;"},  {"'", "'"},           {"\xAA", "\xAA"},
      {"caf\x8E", "caf&eacute;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Escaped(c.text), c.html);
  }
}

TEST(LogEscapeTest, EightySevenBytesAreReplacedAndTheRestCopied) {
  int replaced = 0;
  for (int b = 0; b < 256; ++b) {
    std::string one(1, char(b));
    std::string html = Escaped(one);
    if (html != one) {
      ++replaced;
      EXPECT_EQ(html.front(), '&') << b;
      EXPECT_EQ(html.back(), ';') << b;
    }
  }
  EXPECT_EQ(replaced, 87);
  // The count alone would not notice one byte gaining an entity while another loses its own, so
  // these bytes are pinned one by one as copied unchanged.
  for (int b : {0x00, 0x09, 0x0D, 0x27, 0xA0, 0xAA, 0xAD, 0xB0, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(Escaped(std::string(1, char(b))), std::string(1, char(b)));
  }
}

// Runs on the plain fixture, which sets no log path. Each kind of entry has to report the error
// itself, and no page may be left open afterwards.
TEST_F(LogTest, WithoutALogPathEveryEntryReturnsFnfErr) {
  EXPECT_EQ(LogCString(info.get(), "x"), -43);
  EXPECT_EQ(LogText(info.get(), P(Pascal("x"))), -43);
  EXPECT_EQ(LogLabelVal(info.get(), nullptr, 1, nullptr), -43);
  EXPECT_EQ(LogLabelReal(info.get(), nullptr, 1.0f, nullptr), -43);
  EXPECT_EQ(HTMLlogfref, 0);
}

}  // namespace
