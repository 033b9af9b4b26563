// The Resource Manager over embedded resource sets: a chain of open sets in
// the order they were opened, the current one, and the handle each resource
// has while it is loaded.
#include "toolbox/core/Resources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/core/Memory.h"
#include "toolbox/core/ResourceFlippersPrivate.h"

namespace {

// Copies embedded resources into numbered sets and hands them out as handles. Opening a set
// appends it to one process-wide chain and makes it current; a lookup starts at the current set,
// walks towards older ones and loads the first match into a handle. That handle is kept with its
// resource, so repeated lookups return the same one until it is released, detached or its set is
// closed. Nearly every call leaves its outcome in the chain's error, which ResError reads and the
// next call overwrites.
constexpr int16_t kNoResFile = -1;
constexpr int16_t kLargestResFile = 32767;

struct Resource {
  OSType type;
  int16_t id;
  std::string name;
  std::vector<uint8_t> bytes;
  // Owned by the chain while set. Null means the next lookup builds a new handle from bytes,
  // losing edits made in the old one.
  Handle loaded = nullptr;
};

struct ResourceFile {
  int16_t refNum;
  std::vector<Resource> resources;
};

struct ResourceChain {
  std::vector<ResourceFile> files;  // oldest first
  int16_t current = kNoResFile;
  int16_t lastRefNum = 0;
  OSErr error = noErr;
};

// Made on first use and never destroyed, so a module that closes its set
// from a static destructor at exit still finds the chain.
ResourceChain& Chain() {
  static ResourceChain* chain = new ResourceChain;
  return *chain;
}

std::vector<ResourceFile>::iterator FindFile(int16_t refNum) {
  auto& files = Chain().files;
  return std::find_if(files.begin(), files.end(), [refNum](const ResourceFile& f) { return f.refNum == refNum; });
}

// With duplicate type and ID in one set, the earliest entry wins.
Resource* FindIn(ResourceFile& file, OSType type, int16_t id) {
  for (Resource& r : file.resources)
    if (r.type == type && r.id == id) return &r;
  return nullptr;
}

// Compares handle values without dereferencing them, so an unknown handle is simply not found.
Resource* FindLoaded(Handle h) {
  if (!h) return nullptr;
  for (ResourceFile& file : Chain().files)
    for (Resource& r : file.resources)
      if (r.loaded == h) return &r;
  return nullptr;
}

int16_t NextRefNum() {
  ResourceChain& chain = Chain();
  for (int tries = 0; tries < kLargestResFile; ++tries) {
    // Numbers run 1 to 32767 and then wrap to 1, skipping those still open, so a closed set's
    // number is not reused straight away.
    chain.lastRefNum = chain.lastRefNum >= kLargestResFile ? 1 : int16_t(chain.lastRefNum + 1);
    if (FindFile(chain.lastRefNum) == chain.files.end()) return chain.lastRefNum;
  }
  return kNoResFile;
}

Handle Load(Resource* r) {
  ResourceChain& chain = Chain();
  if (!r->loaded) {
    Handle h = NewHandle(Size(r->bytes.size()));
    if (!h) {
      chain.error = memFullErr;
      return nullptr;
    }
    if (!r->bytes.empty()) std::memcpy(*h, r->bytes.data(), r->bytes.size());
    // Flips only the handle's copy, once per load; bytes keeps the stored order for later loads.
    tb::FlipResourceToNative(r->type, *h, r->bytes.size());
    r->loaded = h;
  }
  chain.error = noErr;
  return r->loaded;
}

// Searches the current file and, when wanted, every file opened before it.
Handle Find(OSType type, int16_t id, bool currentOnly) {
  ResourceChain& chain = Chain();
  auto current = FindFile(chain.current);
  if (current == chain.files.end()) {
    chain.error = resNotFound;
    return nullptr;
  }
  // The reverse iterator made from current + 1 dereferences to current itself. With sets 1, 2, 3
  // open and 2 current, the search visits 2, then 1, and never 3.
  for (auto file = std::make_reverse_iterator(current + 1); file != chain.files.rend(); ++file) {
    // A match ends the search even if loading fails: the result is null with memFullErr, not an
    // older set's resource.
    if (Resource* r = FindIn(*file, type, id)) return Load(r);
    if (currentOnly) break;
  }
  chain.error = resNotFound;
  return nullptr;
}

}  // namespace

extern "C" {

int16_t TBOpenResourceSet(const TBResourceEntry* entries, size_t count) {
  ResourceChain& chain = Chain();
  if (!entries && count > 0) {
    chain.error = paramErr;
    return kNoResFile;
  }
  int16_t refNum = NextRefNum();
  if (refNum == kNoResFile) {
    chain.error = memFullErr;
    return kNoResFile;
  }
  ResourceFile file{refNum, {}};
  for (size_t i = 0; i < count; ++i) {
    const TBResourceEntry& e = entries[i];
    Resource r{e.type, e.id, e.name ? e.name : "", {}, nullptr};
    // Names and bytes are copied, so the caller's table need not outlive this call.
    if (e.size > 0) r.bytes.assign(e.data, e.data + e.size);
    file.resources.push_back(std::move(r));
  }
  chain.files.push_back(std::move(file));
  chain.current = refNum;
  chain.error = noErr;
  return refNum;
}

void CloseResFile(int16_t refNum) {
  ResourceChain& chain = Chain();
  auto file = FindFile(refNum);
  if (file == chain.files.end()) {
    chain.error = resFNotFound;
    return;
  }
  // Handles still attached die with their set; detached ones survive.
  for (Resource& r : file->resources)
    if (r.loaded) DisposeHandle(r.loaded);
  bool wasCurrent = chain.current == refNum;
  chain.files.erase(file);
  // Falls back to the newest set left, not the previously current one: with 1, 2, 3 open and 1
  // current, closing 1 selects 3.
  if (wasCurrent) chain.current = chain.files.empty() ? kNoResFile : chain.files.back().refNum;
  chain.error = noErr;
}

int16_t CurResFile(void) { return Chain().current; }

void UseResFile(int16_t refNum) {
  ResourceChain& chain = Chain();
  if (FindFile(refNum) == chain.files.end()) {
    chain.error = resFNotFound;
    return;
  }
  chain.current = refNum;
  chain.error = noErr;
}

OSErr ResError(void) { return Chain().error; }

Handle GetResource(OSType theType, int16_t theID) { return Find(theType, theID, false); }

Handle Get1Resource(OSType theType, int16_t theID) { return Find(theType, theID, true); }

void ReleaseResource(Handle theResource) {
  Resource* r = FindLoaded(theResource);
  if (!r) {
    Chain().error = resNotFound;
    return;
  }
  DisposeHandle(r->loaded);
  r->loaded = nullptr;
  Chain().error = noErr;
}

// Hands ownership to the caller, who must dispose of the handle; the next lookup loads a separate
// copy.
void DetachResource(Handle theResource) {
  Resource* r = FindLoaded(theResource);
  if (!r) {
    Chain().error = resNotFound;
    return;
  }
  r->loaded = nullptr;
  Chain().error = noErr;
}

Size GetResourceSizeOnDisk(Handle theResource) {
  Resource* r = FindLoaded(theResource);
  if (!r) {
    Chain().error = resNotFound;
    return -1;
  }
  Chain().error = noErr;
  // The stored length, unaffected by resizing the handle.
  return Size(r->bytes.size());
}

void HNoPurge(Handle) {}

void HPurge(Handle) {}

}  // extern "C"
