// The settings block: its header, the placement of inputs and outputs, the
// typed records the adds write, and the ownership of string copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "harness/settings/SPBlock.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"

namespace {

// Two of the 22 slots go to the block's header, so 20 settings fit: inputs and outputs together.
constexpr int32_t kRunSlots = 22;
constexpr OSType kContour = FourCC('T', 'c', 'n', 't');
constexpr OSType kCtr1 = FourCC('C', 't', 'r', '1');
constexpr OSType kCtr2 = FourCC('C', 't', 'r', '2');
constexpr OSType kCtr3 = FourCC('C', 't', 'r', '3');
constexpr OSType kCtr4 = FourCC('C', 't', 'r', '4');
constexpr OSType kPath = FourCC('P', 'a', 't', 'h');
constexpr OSType kArea = FourCC('A', 'r', 'e', 'a');

// Gives each test a freshly initialised block with empty lists. Its teardown compares the
// toolbox's live block count with the count taken before the allocation, so a test that leaks a
// string copy fails even when it asserts nothing about memory itself.
class SPBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count must be taken before the block is allocated; taken after it, the comparison in
    // TearDown would be one too high.
    liveBefore_ = TBLiveBlockCount();
    block_ = _AllocateSPBlock(kRunSlots);
    ASSERT_NE(block_, nullptr);
    InitializeSPSettings(block_, kContour, false, false);
  }
  void TearDown() override {
    // A test may leave an allocation refusal armed. It is switched off here so that it can't reach
    // into the next test.
    TBFailAllocationAfter(0);
    _DisposeSPBlock(block_);
    EXPECT_EQ(TBLiveBlockCount(), liveBefore_) << "the block or a string copy was not released";
  }

  SPBlock* block_ = nullptr;
  long liveBefore_ = 0;
};

TEST(SPBlockAllocation, MakesZeroFilledSlotsOfOneSettingEach) {
  // These tests stand outside the fixture because they check the allocation itself, so each must
  // dispose of its own block.
  SPBlock* block = _AllocateSPBlock(kRunSlots);
  ASSERT_NE(block, nullptr);
  Size size = GetPtrSize(reinterpret_cast<Ptr>(block));
  EXPECT_EQ(size, Size(kRunSlots) * Size(sizeof(SPSetting)));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
  // Every byte is looked at, since a block that has been allocated but not yet initialised must
  // already read as zero throughout.
  for (Size i = 0; i < size; i++) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  _DisposeSPBlock(block);
}

TEST(SPBlockAllocation, ReturnsNullWhenMemoryIsRefused) {
  // The argument 1 refuses the very next allocation, and 0 switches the refusal off again. No
  // teardown does that for a plain TEST.
  TBFailAllocationAfter(1);
  EXPECT_EQ(_AllocateSPBlock(kRunSlots), nullptr);
  TBFailAllocationAfter(0);
}

TEST(SPBlockAllocation, HoldsSlotCountLessTwoSettingsInsideTheBlock) {
  // Filling every slot must stay inside the block (the sanitizer build checks
  // the last write), and the last setting reads back whole.
  SPBlock* block = _AllocateSPBlock(kRunSlots);
  ASSERT_NE(block, nullptr);
  InitializeSPSettings(block, kContour, false, false);
  // Adding i to the key raises its last character, so the keys run on from 'Ctr1' to 'Ctr2' and so
  // forth. The values are multiples of 3, so the last setting, index 19, must read back as 57.
  for (int32_t i = 0; i < kRunSlots - 2; i++) AddSPInputSettingLong(block, kCtr1 + OSType(i), 0, 100, i * 3);
  EXPECT_EQ(CountSPInputs(block), kRunSlots - 2);
  EXPECT_EQ(GetSPInputSettingLong(block, kRunSlots - 3), (kRunSlots - 3) * 3);
  uint8_t* end = reinterpret_cast<uint8_t*>(block) + GetPtrSize(reinterpret_cast<Ptr>(block));
  // The end of setting 19 must be exactly the end of the block. This ties the header to the size
  // of two settings: if the header grew, the last setting would run over the end.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(SPSettingAt(block, kRunSlots - 3) + 1), end);
  _DisposeSPBlock(block);
}

// Any non-zero flag is stored as 1, so 7 and 255 both come back as 1. The stored fields are
// compared as well as the accessors, so an accessor that only tidied up a raw 7 on reading would
// still fail.
TEST_F(SPBlockTest, InitialisedBlockReportsSignatureEmptyListsAndFlagsAsZeroOrOne) {
  struct Case {
    Boolean needsMask;
    Boolean skipWriteback;
    int32_t storedMask;
    int32_t storedSkip;
  } cases[] = {{false, false, 0, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {7, 255, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "needsMask " << int(c.needsMask) << ", skip " << int(c.skipWriteback));
    // One input and one output are added before each initialise, so the zero counts below prove
    // that it empties lists that were in use. Neither setting holds a string, so nothing is left
    // to release.
    AddSPInputSettingLong(block_, kCtr1, 0, 255, 1);
    AddSPOutputSettingLong(block_, kArea, 0, 255, 1);
    InitializeSPSettings(block_, kContour, c.needsMask, c.skipWriteback);
    EXPECT_EQ(GetSPZEPKSignature(block_), kContour);
    EXPECT_EQ(CountSPInputs(block_), 0);
    EXPECT_EQ(CountSPOutputs(block_), 0);
    EXPECT_EQ(block_->needsMask, c.storedMask);
    EXPECT_EQ(block_->skipWriteback, c.storedSkip);
    EXPECT_EQ(SPNeedsMaskImage(block_), c.storedMask);
    EXPECT_EQ(SPSkipWritebackStatus(block_), c.storedSkip);
  }
}

TEST_F(SPBlockTest, InputAddsReturnTheirIndexAndWriteTheWholeRecord) {
  // The add returns the index that the getters and setters take, counted from 0 in the order of
  // adding.
  EXPECT_EQ(AddSPInputSettingLong(block_, kCtr1, 0, 255, 10), 0);
  EXPECT_EQ(AddSPInputSettingLong(block_, kCtr2, 1, 255, 20), 1);
  EXPECT_EQ(AddSPInputSettingLong(block_, kCtr3, 2, 255, 30), 2);
  EXPECT_EQ(AddSPInputSettingLong(block_, kCtr4, 3, 255, -40), 3);
  EXPECT_EQ(CountSPInputs(block_), 4);
  EXPECT_EQ(CountSPOutputs(block_), 0);

  // The fourth record has minimum 3 but value -40. The add stores the value as given and doesn't
  // test it against the limits.
  const SPSetting* fourth = SPSettingAt(block_, 3);
  EXPECT_EQ(fourth->key, kCtr4);
  EXPECT_EQ(fourth->type, kSPTypeLong);
  EXPECT_EQ(fourth->count, 1u);
  EXPECT_EQ(fourth->min.l, 3);
  EXPECT_EQ(fourth->max.l, 255);
  EXPECT_EQ(GetSPInputSettingLong(block_, 3), -40);
  // Only index 2 may change; reading index 1 afterwards shows that the write didn't land on its
  // neighbour.
  SetSPInputSettingLong(block_, 2, 99);
  EXPECT_EQ(GetSPInputSettingLong(block_, 2), 99);
  EXPECT_EQ(GetSPInputSettingLong(block_, 1), 20);
}

// An output's slot is the number of inputs plus its own index. With three inputs, output 0 is
// setting 3 and output 3 is setting 6, which is why SPSettingAt and the output getters use
// different numbers for the same record. All inputs are added before the first output.
TEST_F(SPBlockTest, OutputsLieBehindTheInputsAndAreIndexedInTheirOwnList) {
  for (int32_t i = 0; i < 3; i++) AddSPInputSettingLong(block_, kCtr1 + OSType(i), 0, 255, 100 + i);
  EXPECT_EQ(AddSPOutputSettingLong(block_, kArea, -5, 5, 7), 0);
  EXPECT_EQ(AddSPOutputSettingFloat(block_, FourCC('M', 'e', 'a', 'n'), 0.0f, 1.0f, 0.25f), 1);
  EXPECT_EQ(AddSPOutputSettingBoolean(block_, FourCC('F', 'l', 'a', 'g'), true), 2);
  // A radio setting has no type constant of its own: the caller's code, here 'rBmd', becomes the
  // record's type.
  EXPECT_EQ(AddSPOutputSettingRadio(block_, FourCC('M', 'o', 'd', 'e'), FourCC('r', 'B', 'm', 'd'), 0, 3, 2), 3);
  EXPECT_EQ(AddSPOutputSettingCString(block_, kPath, "out"), 4);
  EXPECT_EQ(CountSPInputs(block_), 3);
  EXPECT_EQ(CountSPOutputs(block_), 5);

  EXPECT_EQ(GetSPOutputSettingLong(block_, 0), 7) << "output 0, not input 0";
  EXPECT_EQ(SPSettingAt(block_, 3)->key, kArea);
  EXPECT_EQ(GetSPOutputSettingFloat(block_, 1), 0.25f);
  EXPECT_TRUE(GetSPOutputSettingBoolean(block_, 2));
  EXPECT_EQ(GetSPOutputSettingRadio(block_, 3), 2);
  EXPECT_EQ(SPSettingAt(block_, 6)->type, FourCC('r', 'B', 'm', 'd'));
  EXPECT_STREQ(GetSPOutputSettingCString(block_, 4), "out");

  SetSPOutputSettingLong(block_, 0, -3);
  SetSPOutputSettingFloat(block_, 1, 0.5f);
  SetSPOutputSettingBoolean(block_, 2, false);
  SetSPOutputSettingRadio(block_, 3, 1);
  // The first byte is the length. A \x escape takes in every hex digit after it, so "\x03new"
  // works only because 'n' isn't one; a text starting with a to f or a digit would need a split
  // literal.
  SetSPOutputSettingPString(block_, 4, reinterpret_cast<ConstStr255Param>("\x03new"));
  EXPECT_EQ(GetSPOutputSettingLong(block_, 0), -3);
  EXPECT_EQ(GetSPOutputSettingFloat(block_, 1), 0.5f);
  EXPECT_FALSE(GetSPOutputSettingBoolean(block_, 2));
  EXPECT_EQ(GetSPOutputSettingRadio(block_, 3), 1);
  EXPECT_STREQ(GetSPOutputSettingCString(block_, 4), "new");
  // The inputs still hold 100, 101 and 102, so no output setter used its index without adding the
  // input count.
  for (int32_t i = 0; i < 3; i++) EXPECT_EQ(GetSPInputSettingLong(block_, i), 100 + i) << "input " << i;
}

// The Boolean add takes no limits and writes 0 and 1 itself. Long and radio limits are read
// through the union's l member and float limits through f, so a limit stored through the wrong
// member shows up here.
TEST_F(SPBlockTest, TypedAddsWriteTheirLimits) {
  AddSPInputSettingBoolean(block_, FourCC('F', 'l', 'a', 'g'), true);
  AddSPInputSettingFloat(block_, FourCC('S', 'c', 'a', 'l'), -1.5f, 2.5f, 0.75f);
  AddSPInputSettingRadio(block_, FourCC('M', 'o', 'd', 'e'), FourCC('r', 'B', 'x', 'y'), 1, 4, 3);
  AddSPInputSettingCString(block_, kPath, "p");
  const SPSetting* flag = SPSettingAt(block_, 0);
  EXPECT_EQ(flag->type, kSPTypeBool);
  EXPECT_EQ(flag->min.l, 0);
  EXPECT_EQ(flag->max.l, 1);
  EXPECT_EQ(flag->value.l, 1);
  const SPSetting* scale = SPSettingAt(block_, 1);
  EXPECT_EQ(scale->type, kSPTypeFloat);
  EXPECT_EQ(scale->min.f, -1.5f);
  EXPECT_EQ(scale->max.f, 2.5f);
  EXPECT_EQ(GetSPInputSettingFloat(block_, 1), 0.75f);
  const SPSetting* mode = SPSettingAt(block_, 2);
  EXPECT_EQ(mode->type, FourCC('r', 'B', 'x', 'y'));
  EXPECT_EQ(mode->min.l, 1);
  EXPECT_EQ(mode->max.l, 4);
  EXPECT_EQ(GetSPInputSettingRadio(block_, 2), 3);
  const SPSetting* path = SPSettingAt(block_, 3);
  EXPECT_EQ(path->type, kSPTypePath);
  EXPECT_EQ(path->min.l, 0);
  for (int32_t i = 0; i < 4; i++) EXPECT_EQ(SPSettingAt(block_, i)->count, 1u) << "setting " << i;
}

TEST_F(SPBlockTest, BooleanGetterReadsAnyNonZeroValueAsOne) {
  AddSPInputSettingBoolean(block_, FourCC('F', 'l', 'a', 'g'), false);
  // The raw 2 goes in past the setter. The Boolean getter turns it into 1 while the long getter
  // still sees 2, so the conversion happens on reading and the stored value stays as it was.
  SPSettingAt(block_, 0)->value.l = 2;  // as the scripting bridge stores a host byte
  EXPECT_EQ(GetSPInputSettingBoolean(block_, 0), 1);
  EXPECT_EQ(GetSPInputSettingLong(block_, 0), 2);
  SetSPInputSettingBoolean(block_, 0, 0);
  EXPECT_EQ(GetSPInputSettingBoolean(block_, 0), 0);
}

TEST_F(SPBlockTest, FloatValuesAreHeldBitForBit) {
  // Each value catches a different loss: 0.1f has no exact binary form, -0.0f has a sign that ==
  // ignores, 1e-40f is subnormal and could be flushed to zero, and 3.4e38f lies close to the
  // largest float. Several are outside the limits 0 to 1, so the setter doesn't clamp either.
  const float values[] = {0.1f, -0.0f, 1e-40f, 3.4e38f, INFINITY};
  AddSPInputSettingFloat(block_, FourCC('S', 'c', 'a', 'l'), 0.0f, 1.0f, 0.0f);
  for (float v : values) {
    SCOPED_TRACE(v);
    SetSPInputSettingFloat(block_, 0, v);
    float got = GetSPInputSettingFloat(block_, 0);
    // Bytes are compared because -0.0f == 0.0f is true, so a lost sign would pass an ordinary
    // comparison.
    EXPECT_EQ(memcmp(&got, &v, sizeof v), 0);
  }
}

TEST_F(SPBlockTest, PStringAddsHoldAZeroTerminatedCopyOrNull) {
  struct Case {
    const char* name;
    const unsigned char* pstring;
    const char* expected;  // null: the setting holds null
  } cases[] = {
      {"empty", reinterpret_cast<const unsigned char*>("\x00"), ""},
      {"null", nullptr, nullptr},
      {"word", reinterpret_cast<const unsigned char*>("\x05hello"), "hello"},
      {"length byte shorter than the bytes", reinterpret_cast<const unsigned char*>("\x02hello"), "he"},
  };
  for (int32_t i = 0; i < int32_t(sizeof cases / sizeof cases[0]); i++) {
    SCOPED_TRACE(cases[i].name);
    // The settings pile up in one block, so the index returned equals the number of the case.
    EXPECT_EQ(AddSPInputSettingPString(block_, kPath + OSType(i), cases[i].pstring), i);
    const char* held = GetSPInputSettingCString(block_, i);
    if (!cases[i].expected) {
      EXPECT_EQ(held, nullptr);
    } else {
      ASSERT_NE(held, nullptr);
      EXPECT_STREQ(held, cases[i].expected);
      // The copy is sized by the length byte plus one for the zero: "\x02hello" gives "he" in 3
      // bytes, not 6.
      EXPECT_EQ(GetPtrSize(const_cast<char*>(held)), Size(strlen(cases[i].expected) + 1));
    }
  }
}

// Read as a length prefix, 'z' would mean 122 bytes and \xff 255, both far beyond the literals.
// The empty string must give an empty copy, not null.
TEST_F(SPBlockTest, CStringIsHeldWholeWhateverItsFirstCharacter) {
  // A first byte far above the length must not be read as a length prefix.
  const char* words[] = {"zebra", "\xff\xfe\x80xy", "a", ""};
  for (int32_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    AddSPInputSettingCString(block_, kPath + OSType(i), words[i]);
    EXPECT_STREQ(GetSPInputSettingCString(block_, i), words[i]);
  }
}

TEST_F(SPBlockTest, StringSettingsKeepTheirOwnCopy) {
  char caller[] = "level";
  AddSPInputSettingCString(block_, kPath, caller);
  // The same buffer goes through the add and then the setter, so both are covered: changing the
  // buffer afterwards must not reach the text held.
  SetSPInputSettingCString(block_, 0, caller);
  caller[0] = 'X';
  EXPECT_STREQ(GetSPInputSettingCString(block_, 0), "level");
  EXPECT_NE(GetSPInputSettingCString(block_, 0), caller);
}

TEST_F(SPBlockTest, SettingAStringReleasesTheCopyItHeld) {
  AddSPInputSettingCString(block_, kPath, "first");
  // This count includes the first copy. Replacing the text frees one block and allocates one, so
  // the count stays level; setting null drops it by one, and setting text again brings it back.
  long withCopy = TBLiveBlockCount();
  SetSPInputSettingCString(block_, 0, "second, longer");
  EXPECT_EQ(TBLiveBlockCount(), withCopy);
  EXPECT_STREQ(GetSPInputSettingCString(block_, 0), "second, longer");
  SetSPInputSettingCString(block_, 0, nullptr);
  EXPECT_EQ(TBLiveBlockCount(), withCopy - 1);
  EXPECT_EQ(GetSPInputSettingCString(block_, 0), nullptr);
  SetSPInputSettingPString(block_, 0, reinterpret_cast<ConstStr255Param>("\x04path"));
  EXPECT_EQ(TBLiveBlockCount(), withCopy);
  EXPECT_STREQ(GetSPInputSettingCString(block_, 0), "path");
  SetSPInputSettingPString(block_, 0, nullptr);
  EXPECT_EQ(GetSPInputSettingCString(block_, 0), nullptr);
  EXPECT_EQ(TBLiveBlockCount(), withCopy - 1);
}

TEST_F(SPBlockTest, DisposingReleasesTheStringCopiesOfInputsAndOutputs) {
  // The fixture's leak check does the asserting: every copy below must go
  // with the block.
  AddSPInputSettingCString(block_, kPath, "in");
  AddSPInputSettingLong(block_, kCtr1, 0, 255, 1);
  AddSPInputSettingPString(block_, kPath + 1, reinterpret_cast<ConstStr255Param>("\x02pp"));
  AddSPOutputSettingCString(block_, kPath + 2, "out");
  AddSPOutputSettingCString(block_, kPath + 3, nullptr);
  // The four are the block itself and the copies "in", "pp" and "out". The long and the null
  // string allocate nothing.
  EXPECT_EQ(TBLiveBlockCount(), liveBefore_ + 4);
}

TEST_F(SPBlockTest, AStringCopyThatCannotBeAllocatedLeavesNull) {
  TBFailAllocationAfter(1);
  AddSPInputSettingCString(block_, kPath, "refused");
  EXPECT_EQ(GetSPInputSettingCString(block_, 0), nullptr);
  // The setting is added even though its copy failed, so the indexes of later settings don't
  // shift.
  EXPECT_EQ(CountSPInputs(block_), 1);

  SetSPInputSettingCString(block_, 0, "held");
  TBFailAllocationAfter(1);
  // The setter releases the old copy before it asks for the new one. A refusal therefore leaves
  // null, and a caller can't count on the earlier text surviving a failed set.
  SetSPInputSettingPString(block_, 0, reinterpret_cast<ConstStr255Param>("\x03new"));
  EXPECT_EQ(GetSPInputSettingCString(block_, 0), nullptr) << "the old copy went first";
}

}  // namespace
