// A whole silent run of the filter module replaying an arbitrary descriptor:
// keys the filter knows and does not, of every type, any values. The run
// ends with a code and the module's blocks released.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/descriptor/Descriptor.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/Folders.h"

namespace {

constexpr DescriptorTypeID kTypes[] = {typeInteger, typeFloat, typeBoolean, typeChar, typeEnumerated};
constexpr DescriptorKeyID kKnownKeys[] = {FourCC('C', 't', 'r', '1'), FourCC('C', 't', 'r', '2'),
                                          FourCC('C', 't', 'r', '3'), FourCC('C', 't', 'r', '4')};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t Take(size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; i++) v = (v << 8) | (at < size ? data[at++] : 0);
    return v;
  }
  bool More() const { return at < size; }
};

HostModule* Module() {
  static HostModule* module = [] {
    // Under $TMPDIR, which scripts/fuzz.sh points at its working folder.
    const char* root = std::getenv("TMPDIR");
    std::string made = std::string(root && root[0] ? root : "/tmp") + "/replay-XXXXXX";
    std::vector<char> pattern(made.begin(), made.end());
    pattern.push_back(0);
    if (mkdtemp(pattern.data())) TBSetPreferencesFolder(pattern.data());
    std::string error;
    HostModule* loaded = HostLoadModule(TESSIVAR_MODULE_PATH, &error);
    if (!loaded) std::fprintf(stderr, "cannot load the filter module: %s\n", error.c_str());
    return loaded;
  }();
  return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HostModule* module = Module();
  if (!module) __builtin_trap();
  Reader r{data, size};
  HostAction replay;
  replay.dialog = false;  // no display here
  while (r.More() && replay.descriptor.size() < 32) {
    HostDescriptorItem item;
    uint32_t pick = r.Take(1);
    item.key = pick < 128 ? kKnownKeys[pick % 4] : r.Take(4);
    item.type = kTypes[r.Take(1) % 5];
    item.integer = int32_t(r.Take(4));
    uint64_t bits = (uint64_t(r.Take(4)) << 32) | r.Take(4);
    std::memcpy(&item.real, &bits, sizeof bits);
    item.boolean = r.Take(1) & 1;
    for (uint32_t n = r.Take(1) % 8; n > 0; n--) item.text.push_back(char(r.Take(1)));
    item.enumType = r.Take(4);
    item.enumValue = r.Take(4);
    replay.descriptor.push_back(item);
  }
  HostDocument doc;
  if (!HostInitDocument(&doc, 7, 5, 1, plugInModeGrayScale, 8)) return 0;
  for (size_t i = 0; i < doc.samples.size(); i++) doc.samples.data()[i] = uint8_t(i * 37);
  PIDescriptorParameters scripting{};
  if (!HostBeginScripting(&scripting, &replay)) return 0;
  HostRunOptions options;
  options.descriptorParameters = &scripting;
  options.handleProcs = HostHandleSuite();
  (void)HostRunFilter(module, &doc, &options, nullptr);
  HostAction recorded;
  (void)HostEndScripting(&scripting, &recorded);
  // The module keeps its state block from its first run on; beyond that a
  // run leaves nothing.
  static long steady = -1;
  if (steady < 0) steady = TBLiveBlockCount();
  if (TBLiveBlockCount() != steady) __builtin_trap();
  return 0;
}
