// The command line: tessivar [OPTIONS] INPUT OUTPUT runs the filter module on
// an image file and writes the result in the input's own mode and depth.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/DialogBackend.h"
#include "host/Host.h"
#include "host/cli/DialogRun.h"
#include "host/cli/Levels.h"
#include "host/cli/Region.h"
#include "host/cli/Safeguards.h"
#include "host/descriptor/Descriptor.h"
#include "host/imageio/ImageIO.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/MemoryLimit.h"

namespace {

enum ExitCode {
  kExitSuccess = 0,
  kExitFilterFailed = 1,
  kExitBadUse = 2,  // arguments, input, output or module
  kExitCancelled = 130,
};

struct CliOptions {
  std::string input;
  std::string output;
  std::string plugin;
  bool noAdvanceState = false;
  bool quiet = false;
  bool hasMemoryLimit = false;
  long memoryLimit = 0;
  bool hasLevels = false;
  std::vector<int32_t> levels;
  std::string actionFile;
  std::string recordFile;
  std::string prefsDir;
  std::string eventsFile;
  std::string snapshotFile;
  bool dialog = false;
  std::string maskFile;
  bool hasRect = false;
  CliArea rect;
};

enum OptionId {
  kOptQuiet = 'q',
  kOptPlugin = 256,
  kOptNoAdvanceState,
  kOptMemoryLimit,
  kOptLevels,
  kOptAction,
  kOptRecord,
  kOptPrefsDir,
  kOptDialog,
  kOptEvents,
  kOptSnapshot,
  kOptMask,
  kOptRect,
  kOptMaxInput,
  kOptHelp,
  kOptVersion,
};

// One row per option: adding an option is a row here and a case in ApplyOption.
struct OptionSpec {
  const char* name;
  char shortName;        // 0 for none
  const char* argument;  // null for a flag
  OptionId id;
  const char* help;
};

constexpr OptionSpec kOptions[] = {
    {"plugin", 0, "PATH", kOptPlugin, "run the filter module at PATH"},
    {"no-advance-state", 0, nullptr, kOptNoAdvanceState, "drive the run by continue calls, not advanceState"},
    {"memory-limit", 0, "BYTES", kOptMemoryLimit, "cap the filter's temporary memory (0: all on disk)"},
    {"levels", 0, "L1[,L2[,L3[,L4]]]", kOptLevels, "mark at these levels (0 to 255); a level not given keeps the last run's"},
    {"action", 0, "FILE", kOptAction, "replay the levels recorded in FILE"},
    {"record", 0, "FILE", kOptRecord, "write the levels the filter used to FILE"},
    {"prefs-dir", 0, "DIR", kOptPrefsDir, "keep the shared preferences in DIR"},
    {"dialog", 0, nullptr, kOptDialog, "set the levels in the threshold dialog"},
    {"events", 0, "FILE", kOptEvents, "run the dialog headless from the event script in FILE"},
    {"snapshot", 0, "FILE.png", kOptSnapshot, "write the dialog's pixels to FILE.png as it closes"},
    {"mask", 0, "FILE", kOptMask, "select with the 8-bit grey FILE: 255 takes the result, 0 keeps the input"},
    {"rect", 0, "TOP,LEFT,BOTTOM,RIGHT", kOptRect, "filter only this rectangle (default the whole image)"},
    {"max-input", 0, "BYTES", kOptMaxInput, "read at most BYTES of a non-PNM input from a pipe (default 2 GiB)"},
    {"quiet", 'q', nullptr, kOptQuiet, "no progress bar (shown only on a terminal)"},
    {"help", 0, nullptr, kOptHelp, "show this help and exit"},
    {"version", 0, nullptr, kOptVersion, "show the version and exit"},
};

void Complain(const std::string& message) {
  std::fprintf(stderr, "tessivar: %s\n", HostPrintableText(message).c_str());
}

int BadUsage(const std::string& message) {
  Complain(message);
  std::fputs("Try 'tessivar --help' for more information.\n", stderr);
  return kExitBadUse;
}

constexpr size_t kHelpColumn = 24;

void PrintHelp() {
  std::printf(
      "Usage: tessivar [OPTIONS] INPUT OUTPUT\n"
      "Marks the contour lines of the image in INPUT and writes them to OUTPUT.\n"
      "Without --levels or --action the levels of the last run are used.\n"
      "INPUT and OUTPUT are PNG, TIFF, JPEG or binary PGM/PPM files; the type of\n"
      "OUTPUT follows its extension (.png, .tif, .tiff, .jpg, .jpeg, .pgm, .ppm,\n"
      ".pnm) and keeps the input's mode, depth and extra planes.\n\nOptions:\n");
  for (const OptionSpec& o : kOptions) {
    std::string left = o.shortName ? std::string("-") + o.shortName + ", " : "    ";
    left += std::string("--") + o.name;
    if (o.argument) left += std::string(" ") + o.argument;
    // A long option takes a line of its own, so the help column stays straight.
    if (left.size() > kHelpColumn) std::printf("  %s\n  %-*s  %s\n", left.c_str(), int(kHelpColumn), "", o.help);
    else std::printf("  %-*s  %s\n", int(kHelpColumn), left.c_str(), o.help);
  }
  std::printf(
      "\nExit status: 0 success; 1 the filter failed; 2 bad arguments, unreadable or\n"
      "unsupported input, or an unwritable output; 128 + the signal when cancelled\n"
      "(130 Ctrl-C, 143 SIGTERM, 129 SIGHUP; no output written).\n");
}

bool ParseByteCount(const char* text, long* value) {
  if (!text || !*text) return false;
  for (const char* c = text; *c; c++)
    if (*c < '0' || *c > '9') return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (errno == ERANGE || *end) return false;
  *value = v;
  return true;
}

// Returns -1 to go on, or the exit code.
int ApplyOption(int id, const char* argument, CliOptions* options) {
  switch (id) {
    case kOptPlugin:
      options->plugin = argument;
      return -1;
    case kOptNoAdvanceState:
      options->noAdvanceState = true;
      return -1;
    case kOptMemoryLimit:
      if (!ParseByteCount(argument, &options->memoryLimit))
        return BadUsage(std::string("--memory-limit takes a number of bytes, not '") + argument + "'");
      options->hasMemoryLimit = true;
      return -1;
    case kOptLevels: {
      std::string error;
      if (!ParseLevels(argument, &options->levels, &error)) return BadUsage(error);
      options->hasLevels = true;
      return -1;
    }
    case kOptAction:
      options->actionFile = argument;
      return -1;
    case kOptRecord:
      options->recordFile = argument;
      return -1;
    case kOptPrefsDir:
      options->prefsDir = argument;
      return -1;
    case kOptDialog:
      options->dialog = true;
      return -1;
    case kOptEvents:
      options->eventsFile = argument;
      return -1;
    case kOptSnapshot:
      options->snapshotFile = argument;
      return -1;
    case kOptMask:
      options->maskFile = argument;
      return -1;
    case kOptRect: {
      std::string error;
      if (!ParseArea(argument, &options->rect, &error)) return BadUsage(error);
      options->hasRect = true;
      return -1;
    }
    case kOptMaxInput: {
      long bytes = 0;
      if (!ParseByteCount(argument, &bytes) || bytes < 1)
        return BadUsage(std::string("--max-input takes a number of bytes above 0, not '") + argument + "'");
      SetPipeInputLimit(uint64_t(bytes));
      return -1;
    }
    case kOptQuiet:
      options->quiet = true;
      return -1;
    case kOptHelp:
      PrintHelp();
      return kExitSuccess;
    case kOptVersion:
      std::printf("tessivar %s\n", HostVersion());
      return kExitSuccess;
    default:
      return BadUsage("unexpected option");
  }
}

// Returns -1 when the run should go ahead, or the exit code.
int ParseArguments(int argc, char** argv, CliOptions* options) {
  std::vector<option> longOptions;
  std::string shortOptions = ":";  // ':' first: a missing value is reported as ':'
  for (const OptionSpec& o : kOptions) {
    longOptions.push_back({o.name, o.argument ? required_argument : no_argument, nullptr, o.id});
    if (o.shortName) shortOptions += std::string(1, o.shortName) + (o.argument ? ":" : "");
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  opterr = 0;
  int id;
  while ((id = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
    if (id == '?') {
      std::string which = optopt ? std::string("-") + char(optopt) : std::string(argv[optind - 1]);
      return BadUsage("unknown option '" + which + "'");
    }
    if (id == ':') {
      return BadUsage(std::string("option '") + argv[optind - 1] + "' needs a value");
    }
    int code = ApplyOption(id, optarg, options);
    if (code >= 0) return code;
  }
  if (argc - optind != 2) return BadUsage("expected INPUT and OUTPUT");
  if (options->hasLevels && !options->actionFile.empty())
    return BadUsage("give either --levels or --action, not both");
  options->input = argv[optind];
  options->output = argv[optind + 1];
  return -1;
}

// The module built with the host lives in lib/ beside the bin/ of the program.
std::string DefaultModulePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string("../lib/") + HostDefaultModuleName();
  return (exe.parent_path().parent_path() / "lib" / HostDefaultModuleName()).string();
}

int ReportCancel() {
  Complain("cancelled; no output written");
  return CancelExitCode(kExitCancelled);
}

CliDialogRequest DialogRequestOf(const CliOptions& options, bool replayAsksForDialog) {
  CliDialogRequest request;
  request.wanted = options.dialog || replayAsksForDialog;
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
  for (const std::string& line : ReportLevels(recorded, replay)) Complain(line);
  for (const std::string& line : StoredLevelWarnings(recorded, replay)) Complain(line);
  if (options.recordFile.empty()) return true;
  std::string error;
  if (HostWriteActionFile(options.recordFile, recorded, &error)) return true;
  Complain(error);
  return false;
}

int RunFilter(const CliOptions& options) {
  HostAction replay;
  bool hasReplay = false;
  int prepared = PrepareReplay(options, &replay, &hasReplay);
  if (prepared >= 0) return prepared;

  if (IsSameFile(options.input, options.output)) {
    Complain("OUTPUT is the same file as INPUT (" + options.input + "); choose another name");
    return kExitBadUse;
  }
  // The record is written after the run, so a place it cannot go is found
  // before anything is run or written; it may never replace the image files.
  if (!options.recordFile.empty()) {
    std::string error;
    if (!CheckRecordFile(options.recordFile, options.input, options.output, options.prefsDir, &error)) {
      Complain(error);
      return kExitBadUse;
    }
  }

  HostDocument doc;
  std::string error;
  // A pipe that is never written must not hold the run: a signal ends the
  // blocked read.
  HostInterruptsEndBlockedCalls(true);
  bool read = ReadImageFile(options.input, &doc, &error);
  HostInterruptsEndBlockedCalls(false);
  if (HostInterrupted()) return ReportCancel();
  if (!read) {
    Complain(error);
    return kExitBadUse;
  }
  if (!CheckImageOutput(options.output, doc, &error)) {
    Complain(error);
    return kExitBadUse;
  }
  Rect filterRect{};
  if ((options.hasRect && !AreaToFilterRect(options.rect, doc, &filterRect, &error)) ||
      (!options.maskFile.empty() && !ReadMaskFile(options.maskFile, &doc, &error))) {
    Complain(error);
    return kExitBadUse;
  }

  std::string modulePath = options.plugin.empty() ? DefaultModulePath() : options.plugin;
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

  HostRunOptions run;
  run.useAdvanceState = !options.noAdvanceState;
  run.hasFilterRect = options.hasRect;
  run.filterRect = filterRect;
  run.showProgress = !options.quiet && isatty(STDERR_FILENO);
  run.descriptorParameters = &scripting;
  run.handleProcs = HostHandleSuite();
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
  if (!WriteImageFile(options.output, doc, &error)) {
    Complain(error);
    return kExitBadUse;
  }
  return recordWritten && !snapshotFailed ? kExitSuccess : kExitBadUse;
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C is taken in hand for the whole program, not only during the run:
  // one pressed while the input is read cancels before the run, and one
  // pressed while the output is written lets the write finish whole, so the
  // program always ends through the cleanup below.
  HostInstallInterruptHandler();
  TBRemoveDeadScratchFolders();
  CliOptions options;
  int code = ParseArguments(argc, argv, &options);
  if (code < 0) code = RunFilter(options);
  HostRemoveInterruptHandler();
  TBRemoveScratchFolder();
  return code;
}
