// The scripting half of the host/plug-in contract: the descriptor parameter
// block, the read and write descriptor suites and the handle suite. Our own
// layout: only the routines the plug-in calls are declared.
#pragma once

#include "toolbox/core/MacTypes.h"

// A read runs open, get key, the get routine that fits the reported type, then close. A write runs
// open, puts, then close, which hands back the finished descriptor. The four ID names are aliases
// of one OSType, so the compiler does not catch a key passed where a type or an enum value
// belongs.
typedef OSType DescriptorKeyID;
typedef OSType DescriptorTypeID;
typedef OSType DescriptorEnumTypeID;
typedef OSType DescriptorEnumID;
typedef Handle PIDescriptorHandle;
// The struct is never defined here, so a token can only be passed back to the suite. Read and
// write tokens are distinct types and cannot be swapped by mistake.
typedef struct PIOpaqueReadDescriptor* PIReadDescriptor;
typedef struct PIOpaqueWriteDescriptor* PIWriteDescriptor;

// Descriptor value types.
constexpr DescriptorTypeID typeInteger = FourCC('l', 'o', 'n', 'g');
// Values of this type travel as double, not float, through GetFloatProc and PutFloatProc.
constexpr DescriptorTypeID typeFloat = FourCC('d', 'o', 'u', 'b');
constexpr DescriptorTypeID typeBoolean = FourCC('b', 'o', 'o', 'l');
constexpr DescriptorTypeID typeChar = FourCC('T', 'E', 'X', 'T');
constexpr DescriptorTypeID typeEnumerated = FourCC('e', 'n', 'u', 'm');

// playInfo values.
constexpr int16_t plugInDialogDontDisplay = 0;
// A zero-filled parameter block reads as plugInDialogDontDisplay, so showing the dialog needs this
// value set explicitly.
constexpr int16_t plugInDialogDisplay = 1;
constexpr int16_t plugInDialogSilent = 2;

// The routine counts a host advertises for complete suites; the plug-in
// requires at least these.
constexpr int16_t kCurrentReadDescriptorProcsCount = 18;
// Not derivable from the structs below: WriteDescriptorProcs holds seven routines against 16 here,
// and ReadDescriptorProcs eight against 18.
constexpr int16_t kCurrentWriteDescriptorProcsCount = 16;
constexpr int16_t kCurrentHandleProcsCount = 4;
constexpr int16_t kCurrentHandleProcsVersion = 1;

extern "C" {
typedef PIReadDescriptor (*OpenReadDescriptorProc)(PIDescriptorHandle descriptor, DescriptorKeyID* keyArray);
typedef OSErr (*CloseReadDescriptorProc)(PIReadDescriptor token);
// Answers with a Boolean, not an OSErr, so a nonzero result here does not mean an error as it does
// for the get routines.
typedef Boolean (*GetKeyProc)(PIReadDescriptor token, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags);
typedef OSErr (*GetIntegerProc)(PIReadDescriptor token, int32_t* value);
typedef OSErr (*GetFloatProc)(PIReadDescriptor token, double* value);
typedef OSErr (*GetBooleanProc)(PIReadDescriptor token, Boolean* value);
typedef OSErr (*GetTextProc)(PIReadDescriptor token, Handle* value);
typedef OSErr (*GetEnumeratedProc)(PIReadDescriptor token, DescriptorEnumID* value);

typedef PIWriteDescriptor (*OpenWriteDescriptorProc)(void);
typedef OSErr (*CloseWriteDescriptorProc)(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor);
typedef OSErr (*PutIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key, int32_t value);
// The value goes by pointer, unlike the integer and Boolean puts.
typedef OSErr (*PutFloatProc)(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
typedef OSErr (*PutBooleanProc)(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);
typedef OSErr (*PutTextProc)(PIWriteDescriptor token, DescriptorKeyID key, Handle value);
typedef OSErr (*PutEnumeratedProc)(PIWriteDescriptor token, DescriptorKeyID key, DescriptorEnumTypeID type,
                                   DescriptorEnumID value);

typedef Handle (*NewPIHandleProc)(int32_t size);
typedef void (*DisposePIHandleProc)(Handle h);
typedef int32_t (*GetPIHandleSizeProc)(Handle h);
// Resizing can move the block, so a pointer taken from the handle earlier must be fetched again
// afterwards.
typedef OSErr (*SetPIHandleSizeProc)(Handle h, int32_t newSize);
}

// Member order and types are the binary contract: host and plug-in must be built with the same
// layout, or calls land on the wrong routine.
struct ReadDescriptorProcs {
  int16_t readDescriptorProcsVersion;
  int16_t numReadDescriptorProcs;
  OpenReadDescriptorProc openReadDescriptorProc;
  CloseReadDescriptorProc closeReadDescriptorProc;
  GetKeyProc getKeyProc;
  GetIntegerProc getIntegerProc;
  GetFloatProc getFloatProc;
  GetBooleanProc getBooleanProc;
  GetTextProc getTextProc;
  GetEnumeratedProc getEnumeratedProc;
};

struct WriteDescriptorProcs {
  int16_t writeDescriptorProcsVersion;
  int16_t numWriteDescriptorProcs;
  OpenWriteDescriptorProc openWriteDescriptorProc;
  CloseWriteDescriptorProc closeWriteDescriptorProc;
  PutIntegerProc putIntegerProc;
  PutFloatProc putFloatProc;
  PutBooleanProc putBooleanProc;
  PutTextProc putTextProc;
  PutEnumeratedProc putEnumeratedProc;
};

struct PIDescriptorParameters {
  int16_t descriptorParametersVersion;
  int16_t playInfo;
  int16_t recordInfo;
  // A handle, the same type that CloseWriteDescriptorProc gives out and OpenReadDescriptorProc
  // takes in.
  PIDescriptorHandle descriptor;
  WriteDescriptorProcs* writeDescriptorProcs;
  ReadDescriptorProcs* readDescriptorProcs;
};

// The four routines in this order: new, dispose, get size, set size.
struct HandleProcs {
  int16_t handleProcsVersion;
  int16_t numHandleProcs;
  NewPIHandleProc newProc;
  DisposePIHandleProc disposeProc;
  GetPIHandleSizeProc getSizeProc;
  SetPIHandleSizeProc setSizeProc;
};
