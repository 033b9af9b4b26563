// Where the plug-in finds the filter module: beside the toolbox library its
// run path led to, in the build tree and in an installed tree alike.
#include <dlfcn.h>

#include <filesystem>

#include "gimp/GimpPrivate.h"
#include "toolbox/core/Memory.h"

std::string GimpModulePath(std::string* error) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&NewHandle), &info) || !info.dli_fname) {
    *error = "the toolbox library's folder cannot be found";
    return "";
  }
  std::error_code ec;
  std::filesystem::path toolbox = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) toolbox = info.dli_fname;
  return (toolbox.parent_path() / HostDefaultModuleName()).string();
}
