// The command line: tessivar [OPTIONS] INPUT OUTPUT runs the filter module on
// an image file and writes the result in the input's own mode and depth.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "toolbox/Folders.h"
#include "toolbox/TestHooks.h"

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
};

enum OptionId {
  kOptQuiet = 'q',
  kOptPlugin = 256,
  kOptNoAdvanceState,
  kOptMemoryLimit,
  kOptHelp,
  kOptVersion,
};

// One row per option: adding an option is a row here and a case in ApplyOption.
struct OptionSpec {
  const char* name;
  char shortName;  // 0 for none
  const char* argument;  // null for a flag
  OptionId id;
  const char* help;
};

constexpr OptionSpec kOptions[] = {
    {"plugin", 0, "PATH", kOptPlugin, "run the filter module at PATH instead of the one built with tessivar"},
    {"no-advance-state", 0, nullptr, kOptNoAdvanceState,
     "drive the run by calling the filter's continue selector until it asks for nothing more"},
    {"memory-limit", 0, "BYTES", kOptMemoryLimit,
     "cap the temporary memory the filter may hold (0 keeps the whole image in scratch files)"},
    {"quiet", 'q', nullptr, kOptQuiet, "show no progress bar (it is shown only when stderr is a terminal)"},
    {"help", 0, nullptr, kOptHelp, "show this help and exit"},
    {"version", 0, nullptr, kOptVersion, "show the version and exit"},
};

void Complain(const std::string& message) { std::fprintf(stderr, "tessivar: %s\n", message.c_str()); }

int BadUsage(const std::string& message) {
  Complain(message);
  std::fputs("Try 'tessivar --help' for more information.\n", stderr);
  return kExitBadUse;
}

void PrintHelp() {
  std::printf("Usage: tessivar [OPTIONS] INPUT OUTPUT\n"
              "Marks the contour lines of the image in INPUT and writes them to OUTPUT.\n"
              "INPUT and OUTPUT are binary PGM or PPM files of 8 or 16 bits per sample; the type\n"
              "of OUTPUT follows its extension (.pgm, .ppm or .pnm).\n\nOptions:\n");
  for (const OptionSpec& o : kOptions) {
    std::string left = o.shortName ? std::string("-") + o.shortName + ", " : "    ";
    left += std::string("--") + o.name;
    if (o.argument) left += std::string(" ") + o.argument;
    std::printf("  %-26s %s\n", left.c_str(), o.help);
  }
  std::printf("\nExit status: 0 success; 1 the filter failed; 2 bad arguments, unreadable or\n"
              "unsupported input, or an unwritable output; 130 cancelled (no output written).\n");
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
  return kExitCancelled;
}

int RunFilter(const CliOptions& options) {
  if (IsSameFile(options.input, options.output)) {
    Complain("OUTPUT is the same file as INPUT (" + options.input + "); choose another name");
    return kExitBadUse;
  }

  HostDocument doc;
  std::string error;
  bool read = ReadImageFile(options.input, &doc, &error);
  if (HostInterrupted()) return ReportCancel();
  if (!read) {
    Complain(error);
    return kExitBadUse;
  }
  if (!CheckImageOutput(options.output, doc, &error)) {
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

  HostRunOptions run;
  run.useAdvanceState = !options.noAdvanceState;
  run.showProgress = !options.quiet && isatty(STDERR_FILENO);
  OSErr code = HostRunFilter(module, &doc, &run, nullptr);
  HostUnloadModule(module);

  if (code == userCanceledErr || HostInterrupted()) return ReportCancel();
  if (code != noErr) {
    Complain("the filter failed: " + HostResultText(code));
    return kExitFilterFailed;
  }
  if (!WriteImageFile(options.output, doc, &error)) {
    Complain(error);
    return kExitBadUse;
  }
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C is noticed for the whole program, not only during the run, so that
  // no half-read input or half-written output is acted on.
  HostInstallInterruptHandler();
  CliOptions options;
  int code = ParseArguments(argc, argv, &options);
  if (code < 0) code = RunFilter(options);
  HostRemoveInterruptHandler();
  TBRemoveScratchFolder();
  return code;
}
