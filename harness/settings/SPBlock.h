// The settings block: the typed record through which a filter of the pack
// declares its input and output settings and exchanges them with the host's
// scripting, the output files and the logs.
#pragma once

#include "toolbox/core/MacTypes.h"

constexpr OSType kSPTypeLong = FourCC('l', 'o', 'n', 'g');
constexpr OSType kSPTypeBool = FourCC('b', 'o', 'o', 'l');
constexpr OSType kSPTypeFloat = FourCC('d', 'o', 'u', 'b');
constexpr OSType kSPTypePath = FourCC('P', 't', 'h', ' ');

union SPNumber {
  int32_t l;
  uint32_t u;
  float f;
};

union SPValue {
  int32_t l;
  uint32_t u;
  float f;
  char* s;  // 'Pth ': the block's own copy, or null (pointer sized here)
};

// One setting; the block is an array of slots of this size, in native byte order.
struct SPSetting {
  OSType key;
  OSType type;
  uint32_t count;
  SPNumber min;
  SPNumber max;
  SPValue value;
};

// The header takes the room of the first two slots; the settings follow,
// inputs first, then outputs.
struct SPBlock {
  int32_t inputCount;
  int32_t outputCount;
  OSType signature;
  int32_t needsMask;
  int32_t skipWriteback;
};
static_assert(sizeof(SPBlock) <= 2 * sizeof(SPSetting), "the header fits two slots");

// Element k of the settings array (input k, or output j at inputCount + j).
SPSetting* SPSettingAt(SPBlock* block, int32_t element);

SPBlock* _AllocateSPBlock(int32_t slotCount);
void _DisposeSPBlock(SPBlock* block);
void InitializeSPSettings(SPBlock* block, OSType signature, Boolean needsMask, Boolean skipWriteback);
OSType GetSPZEPKSignature(SPBlock* block);
int32_t CountSPInputs(SPBlock* block);
int32_t CountSPOutputs(SPBlock* block);
Boolean SPNeedsMaskImage(SPBlock* block);
Boolean SPSkipWritebackStatus(SPBlock* block);

int32_t AddSPInputSettingLong(SPBlock* block, OSType key, int32_t min, int32_t max, int32_t value);
int32_t AddSPOutputSettingLong(SPBlock* block, OSType key, int32_t min, int32_t max, int32_t value);
int32_t AddSPInputSettingRadio(SPBlock* block, OSType key, OSType type, int32_t min, int32_t max, int32_t value);
int32_t AddSPOutputSettingRadio(SPBlock* block, OSType key, OSType type, int32_t min, int32_t max, int32_t value);
int32_t AddSPInputSettingBoolean(SPBlock* block, OSType key, Boolean value);
int32_t AddSPOutputSettingBoolean(SPBlock* block, OSType key, Boolean value);
int32_t AddSPInputSettingFloat(SPBlock* block, OSType key, float min, float max, float value);
int32_t AddSPOutputSettingFloat(SPBlock* block, OSType key, float min, float max, float value);
int32_t AddSPInputSettingCString(SPBlock* block, OSType key, const char* value);
int32_t AddSPOutputSettingCString(SPBlock* block, OSType key, const char* value);
int32_t AddSPInputSettingPString(SPBlock* block, OSType key, ConstStr255Param value);
int32_t AddSPOutputSettingPString(SPBlock* block, OSType key, ConstStr255Param value);

int32_t GetSPInputSettingLong(SPBlock* block, int32_t index);
int32_t GetSPOutputSettingLong(SPBlock* block, int32_t index);
void SetSPInputSettingLong(SPBlock* block, int32_t index, int32_t value);
void SetSPOutputSettingLong(SPBlock* block, int32_t index, int32_t value);
int32_t GetSPInputSettingRadio(SPBlock* block, int32_t index);
int32_t GetSPOutputSettingRadio(SPBlock* block, int32_t index);
void SetSPInputSettingRadio(SPBlock* block, int32_t index, int32_t value);
void SetSPOutputSettingRadio(SPBlock* block, int32_t index, int32_t value);
Boolean GetSPInputSettingBoolean(SPBlock* block, int32_t index);
Boolean GetSPOutputSettingBoolean(SPBlock* block, int32_t index);
void SetSPInputSettingBoolean(SPBlock* block, int32_t index, Boolean value);
void SetSPOutputSettingBoolean(SPBlock* block, int32_t index, Boolean value);
float GetSPInputSettingFloat(SPBlock* block, int32_t index);
float GetSPOutputSettingFloat(SPBlock* block, int32_t index);
void SetSPInputSettingFloat(SPBlock* block, int32_t index, float value);
void SetSPOutputSettingFloat(SPBlock* block, int32_t index, float value);
const char* GetSPInputSettingCString(SPBlock* block, int32_t index);
const char* GetSPOutputSettingCString(SPBlock* block, int32_t index);
void SetSPInputSettingCString(SPBlock* block, int32_t index, const char* value);
void SetSPOutputSettingCString(SPBlock* block, int32_t index, const char* value);
void SetSPInputSettingPString(SPBlock* block, int32_t index, ConstStr255Param value);
void SetSPOutputSettingPString(SPBlock* block, int32_t index, ConstStr255Param value);

// Byte-order hooks for code that reads a setting's fields directly; this
// platform keeps the block native, so each returns its argument.
OSType _ByteSwapOSType(OSType value);
int32_t _ByteSwapLong(int32_t value);
float _ByteSwapFloat(float value);
