// The command line's parser: CLI11 reads the options, this file turns its
// errors into one-line messages with exit code 2 and lays out the help as
// the GNU tools do (usage, grouped options, examples, exit status).
#include "host/cli/Options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "host/cli/Levels.h"
#include "host/cli/Messages.h"
#include "host/cli/Sizes.h"
#include "host/cli/Version.h"
#include "host/cli/WholeNumbers.h"
#include "host/imageio/ImageIO.h"

namespace {

// Describes the options to CLI11, parses the arguments into CliOptions, and prints the help, the
// version or a one-line error. Values that need a message of their own are first held as text in
// RawValues, and CheckValues converts them once the parse has succeeded. Help and parse errors
// leave the parser as exceptions, which ParseCommandLine turns into exit codes. A result of -1
// means that the run goes ahead, so the helpers that end the run return 0 or more.
constexpr int kHelpColumn = 30;
constexpr size_t kHelpWidth = 79;
constexpr int kMostJobs = 1024;
// The message and the help text for --quality spell out 100 themselves, so a change here needs
// both changed too.
constexpr int kBestQuality = 100;

// make_help prints this text in place of the usage line CLI11 would build, so the positional
// arguments are described here by hand.
const char kUsage[] =
    "Usage: tessivar [OPTIONS] INPUT OUTPUT\n"
    "  or:  tessivar [OPTIONS] INPUT... DIR\n"
    "  or:  tessivar [OPTIONS] INPUT... --outdir DIR\n"
    "Marks the contour lines of an image: a pixel whose brightness crosses one of\n"
    "up to four levels against its left, upper or upper-left neighbour turns black,\n"
    "every other pixel white.\n"
    "\n"
    "INPUT and OUTPUT are PNG, TIFF, JPEG or netpbm (PBM, PGM, PPM, PNM, PAM) files;\n"
    "'-' is standard input or standard output. The type of OUTPUT follows its\n"
    "extension or --format. With several inputs, or a folder as the last argument,\n"
    "each result goes into that folder under its input's name.\n"
    "Without --levels, --action or --dialog the levels of the last run are used\n"
    "again, as a host's \"repeat last filter\" does.\n";

// The limits and exit codes below are written out by hand. A change to CompleteLevels or
// CliExitCode needs the same change here.
const char kFooter[] =
    "Levels not given repeat the last one given: --levels 128 marks the one level\n"
    "128. Level 1 takes 0 to 255, level 2 1 to 255, level 3 2 to 255 and level 4 3\n"
    "to 255. Brightness is (R + G + B) / 3; 16-bit images are compared with the\n"
    "level times 128.\n"
    "\n"
    "Examples:\n"
    "  tessivar --levels 64,128,192,250 photo.png contours.png\n"
    "  tessivar --levels 100 *.jpg --outdir marked/ --suffix -contour\n"
    "  tessivar photo.tif again.tif        (the levels of the last run)\n"
    "  cat scan.pgm | tessivar --levels 90 --format png - - > scan.png\n"
    "\n"
    "Exit status: 0 success; 1 the filter failed; 2 bad arguments, unreadable or\n"
    "unsupported input, or an unwritable output; 128 + the signal when cancelled\n"
    "(130 Ctrl-C, 143 SIGTERM, 129 SIGHUP; no output written).\n"
    "For a batch, the worst status of its files.\n"
    "See tessivar(1) for more.\n";

// Options as the GNU tools show them: "-q, --quiet", long-only options
// indented to line up, the value's name after the option.
class HelpLayout : public CLI::Formatter {
 public:
  HelpLayout() { column_width(kHelpColumn); }
  std::string make_option_name(const CLI::Option* opt, bool) const override {
    std::string names;
    for (const std::string& s : opt->get_snames()) names += "-" + s + ", ";
    // Four spaces are as wide as "-q, ", which puts the long names of all options in one column.
    if (names.empty()) names = "    ";
    for (size_t i = 0; i < opt->get_lnames().size(); i++) names += (i ? ", --" : "--") + opt->get_lnames()[i];
    return names;
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    // A type size of 0 means that the option takes no value, so there is no value name to show.
    return opt->get_type_size() != 0 ? " " + opt->get_type_name() : "";
  }
  std::string make_option_desc(const CLI::Option* opt) const override { return opt->get_description(); }
  // One blank line before each group; descriptions wrapped to the width.
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string out = kUsage;
    for (const std::string& group : app->get_groups()) {
      // FILES is registered in the unnamed group and is left out here; the usage text covers it.
      if (group.empty()) continue;
      out += "\n" + group + ":\n";
      for (const CLI::Option* opt : app->get_options([&](const CLI::Option* o) { return o->get_group() == group; }))
        out += OptionLine(make_option_name(opt, false) + make_option_opts(opt), make_option_desc(opt));
    }
    return out + "\n" + app->get_footer();
  }

 private:
  static std::string OptionLine(const std::string& left, const std::string& description) {
    std::string line = "  " + left;
    // A left part of 30 characters or more pushes the description to the next line, so the two
    // never touch. "  -q, --quiet" has 13 characters and gets 17 spaces, while "  -l, --levels
    // L1[,L2[,L3[,L4]]]" has 32 and gets a new line.
    line += line.size() < size_t(kHelpColumn) ? std::string(kHelpColumn - line.size(), ' ')
                                              : "\n" + std::string(kHelpColumn, ' ');
    size_t column = kHelpColumn;
    for (size_t start = 0; start < description.size();) {
      size_t space = description.find(' ', start);
      std::string word = description.substr(start, space == std::string::npos ? std::string::npos : space - start);
      // A column still at kHelpColumn means that the line has no word yet, so a first word goes in
      // without a space or a break, however long it is. Otherwise the space counts too: at column
      // 70 a word of 8 letters ends at 79 and fits, one of 9 wraps.
      if (column > size_t(kHelpColumn) && column + 1 + word.size() > kHelpWidth) {
        line += "\n" + std::string(kHelpColumn, ' ');
        column = kHelpColumn;
      } else if (column > size_t(kHelpColumn)) {
        line += ' ';
        column++;
      }
      line += word;
      column += word.size();
      // After the last word, start moves to the end of the text, which ends the loop.
      start = space == std::string::npos ? description.size() : space + 1;
    }
    return line + "\n";
  }
};

// Writes text to stdout: exit code 0, or 1 when it could not be written
// whole (a closed pipe, a full disk), as the GNU tools do.
int WriteOut(const std::string& text) {
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // A short text may only reach the buffer in fwrite, so a full disk can first show up in the
  // flush. The flush therefore runs whatever fwrite returned.
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    Complain("cannot write to standard output");
    return kExitFilterFailed;
  }
  return kExitSuccess;
}

// "--levels: 1 required L1[,L2[,L3[,L4]]] missing" and the like name the option first.
std::string OptionNamed(const std::string& message) { return message.substr(0, message.find(':')); }

// Takes the error by reference to the base class, so the cast can still see which kind was thrown.
// A missing or surplus value is reworded with the option's name; other errors keep CLI11's text.
int ReportParseError(const CLI::ParseError& e) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
    return BadUsage("option '" + OptionNamed(what) + "' needs a value");
  return BadUsage(what);
}

// The values given as text, checked after the parse so that each has its own
// message.
struct RawValues {
  // CLI11 writes into these strings during the parse, so the object has to outlive it.
  std::string levels, rect, memoryLimit, jobs, quality, maxInput;
  bool version = false;
};

// Stops at the first bad value with exit code 2, and returns -1 when all given values pass. The
// has... fields are set only after their value was accepted.
int CheckValues(const RawValues& raw, CLI::App& app, CliOptions* options) {
  std::string error;
  // Asking for the count, not whether the text is empty, lets an option given with an empty value
  // reach its parser instead of passing as not given.
  if (app.count("--levels")) {
    if (!ParseLevels(raw.levels, &options->levels, &error) || !CompleteLevels(&options->levels, &error))
      return BadUsage(error);
    options->hasLevels = true;
  }
  if (options->hasLevels && !options->actionFile.empty())
    return BadUsage("give either --levels or --action, not both");
  if (app.count("--rect")) {
    if (!ParseArea(raw.rect, &options->rect, &error)) return BadUsage(error);
    options->hasRect = true;
  }
  if (app.count("--memory-limit")) {
    if (!ParseByteSize(raw.memoryLimit, &options->memoryLimit))
      return BadUsage("--memory-limit takes a number of bytes (with K, M or G for KiB, MiB or GiB), not '" +
                      raw.memoryLimit + "'");
    options->hasMemoryLimit = true;
  }
  if (app.count("--max-input")) {
    long bytes = 0;
    // Zero is refused here, unlike for --memory-limit, where it means that everything goes to
    // scratch files. As bytes is at least 1, the cast to unsigned below cannot wrap.
    if (!ParseByteSize(raw.maxInput, &bytes) || bytes < 1)
      return BadUsage("--max-input takes a number of bytes above 0 (with K, M or G for KiB, MiB or GiB), not '" +
                      raw.maxInput + "'");
    // The limit takes effect at once and is not kept in options.
    SetPipeInputLimit(uint64_t(bytes));
  }
  if (app.count("--jobs")) {
    int32_t jobs = 0;
    // Zero is refused because options->jobs uses 0 for "not given", which means one worker per
    // core.
    if (!ParseWholeNumber(raw.jobs, &jobs) || jobs < 1 || jobs > kMostJobs)
      return BadUsage("--jobs takes a number of worker processes from 1 to " + std::to_string(kMostJobs) +
                      ", not '" + raw.jobs + "'");
    options->jobs = jobs;
  }
  if (app.count("--quality")) {
    int32_t quality = 0;
    // Zero is refused here as well: in options->quality it stands for the writer's own default.
    if (!ParseWholeNumber(raw.quality, &quality) || quality < 1 || quality > kBestQuality)
      return BadUsage("--quality takes a JPEG quality from 1 to 100, not '" + raw.quality + "'");
    options->quality = quality;
  }
  // A script of the dialog's events only means anything with the dialog.
  if (!options->eventsFile.empty()) options->dialog = true;
  return -1;
}

}  // namespace

// Registers the options, parses, then deals with unknown options, --version and the values, in
// that order. Most options are bound straight to fields of options, so these may already be filled
// when an error code is returned.
int ParseCommandLine(int argc, char** argv, CliOptions* options) {
  CLI::App app{"", "tessivar"};
  app.formatter(std::make_shared<HelpLayout>());
  app.footer(kFooter);
  // Without this CLI11 would throw on an unknown option; now it is collected and reported below in
  // this program's own words.
  app.allow_extras();
  RawValues raw;

  const char* levels = "Levels";
  app.add_option("-l,--levels", raw.levels, "mark at these levels (0 to 255); levels not given repeat the last")
      ->type_name("L1[,L2[,L3[,L4]]]")
      ->group(levels);
  app.add_option("--action", options->actionFile, "replay the levels recorded in an action file")
      ->type_name("FILE")
      ->group(levels);
  app.add_option("--record", options->recordFile, "write the levels the filter used to an action file")
      ->type_name("FILE")
      ->group(levels);
  app.add_flag("--dialog", options->dialog, "set the levels in the threshold dialog (needs a display)")
      ->group(levels);
  app.add_option("--events", options->eventsFile, "run the dialog headless from an event script (implies --dialog)")
      ->type_name("FILE")
      ->group(levels);
  app.add_option("--snapshot", options->snapshotFile, "write the dialog's pixels to FILE.png as it closes")
      ->type_name("FILE.png")
      ->group(levels);
  app.add_option("--prefs-dir", options->prefsDir, "keep the shared preferences in DIR")
      ->type_name("DIR")
      ->group(levels);

  const char* area = "Where the filter works";
  app.add_option("--mask", options->maskFile, "an 8-bit grey selection: 255 takes the result, 0 keeps the input")
      ->type_name("FILE")
      ->group(area);
  app.add_option("--rect", raw.rect, "filter only this rectangle: WxH+X+Y or TOP,LEFT,BOTTOM,RIGHT")
      ->type_name("GEOMETRY")
      ->group(area);

  const char* output = "Output";
  app.add_option("-o,--outdir", options->outdir, "write every result into DIR, under its input's name")
      ->type_name("DIR")
      ->group(output);
  app.add_option("--suffix", options->suffix, "add TEXT to the name of each result in DIR (photo-TEXT.png)")
      ->type_name("TEXT")
      ->group(output);
  app.add_option("-f,--format", options->format, "write results as TYPE: png, tif, jpg, pgm, ppm, pnm or pam")
      ->type_name("TYPE")
      ->group(output);
  app.add_option("--quality", raw.quality, "JPEG quality, 1 to 100 (default 95)")->type_name("N")->group(output);
  app.add_flag("--strict", options->strict, "refuse a result the output type cannot hold, instead of converting it")
      ->group(output);
  app.add_flag("-n,--no-clobber", options->noClobber, "never replace an existing output")->group(output);
  app.add_option("--max-input", raw.maxInput, "read at most SIZE of a non-PNM input from a pipe (default 2 GiB)")
      ->type_name("SIZE")
      ->group(output);
  app.add_option("-j,--jobs", raw.jobs, "run N files at once in worker processes (default: one per core)")
      ->type_name("N")
      ->group(output);

  const char* messages = "Messages";
  app.add_flag("-q,--quiet", options->quiet, "print only errors and warnings, no progress bar")->group(messages);
  // Bound to an int, the flag counts its uses, so -vv gives 2. Detail prints for anything above 0.
  app.add_flag("-v,--verbose", options->verbose, "say more of what each run does")->group(messages);
  // Replaces the help flag CLI11 adds by itself, which would otherwise stand in a group of its
  // own.
  app.set_help_flag("-h,--help", "show this help and exit")->group(messages);
  app.add_flag("-V,--version", raw.version, "show the versions of the program, filter and toolbox, and exit")
      ->group(messages);

  const char* developer = "Developer options";
  app.add_option("--plugin", options->plugin, "run the filter module at PATH instead of the built-in one")
      ->type_name("PATH")
      ->group(developer);
  app.add_flag("--no-advance-state", options->noAdvanceState,
               "drive the run by continue calls instead of advanceState")
      ->group(developer);
  app.add_option("--memory-limit", raw.memoryLimit, "cap the filter's temporary memory (0: all in scratch files)")
      ->type_name("SIZE")
      ->group(developer);

  // Collects the positional arguments in order, without telling inputs from the output. The empty
  // group keeps the entry out of the help.
  app.add_option("FILES", options->files, "")->group("");

  // CLI11 takes "--levels=" as "--levels" and the next argument as its value;
  // an empty value after '=' is given as an empty argument of its own instead.
  // parse() takes the arguments in reverse order.
  std::vector<std::string> args;
  // Runs from the last argument down to 1, leaving out the program's name at 0.
  for (int i = argc - 1; i > 0; i--) {
    std::string arg = argv[i];
    // Matches only a long option whose first '=' is also its last character: "--suffix=" is split,
    // but "--suffix=a=" is left as it is.
    if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=' && arg.find('=') == arg.size() - 1) {
      // The empty value is pushed before the name because the list is reversed: the parser then
      // meets "--suffix" first and "" as its value.
      args.push_back("");
      arg.pop_back();
    }
    args.push_back(arg);
  }
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler has to stand before the general one, or
    // --help would end as a bad argument.
    return WriteOut(app.help());
  } catch (const CLI::ParseError& e) {
    return ReportParseError(e);
  }
  // Extras are the arguments that look like options and are none.
  for (const std::string& extra : app.remaining()) return BadUsage("unknown option '" + extra + "'");
  // Comes after the unknown options but before the values: "--version --jobs 0" prints the
  // versions, while an unknown option next to --version still gives exit code 2.
  if (raw.version) return WriteOut(CliVersionText(options->plugin));
  return CheckValues(raw, app, options);
}
