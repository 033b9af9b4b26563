// The key-name table: records found by key after the first one, '_' padding,
// the unit keywords with the unit abbreviations, 'omit', the date-and-time
// stamp, tables cut short or missing, and the table the module carries.
#include "harness/settings/KeyNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness/resources/PluginResources.h"
#include "toolbox/core/DateTime.h"
#include "toolbox/core/Resources.h"

namespace {

// One 64-byte record as the table stores it: '_' everywhere, the key at 0,
// the name at 5 and the unit text at 48.
std::string Record(const std::string& key, const std::string& name, const std::string& units) {
  std::string r(64, '_');
  r.replace(0, key.size(), key);
  r.replace(5, name.size(), name);
  r.replace(48, units.size(), units);
  return r.substr(0, 64);
}

constexpr OSType kKeyA = FourCC('A', 'a', 'a', 'a');

// Each test puts its own table on top of the module's, and takes it off.
class KeyNamesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (file > 0) CloseResFile(file);
    TBSetDateTime(0);
    TBSetTimeLocale(nullptr);
  }
  void UseTable(const std::string& bytes) {
    table = bytes;
    TBResourceEntry entry{kKeyNameTableType, kKeyNameTableID, nullptr,
                          reinterpret_cast<const uint8_t*>(table.data()), table.size()};
    file = TBOpenResourceSet(&entry, 1);
    ASSERT_GT(file, 0);
  }
  // The lookup with both buffers pre-filled, so that untouched ones show.
  int32_t Lookup(OSType key, int32_t unitIndex, bool wantName = true) {
    std::memset(name, '#', sizeof name);
    name[sizeof name - 1] = 0;
    std::memset(units, '#', sizeof units);
    units[sizeof units - 1] = 0;
    return _LookupParamKeyName(key, wantName ? name : nullptr, units, unitIndex);
  }

  std::string table;
  int16_t file = 0;
  char name[514];
  char units[514];
};

TEST_F(KeyNamesTest, ARecordGivesItsNameAndUnitTextWithoutThePadding) {
  UseTable(Record("head", "", "") + Record("Aaaa", "Abcdefg", "cur1"));
  EXPECT_EQ(Lookup(kKeyA, 0), 0);
  EXPECT_STREQ(name, "Abcdefg");
  EXPECT_STREQ(units, "(px)");
}

TEST_F(KeyNamesTest, TheUnitKeywordsExpandToTheMeasuringUnit) {
  struct Case {
    const char* unitField;
    int32_t unitIndex;
    const char* units;
  };
  const Case cases[] = {
      {"cur2", 2, "(mm^2)"},   {"cur-", 0, "(px^-1)"},  {"cur1", 6, "(in)"},   {"cur3", 4, "(m ^3)"},
      {"cur1", 4, "(m )"},     {"cur1", 1, "(\xB5m)"},  {"cur2", 10, "(nm^2)"}, {"cur1", 9, "(th)"},
      {"mm", 2, "mm"},         {"cur4", 2, "cur4"},     {"cu", 2, "cu"},       {"none", 3, ""},
      {"blan", 3, ""},         {"nonesuch", 3, ""},     {"", 3, ""},
      {"cur1", 11, "(px)"},    // outside the table: pixels, never a byte beyond it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unitField) + " with unit " + std::to_string(c.unitIndex));
    UseTable(Record("head", "", "") + Record("Aaaa", "Area", c.unitField));
    EXPECT_EQ(Lookup(kKeyA, c.unitIndex), 0);
    EXPECT_STREQ(name, "Area");
    EXPECT_STREQ(units, c.units);
    CloseResFile(file);
    file = 0;
  }
}

TEST_F(KeyNamesTest, OmitFailsAfterFillingBothBuffers) {
  UseTable(Record("head", "", "") + Record("Aaaa", "Hidden", "omit"));
  EXPECT_EQ(Lookup(kKeyA, 0), -43);
  EXPECT_STREQ(name, "Hidden");
  EXPECT_STREQ(units, "omit");
}

TEST_F(KeyNamesTest, TheFirstRecordIsNeverAnEntry) {
  UseTable(Record("Aaaa", "First", "mm") + Record("Bbbb", "Second", "mm"));
  EXPECT_EQ(Lookup(kKeyA, 0), -43);
  EXPECT_EQ(name[0], '#');
  EXPECT_EQ(units[0], '#');
  EXPECT_EQ(Lookup(FourCC('B', 'b', 'b', 'b'), 0), 0);
  EXPECT_STREQ(name, "Second");
}

TEST_F(KeyNamesTest, AnUnknownKeyOrAMissingTableLeavesTheBuffersAlone) {
  UseTable(Record("head", "", "") + Record("Bbbb", "B", ""));
  EXPECT_EQ(Lookup(kKeyA, 0), -43);
  EXPECT_EQ(name[0], '#');
  EXPECT_EQ(units[0], '#');
  CloseResFile(file);
  // A current resource file without the table: the files below are not asked.
  file = TBOpenResourceSet(nullptr, 0);
  EXPECT_EQ(Lookup(FourCC('C', 't', 'r', '1'), 0), -43);
  EXPECT_EQ(name[0], '#');
}

TEST_F(KeyNamesTest, ATrailingPartShorterThanARecordIsNotExamined) {
  std::string partial = Record("Aaaa", "Cut", "mm").substr(0, 40);
  UseTable(Record("head", "", "") + Record("Bbbb", "B", "") + partial);
  EXPECT_EQ(Lookup(kKeyA, 0), -43);
  EXPECT_EQ(name[0], '#');
}

TEST_F(KeyNamesTest, ANameWithoutPaddingRunsOnIntoTheUnitText) {
  std::string r = Record("Aaaa", std::string(43, 'n'), "mm");
  UseTable(Record("head", "", "") + r);
  EXPECT_EQ(Lookup(kKeyA, 0), 0);
  EXPECT_EQ(std::string(name), std::string(43, 'n') + "mm");
  EXPECT_STREQ(units, "mm");
}

TEST_F(KeyNamesTest, TheLastByteAlwaysEndsTheUnitText) {
  std::string r = Record("Aaaa", "Long", "");
  r.replace(48, 16, "abcdefghijklmnop");
  UseTable(Record("head", "", "") + r);
  EXPECT_EQ(Lookup(kKeyA, 0), 0);
  EXPECT_STREQ(units, "abcdefghijklmno");
}

TEST_F(KeyNamesTest, CrlfMakesTheNameTheDateAndTime) {
  TBSetTimeLocale("C");
  TBSetDateTime(3850070398UL);  // 2025-12-31 23:59:58
  UseTable(Record("head", "", "") + Record("crlf", "Stamp", "crlf"));
  EXPECT_EQ(Lookup(kKeyDateTimeStamp, 0), 0);
  EXPECT_STREQ(name, "12/31/25 23:59:58");
  EXPECT_STREQ(units, "crlf");

  EXPECT_EQ(Lookup(kKeyDateTimeStamp, 0, false), 0);
  EXPECT_EQ(name[0], '#');  // no name buffer: nothing built
  EXPECT_STREQ(units, "crlf");
}

TEST_F(KeyNamesTest, TheModulesTableNamesTheFourLevelsAndTheStamp) {
  ASSERT_GT(_OpenPluginResources(), 0);
  TBSetTimeLocale("C");
  TBSetDateTime(3850070398UL);
  const char* levels[] = {"Ctr1", "Ctr2", "Ctr3", "Ctr4"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(levels[i]);
    EXPECT_EQ(Lookup(CStringToOSType(levels[i]), 6), 0);
    EXPECT_EQ(std::string(name), "Level " + std::to_string(i + 1));
    EXPECT_STREQ(units, "");
  }
  EXPECT_EQ(Lookup(kKeyDateTimeStamp, 6), 0);
  EXPECT_STREQ(name, "12/31/25 23:59:58");
  // Its heading record is no entry.
  EXPECT_EQ(Lookup(FourCC('K', 'E', 'Y', '_'), 6), -43);
  Handle h = Get1Resource(kKeyNameTableType, kKeyNameTableID);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetResourceSizeOnDisk(h) % 64, 0);
}

TEST(CStringToOSTypeTest, TheFirstByteIsTheMostSignificant) {
  EXPECT_EQ(CStringToOSType("Ctr1"), FourCC('C', 't', 'r', '1'));
  EXPECT_EQ(CStringToOSType("crlf and more"), 0x63726C66u);
  EXPECT_EQ(CStringToOSType("\xB5m\0\0"), 0xB56D0000u);
}

}  // namespace
