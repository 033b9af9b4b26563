// The settings block: one zero-filled block of equal slots, the header in the
// first two, then the inputs and the outputs. Every operation is a field
// access by index; none checks counts, capacity or type.
#include "harness/settings/SPBlock.h"

#include <cstring>

#include "toolbox/core/Memory.h"

namespace {

// Slots taken by the header, so element 0, the first input, lies in slot 2.
constexpr int32_t kHeaderSlots = 2;

// Inputs start at element 0, so an input's index is also its element number.
SPSetting* InputAt(SPBlock* block, int32_t index) { return SPSettingAt(block, index); }

// Outputs follow the last input: with 3 inputs, output 1 is element 4, in slot 6. Every input must
// therefore be added before the first output, or the outputs already written would be looked up
// one slot too far on.
SPSetting* OutputAt(SPBlock* block, int32_t index) { return SPSettingAt(block, block->inputCount + index); }

// A copy that cannot be allocated leaves null: the family has no error path,
// and a null string is a state every reader of a 'Pth ' setting already knows.
char* CopyCString(const char* source) {
  if (!source) return nullptr;
  size_t length = strlen(source);
  char* copy = NewPtr(Size(length + 1));
  // The extra byte carries the terminator across.
  if (copy) memcpy(copy, source, length + 1);
  return copy;
}

// Turns a Pascal string, with its length in byte 0, into a C string. The cleared block is one byte
// longer than the text and so supplies the terminator: length 3 takes 4 bytes.
char* CopyPString(ConstStr255Param source) {
  if (!source) return nullptr;
  uint8_t length = source[0];
  char* copy = NewPtrClear(Size(length) + 1);
  if (copy) memcpy(copy, source + 1, length);
  return copy;
}

// Clearing the pointer keeps a later release or _DisposeSPBlock from disposing the same string
// again.
void ReleaseString(SPSetting* setting) {
  if (setting->value.s) DisposePtr(setting->value.s);
  setting->value.s = nullptr;
}

// Wipes the slot without releasing anything, so it is meant for a newly appended setting, not one
// that already holds a string.
void WriteSetting(SPSetting* setting, OSType key, OSType type) {
  memset(setting, 0, sizeof(*setting));
  setting->key = key;
  setting->type = type;
  setting->count = 1;
}

// The whole value is cleared first, so nothing of an earlier, wider value remains beside the new
// one. A held string would be lost here without being released.
void StoreLong(SPSetting* setting, int32_t value) {
  setting->value = SPValue{};
  setting->value.l = value;
}

void StoreFloat(SPSetting* setting, float value) {
  setting->value = SPValue{};
  setting->value.f = value;
}

SPSetting* AppendInput(SPBlock* block, OSType key, OSType type, int32_t* index) {
  *index = block->inputCount;
  // The old count is the new setting's place, and the count then grows by one. The block must have
  // been allocated with a slot to spare.
  SPSetting* setting = InputAt(block, block->inputCount++);
  WriteSetting(setting, key, type);
  return setting;
}

// The index handed back counts outputs alone: after 3 inputs the first output has index 0, though
// it is element 3.
SPSetting* AppendOutput(SPBlock* block, OSType key, OSType type, int32_t* index) {
  *index = block->outputCount;
  SPSetting* setting = OutputAt(block, block->outputCount++);
  WriteSetting(setting, key, type);
  return setting;
}

// The limits are recorded beside the value but not enforced; a value outside them is stored as
// given.
void FillLong(SPSetting* setting, int32_t min, int32_t max, int32_t value) {
  setting->min.l = min;
  setting->max.l = max;
  StoreLong(setting, value);
}

// Kept as a long with limits 0 and 1, which is why the Boolean getters read the long field.
void FillBoolean(SPSetting* setting, Boolean value) {
  setting->min.l = 0;
  setting->max.l = 1;
  StoreLong(setting, value);
}

// Limits and value all use the float fields, so they must be read back as floats.
void FillFloat(SPSetting* setting, float min, float max, float value) {
  setting->min.f = min;
  setting->max.f = max;
  StoreFloat(setting, value);
}

}  // namespace

// Counts in whole settings from the start of the block, past the header. The element is not
// checked against the counts.
SPSetting* SPSettingAt(SPBlock* block, int32_t element) {
  return reinterpret_cast<SPSetting*>(block) + kHeaderSlots + element;
}

// A count too small to hold the header gets no block rather than a short one.
SPBlock* _AllocateSPBlock(int32_t slotCount) {
  if (slotCount < kHeaderSlots) return nullptr;
  // slotCount includes the header, so a block for 5 settings needs 7 slots. The zero fill leaves
  // both counts at 0; the result is null when memory runs out.
  return reinterpret_cast<SPBlock*>(NewPtrClear(Size(slotCount) * Size(sizeof(SPSetting))));
}

// Frees the strings the block owns and then the block itself; null is accepted.
void _DisposeSPBlock(SPBlock* block) {
  if (!block) return;
  // Inputs and outputs lie next to each other, so one run over both counts reaches every setting.
  int32_t total = block->inputCount + block->outputCount;
  for (int32_t i = 0; i < total; i++) {
    // Only settings of the path type own memory. The type decides this, so it must match what the
    // value really holds.
    SPSetting* setting = SPSettingAt(block, i);
    if (setting->type == kSPTypePath) ReleaseString(setting);
  }
  DisposePtr(reinterpret_cast<Ptr>(block));
}

// Sets the counts to 0 without releasing strings, so it belongs before the first add. Called on a
// filled block, it would lose track of the strings held there.
void InitializeSPSettings(SPBlock* block, OSType signature, Boolean needsMask, Boolean skipWriteback) {
  block->signature = signature;
  block->needsMask = needsMask ? 1 : 0;
  block->skipWriteback = skipWriteback ? 1 : 0;
  block->inputCount = 0;
  block->outputCount = 0;
}

OSType GetSPZEPKSignature(SPBlock* block) { return block->signature; }

int32_t CountSPInputs(SPBlock* block) { return block->inputCount; }

int32_t CountSPOutputs(SPBlock* block) { return block->outputCount; }

Boolean SPNeedsMaskImage(SPBlock* block) { return block->needsMask != 0; }

Boolean SPSkipWritebackStatus(SPBlock* block) { return block->skipWriteback != 0; }

// Adds.

int32_t AddSPInputSettingLong(SPBlock* block, OSType key, int32_t min, int32_t max, int32_t value) {
  int32_t index;
  FillLong(AppendInput(block, key, kSPTypeLong, &index), min, max, value);
  return index;
}

int32_t AddSPOutputSettingLong(SPBlock* block, OSType key, int32_t min, int32_t max, int32_t value) {
  int32_t index;
  FillLong(AppendOutput(block, key, kSPTypeLong, &index), min, max, value);
  return index;
}

// Stored like a long, but under the caller's own type. That type must not be kSPTypePath, or
// _DisposeSPBlock would take the number for a string pointer.
int32_t AddSPInputSettingRadio(SPBlock* block, OSType key, OSType type, int32_t min, int32_t max, int32_t value) {
  int32_t index;
  FillLong(AppendInput(block, key, type, &index), min, max, value);
  return index;
}

int32_t AddSPOutputSettingRadio(SPBlock* block, OSType key, OSType type, int32_t min, int32_t max, int32_t value) {
  int32_t index;
  FillLong(AppendOutput(block, key, type, &index), min, max, value);
  return index;
}

int32_t AddSPInputSettingBoolean(SPBlock* block, OSType key, Boolean value) {
  int32_t index;
  FillBoolean(AppendInput(block, key, kSPTypeBool, &index), value);
  return index;
}

int32_t AddSPOutputSettingBoolean(SPBlock* block, OSType key, Boolean value) {
  int32_t index;
  FillBoolean(AppendOutput(block, key, kSPTypeBool, &index), value);
  return index;
}

// Returns the index that the float getter and setter for inputs expect.
int32_t AddSPInputSettingFloat(SPBlock* block, OSType key, float min, float max, float value) {
  int32_t index;
  FillFloat(AppendInput(block, key, kSPTypeFloat, &index), min, max, value);
  return index;
}

int32_t AddSPOutputSettingFloat(SPBlock* block, OSType key, float min, float max, float value) {
  int32_t index;
  FillFloat(AppendOutput(block, key, kSPTypeFloat, &index), min, max, value);
  return index;
}

// A 'Pth ' setting's min is 0 and its max is left unset (zero from the add).
int32_t AddSPInputSettingCString(SPBlock* block, OSType key, const char* value) {
  // The block keeps its own copy, so the caller may free or change value afterwards. A null value
  // is stored as null.
  int32_t index;
  AppendInput(block, key, kSPTypePath, &index)->value.s = CopyCString(value);
  return index;
}

int32_t AddSPOutputSettingCString(SPBlock* block, OSType key, const char* value) {
  int32_t index;
  AppendOutput(block, key, kSPTypePath, &index)->value.s = CopyCString(value);
  return index;
}

// The text is held as a C string, so GetSPInputSettingCString reads it like any other path
// setting.
int32_t AddSPInputSettingPString(SPBlock* block, OSType key, ConstStr255Param value) {
  int32_t index;
  AppendInput(block, key, kSPTypePath, &index)->value.s = CopyPString(value);
  return index;
}

int32_t AddSPOutputSettingPString(SPBlock* block, OSType key, ConstStr255Param value) {
  int32_t index;
  AppendOutput(block, key, kSPTypePath, &index)->value.s = CopyPString(value);
  return index;
}

// Gets and sets: only the value is touched.

int32_t GetSPInputSettingLong(SPBlock* block, int32_t index) { return InputAt(block, index)->value.l; }

// The index counts from the first output, as the output adds return it.
int32_t GetSPOutputSettingLong(SPBlock* block, int32_t index) { return OutputAt(block, index)->value.l; }

// The new value is not held to the setting's min and max.
void SetSPInputSettingLong(SPBlock* block, int32_t index, int32_t value) { StoreLong(InputAt(block, index), value); }

void SetSPOutputSettingLong(SPBlock* block, int32_t index, int32_t value) { StoreLong(OutputAt(block, index), value); }

// Reads the same field as the long getter; only the type recorded by the add tells the two apart.
int32_t GetSPInputSettingRadio(SPBlock* block, int32_t index) { return InputAt(block, index)->value.l; }

int32_t GetSPOutputSettingRadio(SPBlock* block, int32_t index) { return OutputAt(block, index)->value.l; }

void SetSPInputSettingRadio(SPBlock* block, int32_t index, int32_t value) { StoreLong(InputAt(block, index), value); }

void SetSPOutputSettingRadio(SPBlock* block, int32_t index, int32_t value) { StoreLong(OutputAt(block, index), value); }

// The scripting bridge may store any host byte, so any non-zero value is true.
Boolean GetSPInputSettingBoolean(SPBlock* block, int32_t index) { return InputAt(block, index)->value.l != 0; }

Boolean GetSPOutputSettingBoolean(SPBlock* block, int32_t index) { return OutputAt(block, index)->value.l != 0; }

// Widened to a long, the form in which the add stored it.
void SetSPInputSettingBoolean(SPBlock* block, int32_t index, Boolean value) { StoreLong(InputAt(block, index), value); }

void SetSPOutputSettingBoolean(SPBlock* block, int32_t index, Boolean value) {
  StoreLong(OutputAt(block, index), value);
}

// Reads the float field without converting, so the setting must have been added as a float.
float GetSPInputSettingFloat(SPBlock* block, int32_t index) { return InputAt(block, index)->value.f; }

float GetSPOutputSettingFloat(SPBlock* block, int32_t index) { return OutputAt(block, index)->value.f; }

void SetSPInputSettingFloat(SPBlock* block, int32_t index, float value) { StoreFloat(InputAt(block, index), value); }

void SetSPOutputSettingFloat(SPBlock* block, int32_t index, float value) { StoreFloat(OutputAt(block, index), value); }

// Returns the block's own copy, not a new one. The pointer holds until the setting is set again or
// the block is disposed, and may be null.
const char* GetSPInputSettingCString(SPBlock* block, int32_t index) { return InputAt(block, index)->value.s; }

const char* GetSPOutputSettingCString(SPBlock* block, int32_t index) { return OutputAt(block, index)->value.s; }

// The held copy goes first, even when the new string is null.
void SetSPInputSettingCString(SPBlock* block, int32_t index, const char* value) {
  // value must not be the pointer the getter returned for this setting, because that string is
  // disposed before value is copied.
  SPSetting* setting = InputAt(block, index);
  ReleaseString(setting);
  setting->value.s = CopyCString(value);
}

void SetSPOutputSettingCString(SPBlock* block, int32_t index, const char* value) {
  // The same order as for inputs, so value must again be a string held outside this setting.
  SPSetting* setting = OutputAt(block, index);
  ReleaseString(setting);
  setting->value.s = CopyCString(value);
}

void SetSPInputSettingPString(SPBlock* block, int32_t index, ConstStr255Param value) {
  SPSetting* setting = InputAt(block, index);
  // Without this release the former copy would stay allocated with nothing pointing to it.
  ReleaseString(setting);
  setting->value.s = CopyPString(value);
}

void SetSPOutputSettingPString(SPBlock* block, int32_t index, ConstStr255Param value) {
  SPSetting* setting = OutputAt(block, index);
  ReleaseString(setting);
  // The copy is a C string from here on; a null value leaves the setting with a null string.
  setting->value.s = CopyPString(value);
}

// Gives the value back with its bytes in the order they came.
OSType _ByteSwapOSType(OSType value) { return value; }

int32_t _ByteSwapLong(int32_t value) { return value; }

// The float also passes through unchanged, as in the two functions above.
float _ByteSwapFloat(float value) { return value; }
