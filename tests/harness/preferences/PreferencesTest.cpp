// The shared preferences file: its layout, what a load takes from a whole,
// short or missing file, and that a save writes every slot and string back.
#include "harness/preferences/Preferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/Fixtures.h"
#include "toolbox/core/Files.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"
#include "harness/util/Strings.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Slots lie in two runs with the string records between them, four bytes a slot: slot 5 is at byte
// 20, while the first high slot is at kPrefsHighSlotsOffset.
long SlotOffset(int slot) {
  return slot < kPrefsLowSlotCount ? slot * 4L : kPrefsHighSlotsOffset + (slot - kPrefsLowSlotCount) * 4L;
}

// Records have one fixed size and lie back to back, so record 4 starts at the byte after record 3
// whatever text they hold.
long RecordOffset(int entry) { return kPrefsStringRecordsOffset + entry * kPrefsStringRecordSize; }

// Copies the four bytes in the machine's own order, with no need of an aligned address. The image
// must already reach past the slot, as indexing does not lengthen the string.
void PutFloat(std::string* file, int slot, float value) { std::memcpy(&(*file)[size_t(SlotOffset(slot))], &value, 4); }

// Takes the same four bytes as PutFloat; nothing in the file marks whether a slot holds a float or
// an integer.
void PutLong(std::string* file, int slot, int32_t value) { std::memcpy(&(*file)[size_t(SlotOffset(slot))], &value, 4); }

float FloatAt(const std::string& file, int slot) {
  float value;
  std::memcpy(&value, &file[size_t(SlotOffset(slot))], 4);
  return value;
}

// Replaces as many bytes as the text has, so the image keeps its length and later offsets still
// hold. No terminator is written: the text ends at zeros already in the image, and a text that
// fills the record has none.
void PutString(std::string* file, int entry, const std::string& text) {
  file->replace(size_t(RecordOffset(entry)), text.size(), text);
}

// Gives the whole record and not just its text, so a comparison with Record() also catches stray
// bytes after the terminator.
std::string RecordAt(const std::string& file, int entry) {
  return file.substr(size_t(RecordOffset(entry)), size_t(kPrefsStringRecordSize));
}

// A record as the save writes it: the text, then zeros to the record's end.
std::string Record(const std::string& text) {
  // The text must be no longer than a record, or the unsigned subtraction would wrap to a huge
  // count.
  return text + std::string(size_t(kPrefsStringRecordSize) - text.size(), '\0');
}

// Load and Save share info_ and file_: the load leaves the open file in file_, and the save writes
// through it and closes it. The block count taken around each test tells whether the strings were
// released.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TBSetPreferencesFolder(dir_.path().c_str());
    // Taken before any load, so blocks above this number in TearDown were allocated during the
    // test.
    liveAtStart_ = TBLiveBlockCount();
    info_.reset(new ImageInfo());
  }
  void TearDown() override {
    // Left set, the failing write would carry over into the next test of the same process.
    TBFailWriteAfter(0);
    // Entries still held are freed before the count, which then finds the blocks that no entry
    // points to any more.
    for (char* entry : info_->strings) DisposeCString(entry);
    EXPECT_EQ(TBLiveBlockCount(), liveAtStart_) << "a string entry was left behind";
    TBSetPreferencesFolder(nullptr);
  }

  std::string PrefsPath() const { return dir_.file(kPrefsFileName); }
  std::string PrefsBytes() const { return ReadFileBytes(PrefsPath()); }
  void Load() { _LoadPreferences(info_.get(), &file_); }
  void Save() { _SavePreferences(info_.get(), &file_); }

  TempDir dir_;
  std::unique_ptr<ImageInfo> info_;
  PrefsFile file_{-1, false, noErr, 0};

 private:
  long liveAtStart_ = 0;
};

TEST_F(PreferencesTest, WithoutAFileNothingLoadsAndTheFileAppearsWhole) {
  Load();
  ASSERT_NE(file_.refNum, 0) << "the missing file is made at once, and held";
  // Read while the load still holds the file and before any save, so these zeros come from the
  // making of the file.
  EXPECT_EQ(PrefsBytes(), std::string(size_t(kPrefsFileSize), '\0'));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1) << "no temporary file is left";
  // Compared as bits through u: -0.0f equals 0.0f as a float but would fail here.
  for (int slot = 0; slot < kValueSlotCount; ++slot) ASSERT_EQ(info_->values[slot].u, 0u) << "slot " << slot;
  for (char* entry : info_->strings) EXPECT_EQ(entry, nullptr);

  const float levels[] = {10.0f, 20.0f, 30.0f, 40.0f};
  for (int i = 0; i < 4; ++i) info_->values[kSlotLevel1 + i].f = levels[i];
  info_->values[700].f = 1.25f;
  Save();

  ASSERT_TRUE(FileExists(PrefsPath()));
  std::string file = PrefsBytes();
  ASSERT_EQ(long(file.size()), kPrefsFileSize);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(FloatAt(file, kSlotLevel1 + i), levels[i]) << "level " << i + 1;
  EXPECT_EQ(FloatAt(file, 700), 1.25f);
  for (int entry = 0; entry < kStoredStringEntryCount; ++entry) EXPECT_EQ(RecordAt(file, entry), Record(""));

  long dirID = TBDirIDForPath(dir_.path().c_str());
  Str255 name;
  // A Str255 starts with its length byte and has no terminator, so the characters go in from index
  // 1.
  name[0] = uint8_t(std::strlen(kPrefsFileName));
  std::memcpy(name + 1, kPrefsFileName, name[0]);
  OSType type = 0, creator = 0;
  ASSERT_EQ(HGetFileTypeCreator(kTBRootVRefNum, dirID, name, &type, &creator), noErr);
  if (type == 0 && creator == 0) {
    // The file system here keeps no extended attributes, so there is nowhere
    // to hold them; a file made the same way shows whether that is so.
    const unsigned char probe[] = "\x05probe";
    // The probe gets the same type and creator. If they read back as 0 here too, the file system
    // dropped them; if the type does read back, the test fails even though the skip follows.
    ASSERT_EQ(HCreate(kTBRootVRefNum, dirID, probe, kPrefsCreator, kPrefsFileType), noErr);
    ASSERT_EQ(HGetFileTypeCreator(kTBRootVRefNum, dirID, probe, &type, &creator), noErr);
    EXPECT_EQ(type, 0u) << "the file system keeps types, yet the preferences file has none";
    GTEST_SKIP() << "no extended attributes on " << dir_.path();
  }
  EXPECT_EQ(type, kPrefsFileType);
  EXPECT_EQ(creator, kPrefsCreator);
}

// The values sit at scattered slots and in the first and last stored records, so an offset that
// drifts along the file is noticed.
TEST_F(PreferencesTest, AWholeFileLoadsAndSavesBackByteForByte) {
  std::string original(size_t(kPrefsFileSize), '\0');
  PutFloat(&original, 100, 7.5f);  // another filter's slot
  PutFloat(&original, kSlotLevel1 + 2, 30.0f);
  PutLong(&original, 255, -30100);
  PutLong(&original, 256, 0x12345678);
  PutFloat(&original, 1023, 0.5f);
  PutString(&original, 0, "first");
  PutString(&original, kStringOutputPath, "Macintosh HD:Results:levels.txt");
  PutString(&original, kStoredStringEntryCount - 1, "last");
  WriteFileBytes(PrefsPath(), original);

  Load();
  ASSERT_NE(file_.refNum, 0);
  EXPECT_EQ(info_->values[100].f, 7.5f);
  EXPECT_EQ(info_->values[kSlotLevel1 + 2].f, 30.0f);
  EXPECT_EQ(info_->values[255].l, -30100);
  EXPECT_EQ(info_->values[256].l, 0x12345678);
  EXPECT_EQ(info_->values[1023].f, 0.5f);
  ASSERT_NE(info_->strings[kStringOutputPath], nullptr);
  EXPECT_STREQ(info_->strings[kStringOutputPath], "Macintosh HD:Results:levels.txt");
  // The block has the full buffer size, though this path needs just 31 characters and a
  // terminator.
  EXPECT_EQ(GetPtrSize(info_->strings[kStringOutputPath]), kCStringBufferSize);
  EXPECT_STREQ(info_->strings[0], "first");
  EXPECT_STREQ(info_->strings[kStoredStringEntryCount - 1], "last");
  // An all-zero record loads as a null entry, not as an empty string, and the save turns the null
  // back into zeros.
  EXPECT_EQ(info_->strings[1], nullptr);
  // The array has more entries than the file has records; this last one has no record to load
  // from.
  EXPECT_EQ(info_->strings[kStringEntryCount - 1], nullptr);

  // Copied before the save, which gets file_ by address and may change it.
  int16_t openRefNum = file_.refNum;
  Save();
  EXPECT_EQ(PrefsBytes(), original);
  for (char* entry : info_->strings) EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(FSClose(openRefNum), rfNumErr) << "the save leaves the file closed";
}

// A slot cut off by the file's end counts as missing: 100 bytes hold 25 slots, 102 hold the same
// 25 and two spare bytes, 1023 hold 255 and three spare bytes. The cut slot loads as 0, and the
// save then puts zeros over its old bytes.
TEST_F(PreferencesTest, AShortFileSuppliesItsWholeSlotsAndNoStrings) {
  const struct {
    size_t size;
    int wholeSlots;
  } cases[] = {{100, 25}, {102, 25}, {1023, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string file(c.size, '\x11');  // every slot and cut-off slot reads nonzero
    WriteFileBytes(PrefsPath(), file);
    // A fresh record for each size, so that slots filled in the round before cannot pass for
    // loaded ones.
    info_.reset(new ImageInfo());
    Load();
    ASSERT_NE(file_.refNum, 0);
    for (int slot = 0; slot < kValueSlotCount; ++slot)
      ASSERT_EQ(info_->values[slot].u, slot < c.wholeSlots ? 0x11111111u : 0u) << "slot " << slot;
    for (char* entry : info_->strings) EXPECT_EQ(entry, nullptr);

    Save();
    std::string saved = PrefsBytes();
    ASSERT_EQ(long(saved.size()), kPrefsFileSize);
    EXPECT_EQ(saved.substr(0, size_t(c.wholeSlots) * 4), std::string(size_t(c.wholeSlots) * 4, '\x11'));
    EXPECT_EQ(saved.substr(size_t(c.wholeSlots) * 4), std::string(saved.size() - size_t(c.wholeSlots) * 4, '\0'));
  }
}

// Record 28 has the full text "entry 28" with zeros after it, yet it is dropped, because what
// counts is whether the file holds the record to its end and not whether the text is complete.
TEST_F(PreferencesTest, ACutOffFileSuppliesTheStringRecordsItHoldsWhole) {
  // Ends inside record 28: records 0 to 27 are whole, the high slots missing.
  std::string file(30000, '\0');
  for (int entry = 0; entry <= 28; ++entry) PutString(&file, entry, "entry " + std::to_string(entry));
  PutFloat(&file, 5, 2.0f);
  WriteFileBytes(PrefsPath(), file);

  Load();
  EXPECT_EQ(info_->values[5].f, 2.0f);
  for (int entry = 0; entry < kStoredStringEntryCount; ++entry) {
    SCOPED_TRACE(entry);
    if (entry <= 27) {
      ASSERT_NE(info_->strings[entry], nullptr);
      EXPECT_EQ(std::string(info_->strings[entry]), "entry " + std::to_string(entry));
    } else {
      EXPECT_EQ(info_->strings[entry], nullptr);
    }
  }
  for (int slot = kPrefsLowSlotCount; slot < kValueSlotCount; ++slot) ASSERT_EQ(info_->values[slot].u, 0u);
  Save();
  EXPECT_EQ(long(PrefsBytes().size()), kPrefsFileSize);
}

// The cut is lasting: counted from 0, characters 513 to 599 are dropped by the load, and the save
// writes zeros over them.
TEST_F(PreferencesTest, AnOverlongStringKeepsItsFirst513Characters) {
  std::string text;
  // A running alphabet shows up a shifted copy, which one repeated letter would hide. The last
  // character kept, number 512, is an s, as 512 is 19 * 26 + 18.
  for (int i = 0; i < 600; ++i) text += char('a' + i % 26);
  std::string file(size_t(kPrefsFileSize), '\0');
  PutString(&file, kStringOutputPath, text);
  WriteFileBytes(PrefsPath(), file);

  Load();
  ASSERT_NE(info_->strings[kStringOutputPath], nullptr);
  EXPECT_EQ(std::string(info_->strings[kStringOutputPath]), text.substr(0, 513));
  Save();
  EXPECT_EQ(RecordAt(PrefsBytes(), kStringOutputPath), Record(text.substr(0, 513)));
}

TEST_F(PreferencesTest, ARecordFilledToItsEndLoadsCutAndSavesTerminated) {
  // No zero anywhere in the record: the load must not run into the next one.
  std::string file(size_t(kPrefsFileSize), '\0');
  PutString(&file, 3, std::string(size_t(kPrefsStringRecordSize), 'w'));
  PutString(&file, 4, "next");
  WriteFileBytes(PrefsPath(), file);

  Load();
  ASSERT_NE(info_->strings[3], nullptr);
  EXPECT_EQ(std::string(info_->strings[3]), std::string(513, 'w'));
  EXPECT_STREQ(info_->strings[4], "next");
  Save();
  std::string saved = PrefsBytes();
  // The save supplies the zeros that the record lacked, so the file changes although the test
  // edited nothing between load and save.
  EXPECT_EQ(RecordAt(saved, 3), Record(std::string(513, 'w')));
  EXPECT_EQ(RecordAt(saved, 4), Record("next"));
}

// The load accepts the 100 extra bytes without using them, and the save writes its own layout
// without moving the file's end, so the tail stays.
TEST_F(PreferencesTest, TheSaveWritesOverALongerFileWithoutShorteningIt) {
  std::string file(size_t(kPrefsFileSize) + 100, '\0');
  file.replace(size_t(kPrefsFileSize), 100, std::string(100, 'T'));
  WriteFileBytes(PrefsPath(), file);

  Load();
  info_->values[kSlotLevel1].f = 128.0f;
  Save();
  std::string saved = PrefsBytes();
  ASSERT_EQ(saved.size(), file.size());
  EXPECT_EQ(FloatAt(saved, kSlotLevel1), 128.0f);
  EXPECT_EQ(saved.substr(size_t(kPrefsFileSize)), std::string(100, 'T'));
}

// Writes made before the failure are not undone: slot 10 has the new 2.0, while record 0 and slot
// 900 keep their old contents. The strings are released all the same.
TEST_F(PreferencesTest, AFailedWriteEndsTheSaveWithTheLayoutIntact) {
  std::string original(size_t(kPrefsFileSize), '\0');
  PutFloat(&original, 10, 1.0f);
  PutFloat(&original, 900, 9.0f);
  PutString(&original, 0, "kept");
  WriteFileBytes(PrefsPath(), original);

  Load();
  info_->values[10].f = 2.0f;
  info_->values[900].f = 3.0f;
  // Set after the load, so that the count starts with the save's first write.
  TBFailWriteAfter(2);  // the low slots go in, string record 0 fails
  Save();

  std::string saved = PrefsBytes();
  ASSERT_EQ(saved.size(), original.size());
  EXPECT_EQ(FloatAt(saved, 10), 2.0f);
  EXPECT_EQ(saved.substr(size_t(kPrefsLowSlotsSize)), original.substr(size_t(kPrefsLowSlotsSize)))
      << "nothing after the failed write may land in the file";
  for (char* entry : info_->strings) EXPECT_EQ(entry, nullptr);
}

// The path runs through a plain file, so no such folder can exist or be made. The load reports
// this with a refNum of 0, and the save then has nothing to write but still owns the entries and
// must free them.
TEST_F(PreferencesTest, WithoutAPreferencesFolderNothingIsSavedButTheStringsAreReleased) {
  WriteFileBytes(dir_.file("plain-file"), "x");
  TBSetPreferencesFolder(dir_.file("plain-file/prefs").c_str());
  Load();
  EXPECT_EQ(file_.refNum, 0);
  info_->strings[kStringOutputPath] = AllocateCString(kCStringBufferSize);
  ASSERT_NE(info_->strings[kStringOutputPath], nullptr);
  std::strcpy(info_->strings[kStringOutputPath], "Macintosh HD:out.txt");
  // This entry has no record in the file, so a release that stopped at the stored entries would
  // leak it.
  info_->strings[kStringEntryCount - 1] = AllocateCString(kCStringBufferSize);
  Save();
  for (char* entry : info_->strings) EXPECT_EQ(entry, nullptr);
  // PrefsPath() names dir_ and not the folder set above, so this checks that no file landed there
  // instead.
  EXPECT_FALSE(FileExists(PrefsPath()));
}

}  // namespace
