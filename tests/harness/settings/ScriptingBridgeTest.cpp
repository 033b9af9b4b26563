// The scripting bridge driven through the host's real descriptor suites: what
// a replay stores, when the dialog is asked for, and what a run records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/descriptor/Descriptor.h"
#include "harness/settings/ScriptingBridge.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"

namespace {

constexpr OSType kCtr[4] = {FourCC('C', 't', 'r', '1'), FourCC('C', 't', 'r', '2'), FourCC('C', 't', 'r', '3'),
                            FourCC('C', 't', 'r', '4')};
// A setting under this key is recorded as an enumerated value of type 'UnTi', although its own
// type is long.
constexpr OSType kUnit = FourCC('u', 'n', 'C', 'd');
constexpr OSType kUnitEnum = FourCC('U', 'n', 'T', 'i');
constexpr OSType kMode = FourCC('M', 'o', 'd', 'e');
// Two radio types that differ in their first letter. Both are recorded, but only the one starting
// with 'rB' is replayed.
constexpr OSType kRadio = FourCC('r', 'B', 'm', 'd');
constexpr OSType kOtherRadio = FourCC('x', 'B', 'm', 'd');
constexpr OSType kScale = FourCC('S', 'c', 'a', 'l');
constexpr OSType kFlag = FourCC('F', 'l', 'a', 'g');
constexpr OSType kPath = FourCC('P', 'a', 't', 'h');
constexpr OSType kArea = FourCC('A', 'r', 'e', 'a');

// This helper and the four after it build one recorded item each, filling only the value member
// that goes with the type; the others keep their defaults.
HostDescriptorItem Integer(OSType key, int32_t v) {
  HostDescriptorItem item;
  item.key = key;
  item.type = typeInteger;
  item.integer = v;
  return item;
}

// The descriptor holds a double while the setting holds a float, so replay narrows and recording
// widens.
HostDescriptorItem Real(OSType key, double v) {
  HostDescriptorItem item;
  item.key = key;
  item.type = typeFloat;
  item.real = v;
  return item;
}

HostDescriptorItem Flag(OSType key, bool v) {
  HostDescriptorItem item;
  item.key = key;
  item.type = typeBoolean;
  item.boolean = v;
  return item;
}

// The text is a std::string and not a C string, so that a case can carry a zero byte in its
// middle.
HostDescriptorItem Text(OSType key, const std::string& v) {
  HostDescriptorItem item;
  item.key = key;
  item.type = typeChar;
  item.text = v;
  return item;
}

HostDescriptorItem Enumerated(OSType key, OSType enumType, uint32_t v) {
  HostDescriptorItem item;
  item.key = key;
  item.type = typeEnumerated;
  item.enumType = enumType;
  item.enumValue = v;
  return item;
}

// One run's scripting as the host sets it up, and a block like the run's:
// the four levels with minimum 0, 1, 2, 3 and maximum 255.
class ScriptingBridgeTest : public ::testing::Test {
 protected:
  // The handle suite and the filter record are wired up here, but descriptorParameters stays null
  // until Replay or OfferScripting sets it. A test that calls neither has no scripting at all.
  void SetUp() override {
    liveBefore_ = TBLiveBlockCount();
    record_.handleProcs = HostHandleSuite();
    globals_.filterRecord = &record_;
    block_ = _AllocateSPBlock(22);
    ASSERT_NE(block_, nullptr);
    InitializeSPSettings(block_, FourCC('T', 'c', 'n', 't'), false, false);
  }
  void TearDown() override {
    TBFailAllocationAfter(0);
    // Ends a session the test may have left open, so that a descriptor still held is released
    // before the live blocks are counted.
    HostEndScripting(&params_, nullptr);
    _DisposeSPBlock(block_);
    EXPECT_EQ(TBLiveBlockCount(), liveBefore_) << "a handle or a copy was not released";
  }

  // Every level gets the same value whatever its minimum: AddLevels(0) leaves the fourth level at
  // 0, below its minimum of 3. A value that stays put therefore means that nothing was replayed,
  // not that it was clamped.
  void AddLevels(int32_t value) {
    for (int32_t i = 0; i < 4; i++) AddSPInputSettingLong(block_, kCtr[i], i, 255, value);
  }
  // Scripting offered, with this descriptor recorded; playInfo as given.
  void Replay(std::vector<HostDescriptorItem> items, int16_t playInfo = plugInDialogDontDisplay) {
    // An earlier session is ended first, so a test can call Replay in a loop without leaking the
    // last descriptor.
    HostEndScripting(&params_, nullptr);
    HostAction action;
    action.descriptor = std::move(items);
    ASSERT_TRUE(HostBeginScripting(&params_, &action));
    // Set after HostBeginScripting, which prepares the same parameter block.
    params_.playInfo = playInfo;
    record_.descriptorParameters = &params_;
  }
  // Scripting offered, nothing recorded.
  void OfferScripting() {
    HostEndScripting(&params_, nullptr);
    ASSERT_TRUE(HostBeginScripting(&params_, nullptr));
    record_.descriptorParameters = &params_;
  }
  // This ends the session, so it can be called once for each Replay or OfferScripting. If nothing
  // was recorded, the list comes back empty and the caller's size check stops the test.
  std::vector<HostDescriptorItem> Recorded() {
    HostAction recorded;
    EXPECT_TRUE(HostEndScripting(&params_, &recorded)) << "nothing was recorded";
    return recorded.descriptor;
  }

  PIDescriptorParameters params_{};
  FilterRecord record_{};
  RunGlobals globals_{};
  SPBlock* block_ = nullptr;
  long liveBefore_ = 0;
};

TEST_F(ScriptingBridgeTest, ReplaysLevelsWithinTheirLimitsAndAsksForTheDialogOnlyOnPlayInfoOne) {
  struct Case {
    int16_t playInfo;
    Boolean silent;
  } cases[] = {{plugInDialogDontDisplay, true}, {plugInDialogSilent, true}, {plugInDialogDisplay, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "playInfo " << c.playInfo);
    // Initialising again sets the input count back to zero. Without it the second pass would
    // append its levels at indexes 4 to 7, and the checks below would read those of the first
    // pass.
    InitializeSPSettings(block_, FourCC('T', 'c', 'n', 't'), false, false);
    AddLevels(0);
    Replay({Integer(kCtr[0], 10), Integer(kCtr[1], 20), Integer(kCtr[2], 30), Integer(kCtr[3], 255)}, c.playInfo);
    // The result is true when the run may go on without the dialog. Display gives false, yet the
    // recorded values are stored all the same, so the dialog opens with them.
    EXPECT_EQ(_ReadScriptParamFromPS(&globals_, block_), c.silent);
    EXPECT_EQ(GetSPInputSettingLong(block_, 0), 10);
    EXPECT_EQ(GetSPInputSettingLong(block_, 1), 20);
    EXPECT_EQ(GetSPInputSettingLong(block_, 2), 30);
    // 255 equals the maximum, so the upper limit itself is accepted.
    EXPECT_EQ(GetSPInputSettingLong(block_, 3), 255);
    EXPECT_EQ(params_.descriptor, nullptr) << "the reader consumes the recorded descriptor";
    // Reading alone records nothing, so the session ends with no new descriptor for the host.
    EXPECT_FALSE(HostEndScripting(&params_, nullptr));
  }
}

// Each case breaks one thing the bridge needs and expects the same outcome: dialog on, settings
// and descriptor untouched, and no error from the write. The recorded 50 lies within 0 to 255, so
// it would replace the 5 if the break went unnoticed.
TEST_F(ScriptingBridgeTest, WithoutUsableScriptingShowsTheDialogAndChangesNothing) {
  struct Case {
    const char* name;
    // A null function stands for the case with no parameter block, which can't be made by changing
    // the block's contents.
    void (*spoil)(PIDescriptorParameters* p, ReadDescriptorProcs* r, WriteDescriptorProcs* w);
    bool newer;
  } cases[] = {
      {"no parameter block", nullptr, false},
      {"newer block version",
       [](PIDescriptorParameters* p, ReadDescriptorProcs*, WriteDescriptorProcs*) {
         // Of all the cases only this one reports newer; a negative version is refused without it.
         p->descriptorParametersVersion = 1;
       },
       true},
      {"negative block version",
       [](PIDescriptorParameters* p, ReadDescriptorProcs*, WriteDescriptorProcs*) {
         p->descriptorParametersVersion = -1;
       },
       false},
      {"no read suite",
       [](PIDescriptorParameters* p, ReadDescriptorProcs*, WriteDescriptorProcs*) { p->readDescriptorProcs = nullptr; },
       false},
      {"no write suite",
       [](PIDescriptorParameters* p, ReadDescriptorProcs*, WriteDescriptorProcs*) {
         p->writeDescriptorProcs = nullptr;
       },
       false},
      {"short read suite",
       [](PIDescriptorParameters*, ReadDescriptorProcs* r, WriteDescriptorProcs*) { r->numReadDescriptorProcs = 17; },
       false},
      {"short write suite",
       [](PIDescriptorParameters*, ReadDescriptorProcs*, WriteDescriptorProcs* w) { w->numWriteDescriptorProcs = 15; },
       false},
      {"negative read suite version",
       [](PIDescriptorParameters*, ReadDescriptorProcs* r, WriteDescriptorProcs*) {
         r->readDescriptorProcsVersion = -1;
       },
       false},
  };
  AddLevels(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies of the host's suites, so that spoiling one leaves the host's own.
    ReadDescriptorProcs reader = *HostReadDescriptorSuite();
    WriteDescriptorProcs writer = *HostWriteDescriptorSuite();
    Replay({Integer(kCtr[0], 50)}, plugInDialogDontDisplay);
    // The copies go in before the spoiling, because two of the cases set one of these pointers to
    // null.
    params_.readDescriptorProcs = &reader;
    params_.writeDescriptorProcs = &writer;
    Handle recorded = params_.descriptor;
    if (c.spoil)
      c.spoil(&params_, &reader, &writer);
    else
      record_.descriptorParameters = nullptr;

    // It starts as 7, neither true nor false, so a call that left it unwritten would fail the
    // comparison in every case.
    Boolean newer = 7;
    EXPECT_FALSE(HostDescriptorAvailable(record_.descriptorParameters, &newer));
    EXPECT_EQ(newer, c.newer);
    // False although playInfo asks for no dialog: without usable scripting there are no replayed
    // values to run on, so the user is asked.
    EXPECT_FALSE(_ReadScriptParamFromPS(&globals_, block_));
    EXPECT_EQ(GetSPInputSettingLong(block_, 0), 5);
    EXPECT_EQ(_WriteScriptParamToPS(&globals_, block_), 0);
    EXPECT_EQ(params_.descriptor, recorded) << "nothing read, nothing recorded";
    // The session ends while the two suite copies still exist, since the parameter block points at
    // them.
    EXPECT_FALSE(HostEndScripting(&params_, nullptr));
  }
}

TEST_F(ScriptingBridgeTest, ReplaysAnIntegerOnlyWithinItsSignedLimits) {
  struct Case {
    int32_t recorded;
    // Both limits belong to the range: 1 and 255 are taken, while 0 and 256 leave the 7. INT32_MIN
    // must stay below the minimum, so the comparison has to be signed and can't rest on a
    // subtraction that would overflow.
    int32_t expected;
  } cases[] = {{0, 7}, {1, 1}, {255, 255}, {256, 7}, {-1, 7}, {INT32_MIN, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    InitializeSPSettings(block_, FourCC('T', 'c', 'n', 't'), false, false);
    AddSPInputSettingLong(block_, kCtr[1], 1, 255, 7);  // the second level: minimum 1
    Replay({Integer(kCtr[1], c.recorded)});
    _ReadScriptParamFromPS(&globals_, block_);
    EXPECT_EQ(GetSPInputSettingLong(block_, 0), c.expected);
  }
}

// Enumerated values are compared unsigned: -1 becomes 4294967295, far above the maximum of 10, so
// one upper test also turns negatives away. The other radio's 4 is within its limits and still
// isn't stored, because its type doesn't start with 'rB'.
TEST_F(ScriptingBridgeTest, ReplaysEnumeratedValuesWithUnsignedLimitsForUnitAndRBRadios) {
  struct Case {
    const char* name;
    OSType key;
    OSType type;
    uint32_t recorded;
    int32_t expected;
  } cases[] = {
      {"unit in range", kUnit, kSPTypeLong, 6, 6},           {"unit negative", kUnit, kSPTypeLong, uint32_t(-1), 2},
      {"unit above max", kUnit, kSPTypeLong, 11, 2},         {"rB radio in range", kMode, kRadio, 10, 10},
      {"rB radio negative", kMode, kRadio, uint32_t(-3), 2}, {"other radio is not replayed", kMode, kOtherRadio, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitializeSPSettings(block_, FourCC('T', 'c', 'n', 't'), false, false);
    // The radio add takes the type from its caller, so with kSPTypeLong it also builds the unit
    // setting.
    AddSPInputSettingRadio(block_, c.key, c.type, 0, 10, 2);
    // The unit is recorded under its own enumeration type, a radio under the type of its setting.
    Replay({Enumerated(c.key, c.type == kSPTypeLong ? kUnitEnum : c.type, c.recorded)});
    _ReadScriptParamFromPS(&globals_, block_);
    EXPECT_EQ(GetSPInputSettingLong(block_, 0), c.expected);
  }
}

// The limits are inclusive here too. 1.0000001 narrows to the next float above 1, about
// 1.00000012, and is refused. NaN compares false with everything, so it must be kept out by a test
// that has to succeed, not by one that looks for values outside.
TEST_F(ScriptingBridgeTest, ReplaysAFloatNarrowedAndWithinItsLimits) {
  struct Case {
    double recorded;
    float expected;
  } cases[] = {{0.1, 0.1f}, {1.0, 1.0f}, {-1.0, -1.0f}, {1.0000001, 0.5f}, {NAN, 0.5f}, {INFINITY, 0.5f}, {-2.0, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    InitializeSPSettings(block_, FourCC('T', 'c', 'n', 't'), false, false);
    AddSPInputSettingFloat(block_, kScale, -1.0f, 1.0f, 0.5f);
    Replay({Real(kScale, c.recorded)});
    _ReadScriptParamFromPS(&globals_, block_);
    EXPECT_EQ(GetSPInputSettingFloat(block_, 0), c.expected);
  }
}

TEST_F(ScriptingBridgeTest, RecordsAReplayedTenthAsTheNearestFloatWidened) {
  AddSPInputSettingFloat(block_, kScale, 0.0f, 1.0f, 0.5f);
  Replay({Real(kScale, 0.1)});
  _ReadScriptParamFromPS(&globals_, block_);
  _WriteScriptParamToPS(&globals_, block_);
  std::vector<HostDescriptorItem> items = Recorded();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].type, typeFloat);
  // The value has passed through the setting's float, so what is recorded is about 0.10000000149.
  // Replaying and recording a double doesn't give back the same double.
  EXPECT_EQ(items[0].real, double(0.1f));
  EXPECT_NE(items[0].real, 0.1);
}

TEST_F(ScriptingBridgeTest, ReplaysTheBooleanByteWithoutALimitTest) {
  // Each flag starts as the opposite of what is replayed, so both directions must really be
  // written.
  AddSPInputSettingBoolean(block_, kFlag, false);
  AddSPInputSettingBoolean(block_, kFlag + 1, true);
  Replay({Flag(kFlag, true), Flag(kFlag + 1, false)});
  _ReadScriptParamFromPS(&globals_, block_);
  EXPECT_EQ(SPSettingAt(block_, 0)->value.l, 1);
  EXPECT_EQ(SPSettingAt(block_, 1)->value.l, 0);
}

TEST_F(ScriptingBridgeTest, ReplayedTextEndsAtItsFirstZeroOrAtTheEndOfItsHandle) {
  // The host hands text over as a handle of exactly its bytes, with no zero
  // byte: the copy must stop at the handle's end (the sanitizer build catches
  // a read past it).
  struct Case {
    // The length of 5 is given in the table because a std::string made from the bare literal would
    // stop at the zero and never hold "cd".
    std::string recorded;
    const char* expected;
  } cases[] = {
      {"replayed:path", "replayed:path"}, {std::string("ab\0cd", 5), "ab"}, {"", ""}, {std::string(700, 'q'), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded.size());
    InitializeSPSettings(block_, FourCC('T', 'c', 'n', 't'), false, false);
    // The setting starts with a text of its own, so the empty case shows that an empty recorded
    // text replaces it and isn't taken for a missing one.
    AddSPInputSettingCString(block_, kPath, "default");
    Replay({Text(kPath, c.recorded)});
    _ReadScriptParamFromPS(&globals_, block_);
    std::string expected = c.expected ? c.expected : c.recorded;
    ASSERT_NE(GetSPInputSettingCString(block_, 0), nullptr);
    EXPECT_EQ(std::string(GetSPInputSettingCString(block_, 0)), expected);
    SetSPInputSettingCString(block_, 0, nullptr);  // the next initialise would not release it
  }
}

TEST_F(ScriptingBridgeTest, AValueTheHostFailsToDeliverLeavesTheSetting) {
  // The reader's getters refuse a value of another type than the one asked.
  AddLevels(9);
  AddSPInputSettingCString(block_, kPath, "kept");
  AddSPInputSettingFloat(block_, kScale, 0.0f, 1.0f, 0.5f);
  // The first three items have the wrong type for their setting: text for a long, an integer for a
  // string, a Boolean for a float. The path is input 4 and the scale input 5, behind the four
  // levels.
  Replay({Text(kCtr[0], "12"), Integer(kPath, 3), Flag(kScale, true), Integer(kCtr[1], 40)});
  _ReadScriptParamFromPS(&globals_, block_);
  EXPECT_EQ(GetSPInputSettingLong(block_, 0), 9);
  EXPECT_STREQ(GetSPInputSettingCString(block_, 4), "kept");
  EXPECT_EQ(GetSPInputSettingFloat(block_, 5), 0.5f);
  EXPECT_EQ(GetSPInputSettingLong(block_, 1), 40) << "the items after a refused one are still read";
}

TEST_F(ScriptingBridgeTest, PassesOverRecordedKeysThatNoInputHas) {
  AddLevels(0);
  // Unknown keys stand before and after the known one, so the reader has to step over them and not
  // stop. Items are matched by key, not by position: the second item lands in input 3.
  Replay({Integer(FourCC('Z', 'z', 'z', 'z'), 77), Integer(kCtr[3], 44), Text(FourCC('N', 'o', 't', 'e'), "x")});
  EXPECT_TRUE(_ReadScriptParamFromPS(&globals_, block_));
  EXPECT_EQ(GetSPInputSettingLong(block_, 0), 0);
  EXPECT_EQ(GetSPInputSettingLong(block_, 3), 44);
}

TEST_F(ScriptingBridgeTest, AReaderThatDoesNotOpenReplaysNothingAndKeepsTheDescriptor) {
  AddLevels(3);
  for (int16_t playInfo : {plugInDialogDontDisplay, plugInDialogDisplay}) {
    SCOPED_TRACE(playInfo);
    OfferScripting();
    params_.playInfo = playInfo;
    // Bytes the host's reader refuses to open.
    Handle garbage = NewHandleClear(3);
    ASSERT_NE(garbage, nullptr);
    params_.descriptor = garbage;
    // The result still follows playInfo, unlike the case where scripting isn't usable at all,
    // which gives false whatever playInfo says.
    EXPECT_EQ(_ReadScriptParamFromPS(&globals_, block_), playInfo != plugInDialogDisplay);
    EXPECT_EQ(GetSPInputSettingLong(block_, 0), 3);
    // The descriptor is consumed only by closing a reader that opened. Here it stays in the
    // parameter block, and ending the session releases it.
    EXPECT_EQ(params_.descriptor, garbage);
    HostEndScripting(&params_, nullptr);
  }
}

// The type of an item follows from the setting's type, save for the unit, where the key decides:
// it is a long but goes out as an enumerated value. Seven inputs and two outputs give nine items
// in the order of the block.
TEST_F(ScriptingBridgeTest, RecordsEverySettingByItsTypeInputsThenOutputs) {
  AddSPInputSettingLong(block_, kCtr[0], 0, 255, 64);
  AddSPInputSettingLong(block_, kUnit, 0, 10, 6);
  AddSPInputSettingBoolean(block_, kFlag, false);
  // A raw 2 must be recorded as true, so the write goes by non-zero and not by equality with 1.
  SPSettingAt(block_, 2)->value.l = 2;
  AddSPInputSettingFloat(block_, kScale, 0.0f, 1.0f, 0.25f);
  AddSPInputSettingCString(block_, kPath, "Macintosh HD:out");
  AddSPInputSettingRadio(block_, kMode, kRadio, 0, 3, 1);
  // Recorded like any radio, although the reader passes over this type when it is replayed.
  AddSPInputSettingRadio(block_, kMode + 1, kOtherRadio, 0, 3, 3);
  AddSPOutputSettingLong(block_, kArea, 0, 100000, 1234);
  AddSPOutputSettingCString(block_, kPath + 1, nullptr);
  OfferScripting();
  // Set to a non-zero value first, so that the zero checked after the write is known to come from
  // the write.
  params_.recordInfo = 2;

  EXPECT_EQ(_WriteScriptParamToPS(&globals_, block_), 0);
  EXPECT_EQ(params_.recordInfo, 0);
  std::vector<HostDescriptorItem> items = Recorded();
  ASSERT_EQ(items.size(), 9u);
  const DescriptorKeyID keys[] = {kCtr[0], kUnit, kFlag, kScale, kPath, kMode, kMode + 1, kArea, kPath + 1};
  const DescriptorTypeID types[] = {typeInteger,    typeEnumerated, typeBoolean, typeFloat, typeChar,
                                    typeEnumerated, typeEnumerated, typeInteger, typeChar};
  for (size_t i = 0; i < items.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].key, keys[i]);
    EXPECT_EQ(items[i].type, types[i]);
  }
  EXPECT_EQ(items[0].integer, 64);
  EXPECT_EQ(items[1].enumType, kUnitEnum);
  EXPECT_EQ(items[1].enumValue, 6u);
  EXPECT_TRUE(items[2].boolean);
  EXPECT_EQ(items[3].real, 0.25);
  EXPECT_EQ(items[4].text, "Macintosh HD:out");
  EXPECT_EQ(items[5].enumType, kRadio);
  EXPECT_EQ(items[5].enumValue, 1u);
  EXPECT_EQ(items[6].enumType, kOtherRadio);
  EXPECT_EQ(items[6].enumValue, 3u);
  EXPECT_EQ(items[7].integer, 1234);
  EXPECT_EQ(items[8].text, "") << "a null string is recorded as an empty text";
}

TEST_F(ScriptingBridgeTest, RecordsALongStringAsItsFirst513Characters) {
  std::string longPath(600, 'p');
  // Index 512 is the 513th character, the last one kept. The different letter makes a cut one
  // place too early or too late easy to see in the failure text.
  longPath[512] = 'L';
  AddSPInputSettingCString(block_, kPath, longPath.c_str());
  OfferScripting();
  _WriteScriptParamToPS(&globals_, block_);
  std::vector<HostDescriptorItem> items = Recorded();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, longPath.substr(0, 513));
}

TEST_F(ScriptingBridgeTest, LeavesOutAStringWhoseTextHandleCannotBeAllocated) {
  AddSPInputSettingCString(block_, kPath, "refused");
  // A second setting follows the refused string to show that the write goes on: one item is left
  // out and the rest are still recorded.
  AddSPInputSettingLong(block_, kCtr[0], 0, 255, 12);
  OfferScripting();
  TBFailAllocationAfter(1);  // the first toolbox allocation of the write is the text handle
  _WriteScriptParamToPS(&globals_, block_);
  // Switched off before Recorded, so that collecting the result can't be the call that meets a
  // refusal.
  TBFailAllocationAfter(0);
  std::vector<HostDescriptorItem> items = Recorded();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].key, kCtr[0]);
  EXPECT_EQ(items[0].integer, 12);
}

TEST_F(ScriptingBridgeTest, WritingReplacesTheDescriptorTheHostHeld) {
  // No read before the write: the replayed descriptor is still held, and the
  // writer releases it (the fixture's leak check) before storing its own.
  AddLevels(8);
  Replay({Integer(kCtr[0], 1)});
  _WriteScriptParamToPS(&globals_, block_);
  std::vector<HostDescriptorItem> items = Recorded();
  ASSERT_EQ(items.size(), 4u);
  // The 8 comes from the block and not from the replayed 1, so the old descriptor was replaced and
  // not added to.
  EXPECT_EQ(items[0].integer, 8);
}

// With no settings there is nothing to look up or record, so neither a reader nor a writer is
// opened and the host keeps its descriptor. The read result still follows playInfo, and the write
// reports success.
TEST_F(ScriptingBridgeTest, AnEmptyBlockOpensNoReaderAndRecordsNothing) {
  for (int16_t playInfo : {plugInDialogDontDisplay, plugInDialogDisplay}) {
    SCOPED_TRACE(playInfo);
    Replay({Integer(kCtr[0], 1)}, playInfo);
    Handle recorded = params_.descriptor;
    EXPECT_EQ(_ReadScriptParamFromPS(&globals_, block_), playInfo != plugInDialogDisplay);
    EXPECT_EQ(params_.descriptor, recorded) << "no reader consumed it";
    EXPECT_EQ(_WriteScriptParamToPS(&globals_, block_), 0);
    EXPECT_EQ(params_.descriptor, recorded) << "no writer replaced it";
    EXPECT_FALSE(HostEndScripting(&params_, nullptr));
  }
}

TEST_F(ScriptingBridgeTest, ABlockWithOnlyOutputsReplaysNothingAndRecordsTheOutputs) {
  AddSPOutputSettingLong(block_, kArea, 0, 100, 42);
  // The recorded key matches the output and 7 is within 0 to 100, yet the output keeps 42: only
  // inputs are searched on replay.
  Replay({Integer(kArea, 7)});
  EXPECT_TRUE(_ReadScriptParamFromPS(&globals_, block_));
  EXPECT_EQ(GetSPOutputSettingLong(block_, 0), 42);
  _WriteScriptParamToPS(&globals_, block_);
  std::vector<HostDescriptorItem> items = Recorded();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].key, kArea);
  EXPECT_EQ(items[0].integer, 42);
}

// A host whose handle suite counts its releases.
int gHostDisposals = 0;
// The routine gets nothing but the handle, so the count has to be a global. It still disposes of
// the handle, as the fixture's leak check would otherwise fail. The C linkage matches the host's
// callback type.
extern "C" void CountingDispose(Handle h) {
  ++gHostDisposals;
  DisposeHandle(h);
}

// A handle suite is used only at version 1 with at least four routines. Otherwise the descriptor
// is still released and set to null, but not through the suite, so the counter stays at 0 and the
// leak check covers the rest.
TEST_F(ScriptingBridgeTest, ClosingReleasesTheDescriptorThroughAUsableHandleSuiteOnly) {
  struct Case {
    const char* name;
    int16_t version;
    int16_t count;
    bool viaSuite;
  } cases[] = {{"usable", 1, 4, true}, {"version 2", 2, 4, false}, {"three routines", 1, 3, false}};
  AddLevels(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that changing the version, count and routine leaves the host's own suite as it is
    // for other tests.
    HandleProcs suite = *HostHandleSuite();
    suite.handleProcsVersion = c.version;
    suite.numHandleProcs = c.count;
    suite.disposeProc = CountingDispose;
    record_.handleProcs = &suite;
    gHostDisposals = 0;
    Replay({Integer(kCtr[0], 1)});
    _ReadScriptParamFromPS(&globals_, block_);
    EXPECT_EQ(params_.descriptor, nullptr);
    EXPECT_EQ(gHostDisposals, c.viaSuite ? 1 : 0);
    // The write releases nothing: the reader left no descriptor.
    _WriteScriptParamToPS(&globals_, block_);
    EXPECT_EQ(gHostDisposals, c.viaSuite ? 1 : 0);
    HostEndScripting(&params_, nullptr);
  }
  // The record still points at a suite that lived inside the loop body; it is set back before
  // TearDown or anything else can follow that pointer.
  record_.handleProcs = HostHandleSuite();
}

TEST_F(ScriptingBridgeTest, CloseReaderPassesOnTheHostsResult) {
  // The host's reader reports the first value it could not deliver.
  AddLevels(0);
  Replay({Text(kCtr[0], "wrong type")});
  // The test works the host's reader by hand, because the bridge's own read doesn't return the
  // result of closing it.
  PIReadDescriptor token = params_.readDescriptorProcs->openReadDescriptorProc(params_.descriptor, nullptr);
  ASSERT_NE(token, nullptr);
  DescriptorKeyID key;
  DescriptorTypeID type;
  int32_t flags;
  // The reader must first be moved to an item with getKeyProc; the integer getter then works on
  // that item and finds text.
  ASSERT_TRUE(params_.readDescriptorProcs->getKeyProc(token, &key, &type, &flags));
  int32_t v;
  EXPECT_EQ(params_.readDescriptorProcs->getIntegerProc(token, &v), kHostDescriptorWrongType);
  // The error from the getter comes back a second time from the close. Even so, the token and the
  // descriptor are both cleared, so a failed value doesn't leave the reader open or the handle
  // behind.
  EXPECT_EQ(HostCloseReader(&params_, HostHandleSuite(), &token), kHostDescriptorWrongType);
  EXPECT_EQ(token, nullptr);
  EXPECT_EQ(params_.descriptor, nullptr);
}

}  // namespace
