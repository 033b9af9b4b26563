// The module opens its resources when it is loaded, as the plug-in's resource
// file is open whenever the host calls it, and closes them when it goes.
#include "harness/resources/PluginResources.h"

namespace {

constexpr int16_t kNotOpen = -1;

int16_t gPluginResFile = kNotOpen;

struct PluginResourceFile {
  PluginResourceFile() { _OpenPluginResources(); }
  ~PluginResourceFile() {
    if (gPluginResFile != kNotOpen) CloseResFile(gPluginResFile);
    gPluginResFile = kNotOpen;
  }
};

const PluginResourceFile gModuleResources;

}  // namespace

int16_t _OpenPluginResources(void) {
  if (gPluginResFile == kNotOpen)
    gPluginResFile = TBOpenResourceSet(kPluginResources, kPluginResourceCount);
  else
    UseResFile(gPluginResFile);
  return gPluginResFile;
}
