// The host's descriptor: its suites as a filter calls them, its handle
// layout, Mac Roman text, and the JSON action files that replay and record it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/descriptor/Descriptor.h"
#include "tests/support/Fixtures.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"

namespace {

// Drives the host's scripting code from the filter's side and compares what comes back item by
// item. The longest path records items through the write suite into a parameter block, takes them
// out with HostEndScripting, sends them through a JSON file, and feeds them to HostBeginScripting
// for the read suite to hand out again. The remaining tests take one stage of that path alone:
// formatting, parsing, text conversion, the handle layout or a single suite. Suite calls go
// through a token that is opened, used and then closed, while handles are released separately. Two
// tests compare the count of live memory blocks before and after, so a handle left behind fails
// them.
constexpr OSType kCtr1 = FourCC('C', 't', 'r', '1');
constexpr OSType kUnit = FourCC('u', 'n', 'C', 'd');
constexpr OSType kUnitEnum = FourCC('U', 'n', 'T', 'i');

// The type is not set here: callers rely on a new item being typeInteger, which the read suite
// test confirms when getKeyProc reports that type for such an item.
HostDescriptorItem Integer(OSType key, int32_t v) {
  HostDescriptorItem item;
  item.key = key;
  item.integer = v;
  return item;
}

// The ASSERT lines return from this helper alone, so after a mismatch the calling test still runs
// on. Differences in value use EXPECT, so one run lists them all.
void ExpectSameItems(const std::vector<HostDescriptorItem>& got, const std::vector<HostDescriptorItem>& want) {
  // Must stop here on a mismatch, because the loop indexes both vectors by the size of the first.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    SCOPED_TRACE(testing::Message() << "item " << i);
    EXPECT_EQ(got[i].key, want[i].key);
    // The switch below picks the field to compare from the wanted type, so going on with a
    // different type would compare fields that mean nothing for the item.
    ASSERT_EQ(got[i].type, want[i].type);
    switch (want[i].type) {
      case typeInteger:
        EXPECT_EQ(got[i].integer, want[i].integer);
        break;
      case typeFloat:
        // NaN is unequal even to itself, so EXPECT_EQ would fail on a correct result. Infinities
        // do compare equal and take the exact comparison.
        if (std::isnan(want[i].real))
          EXPECT_TRUE(std::isnan(got[i].real));
        else
          EXPECT_EQ(got[i].real, want[i].real);
        break;
      case typeBoolean:
        EXPECT_EQ(got[i].boolean, want[i].boolean);
        break;
      case typeChar:
        EXPECT_EQ(got[i].text, want[i].text);
        break;
      default:
        // Enumerated items land here, as would a type not named above; both the enumeration's type
        // and its value have to match.
        EXPECT_EQ(got[i].enumType, want[i].enumType);
        EXPECT_EQ(got[i].enumValue, want[i].enumValue);
    }
  }
}

// Records a descriptor through the write suite as a filter does, and stores
// it in the parameter block as the filter's close of the writer does.
void RecordAsAFilter(PIDescriptorParameters* p, const std::string& pathText) {
  // The seven puts below fix the order the calling test counts on: it expects seven items, with
  // the text at index 5.
  WriteDescriptorProcs* w = p->writeDescriptorProcs;
  PIWriteDescriptor token = w->openWriteDescriptorProc();
  // A fatal assertion needs a function that returns void, and it leaves just this function. The
  // caller then finds no descriptor, and its own check on HostEndScripting fails.
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(w->putIntegerProc(token, kCtr1, -64), noErr);
  // The float 0.1f widened to double is about 0.10000000149, not 0.1. The later comparison is
  // exact, so a file that kept too few digits would fail it.
  double tenth = double(0.1f);
  EXPECT_EQ(w->putFloatProc(token, FourCC('S', 'c', 'a', 'l'), &tenth), noErr);
  // JSON has no number for NaN or infinity, so these two items make the file format carry them in
  // some other way.
  double notANumber = NAN;
  EXPECT_EQ(w->putFloatProc(token, FourCC('N', 'a', 'N', ' '), &notANumber), noErr);
  double infinite = -INFINITY;
  EXPECT_EQ(w->putFloatProc(token, FourCC('I', 'n', 'f', ' '), &infinite), noErr);
  EXPECT_EQ(w->putBooleanProc(token, FourCC('F', 'l', 'a', 'g'), 1), noErr);
  // A fixed buffer larger than its text: the 15-byte path is followed by zeros up to 514 bytes.
  // The clearing matters, since memcpy adds no terminator and the writer takes the text up to the
  // first zero. The path must stay shorter than 514 bytes.
  Handle text = NewHandleClear(514);
  ASSERT_NE(text, nullptr);
  memcpy(*text, pathText.data(), pathText.size());
  EXPECT_EQ(w->putTextProc(token, FourCC('P', 'a', 't', 'h'), text), noErr);
  // The text handle stays the caller's after the put. Releasing it before the close also shows
  // that the writer does not depend on it later.
  DisposeHandle(text);
  // 4000000000 is above the signed 32-bit limit of 2147483647, so a signed step anywhere on the
  // way would change it.
  EXPECT_EQ(w->putEnumeratedProc(token, kUnit, kUnitEnum, 4000000000u), noErr);
  PIDescriptorHandle recorded = nullptr;
  EXPECT_EQ(w->closeWriteDescriptorProc(token, &recorded), noErr);
  ASSERT_NE(recorded, nullptr);
  // From here the parameter block holds the handle. HostEndScripting takes the items out of it and
  // sets the field back to null.
  p->descriptor = recorded;
}

TEST(HostDescriptor, RecordedActionReplaysThroughAFileUnchanged) {
  testsupport::TempDir dir;
  // Taken before the first scripting call, so that the check at the end covers the handles of both
  // the recording and the replay.
  long liveBefore = TBLiveBlockCount();
  const std::string macRomanPath = "Disque:Caf\x8e \xa5 \xdb";  // "Café • €" in Mac Roman

  PIDescriptorParameters p;
  ASSERT_TRUE(HostBeginScripting(&p, nullptr));
  RecordAsAFilter(&p, macRomanPath);
  HostAction recorded;
  ASSERT_TRUE(HostEndScripting(&p, &recorded));
  EXPECT_EQ(p.descriptor, nullptr);
  ASSERT_EQ(recorded.descriptor.size(), 7u);
  // 15 bytes come back out of a 514-byte handle: the zero padding is not part of the recorded
  // text.
  EXPECT_EQ(recorded.descriptor[5].text, macRomanPath);

  std::string error;
  std::string file = dir.file("run.json");
  ASSERT_TRUE(HostWriteActionFile(file, recorded, &error)) << error;
  EXPECT_NE(testsupport::ReadFileBytes(file).find("Café • €"), std::string::npos) << "UTF-8 in the file";
  HostAction replay;
  ASSERT_TRUE(HostReadActionFile(file, &replay, &error)) << error;
  // A recorded action is written with the dialog off, so replaying the file as it stands does not
  // ask for one.
  EXPECT_FALSE(replay.dialog);
  // Compares the file's items with the recorded ones before the read suite is involved, so a
  // failure here points at the JSON and not at the suite.
  ExpectSameItems(replay.descriptor, recorded.descriptor);

  // What the filter reads back on replay, through the read suite.
  replay.dialog = true;
  // The same block is used again, which works because HostEndScripting left its descriptor null.
  // HostBeginScripting now fills it from the items read from the file.
  ASSERT_TRUE(HostBeginScripting(&p, &replay));
  EXPECT_EQ(p.playInfo, plugInDialogDisplay);
  ReadDescriptorProcs* r = p.readDescriptorProcs;
  PIReadDescriptor token = r->openReadDescriptorProc(p.descriptor, nullptr);
  ASSERT_NE(token, nullptr);
  DescriptorKeyID key;
  DescriptorTypeID type;
  int32_t flags;
  std::vector<HostDescriptorItem> read;
  // Each successful getKeyProc moves to the next item, and the getters then act on that item. A
  // false result ends the list.
  while (r->getKeyProc(token, &key, &type, &flags)) {
    HostDescriptorItem item;
    item.key = key;
    item.type = type;
    Boolean b = 0;
    Handle h = nullptr;
    switch (type) {
      case typeInteger:
        EXPECT_EQ(r->getIntegerProc(token, &item.integer), noErr);
        break;
      case typeFloat:
        EXPECT_EQ(r->getFloatProc(token, &item.real), noErr);
        break;
      case typeBoolean:
        EXPECT_EQ(r->getBooleanProc(token, &b), noErr);
        item.boolean = b != 0;
        break;
      case typeChar:
        // The suite hands over a handle that this code must dispose of; keeping it would raise the
        // block count checked at the end.
        EXPECT_EQ(r->getTextProc(token, &h), noErr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetHandleSize(h), Size(macRomanPath.size())) << "the text alone, no zero byte";
        // Copied by length, not as a C string, because the handle holds no zero byte to stop at.
        item.text.assign(*h, size_t(GetHandleSize(h)));
        DisposeHandle(h);
        break;
      case typeEnumerated:
        EXPECT_EQ(r->getEnumeratedProc(token, &item.enumValue), noErr);
        // The push comes after the switch, so read.size() is still the index of the item being
        // read.
        item.enumType = recorded.descriptor[read.size()].enumType;  // the getter gives the value only
        break;
    }
    // Also keeps items whose type has no case above, so the comparison below reports a wrong type
    // instead of a missing item.
    read.push_back(item);
  }
  EXPECT_EQ(r->closeReadDescriptorProc(token), noErr);
  ExpectSameItems(read, recorded.descriptor);
  // The output may be null here since there is nothing to store. The call still releases the
  // replayed handle, as the block count on the next line requires.
  EXPECT_FALSE(HostEndScripting(&p, nullptr)) << "a replayed descriptor is not a record";
  EXPECT_EQ(TBLiveBlockCount(), liveBefore);
}

// Compares the whole text, so indentation, member order and the final newline are all fixed. The
// "enum" member appears for the enumerated item and not for the integer. Changing the writer's
// layout means changing this literal.
TEST(HostDescriptor, ActionFileHasTheDocumentedForm) {
  HostAction action;
  action.descriptor.push_back(Integer(kCtr1, 64));
  HostDescriptorItem unit;
  unit.key = kUnit;
  unit.type = typeEnumerated;
  unit.enumType = kUnitEnum;
  unit.enumValue = 6;
  action.descriptor.push_back(unit);
  EXPECT_EQ(HostFormatAction(action),
            "{\n"
            "  \"dialog\": false,\n"
            "  \"descriptor\": [\n"
            "    {\n"
            "      \"key\": \"Ctr1\",\n"
            "      \"type\": \"integer\",\n"
            "      \"value\": 64\n"
            "    },\n"
            "    {\n"
            "      \"key\": \"unCd\",\n"
            "      \"type\": \"enumerated\",\n"
            "      \"enum\": \"UnTi\",\n"
            "      \"value\": 6\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

// The items sit at the edges of what is accepted: both 32-bit integer limits, the largest unsigned
// enumerated value, a whole number for a float, infinity as a string, and an extra member that is
// skipped.
TEST(HostDescriptor, ParsesEveryTypeAndKeepsUnknownKeysInOrder) {
  HostAction action;
  std::string error;
  ASSERT_TRUE(HostParseAction(R"({"dialog": true, "descriptor": [
      {"key": "Zzzz", "type": "integer", "value": -2147483648},
      {"key": "Ctr1", "type": "integer", "value": 2147483647, "comment": "ignored"},
      {"key": "Scal", "type": "float", "value": 3},
      {"key": "Inf ", "type": "float", "value": "inf"},
      {"key": "Flag", "type": "boolean", "value": false},
      {"key": "Pth ", "type": "text", "value": "π ≈ 3"},
      {"key": "unCd", "type": "enumerated", "enum": "UnTi", "value": 4294967295},
      {"key": "ØØØØ", "type": "integer", "value": 1}]})",
                              &action, &error))
      << error;
  EXPECT_TRUE(action.dialog);
  ASSERT_EQ(action.descriptor.size(), 8u);
  // A key the host has no meaning for stays first, where the file put it; items are neither sorted
  // nor dropped.
  EXPECT_EQ(action.descriptor[0].key, FourCC('Z', 'z', 'z', 'z'));
  EXPECT_EQ(action.descriptor[0].integer, INT32_MIN);
  EXPECT_EQ(action.descriptor[1].integer, INT32_MAX);
  EXPECT_EQ(action.descriptor[2].type, typeFloat);
  EXPECT_EQ(action.descriptor[2].real, 3.0);
  EXPECT_EQ(action.descriptor[3].real, INFINITY);
  EXPECT_EQ(action.descriptor[4].type, typeBoolean);
  EXPECT_FALSE(action.descriptor[4].boolean);
  EXPECT_EQ(action.descriptor[5].key, FourCC('P', 't', 'h', ' '));
  // The text is held in Mac Roman, not UTF-8: π becomes B9 and ≈ becomes C5, so the nine UTF-8
  // bytes shrink to five.
  EXPECT_EQ(action.descriptor[5].text, "\xb9 \xc5 3");
  EXPECT_EQ(action.descriptor[6].enumType, kUnitEnum);
  EXPECT_EQ(action.descriptor[6].enumValue, 4294967295u);
  // Ø takes two bytes in UTF-8, so this key is eight bytes in the file. It passes because the
  // length is counted in characters, each becoming the single byte AF.
  EXPECT_EQ(action.descriptor[7].key, FourCC('\xaf', '\xaf', '\xaf', '\xaf')) << "four Mac Roman characters";
}

TEST(HostDescriptor, BadActionFilesAreRefusedWithOneLineNamingTheFault) {
  // Each case breaks one rule in otherwise acceptable input, so the message can be tied to that
  // rule. Length and characters are separate rules: "éé" is four bytes but two characters, while
  // "C中r1" has four characters, one of which cannot be converted.
  struct Case {
    const char* name;
    const char* json;
    // Part of the expected message, since the file's path and often the item's position come
    // before it. Items are counted from 1, so the first bad item is "descriptor item 1".
    const char* fragment;
  } cases[] = {
      {"not JSON", "{\"dialog\": false,", "not valid JSON"},
      {"empty file", "", "not valid JSON"},
      {"number overflow", R"({"dialog": false, "descriptor": [{"key": "Scal", "type": "float", "value": 1e400}]})",
       "not valid JSON"},
      {"top level an array", "[]", "must be a JSON object"},
      {"missing dialog", R"({"descriptor": []})", "missing \"dialog\""},
      {"dialog not a boolean", R"({"dialog": 1, "descriptor": []})", "\"dialog\" must be true or false"},
      {"missing descriptor", R"({"dialog": false})", "missing \"descriptor\""},
      {"descriptor an object", R"({"dialog": false, "descriptor": {}})", "\"descriptor\" must be an array"},
      {"item not an object", R"({"dialog": false, "descriptor": [5]})", "descriptor item 1: must be an object"},
      {"missing key", R"({"dialog": false, "descriptor": [{"type": "integer", "value": 1}]})",
       "descriptor item 1: missing \"key\""},
      {"key of three", R"({"dialog": false, "descriptor": [{"key": "Ctr", "type": "integer", "value": 1}]})",
       "\"key\" must be four characters, not \"Ctr\""},
      {"key of five", R"({"dialog": false, "descriptor": [{"key": "Ctr12", "type": "integer", "value": 1}]})",
       "\"key\" must be four characters"},
      {"key of four bytes but two characters",
       R"({"dialog": false, "descriptor": [{"key": "éé", "type": "integer", "value": 1}]})",
       "\"key\" must be four characters"},
      {"key beyond Mac Roman", R"({"dialog": false, "descriptor": [{"key": "C中r1", "type": "integer", "value": 1}]})",
       "\"key\": the character '中' (U+4E2D) has no Mac Roman form"},
      {"key a number", R"({"dialog": false, "descriptor": [{"key": 1234, "type": "integer", "value": 1}]})",
       "\"key\" must be a string"},
      {"missing type", R"({"dialog": false, "descriptor": [{"key": "Ctr1", "value": 1}]})",
       "(key \"Ctr1\"): missing \"type\""},
      {"unknown type", R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "long", "value": 1}]})",
       "\"type\" must be one of"},
      {"missing value", R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer"}]})",
       "missing \"value\""},
      {"integer as text", R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer", "value": "64"}]})",
       "\"value\" must be a whole number"},
      {"integer with a fraction",
       R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer", "value": 1.5}]})",
       "\"value\" must be a whole number"},
      {"integer beyond 32 bits",
       R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer", "value": 2147483648}]})",
       "from -2147483648 to 2147483647"},
      {"float as other text", R"({"dialog": false, "descriptor": [{"key": "Scal", "type": "float", "value": "x"}]})",
       "\"value\" must be a number"},
      {"boolean as a number", R"({"dialog": false, "descriptor": [{"key": "Flag", "type": "boolean", "value": 1}]})",
       "\"value\" must be true or false"},
      {"text as a number", R"({"dialog": false, "descriptor": [{"key": "Pth ", "type": "text", "value": 1}]})",
       "\"value\" must be a string"},
      {"text beyond Mac Roman",
       R"({"dialog": false, "descriptor": [{"key": "Pth ", "type": "text", "value": "a中b"}]})",
       "'中' (U+4E2D) has no Mac Roman form"},
      {"enumerated without enum",
       R"({"dialog": false, "descriptor": [{"key": "unCd", "type": "enumerated", "value": 1}]})", "missing \"enum\""},
      {"enum of three",
       R"({"dialog": false, "descriptor": [{"key": "unCd", "type": "enumerated", "enum": "UnT", "value": 1}]})",
       "\"enum\" must be four characters"},
      {"enumerated negative",
       R"({"dialog": false, "descriptor": [{"key": "unCd", "type": "enumerated", "enum": "UnTi", "value": -1}]})",
       "from 0 to 4294967295"},
      {"enumerated as a code",
       R"({"dialog": false, "descriptor": [{"key": "unCd", "type": "enumerated", "enum": "UnTi", "value": "inch"}]})",
       "from 0 to 4294967295"},
      {"control characters in a key",
       "{\"dialog\": false, \"descriptor\": [{\"key\": \"\\n\\n\\n\", \"type\": \"integer\", \"value\": 1}]}",
       "not \"\\n\\n\\n\""},
      {"second item bad",
       R"({"dialog": false, "descriptor": [{"key": "Ctr1", "type": "integer", "value": 1}, {"key": "Ctr2"}]})",
       "descriptor item 2 (key \"Ctr2\"): missing \"type\""},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.file("bad.json");
    testsupport::WriteFileBytes(file, c.json);
    HostAction action;
    // True is not the value a new action starts with, so a reader that reset or half filled the
    // action before failing would be noticed.
    action.dialog = true;
    std::string error;
    EXPECT_FALSE(HostReadActionFile(file, &action, &error));
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // message begins with the path.
    EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    // Guards the case whose key is three newlines: the message must show them as backslash and n,
    // or it would break into several lines.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(action.dialog && action.descriptor.empty()) << "a refused file leaves the action as it was";
  }
}

TEST(HostDescriptor, AMissingActionFileIsReportedWithItsPath) {
  testsupport::TempDir dir;
  HostAction action;
  std::string error;
  EXPECT_FALSE(HostReadActionFile(dir.file("none.json"), &action, &error));
  EXPECT_NE(error.find(dir.file("none.json") + ": cannot open"), std::string::npos) << error;
}

// Covers both outcomes of a write: an existing file is replaced as a whole, and a failed write
// leaves nothing behind in the folder.
TEST(HostDescriptor, WritingAnActionReplacesTheFileAndLeavesNoTemporaryOnFailure) {
  testsupport::TempDir dir;
  std::string file = dir.file("run.json");
  testsupport::WriteFileBytes(file, "old contents");
  HostAction action;
  action.descriptor.push_back(Integer(kCtr1, 3));
  std::string error;
  ASSERT_TRUE(HostWriteActionFile(file, action, &error)) << error;
  // Equality with the whole formatted text also shows that nothing of the old contents remains.
  EXPECT_EQ(testsupport::ReadFileBytes(file), HostFormatAction(action));

  // The parent folder does not exist, which makes the write fail. The writer must report that and
  // not create the folder.
  std::string nowhere = dir.file("missing-folder/run.json");
  EXPECT_FALSE(HostWriteActionFile(nowhere, action, &error));
  EXPECT_EQ(error.rfind(nowhere + ": cannot write", 0), 0u) << error;
  size_t entries = 0;
  // Counts the top level of the folder, where a created "missing-folder" or a leftover temporary
  // file would each add an entry to run.json.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    entries++;
  }
  EXPECT_EQ(entries, 1u) << "only the action file itself";
}

// Samples the table in both directions, so a wrong entry fails even where the two directions agree
// with each other. The round trip test below would miss such a pair.
TEST(HostDescriptor, MacRomanMapsItsHighHalfToUnicode) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {{'A', "A"},  {0x80, "Ä"}, {0x8E, "é"},      {0xA5, "•"}, {0xBD, "Ω"}, {0xCA, "\u00a0"}, {0xD2, "“"},
               {0xDB, "€"}, {0xDE, "ﬁ"}, {0xF0, "\uf8ff"}, {0xF5, "ı"}, {0xFF, "ˇ"}, {0x00, ""}};
  for (const Case& c : cases) {
    // Without the cast the byte would be printed as a character, unreadable for the high values.
    SCOPED_TRACE(int(c.byte));
    std::string byte(1, char(c.byte));
    // A zero byte cannot be told from the end of a C string, so the table holds "" for it and the
    // real one-byte string is built here.
    std::string utf8 = c.byte == 0 ? std::string(1, '\0') : std::string(c.utf8);
    EXPECT_EQ(HostMacRomanToUtf8(byte), utf8);
    std::string back, error;
    ASSERT_TRUE(HostUtf8ToMacRoman(utf8, &back, &error)) << error;
    EXPECT_EQ(back, byte);
  }
}

TEST(HostDescriptor, EveryMacRomanByteSurvivesTheRoundTrip) {
  std::string all;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; b++) all.push_back(char(b));
  std::string back, error;
  // Passes only if no two bytes share a character and the conversions go by length, since the
  // string starts with a zero byte.
  ASSERT_TRUE(HostUtf8ToMacRoman(HostMacRomanToUtf8(all), &back, &error)) << error;
  EXPECT_EQ(back, all);
}

TEST(HostDescriptor, Utf8WithoutAMacRomanFormIsRefused) {
  // Two kinds of refusal: well-formed characters that Mac Roman lacks, and bytes that are not
  // UTF-8 at all. For the second kind the offset counts from 0, so in "ab\x80" the bad byte is at
  // 2. The last case, F4 90 80 80, would decode to U+110000, one past the highest code point.
  struct Case {
    const char* name;
    std::string utf8;
    const char* fragment;
  } cases[] = {
      {"CJK", "x中", "'中' (U+4E2D) has no Mac Roman form"},
      {"emoji", "\xf0\x9f\x98\x80", "(U+1F600)"},
      {"C1 control, by number only", "\xc2\x85", "the character U+0085 has"},
      {"line separator, by number only", "\xe2\x80\xa8", "the character U+2028 has"},
      {"overlong form", "\xc0\x80", "not valid UTF-8 (at byte 0)"},
      {"lone continuation", "ab\x80", "not valid UTF-8 (at byte 2)"},
      {"cut short", "a\xe2\x82", "not valid UTF-8"},
      {"surrogate", "\xed\xa0\x80", "not valid UTF-8"},
      {"beyond Unicode", "\xf4\x90\x80\x80", "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A preset value shows that a failed conversion does not clear the output or leave the part
    // already converted, such as the "x" before 中.
    std::string out = "untouched", error;
    EXPECT_FALSE(HostUtf8ToMacRoman(c.utf8, &out, &error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    EXPECT_EQ(out, "untouched");
  }
}

TEST(HostDescriptor, ReadSuiteHandsOutItemsInOrderAndRefusesTheWrongType) {
  std::vector<HostDescriptorItem> items = {Integer(kCtr1, 5), Integer(FourCC('C', 't', 'r', '2'), 6)};
  Handle descriptor = HostNewDescriptorHandle(items);
  ASSERT_NE(descriptor, nullptr);
  ReadDescriptorProcs* r = HostReadDescriptorSuite();
  EXPECT_EQ(r->numReadDescriptorProcs, kCurrentReadDescriptorProcsCount);
  // The list ends with a zero key. It names just the second item, yet the first is still handed
  // out first, so the reader does not filter or reorder by it.
  DescriptorKeyID keys[] = {FourCC('C', 't', 'r', '2'), 0};  // a hint only
  PIReadDescriptor token = r->openReadDescriptorProc(descriptor, keys);
  ASSERT_NE(token, nullptr);
  int32_t v = -1;
  // Opening does not select an item; getKeyProc has to be called before a getter can succeed.
  EXPECT_EQ(r->getIntegerProc(token, &v), kHostDescriptorNoItem) << "before the first key";
  DescriptorKeyID key = 0;
  DescriptorTypeID type = 0;
  // Starts at -1 so that the zero expected below must have been written by the call.
  int32_t flags = -1;
  ASSERT_TRUE(r->getKeyProc(token, &key, &type, &flags));
  EXPECT_EQ(key, kCtr1);
  EXPECT_EQ(type, typeInteger);
  EXPECT_EQ(flags, 0);
  double d = 0;
  // A getter of the wrong type fails without using up the item: the integer getter further down
  // still reads 5 from it.
  EXPECT_EQ(r->getFloatProc(token, &d), kHostDescriptorWrongType);
  Handle text = nullptr;
  EXPECT_EQ(r->getTextProc(token, &text), kHostDescriptorWrongType);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(r->getIntegerProc(token, &v), noErr);
  EXPECT_EQ(v, 5);
  ASSERT_TRUE(r->getKeyProc(token, &key, &type, &flags));
  EXPECT_EQ(key, FourCC('C', 't', 'r', '2'));
  EXPECT_FALSE(r->getKeyProc(token, &key, &type, &flags));
  EXPECT_EQ(r->getIntegerProc(token, &v), kHostDescriptorNoItem) << "after the last key";
  // The successful read in between does not clear an earlier fault. A filter that ignores the
  // getters' results can still learn from the close that something went wrong.
  EXPECT_EQ(r->closeReadDescriptorProc(token), kHostDescriptorNoItem) << "the first fault";
  // Closing the reader does not release the descriptor; it belongs to whoever made it.
  DisposeHandle(descriptor);
}

TEST(HostDescriptor, ReaderRefusesADescriptorThatDoesNotFollowTheLayout) {
  Handle good = HostNewDescriptorHandle({Integer(kCtr1, 5)});
  ASSERT_NE(good, nullptr);
  // Takes a valid descriptor as raw bytes for the cases to damage. The cuts show the layout:
  // signature at 0, item count at 4, then the first item's key at 8, its type at 12 and its value
  // from 16.
  std::string bytes(*good, size_t(GetHandleSize(good)));
  DisposeHandle(good);
  struct Case {
    const char* name;
    // Strings that contain zero bytes are built with an explicit length, since otherwise they
    // would end at the first zero. The last case claims 9 bytes of text but supplies the 5 of
    // "short".
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut inside the value", bytes.substr(0, bytes.size() - 1)},
      {"a trailing byte", bytes + "x"},
      {"another signature", "XDsc" + bytes.substr(4)},
      {"a count beyond the bytes", bytes.substr(0, 4) + std::string("\xff\xff\xff\xff", 4) + bytes.substr(8)},
      {"an unknown type", bytes.substr(0, 12) + "quux" + bytes.substr(16)},
      {"a boolean of 2", bytes.substr(0, 12) + "bool" + std::string(1, '\2')},
      {"a text longer than the bytes", bytes.substr(0, 12) + "TEXT" + std::string("\0\0\0\x09", 4) + "short"},
  };
  ReadDescriptorProcs* r = HostReadDescriptorSuite();
  EXPECT_EQ(r->openReadDescriptorProc(nullptr, nullptr), nullptr) << "no descriptor";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty case asks for a handle of size 0, which must still be a real handle; the null
    // descriptor is checked separately above.
    Handle h = NewHandle(Size(c.bytes.size()));
    ASSERT_NE(h, nullptr);
    memcpy(*h, c.bytes.data(), c.bytes.size());
    PIReadDescriptor token = r->openReadDescriptorProc(h, nullptr);
    EXPECT_EQ(token, nullptr);
    // Runs only when the check above has failed, so that a reader opened by mistake is closed
    // before its handle goes away.
    if (token) r->closeReadDescriptorProc(token);
    DisposeHandle(h);
  }
}

TEST(HostDescriptor, WriterTakesTextUpToItsFirstZeroOrTheHandlesEnd) {
  struct Case {
    // "abc\0def" needs its length of 7 to keep the part after the zero. "whole" has no zero in its
    // handle, so the handle's size is what stops the writer.
    std::string bytes;
    std::string expected;
  } cases[] = {{std::string("abc\0def", 7), "abc"}, {"whole", "whole"}, {std::string(1, '\0'), ""}};
  WriteDescriptorProcs* w = HostWriteDescriptorSuite();
  EXPECT_EQ(w->numWriteDescriptorProcs, kCurrentWriteDescriptorProcsCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PIWriteDescriptor token = w->openWriteDescriptorProc();
    ASSERT_NE(token, nullptr);
    Handle text = NewHandle(Size(c.bytes.size()));
    ASSERT_NE(text, nullptr);
    memcpy(*text, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(w->putTextProc(token, FourCC('P', 'a', 't', 'h'), text), noErr);
    DisposeHandle(text);
    PIDescriptorHandle out = nullptr;
    ASSERT_EQ(w->closeWriteDescriptorProc(token, &out), noErr);
    std::vector<HostDescriptorItem> items;
    // Copies the items out, which is why the handle can be released before the text is checked.
    ASSERT_TRUE(HostParseDescriptorHandle(out, &items));
    DisposeHandle(out);
    // Text that is empty still makes an item; it is not left out of the descriptor.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, c.expected);
  }
}

TEST(HostDescriptor, ClosingAWriterWhoseDescriptorCannotBeAllocatedReportsMemoryFull) {
  WriteDescriptorProcs* w = HostWriteDescriptorSuite();
  PIWriteDescriptor token = w->openWriteDescriptorProc();
  ASSERT_NE(token, nullptr);
  w->putIntegerProc(token, kCtr1, 1);
  // Set after the open and the put, so that the failure falls in the close, where the descriptor's
  // handle is made.
  TBFailAllocationAfter(1);
  PIDescriptorHandle out = nullptr;
  EXPECT_EQ(w->closeWriteDescriptorProc(token, &out), memFullErr);
  // Put back before the next test allocates. The check above is an EXPECT and not an ASSERT, so
  // this line is reached even when that check fails.
  TBFailAllocationAfter(0);
  EXPECT_EQ(out, nullptr);
}

TEST(HostDescriptor, HandleSuiteWorksOnToolboxHandles) {
  HandleProcs* h = HostHandleSuite();
  EXPECT_EQ(h->handleProcsVersion, 1);
  EXPECT_EQ(h->numHandleProcs, 4);
  long liveBefore = TBLiveBlockCount();
  Handle made = h->newProc(10);
  ASSERT_NE(made, nullptr);
  // Asks the Toolbox directly about a handle the suite made, which shows that both work on the
  // same kind of handle.
  EXPECT_EQ(GetHandleSize(made), 10);
  EXPECT_EQ(h->setSizeProc(made, 600), noErr);
  EXPECT_EQ(h->getSizeProc(made), 600);
  // A negative size yields null, and the block count below shows that the refused request left
  // nothing allocated.
  EXPECT_EQ(h->newProc(-1), nullptr);
  h->disposeProc(made);
  EXPECT_EQ(TBLiveBlockCount(), liveBefore);
}

TEST(HostDescriptor, ScriptingBlockOffersCompleteSuitesAndTheDialogChoice) {
  struct Case {
    const char* name;
    // When false, HostBeginScripting gets a null action, and the dialog is shown even though the
    // row says false; the row's dialog value then reaches nothing.
    bool replay;
    bool dialog;
    int16_t playInfo;
  } cases[] = {{"no action", false, false, plugInDialogDisplay},
               {"replay without dialog", true, false, plugInDialogDontDisplay},
               {"replay with dialog", true, true, plugInDialogDisplay}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostAction action;
    action.dialog = c.dialog;
    action.descriptor.push_back(Integer(kCtr1, 9));
    PIDescriptorParameters p;
    ASSERT_TRUE(HostBeginScripting(&p, c.replay ? &action : nullptr));
    EXPECT_EQ(p.descriptorParametersVersion, 0);
    EXPECT_EQ(p.playInfo, c.playInfo);
    EXPECT_EQ(p.recordInfo, 0);
    ASSERT_NE(p.readDescriptorProcs, nullptr);
    ASSERT_NE(p.writeDescriptorProcs, nullptr);
    EXPECT_EQ(p.readDescriptorProcs->numReadDescriptorProcs, kCurrentReadDescriptorProcsCount);
    EXPECT_EQ(p.writeDescriptorProcs->numWriteDescriptorProcs, kCurrentWriteDescriptorProcsCount);
    // A filter sees a descriptor only when there is something to replay; with no action the field
    // is null.
    EXPECT_EQ(p.descriptor != nullptr, c.replay);
    std::vector<HostDescriptorItem> items;
    if (c.replay) {
      ASSERT_TRUE(HostParseDescriptorHandle(p.descriptor, &items));
      ExpectSameItems(items, action.descriptor);
    }
    // False in all three cases, since no filter has stored a descriptor of its own: the block
    // holds either nothing or the handle it was given for replay.
    EXPECT_FALSE(HostEndScripting(&p, nullptr));
    EXPECT_EQ(p.descriptor, nullptr);
  }
}

}  // namespace
