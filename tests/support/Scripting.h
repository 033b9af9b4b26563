// Scripting for runs of the real module inside the test process: the host's
// own suites, offered so that the filter runs silently (this build has no
// threshold dialog), and the levels it recorded at the end of the run.
#pragma once

#include <string>
#include <vector>

#include "host/Host.h"
#include "host/descriptor/Descriptor.h"
#include "tests/support/Fixtures.h"

namespace testsupport {

// 'Ctr1' to 'Ctr4', the keys of the filter's four levels.
extern const DescriptorKeyID kLevelKeys[4];

// A replay of the given levels (at most four) as integers, without the dialog.
HostAction LevelsReplay(const std::vector<int32_t>& levels);
// The integer levels of an action in key order; -1 for a level it lacks.
std::vector<int32_t> ActionLevels(const HostAction& action);

// One run's scripting, begun when made and ended when End is called or the
// object goes. With levels, the run replays them; without, it is offered no
// descriptor and asked for no dialog, so the filter uses the last run's levels.
// The host keeps one run's scripting at a time, so only one may be alive.
class SilentScripting {
 public:
  explicit SilentScripting(const std::vector<int32_t>& levels = {});
  explicit SilentScripting(const HostAction& replay);
  ~SilentScripting();
  SilentScripting(const SilentScripting&) = delete;
  SilentScripting& operator=(const SilentScripting&) = delete;

  // Points the run's options at this scripting block and the host's handle suite.
  void Offer(HostRunOptions* options);
  // Ends the scripting: true, with *recorded filled, when the filter recorded
  // a descriptor. The block's descriptor is released either way.
  bool End(HostAction* recorded);
  // Ends the scripting and gives the recorded levels; empty when nothing was recorded.
  std::vector<int32_t> EndWithLevels();
  PIDescriptorParameters* block() { return &block_; }

 private:
  void Begin(const HostAction* replay);
  PIDescriptorParameters block_{};
  bool ended_ = false;
};

// Runs the filter once on doc with its own silent scripting (levels as in
// SilentScripting). recordedLevels, when given, receives the levels the filter
// recorded (empty when it recorded nothing).
OSErr RunSilently(HostModule* module, HostDocument* doc, HostRunOptions options, HostRunCounts* counts,
                  const std::vector<int32_t>& levels = {}, std::vector<int32_t>* recordedLevels = nullptr);

// A private Preferences folder for runs inside the test process, set for the
// object's life, so that no test touches the user's own preferences.
class PrefsFolder {
 public:
  PrefsFolder();
  ~PrefsFolder();
  PrefsFolder(const PrefsFolder&) = delete;
  PrefsFolder& operator=(const PrefsFolder&) = delete;
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
};

}  // namespace testsupport
