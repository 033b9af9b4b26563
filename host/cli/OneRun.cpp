// One run of the filter: the input read, the module loaded and driven with
// the levels chosen, the result written atomically in a type that holds it.
#include <unistd.h>

#include "host/DialogBackend.h"
#include "host/Host.h"
#include "host/cli/DialogRun.h"
#include "host/cli/Levels.h"
#include "host/cli/Messages.h"
#include "host/cli/ProgressBar.h"
#include "host/cli/Region.h"
#include "host/cli/Run.h"
#include "host/cli/Safeguards.h"
#include "host/cli/StoredLevels.h"
#include "host/cli/Version.h"
#include "host/descriptor/Descriptor.h"
#include "host/imageio/ImageIO.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

int ReportCancel() {
  Complain("cancelled; no output written");
  return CancelExitCode(kExitCancelled);
}

std::string Shown(const std::string& path) { return path == "-" ? "standard input" : path; }

CliDialogRequest DialogRequestOf(const CliOptions& options, bool replayAsksForDialog) {
  CliDialogRequest request;
  request.wanted = options.dialog || replayAsksForDialog;
  request.byAction = !options.dialog && replayAsksForDialog;
  request.eventsFile = options.eventsFile;
  request.snapshotFile = options.snapshotFile;
  return request;
}

// The replay the run offers the filter: the levels asked for, an action file,
// or none. Returns -1 to go on, or the exit code.
int PrepareReplay(const CliOptions& options, HostAction* replay, bool* hasReplay) {
  *hasReplay = false;
  if (options.hasLevels) {
    *replay = LevelsAction(options.levels);
    *hasReplay = true;
  } else if (!options.actionFile.empty()) {
    std::string error;
    if (!HostReadActionFile(options.actionFile, replay, &error)) {
      Complain(error);
      return kExitBadUse;
    }
    *hasReplay = true;
  }
  // --dialog opens the dialog on the levels replayed, as the host's
  // display-dialog play mode does.
  if (*hasReplay && options.dialog) replay->dialog = true;
  return PrepareDialog(DialogRequestOf(options, *hasReplay && replay->dialog));
}

// Prints the levels the filter recorded and writes them to the record file.
// Returns false when the record file cannot be written.
bool ReportRecorded(const CliOptions& options, const HostAction& recorded, const HostAction* replay) {
  std::vector<std::string> lines = ReportLevels(recorded, replay);
  for (size_t i = 0; i < lines.size(); i++) (i == 0 ? Inform : Complain)(lines[i]);
  for (const std::string& line : StoredLevelWarnings(recorded, replay)) Complain(line);
  if (options.recordFile.empty()) return true;
  std::string error;
  if (HostWriteActionFile(options.recordFile, recorded, &error)) return true;
  Complain(error);
  return false;
}

ImageOutputSpec OutputSpec(const CliOptions& options) {
  ImageOutputSpec wanted;
  wanted.type = options.format;
  wanted.quality = options.quality;
  wanted.noClobber = options.noClobber;
  wanted.strict = options.strict;
  return wanted;
}

// The filter marks 8- and 16-bit greyscale, RGB, CMYK and Lab; anything
// else comes back as it went in, which the user should hear of.
void TellOfPassThrough(const std::string& input, const HostDocument& doc) {
  bool multichannel = doc.imageMode == plugInModeMultichannel || doc.imageMode == plugInModeDeepMultichannel;
  if (doc.depth == 32 || multichannel)
    Complain("warning: " + Shown(input) + ": " + DescribeDocument(doc) +
             " passes through unmarked (the filter marks 8- and 16-bit greyscale, RGB, CMYK and Lab)");
}

}  // namespace

int CliCheckRun(const CliOptions& options) {
  if (!options.prefsDir.empty()) TBSetPreferencesFolder(options.prefsDir.c_str());
  if (!options.hasLevels && options.actionFile.empty() && !options.dialog && !CliStoredLevelsExist()) {
    Complain("no levels were ever set, so there are none to repeat: give --levels L1[,L2[,L3[,L4]]], --action FILE "
             "or --dialog");
    return kExitBadUse;
  }
  return -1;
}

int CliRunOne(const CliOptions& options, const CliJob& job) {
  HostAction replay;
  bool hasReplay = false;
  int prepared = PrepareReplay(options, &replay, &hasReplay);
  if (prepared >= 0) return prepared;
  prepared = CliCheckRun(options);
  if (prepared >= 0) return prepared;

  if (job.input != "-" && job.output != "-" && IsSameFile(job.input, job.output)) {
    Complain("OUTPUT is the same file as INPUT (" + job.input + "); choose another name");
    return kExitBadUse;
  }
  // The record is written after the run, so a place it cannot go is found
  // before anything is run or written; it may never replace the image files.
  if (!options.recordFile.empty()) {
    std::string error;
    if (!CheckRecordFile(options.recordFile, job.input, job.output, options.prefsDir, &error)) {
      Complain(error);
      return kExitBadUse;
    }
  }
  const ImageOutputSpec wanted = OutputSpec(options);
  std::string error;
  if (job.output != "-" && !CheckOutputName(job.output, wanted, &error)) {
    Complain(error);
    return kExitBadUse;
  }

  HostDocument doc;
  CliProgressStage(kStageRead, 0);
  SetImageRowsHook([](int64_t done, int64_t total) {
    if (total > 0) CliProgressStage(kStageRead, double(done) / double(total));
  });
  // A pipe that is never written must not hold the run: a signal ends the
  // blocked read.
  HostInterruptsEndBlockedCalls(true);
  bool read = ReadImageFile(job.input, &doc, &error);
  HostInterruptsEndBlockedCalls(false);
  SetImageRowsHook(nullptr);
  if (HostInterrupted()) return ReportCancel();
  if (!read) {
    Complain(error);
    return kExitBadUse;
  }
  CliProgressStage(kStageRead, 1);
  Detail(Shown(job.input) + ": " + DescribeDocument(doc) + ", " + std::to_string(doc.width) + " x " +
         std::to_string(doc.height) + " pixels");
  ImageOutputPlan plan;
  if (!PlanImageOutput(job.output, doc, wanted, &plan, &error)) {
    Complain(error);
    return kExitBadUse;
  }
  Rect filterRect{};
  if ((options.hasRect && !AreaToFilterRect(options.rect, doc, &filterRect, &error)) ||
      (!options.maskFile.empty() && !ReadMaskFile(options.maskFile, &doc, &error))) {
    Complain(error);
    return kExitBadUse;
  }

  std::string modulePath = options.plugin.empty() ? CliDefaultModulePath() : options.plugin;
  HostModule* module = HostLoadModule(modulePath.c_str(), &error);
  if (!module) {
    Complain("cannot load the filter module: " + error);
    return kExitBadUse;
  }
  if (options.hasMemoryLimit) TBSetTempMemoryLimit(options.memoryLimit);
  if (!options.prefsDir.empty()) TBSetPreferencesFolder(options.prefsDir.c_str());

  // Scripting is always offered; without a replay the run asks for no dialog,
  // so the filter runs silently with the levels of the last run.
  PIDescriptorParameters scripting{};
  if (!HostBeginScripting(&scripting, hasReplay ? &replay : nullptr)) {
    HostUnloadModule(module);
    Complain("the filter failed: " + HostResultText(memFullErr));
    return kExitFilterFailed;
  }
  if (!hasReplay && !options.dialog) scripting.playInfo = plugInDialogDontDisplay;

  HostRunHooks hooks;
  hooks.onProgress = [](int32_t done, int32_t total) {
    if (total > 0) CliProgressStage(kStageFilter, double(done) / double(total));
  };
  HostRunOptions run;
  run.useAdvanceState = !options.noAdvanceState;
  run.hasFilterRect = options.hasRect;
  run.filterRect = filterRect;
  run.descriptorParameters = &scripting;
  run.handleProcs = HostHandleSuite();
  run.hooks = &hooks;
  run.resultInPlace = true;  // nothing is written after a failed run
  OSErr code = HostRunFilter(module, &doc, &run, nullptr);
  HostUnloadModule(module);

  HostAction recorded;
  bool recordWritten = true;
  if (HostEndScripting(&scripting, &recorded))
    // Levels changed in the dialog are the user's choice, not levels refused.
    recordWritten = ReportRecorded(options, recorded, hasReplay && !replay.dialog ? &replay : nullptr);

  bool snapshotFailed = false;
  for (const std::string& line : DialogReport(DialogRequestOf(options, hasReplay && replay.dialog), &snapshotFailed))
    Complain(line);

  if (code == userCanceledErr || HostInterrupted()) return ReportCancel();
  if (code != noErr) {
    Complain("the filter failed: " + HostResultText(code));
    return kExitFilterFailed;
  }
  CliProgressStage(kStageFilter, 1);
  TellOfPassThrough(job.input, doc);
  for (const std::string& change : ApplyImageOutputPlan(plan, &doc)) Complain(change);
  SetImageRowsHook([](int64_t done, int64_t total) {
    if (total > 0) CliProgressStage(kStageWrite, double(done) / double(total));
  });
  bool written = WriteImageFile(job.output, doc, wanted, &error);
  SetImageRowsHook(nullptr);
  if (!written) {
    Complain(error);
    return kExitBadUse;
  }
  CliProgressStage(kStageWrite, 1);
  Detail("wrote " + (job.output == "-" ? std::string("standard output") : job.output));
  return recordWritten && !snapshotFailed ? kExitSuccess : kExitBadUse;
}
