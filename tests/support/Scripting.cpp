// Silent scripting for in-process runs, over the host's own descriptor suites.
#include "tests/support/Scripting.h"

#include <gtest/gtest.h>

#include "toolbox/core/Folders.h"

namespace testsupport {

// Runs the filter silently by lending the host's scripting block to a run and reading back the
// levels it recorded. The key table ties a level's index to its descriptor key in both directions.
// The order is fixed: begin in the constructor, Offer before the run, End after it, as RunSilently
// does.
const DescriptorKeyID kLevelKeys[4] = {FourCC('C', 't', 'r', '1'), FourCC('C', 't', 'r', '2'),
                                       FourCC('C', 't', 'r', '3'), FourCC('C', 't', 'r', '4')};

HostAction LevelsReplay(const std::vector<int32_t>& levels) {
  EXPECT_LE(levels.size(), 4u) << "the filter has four levels";
  HostAction action;
  for (size_t i = 0; i < levels.size() && i < 4; i++) {
    HostDescriptorItem item;
    item.key = kLevelKeys[i];
    item.type = typeInteger;
    item.integer = levels[i];
    action.descriptor.push_back(item);
  }
  return action;
}

std::vector<int32_t> ActionLevels(const HostAction& action) {
  // A level stays -1 if its key is missing or its item is not an integer; with a repeated key the
  // last item wins.
  std::vector<int32_t> levels(4, -1);
  for (int i = 0; i < 4; i++)
    for (const HostDescriptorItem& item : action.descriptor)
      if (item.key == kLevelKeys[i] && item.type == typeInteger) levels[size_t(i)] = item.integer;
  return levels;
}

SilentScripting::SilentScripting(const std::vector<int32_t>& levels) {
  // An empty list means no replay at all, not a replay without levels.
  if (levels.empty()) {
    Begin(nullptr);
  } else {
    HostAction replay = LevelsReplay(levels);
    Begin(&replay);
  }
}

SilentScripting::SilentScripting(const HostAction& replay) { Begin(&replay); }

void SilentScripting::Begin(const HostAction* replay) {
  EXPECT_TRUE(HostBeginScripting(&block_, replay)) << "the replayed descriptor could not be made";
  // Without a replay the host would ask for the dialog, as for a filter the
  // user picks from a menu.
  if (!replay) block_.playInfo = plugInDialogDontDisplay;
}

SilentScripting::~SilentScripting() {
  // Covers a test that leaves early, so the host's scripting does not stay open for the next one.
  if (!ended_) End(nullptr);
}

void SilentScripting::Offer(HostRunOptions* options) {
  options->descriptorParameters = &block_;
  options->handleProcs = HostHandleSuite();
}

bool SilentScripting::End(HostAction* recorded) {
  // Set before the host is asked, so the destructor does not end the scripting again even when
  // nothing was recorded.
  ended_ = true;
  return HostEndScripting(&block_, recorded);
}

std::vector<int32_t> SilentScripting::EndWithLevels() {
  HostAction recorded;
  // An empty result means no descriptor; a descriptor without any level gives four times -1
  // instead.
  return End(&recorded) ? ActionLevels(recorded) : std::vector<int32_t>{};
}

OSErr RunSilently(HostModule* module, HostDocument* doc, HostRunOptions options, HostRunCounts* counts,
                  const std::vector<int32_t>& levels, std::vector<int32_t>* recordedLevels) {
  SilentScripting scripting(levels);
  // The options came by value, so the pointer to this local block does not reach the caller's
  // copy.
  scripting.Offer(&options);
  OSErr code = HostRunFilter(module, doc, &options, counts);
  std::vector<int32_t> recorded = scripting.EndWithLevels();
  if (recordedLevels) *recordedLevels = recorded;
  return code;
}

PrefsFolder::PrefsFolder() { TBSetPreferencesFolder(dir_.path().c_str()); }

// The setting is dropped before the member folder is destroyed, because a destructor's body runs
// ahead of its members' destructors.
PrefsFolder::~PrefsFolder() { TBSetPreferencesFolder(nullptr); }

}  // namespace testsupport
