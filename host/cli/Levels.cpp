// Parsing --levels, and reporting the levels the filter recorded against the
// levels it was asked for.
#include "host/cli/Levels.h"

#include "host/cli/WholeNumbers.h"

// Turns the text of --levels into four checked integers, packs them into a descriptor to replay,
// and after the run compares the filter's recorded descriptor with that replay. ParseLevels comes
// first and CompleteLevels second, because the latter repeats the last element and so needs at
// least one. The replay and the report both pair index i with key i of this table, so its order is
// the order of the levels.
const DescriptorKeyID kCliLevelKeys[4] = {FourCC('C', 't', 'r', '1'), FourCC('C', 't', 'r', '2'),
                                          FourCC('C', 't', 'r', '3'), FourCC('C', 't', 'r', '4')};

namespace {

// The Contour filter's highest level; level n's lowest is n - 1.
constexpr int32_t kLevelHighest = 255;

const HostDescriptorItem* Find(const HostAction& action, DescriptorKeyID key) {
  for (const HostDescriptorItem& item : action.descriptor)
    if (item.key == key) return &item;
  return nullptr;
}

// An item of another type counts as absent here, so the report shows "-" for it and does not read
// its integer.
const HostDescriptorItem* FindInteger(const HostAction& action, DescriptorKeyID key) {
  const HostDescriptorItem* item = Find(action, key);
  return item && item->type == typeInteger ? item : nullptr;
}

// Why the filter did not take a level asked for.
std::string WhyNotTaken(const HostDescriptorItem& asked) {
  if (asked.type == typeInteger)
    return "was asked as " + std::to_string(asked.integer) + ", which is outside its limits";
  return "was not given as an integer";
}

}  // namespace

bool ParseLevels(const std::string& text, std::vector<int32_t>* levels, std::string* error) {
  levels->clear();
  size_t start = 0;
  // The body runs at least once, even for empty text, so success leaves at least one level.
  // "10,20" gives "10" up to the comma at 2, then "20" from 3.
  for (;;) {
    size_t comma = text.find(',', start);
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int32_t value = 0;
    if (!ParseWholeNumber(piece, &value)) {
      *error = "--levels takes one to four whole numbers separated by commas, not '" + text + "'";
      return false;
    }
    levels->push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (levels->size() > 4) {
    *error = "--levels takes at most four levels, not " + std::to_string(levels->size());
    return false;
  }
  return true;
}

bool CompleteLevels(std::vector<int32_t>* levels, std::string* error) {
  // Kept from before the filling, so that the message can tell a level the user typed from a
  // repeated one.
  const size_t given = levels->size();
  while (levels->size() < 4) levels->push_back(levels->back());
  // The lowest limit rises with the index, so a repeated value can fail later: "--levels 2" passes
  // for levels 1 to 3, but level 4 starts at 3.
  for (size_t i = 0; i < 4; i++) {
    const int32_t lowest = int32_t(i), value = (*levels)[i];
    if (value >= lowest && value <= kLevelHighest) continue;
    const std::string level = "level " + std::to_string(i + 1);
    const std::string limits = std::to_string(lowest) + " to " + std::to_string(kLevelHighest);
    *error = i < given ? level + " is " + std::to_string(value) + ", outside its limits (" + limits + ")"
                       : level + " would repeat the " + std::to_string(value) + " of level " +
                             std::to_string(given) + ", outside its limits (" + limits + "); give all four levels";
    return false;
  }
  return true;
}

HostAction LevelsAction(const std::vector<int32_t>& levels) {
  HostAction action;
  action.dialog = false;
  for (size_t i = 0; i < levels.size() && i < 4; i++) {
    HostDescriptorItem item;
    item.key = kCliLevelKeys[i];
    item.type = typeInteger;
    item.integer = levels[i];
    action.descriptor.push_back(item);
  }
  return action;
}

std::vector<std::string> ReportLevels(const HostAction& recorded, const HostAction* replay) {
  std::vector<std::string> lines;
  std::string used = "levels";
  for (DescriptorKeyID key : kCliLevelKeys) {
    const HostDescriptorItem* item = FindInteger(recorded, key);
    used += " " + (item ? std::to_string(item->integer) : std::string("-"));
  }
  // ReportRecorded sends the first line to Inform and the rest to Complain, so the levels must
  // come before the warnings.
  lines.push_back(used);
  if (!replay) return lines;
  for (int i = 0; i < 4; i++) {
    const HostDescriptorItem* asked = Find(*replay, kCliLevelKeys[i]);
    const HostDescriptorItem* took = FindInteger(recorded, kCliLevelKeys[i]);
    // No warning for a level the replay lacks or one recorded exactly as asked. Asked 300 and
    // recorded 255 gives one.
    if (!asked || (took && asked->type == typeInteger && took->integer == asked->integer)) continue;
    std::string line = "warning: level " + std::to_string(i + 1) + " " + WhyNotTaken(*asked) + "; the filter used ";
    line += took ? std::to_string(took->integer) : std::string("no value");
    lines.push_back(line);
  }
  return lines;
}
