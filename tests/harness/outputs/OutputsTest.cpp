// The run's output settings, for a test filter that declares outputs: the
// line of the output-parameter file and the log entries, byte for byte, the
// unit the run measures in, outputs left out, and output paths that cannot
// be written. The Contour filter declares none, so it writes nothing.
#include "harness/outputs/Outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "harness/log/HTMLLog.h"
#include "contour/Defaults.h"
#include "harness/settings/KeyNames.h"
#include "tests/support/Fixtures.h"
#include "toolbox/core/DateTime.h"
#include "toolbox/core/FSSpecs.h"
#include "toolbox/core/Resources.h"
#include "harness/util/Strings.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

constexpr OSType kBool = FourCC('N', 'b', 'o', 'l');
constexpr OSType kPath = FourCC('T', 'p', 't', 'h');
constexpr OSType kLong = FourCC('T', 'l', 'n', 'g');
constexpr OSType kFloat = FourCC('T', 'd', 'b', 'l');
constexpr OSType kOmitted = FourCC('T', 'o', 'm', 't');
constexpr OSType kUnnamed = FourCC('T', 'n', 'o', 'n');
// Has no record in kTable, so an output with this key is left out of both the file and the log.
constexpr OSType kUnknown = FourCC('?', '?', '?', '?');

// Builds one 64-byte table record: key at 0, name at 5, units at 48, filler between. Each replace
// swaps equal lengths, so the size holds; a name over 43 characters would run into the units.
std::string Record(const std::string& key, const std::string& name, const std::string& units) {
  std::string r(64, '_');
  r.replace(0, key.size(), key);
  r.replace(5, name.size(), name);
  r.replace(48, units.size(), units);
  return r;
}

// The units field steers the output: "cur1" gives the run's unit in parentheses, "cur2" the same
// squared, "none" nothing, "omit" drops the output, and other text such as "mm" is written as it
// stands. The resource entry made in SetUp points into this string, so it must outlive the open
// table.
const std::string kTable = Record("head", "", "") + Record("Nbol", "N", "none") + Record("Tpth", "Path", "none") +
                           Record("Tlng", "Count", "cur1") + Record("Tdbl", "Mean", "cur2") +
                           Record("Tomt", "Hidden", "omit") + Record("Tnon", "", "mm") +
                           Record("crlf", "Stamp", "crlf");

const std::string kHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\r"
    "<html>\r<head>\r</head>\r<body>\r";
const std::string kFoot = "<hr>\r</body>\r</html>\r";
// The clock value set in SetUp, as it is written under the "C" locale; the two have to be changed
// together.
const std::string kStamp = "12/31/25 23:59:58";

// Formats with the harness's own conversion, so the expected lines do not depend on how many
// digits it gives.
std::string Real(float value) {
  Str255 text;
  RealToString(value, text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

class OutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TBSetRootVolumeName("Disk"));
    TBSetTimeLocale("C");
    TBSetDateTime(3850070398UL);  // 2025-12-31 23:59:58
    TBResourceEntry entry{kKeyNameTableType, kKeyNameTableID, nullptr,
                          reinterpret_cast<const uint8_t*>(kTable.data()), kTable.size()};
    table = TBOpenResourceSet(&entry, 1);
    ASSERT_GT(table, 0);
    info.reset(new ImageInfo());
    // The record starts zeroed, without document information, which is why runs write
    // "<not_saved>" unless a test supplies a document.
    info->filterRecord = &filterRecord;
    block = _AllocateSPBlock(22);
    ASSERT_NE(block, nullptr);
    InitializeSPSettings(block, FourCC('T', 'e', 's', 't'), false, false);
    // The path starts with a slash, so "/tmp/x" becomes ":tmp:x" and then "Disk:tmp:x:". The
    // closing colon lets a test append a file name directly.
    for (char c : dir.path()) base += c == '/' ? ':' : c;
    base = "Disk" + base + ":";
  }
  // Undoes SetUp in reverse order, so the volume name, clock, locale and key table do not carry
  // over into the next test.
  void TearDown() override {
    _DisposeSPBlock(block);
    CloseResFile(table);
    TBSetDateTime(0);
    TBSetTimeLocale(nullptr);
    TBSetRootVolumeName(nullptr);
  }
  void SetOutputPath(const std::string& path) {
    outputPath = path;
    // The run record holds a bare pointer into outputPath. The string is therefore a member that
    // outlives the run, and the pointer is taken again after each assignment, which may move the
    // characters.
    info->strings[kStringOutputPath] = &outputPath[0];
  }
  void SetUnit(float unitIndex, float pixelSize) {
    info->values[kSlotUnitIndex].f = unitIndex;
    info->values[kSlotPixelSize].f = pixelSize;
  }

  TempDir dir;
  std::string base;
  int16_t table = 0;
  FilterRecord filterRecord{};
  std::unique_ptr<ImageInfo> info;
  SPBlock* block = nullptr;
  std::string outputPath;
};

// The stamp setting yields two fields, the document and the time, and ends the line with a return.
// The value 0 it is added with does not appear.
TEST_F(OutputsTest, ABoolAndAStampOnAnUnsavedDocumentGiveOneLineAndThreeEntries) {
  AddSPOutputSettingBoolean(block, kBool, true);
  AddSPOutputSettingLong(block, kKeyDateTimeStamp, 0, 0, 0);
  SetOutputPath(base + "Out.txt");
  _WriteRunOutputs(info.get(), block);
  // The run closes the log page itself, so the page already has its foot when it is read below.
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_EQ(ReadFileBytes(dir.file("Out.txt")), "N\tTRUE\t<not_saved>\t" + kStamp + "\r");
  // Two spaces before TRUE: the label's own and the one before the value.
  EXPECT_EQ(ReadFileBytes(dir.file("Out/index.html")),
            kHead + "N  TRUE\r<br>\r" + "&lt;not_saved&gt;\r<br>\r" + kStamp + " \r<br>\r" + kFoot);
}

TEST_F(OutputsTest, EveryTypeIsWrittenWithItsNameAndUnit) {
  WriteFileBytes(dir.file("photo.ppm"), "P6");
  FSSpec document;
  ASSERT_EQ(TBFSSpecForPOSIXPath(dir.file("photo.ppm").c_str(), &document), noErr);
  // The filter record keeps pointers to these locals, so they have to stay in scope until the run
  // is written.
  ReadImageDocumentDesc documentInfo{&document};
  filterRecord.documentInfo = &documentInfo;
  SetUnit(2.0f, 0.5f);  // millimetres

  AddSPOutputSettingBoolean(block, kBool, false);
  AddSPOutputSettingLong(block, kLong, 0, 100, 5);
  AddSPOutputSettingFloat(block, kFloat, 0, 10, 1.5f);
  // A null string is written as the word NULL, not skipped.
  AddSPOutputSettingCString(block, kPath, nullptr);
  AddSPOutputSettingCString(block, kPath, "a<b");
  // Neither this output nor the next one appears: the first has the unit "omit", the second has a
  // key that the table lacks.
  AddSPOutputSettingLong(block, kOmitted, 0, 9, 9);
  AddSPOutputSettingLong(block, kUnknown, 0, 9, 9);
  // With an empty name the file line drops the name together with its tab, while the log entry
  // keeps the space before the value.
  AddSPOutputSettingLong(block, kUnnamed, -10, 10, -3);
  AddSPOutputSettingLong(block, kKeyDateTimeStamp, 0, 0, 0);
  SetOutputPath(base + "Out.txt");
  _WriteRunOutputs(info.get(), block);

  std::string documentPath = base + "photo.ppm";
  // The file takes text raw and puts a tab before each unit. The log escapes "a<b" and sets the
  // unit after a return for a long, but directly after the number for a float.
  EXPECT_EQ(ReadFileBytes(dir.file("Out.txt")),
            "N\tFALSE\t" "Count\t5\t(mm)\t" "Mean\t" + Real(1.5f) + "\t(mm^2)\t" "Path\tNULL\t" "Path\ta<b\t" +
                "-3\tmm\t" + documentPath + "\t" + kStamp + "\r");
  EXPECT_EQ(ReadFileBytes(dir.file("Out/index.html")),
            kHead + "N  FALSE\r<br>\r" + "Count 5\r(mm)\r<br>\r" + "Mean " + Real(1.5f) + "(mm^2)\r<br>\r" +
                "Path  NULL\r<br>\r" + "Path  a&lt;b\r<br>\r" + " -3\rmm\r<br>\r" + documentPath + "\r<br>\r" +
                kStamp + " \r<br>\r" + kFoot);
}

// The index is cut to its integer part, so 5.9 selects entry 5, kilometres. Zero, negative, too
// large and not-a-number indexes fall back to inches, and so does a valid index when the pixel
// size is zero.
TEST_F(OutputsTest, TheUnitComesFromTheValueSlotsOrIsInches) {
  struct Case {
    const char* what;
    float unitIndex;
    float pixelSize;
    const char* units;
  };
  const Case cases[] = {
      {"centimetres", 3.0f, 1.0f, "(cm)"},
      {"the integer part", 5.9f, 1.0f, "(km)"},
      {"no unit set", 0.0f, 1.0f, "(in)"},
      {"no pixel size", 2.0f, 0.0f, "(in)"},
      {"past the table", 1e9f, 1.0f, "(in)"},
      {"negative", -4.0f, 1.0f, "(in)"},
      {"not a number", std::nanf(""), 1.0f, "(in)"},
  };
  AddSPOutputSettingLong(block, kLong, 0, 100, 7);
  AddSPOutputSettingLong(block, kKeyDateTimeStamp, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs append, so without this the line of the previous case would still stand in front of the
    // expected one. The log page keeps growing, but is not checked here.
    std::filesystem::remove(dir.file("Out.txt"));
    SetUnit(c.unitIndex, c.pixelSize);
    SetOutputPath(base + "Out.txt");
    _WriteRunOutputs(info.get(), block);
    EXPECT_EQ(ReadFileBytes(dir.file("Out.txt")),
              std::string("Count\t7\t") + c.units + "\t<not_saved>\t" + kStamp + "\r");
  }
}

// A run leaves the settings block as it was, so the same block gives the same line twice. In the
// log the second run writes over the closing lines but keeps the rule, which then separates the
// two runs.
TEST_F(OutputsTest, ASecondRunAppendsItsLineAndItsEntries) {
  AddSPOutputSettingBoolean(block, kBool, true);
  AddSPOutputSettingLong(block, kKeyDateTimeStamp, 0, 0, 0);
  SetOutputPath(base + "Out.txt");
  _WriteRunOutputs(info.get(), block);
  _WriteRunOutputs(info.get(), block);
  std::string line = "N\tTRUE\t<not_saved>\t" + kStamp + "\r";
  EXPECT_EQ(ReadFileBytes(dir.file("Out.txt")), line + line);
  std::string entries = "N  TRUE\r<br>\r&lt;not_saved&gt;\r<br>\r" + kStamp + " \r<br>\r";
  EXPECT_EQ(ReadFileBytes(dir.file("Out/index.html")), kHead + entries + "<hr>\r" + entries + kFoot);
}

// The missing folder is not created, and the log, whose folder would lie inside it, leaves nothing
// either.
TEST_F(OutputsTest, AnOutputPathInAMissingFolderWritesNothingAnywhere) {
  AddSPOutputSettingBoolean(block, kBool, true);
  AddSPOutputSettingLong(block, kKeyDateTimeStamp, 0, 0, 0);
  SetOutputPath(base + "Nowhere:Out.txt");
  _WriteRunOutputs(info.get(), block);
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(OutputsTest, AnEmptyOrNullOutputPathLeavesTheFileAlone) {
  AddSPOutputSettingBoolean(block, kBool, true);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  // Working inside the empty folder makes a file created under a relative name show up in the
  // final check.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  SetOutputPath("");
  _WriteRunOutputs(info.get(), block);  // the log is tried, on the volume "+HTML", which is none
  info->strings[kStringOutputPath] = nullptr;
  _WriteRunOutputs(info.get(), block);
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The label takes six of the log's 255 bytes, "Path" and two spaces, which leaves 249 for the
// text. No stamp is declared here, so the file line ends in a tab without a return.
TEST_F(OutputsTest, ALongPathOutputIsCutInTheLogButWholeInTheFile) {
  std::string longText(300, 'p');
  AddSPOutputSettingCString(block, kPath, longText.c_str());
  SetOutputPath(base + "Out.txt");
  _WriteRunOutputs(info.get(), block);
  EXPECT_EQ(ReadFileBytes(dir.file("Out.txt")), "Path\t" + longText + "\t");
  EXPECT_EQ(ReadFileBytes(dir.file("Out/index.html")), kHead + "Path  " + longText.substr(0, 249) + "\r<br>\r" + kFoot);
}

// Comparing bytes alone would miss a page that was opened and closed again with the same closing
// lines, so modification times are compared too.
TEST_F(OutputsTest, TheContourFiltersSettingsOpenAndChangeNothing) {
  WriteFileBytes(dir.file("Out.txt"), "earlier line\r");
  ASSERT_EQ(mkdir(dir.file("Out").c_str(), 0700), 0);
  WriteFileBytes(dir.file("Out/index.html"), kHead + "earlier\r<br>\r" + kFoot);
  struct stat fileBefore, pageBefore;
  stat(dir.file("Out.txt").c_str(), &fileBefore);
  stat(dir.file("Out/index.html").c_str(), &pageBefore);

  GetDefaultSettings(info.get(), block, 0);
  // Guards the premise: if the filter ever declared an output, the checks below would no longer
  // test a run without any.
  ASSERT_EQ(CountSPInputs(block), 4);
  ASSERT_EQ(CountSPOutputs(block), 0);
  SetOutputPath(base + "Out.txt");
  _WriteRunOutputs(info.get(), block);

  EXPECT_EQ(HTMLlogfref, 0);
  EXPECT_EQ(ReadFileBytes(dir.file("Out.txt")), "earlier line\r");
  EXPECT_EQ(ReadFileBytes(dir.file("Out/index.html")), kHead + "earlier\r<br>\r" + kFoot);
  struct stat fileAfter, pageAfter;
  stat(dir.file("Out.txt").c_str(), &fileAfter);
  stat(dir.file("Out/index.html").c_str(), &pageAfter);
  EXPECT_EQ(fileAfter.st_mtim.tv_nsec, fileBefore.st_mtim.tv_nsec);
  EXPECT_EQ(pageAfter.st_mtim.tv_nsec, pageBefore.st_mtim.tv_nsec);
}

}  // namespace
