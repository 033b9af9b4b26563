// The levels between GIMP and the filter: kept by GIMP between runs, checked
// against the filter's limits, and carried in the filter's descriptor.
#include <cstring>

#include "gimp/GimpPrivate.h"

const DescriptorKeyID kGimpLevelKeys[kGimpLevelCount] = {FourCC('C', 't', 'r', '1'), FourCC('C', 't', 'r', '2'),
                                                         FourCC('C', 't', 'r', '3'), FourCC('C', 't', 'r', '4')};
// Level n takes n - 1 at least: the filter passes over a level below it.
const int32_t kGimpLevelMinimum[kGimpLevelCount] = {0, 1, 2, 3};

namespace {

// The data GIMP keeps: a version, then the four levels.
struct StoredLevels {
  int32_t version;
  int32_t level[kGimpLevelCount];
};
constexpr int32_t kStoredLevelsVersion = 1;

}  // namespace

bool GimpLoadLevels(GimpLevels* levels) {
  if (gimp_get_data_size(kGimpProcedure) != sizeof(StoredLevels)) return false;
  StoredLevels stored{};
  if (!gimp_get_data(kGimpProcedure, &stored) || stored.version != kStoredLevelsVersion) return false;
  GimpLevels loaded;
  std::memcpy(loaded.level, stored.level, sizeof loaded.level);
  if (!GimpCheckLevels(loaded).empty()) return false;
  *levels = loaded;
  return true;
}

void GimpStoreLevels(const GimpLevels& levels) {
  StoredLevels stored{};
  stored.version = kStoredLevelsVersion;
  std::memcpy(stored.level, levels.level, sizeof stored.level);
  gimp_set_data(kGimpProcedure, &stored, sizeof stored);
}

std::string GimpCheckLevels(const GimpLevels& levels) {
  for (int i = 0; i < kGimpLevelCount; i++) {
    int32_t v = levels.level[i];
    if (v < kGimpLevelMinimum[i] || v > kGimpLevelMaximum)
      return "level" + std::to_string(i + 1) + " is " + std::to_string(v) + "; it takes " +
             std::to_string(kGimpLevelMinimum[i]) + " to " + std::to_string(kGimpLevelMaximum);
  }
  return "";
}

HostAction GimpLevelsAction(const GimpLevels& levels, bool dialog) {
  HostAction action;
  action.dialog = dialog;
  for (int i = 0; i < kGimpLevelCount; i++) {
    HostDescriptorItem item;
    item.key = kGimpLevelKeys[i];
    item.type = typeInteger;
    item.integer = levels.level[i];
    action.descriptor.push_back(item);
  }
  return action;
}

bool GimpLevelsFromAction(const HostAction& recorded, GimpLevels* levels) {
  GimpLevels found;
  for (int i = 0; i < kGimpLevelCount; i++) {
    bool seen = false;
    for (const HostDescriptorItem& item : recorded.descriptor) {
      if (item.key != kGimpLevelKeys[i] || item.type != typeInteger) continue;
      found.level[i] = item.integer;
      seen = true;
    }
    if (!seen) return false;
  }
  *levels = found;
  return true;
}
