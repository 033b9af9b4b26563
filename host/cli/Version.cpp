// The module's version is its 'vers' 2 resource, which the module opens as
// its resource file when it is loaded.
#include "host/cli/Version.h"

#include <filesystem>

#include "host/Host.h"
#include "toolbox/core/Resources.h"
#include "toolbox/core/Version.h"

namespace {

constexpr OSType kVersionType = FourCC('v', 'e', 'r', 's');
constexpr int16_t kVersionID = 2;
// 'vers': BCD major and minor, stage, pre-release, a 16-bit region, then the
// short version as a length-prefixed string.
constexpr size_t kShortVersionOffset = 6;

std::string ModuleVersion(const std::string& path) {
  std::string error;
  HostModule* module = HostLoadModule(path.c_str(), &error);
  if (!module) return "cannot be loaded (" + error + ")";
  std::string text = "without a version resource";
  if (Handle version = GetResource(kVersionType, kVersionID)) {
    Size size = GetResourceSizeOnDisk(version);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*version);
    if (size > Size(kShortVersionOffset) && size_t(size) > kShortVersionOffset + bytes[kShortVersionOffset])
      text = std::string(reinterpret_cast<const char*>(bytes + kShortVersionOffset + 1), bytes[kShortVersionOffset]);
    ReleaseResource(version);
  }
  HostUnloadModule(module);
  return text;
}

}  // namespace

std::string CliDefaultModulePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path prefix = ec ? std::filesystem::path("..") : exe.parent_path().parent_path();
  std::filesystem::path installed = prefix / "lib" / "tessivar" / HostDefaultModuleName();
  if (std::filesystem::exists(installed, ec)) return installed.string();
  return (prefix / "lib" / HostDefaultModuleName()).string();
}

std::string CliVersionText(const std::string& plugin) {
  std::string path = plugin.empty() ? CliDefaultModulePath() : plugin;
  return std::string("tessivar ") + HostVersion() + "\n" + "filter module " + ModuleVersion(path) + " (" + path +
         ")\n" + "toolbox library " + TBLibraryVersion() + "\n";
}
