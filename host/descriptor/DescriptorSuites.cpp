// The read, write and handle suites the host offers a filter, and the
// scripting parameter block of one run. The suites are C routines called from
// the module, so no exception may leave them: memory refused becomes
// memFullErr or a null token.
#include <climits>
#include <cstring>
#include <new>

#include "host/descriptor/Descriptor.h"
#include "toolbox/core/Memory.h"

// Gives a filter its descriptor through opaque tokens and tables of C routines. HostBeginScripting
// puts the tables and any replayed descriptor in the block; the filter then opens a reader, steps
// it with GetKey and fetches each value with the getter of its type. A writer gathers items until
// CloseWriter turns them into a handle and notes that handle in gRecordedDescriptor.
// HostEndScripting compares the block's handle with the note to tell a recording from a leftover,
// so each run needs both calls, begin first, and two runs cannot overlap.
struct PIOpaqueReadDescriptor {
  std::vector<HostDescriptorItem> items;
  size_t next = 0;  // the item the next getKey hands out
  // Points into items, which stays unchanged once OpenReader has filled it, so the pointer is good
  // until the reader is closed. Null before the first GetKey and after the last item.
  const HostDescriptorItem* current = nullptr;
  OSErr firstError = noErr;  // what closing the reader reports
};

struct PIOpaqueWriteDescriptor {
  std::vector<HostDescriptorItem> items;
};

namespace {

// The descriptor the last writer of this run's scripting produced: only it
// counts as recorded, whatever else the parameter block holds afterwards.
Handle gRecordedDescriptor = nullptr;

// The current item when it holds the type asked for; otherwise null, with
// the reason kept for the reader's close.
const HostDescriptorItem* CurrentOf(PIReadDescriptor token, DescriptorTypeID type, OSErr* err) {
  if (!token) {
    *err = paramErr;
    return nullptr;
  }
  if (!token->current)
    *err = kHostDescriptorNoItem;
  else if (token->current->type != type)
    *err = kHostDescriptorWrongType;
  else
    *err = noErr;
  if (*err != noErr) {
    // Only the first error is kept, and a later success does not clear it: GetFloat on an integer
    // item answers -1703, GetInteger then succeeds, and CloseReader still reports -1703.
    if (token->firstError == noErr) token->firstError = *err;
    return nullptr;
  }
  return token->current;
}

namespace {

// A new item of the given key and type (the suites' own helper, not part
// of the C interface).
HostDescriptorItem ItemOf(DescriptorKeyID key, DescriptorTypeID type) {
  HostDescriptorItem item;
  item.key = key;
  item.type = type;
  return item;
}

}  // namespace

extern "C" {

// The handle is parsed into the reader's own items, so later reads do not touch the handle. Null
// stands for refused memory and for malformed bytes alike.
PIReadDescriptor OpenReader(PIDescriptorHandle descriptor, DescriptorKeyID*) {
  auto* reader = new (std::nothrow) PIOpaqueReadDescriptor;
  if (!reader) return nullptr;
  if (!HostParseDescriptorHandle(descriptor, &reader->items)) {
    delete reader;
    return nullptr;
  }
  return reader;
}

OSErr CloseReader(PIReadDescriptor token) {
  if (!token) return paramErr;
  OSErr result = token->firstError;
  delete token;
  return result;
}

// Advances to the next item and makes it the one the getters read. With two items the third call
// returns false and clears current, so a getter called after that answers kHostDescriptorNoItem.
// Each output pointer may be null.
Boolean GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags) {
  if (!token) return false;
  if (token->next >= token->items.size()) {
    token->current = nullptr;
    return false;
  }
  token->current = &token->items[token->next++];
  if (key) *key = token->current->key;
  if (type) *type = token->current->type;
  if (flags) *flags = 0;
  return true;
}

OSErr GetInteger(PIReadDescriptor token, int32_t* value) {
  OSErr err;
  const HostDescriptorItem* item = CurrentOf(token, typeInteger, &err);
  if (item && value) *value = item->integer;
  return err;
}

OSErr GetFloat(PIReadDescriptor token, double* value) {
  OSErr err;
  const HostDescriptorItem* item = CurrentOf(token, typeFloat, &err);
  if (item && value) *value = item->real;
  return err;
}

OSErr GetBoolean(PIReadDescriptor token, Boolean* value) {
  OSErr err;
  const HostDescriptorItem* item = CurrentOf(token, typeBoolean, &err);
  if (item && value) *value = item->boolean ? 1 : 0;
  return err;
}

OSErr GetText(PIReadDescriptor token, Handle* value) {
  OSErr err;
  const HostDescriptorItem* item = CurrentOf(token, typeChar, &err);
  if (!item || !value) return err;
  Handle text = NewHandle(Size(item->text.size()));
  if (!text) return memFullErr;
  memcpy(*text, item->text.data(), item->text.size());
  *value = text;
  return noErr;
}

OSErr GetEnumerated(PIReadDescriptor token, DescriptorEnumID* value) {
  OSErr err;
  const HostDescriptorItem* item = CurrentOf(token, typeEnumerated, &err);
  if (item && value) *value = item->enumValue;
  return err;
}

PIWriteDescriptor OpenWriter(void) { return new (std::nothrow) PIOpaqueWriteDescriptor; }

// The token is deleted before the result is judged, so it is gone even when memFullErr or paramErr
// comes back, and must not be used again. On success the new handle belongs to the caller.
OSErr CloseWriter(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor) {
  if (!token) return paramErr;
  Handle recorded = HostNewDescriptorHandle(token->items);
  delete token;
  if (!recorded) return memFullErr;
  if (!newDescriptor) {
    DisposeHandle(recorded);
    return paramErr;
  }
  *newDescriptor = recorded;
  gRecordedDescriptor = recorded;
  return noErr;
}

// Shared end of the Put routines, and the place where their null token is caught. A refused
// push_back leaves the earlier items as they were, so the writer can still be closed.
OSErr Append(PIWriteDescriptor token, const HostDescriptorItem& item) {
  if (!token) return paramErr;
  try {
    token->items.push_back(item);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}


OSErr PutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
  HostDescriptorItem item = ItemOf(key, typeInteger);
  item.integer = value;
  return Append(token, item);
}

OSErr PutFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value) {
  if (!value) return paramErr;
  HostDescriptorItem item = ItemOf(key, typeFloat);
  item.real = *value;
  return Append(token, item);
}

OSErr PutBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value) {
  HostDescriptorItem item = ItemOf(key, typeBoolean);
  item.boolean = value != 0;
  return Append(token, item);
}

OSErr PutText(PIWriteDescriptor token, DescriptorKeyID key, Handle value) {
  if (!value || !*value) return paramErr;
  size_t size = size_t(GetHandleSize(value));
  const void* zero = memchr(*value, 0, size);
  // A six-byte handle holding 'abc', a zero and two more bytes gives length 3; without a zero all
  // six bytes are taken.
  size_t length = zero ? size_t(static_cast<const char*>(zero) - *value) : size;
  // Copying the text can itself run out of memory, before Append and its own handler are reached.
  try {
    HostDescriptorItem item = ItemOf(key, typeChar);
    item.text.assign(*value, length);
    return Append(token, item);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
}

OSErr PutEnumerated(PIWriteDescriptor token, DescriptorKeyID key, DescriptorEnumTypeID type, DescriptorEnumID value) {
  HostDescriptorItem item = ItemOf(key, typeEnumerated);
  item.enumType = type;
  item.enumValue = value;
  return Append(token, item);
}

Handle NewPIHandle(int32_t size) { return size < 0 ? nullptr : NewHandle(size); }

void DisposePIHandle(Handle h) { DisposeHandle(h); }

int32_t GetPIHandleSize(Handle h) {
  Size size = GetHandleSize(h);
  return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

OSErr SetPIHandleSize(Handle h, int32_t newSize) {
  SetHandleSize(h, newSize);
  // SetHandleSize returns nothing, so its outcome is read from MemError at once, before another
  // memory call can replace it.
  return MemError();
}

}  // extern "C"

// Filled by position, as are the two tables below: the routines must stand in the order of the
// struct's fields.
ReadDescriptorProcs gReadSuite = {0,          kCurrentReadDescriptorProcsCount,
                                  OpenReader, CloseReader,
                                  GetKey,     GetInteger,
                                  GetFloat,   GetBoolean,
                                  GetText,    GetEnumerated};

WriteDescriptorProcs gWriteSuite = {0,
                                    kCurrentWriteDescriptorProcsCount,
                                    OpenWriter,
                                    CloseWriter,
                                    PutInteger,
                                    PutFloat,
                                    PutBoolean,
                                    PutText,
                                    PutEnumerated};

HandleProcs gHandleSuite = {kCurrentHandleProcsVersion,
                            kCurrentHandleProcsCount,
                            NewPIHandle,
                            DisposePIHandle,
                            GetPIHandleSize,
                            SetPIHandleSize};

}  // namespace

ReadDescriptorProcs* HostReadDescriptorSuite(void) { return &gReadSuite; }

WriteDescriptorProcs* HostWriteDescriptorSuite(void) { return &gWriteSuite; }

HandleProcs* HostHandleSuite(void) { return &gHandleSuite; }

bool HostBeginScripting(PIDescriptorParameters* parameters, const HostAction* replay) {
  *parameters = PIDescriptorParameters{};
  parameters->descriptorParametersVersion = 0;
  parameters->playInfo = replay && !replay->dialog ? plugInDialogDontDisplay : plugInDialogDisplay;
  parameters->recordInfo = 0;
  parameters->readDescriptorProcs = &gReadSuite;
  parameters->writeDescriptorProcs = &gWriteSuite;
  // Forgets the handle of an earlier run; a new handle at the same address would otherwise pass
  // for a recording.
  gRecordedDescriptor = nullptr;
  if (replay) {
    parameters->descriptor = HostNewDescriptorHandle(replay->descriptor);
    if (!parameters->descriptor) return false;
  }
  return true;
}

bool HostEndScripting(PIDescriptorParameters* parameters, HostAction* recorded) {
  Handle left = parameters->descriptor;
  // Compared by handle, not by content: a replayed descriptor that the filter left in place is not
  // a recording.
  bool wasRecorded = left && left == gRecordedDescriptor;
  HostAction action;
  // Has to come before the handle is disposed of, since it reads its bytes. If they no longer
  // parse, the run counts as having recorded nothing.
  if (wasRecorded) wasRecorded = HostParseDescriptorHandle(left, &action.descriptor);
  DisposeHandle(left);
  parameters->descriptor = nullptr;
  gRecordedDescriptor = nullptr;
  if (wasRecorded && recorded) *recorded = std::move(action);
  return wasRecorded;
}
