// Loading a filter module: the shared object, its entry point, and the data
// word the host keeps for the plug-in until the module is unloaded.
#include <dlfcn.h>

#include <cstring>

#include "host/HostPrivate.h"
#include "toolbox/core/Memory.h"

HostModule* HostLoadModule(const char* path, std::string* error) {
  // A bare file name would send dlopen through the library search path; the
  // user means the file in the current folder.
  std::string file = path;
  if (file.find('/') == std::string::npos) file = "./" + file;

  dlerror();
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    *error = why ? why : file + ": cannot be loaded";
    return nullptr;
  }
  void* entry = dlsym(library, kPluginEntryName);
  if (!entry) {
    const char* why = dlerror();
    *error = why ? why : file + ": no " + kPluginEntryName + " entry point";
    dlclose(library);
    return nullptr;
  }
  auto* module = new HostModule{};
  module->library = library;
  module->entry = reinterpret_cast<PluginMainProc>(entry);
  module->dataWord = 0;
  return module;
}

void HostUnloadModule(HostModule* module) {
  if (!module) return;
  // The state block is the plug-in's, made at its first call, but the word is
  // the host's: it goes when the plug-in's life ends.
  if (module->dataWord) DisposeHandle(reinterpret_cast<Handle>(module->dataWord));
  dlclose(module->library);
  delete module;
}

intptr_t* HostModuleDataWord(HostModule* module) { return &module->dataWord; }
