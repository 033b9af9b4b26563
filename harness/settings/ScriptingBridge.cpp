// The settings block on the host's descriptor: values recorded by an action
// replace the inputs before processing, and every setting is recorded after
// it, so the host keeps the values the run actually used.
#include "harness/settings/ScriptingBridge.h"

#include <cstring>

#include "toolbox/core/Memory.h"
#include "harness/util/Strings.h"

namespace {

// The unit setting is a 'long' that the host scripts as an enumeration.
constexpr OSType kUnitKey = FourCC('u', 'n', 'C', 'd');
constexpr OSType kUnitEnumType = FourCC('U', 'n', 'T', 'i');
// Radio settings replayed are those whose type code begins with these two.
constexpr uint32_t kReplayedRadioPrefix = (uint32_t('r') << 8) | uint32_t('B');

bool IsReplayedRadio(OSType type) { return (type >> 16) == kReplayedRadioPrefix; }

PIDescriptorParameters* ScriptingOf(RunGlobals* globals) {
  return globals->filterRecord ? globals->filterRecord->descriptorParameters : nullptr;
}

HandleProcs* HandleSuiteOf(RunGlobals* globals) { return globals->filterRecord->handleProcs; }

// A host's text need not hold a zero byte; it then ends with its handle.
void ReplayText(SPBlock* block, int32_t index, Handle text) {
  Size size = GetHandleSize(text);
  const char* bytes = *text;
  if (!bytes) return;
  if (memchr(bytes, 0, size_t(size))) {
    SetSPInputSettingCString(block, index, bytes);
    return;
  }
  char* bounded = NewPtr(size + 1);
  if (!bounded) return;
  memcpy(bounded, bytes, size_t(size));
  bounded[size] = 0;
  SetSPInputSettingCString(block, index, bounded);
  DisposePtr(bounded);
}

// Reads the current descriptor value into input index, by the input's type.
// A value the host fails to deliver leaves the setting as it was.
void ReplayInput(ReadDescriptorProcs* suite, PIReadDescriptor token, SPBlock* block, int32_t index) {
  SPSetting* setting = SPSettingAt(block, index);
  OSType type = _ByteSwapOSType(setting->type);
  OSType key = _ByteSwapOSType(setting->key);
  if (type == kSPTypeLong && key != kUnitKey) {
    int32_t v = 0;
    if (suite->getIntegerProc(token, &v) == noErr && _ByteSwapLong(setting->min.l) <= v &&
        v <= _ByteSwapLong(setting->max.l))
      setting->value.l = _ByteSwapLong(v);
  } else if (type == kSPTypeLong || IsReplayedRadio(type)) {
    DescriptorEnumID v = 0;
    if (suite->getEnumeratedProc(token, &v) == noErr && uint32_t(_ByteSwapLong(setting->min.l)) <= v &&
        v <= uint32_t(_ByteSwapLong(setting->max.l)))
      setting->value.l = _ByteSwapLong(int32_t(v));
  } else if (type == kSPTypeBool) {
    Boolean v = 0;
    if (suite->getBooleanProc(token, &v) == noErr) setting->value.l = _ByteSwapLong(v);
  } else if (type == kSPTypeFloat) {
    double d = 0.0;
    if (suite->getFloatProc(token, &d) != noErr) return;
    float f = float(d);
    // Written so that a NaN fails the test and is never stored.
    if (_ByteSwapFloat(setting->min.f) <= f && f <= _ByteSwapFloat(setting->max.f))
      setting->value.f = _ByteSwapFloat(f);
  } else if (type == kSPTypePath) {
    Handle text = nullptr;
    OSErr err = suite->getTextProc(token, &text);
    if (!text) return;
    if (err == noErr) ReplayText(block, index, text);
    DisposeHandle(text);
  }
}

// A text that cannot be allocated leaves its key out of the record.
void RecordText(WriteDescriptorProcs* suite, PIWriteDescriptor token, OSType key, const char* value) {
  Handle text = NewHandleClear(kCStringBufferSize);
  if (!text) return;
  DuplicateCString(value, *text, kCStringBufferSize);
  suite->putTextProc(token, key, text);
  DisposeHandle(text);
}

void RecordSetting(WriteDescriptorProcs* suite, PIWriteDescriptor token, const SPSetting* setting) {
  OSType key = _ByteSwapOSType(setting->key);
  OSType type = _ByteSwapOSType(setting->type);
  if (type == kSPTypeLong && key != kUnitKey) {
    suite->putIntegerProc(token, key, _ByteSwapLong(setting->value.l));
  } else if (type == kSPTypeLong) {
    suite->putEnumeratedProc(token, key, kUnitEnumType, DescriptorEnumID(_ByteSwapLong(setting->value.l)));
  } else if (type == kSPTypeBool) {
    suite->putBooleanProc(token, key, _ByteSwapLong(setting->value.l) != 0 ? 1 : 0);
  } else if (type == kSPTypeFloat) {
    double d = _ByteSwapFloat(setting->value.f);
    suite->putFloatProc(token, key, &d);
  } else if (type == kSPTypePath) {
    RecordText(suite, token, key, setting->value.s);
  } else {
    suite->putEnumeratedProc(token, key, type, DescriptorEnumID(_ByteSwapLong(setting->value.l)));
  }
}

}  // namespace

Boolean _ReadScriptParamFromPS(RunGlobals* globals, SPBlock* block) {
  PIDescriptorParameters* p = ScriptingOf(globals);
  if (!HostDescriptorAvailable(p, nullptr)) return false;
  int32_t n = CountSPInputs(block);
  if (n == 0) return !HostPlayDialog(p);

  // The keys of all inputs, ended by a zero key.
  auto* keys = reinterpret_cast<DescriptorKeyID*>(NewPtr(Size(n + 1) * Size(sizeof(DescriptorKeyID))));
  if (!keys) return !HostPlayDialog(p);
  for (int32_t i = 0; i < n; i++) keys[i] = _ByteSwapOSType(SPSettingAt(block, i)->key);
  keys[n] = 0;

  ReadDescriptorProcs* suite = p->readDescriptorProcs;
  PIReadDescriptor token = suite->openReadDescriptorProc(p->descriptor, keys);
  if (token) {
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    int32_t flags = 0;
    while (suite->getKeyProc(token, &key, &type, &flags)) {
      for (int32_t i = 0; i < n; i++)
        if (keys[i] == key) ReplayInput(suite, token, block, i);
    }
    HostCloseReader(p, HandleSuiteOf(globals), &token);
  }
  DisposePtr(reinterpret_cast<Ptr>(keys));
  return !HostPlayDialog(p);
}

int32_t _WriteScriptParamToPS(RunGlobals* globals, SPBlock* block) {
  int32_t total = CountSPInputs(block) + CountSPOutputs(block);
  if (total == 0) return 0;
  PIDescriptorParameters* p = ScriptingOf(globals);
  if (!HostDescriptorAvailable(p, nullptr)) return 0;
  WriteDescriptorProcs* suite = p->writeDescriptorProcs;
  PIWriteDescriptor token = suite->openWriteDescriptorProc();
  if (!token) return 0;
  // Inputs come first in the block, then outputs: one walk records both.
  for (int32_t i = 0; i < total; i++) RecordSetting(suite, token, SPSettingAt(block, i));
  return HostCloseWriter(p, HandleSuiteOf(globals), &token);
}
