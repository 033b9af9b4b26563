// From the files on the command line to the jobs of the run, as cp does: a
// folder as the last argument (or --outdir) takes every input under its own
// name.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "host/cli/Messages.h"
#include "host/cli/Run.h"
#include "host/imageio/ImageIO.h"

namespace {

// stat follows symbolic links, so a link to a folder counts; a path that cannot be examined does
// not.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A trailing slash means a folder even when none exists, so the user is told it is missing.
bool EndsWithSlash(const std::string& path) { return !path.empty() && path.back() == '/'; }

// photo.jpg -> DIR/photo<suffix>.jpg, or .<format> when one is given.
std::string OutputIn(const std::string& folder, const std::string& input, const CliOptions& options) {
  // Only the last extension is split off: photo.old.jpg with suffix -x becomes photo.old-x.jpg.
  // The input's own folder is dropped.
  std::filesystem::path in(input);
  std::string extension = options.format.empty() ? in.extension().string() : "." + options.format;
  return (std::filesystem::path(folder) / (in.stem().string() + options.suffix + extension)).string();
}

}  // namespace

// Returns -1 when the jobs are planned, otherwise the result of the failed check. Jobs added
// before a later input fails stay in the list, so use it only after -1.
int CliPlanJobs(const CliOptions& options, std::vector<CliJob>* jobs) {
  std::vector<std::string> inputs = options.files;
  std::string folder = options.outdir;
  if (!options.format.empty() && !ImageTypeKnown(options.format))
    return BadUsage("--format " + options.format + " is not a type this program writes (" + KnownImageTypes() + ")");
  if (folder.empty()) {
    if (inputs.size() < 2) return BadUsage(inputs.empty() ? "expected INPUT and OUTPUT" : "expected OUTPUT after INPUT");
    const std::string last = inputs.back();
    // Three or more names can only mean several inputs and a folder; with exactly two, the last
    // one has to look like a folder.
    if (inputs.size() > 2 || IsFolder(last) || EndsWithSlash(last)) {
      folder = last;
      inputs.pop_back();
    } else {
      if (!options.suffix.empty()) return BadUsage("--suffix names results in a folder; give --outdir DIR or a DIR");
      jobs->push_back({inputs[0], inputs[1]});
      return -1;
    }
  }
  if (inputs.empty()) return BadUsage("expected INPUT... before the folder " + folder);
  if (!IsFolder(folder)) {
    Complain(folder + ": the output folder does not exist (make it first, or give INPUT OUTPUT)");
    return kExitBadUse;
  }
  // Compares the finished paths as text: a/x.jpg and b/x.jpg both lead to x.jpg in the folder, and
  // the second is refused before anything runs.
  std::set<std::string> outputs;
  for (const std::string& input : inputs) {
    if (input == "-") return BadUsage("'-' (standard input) needs an OUTPUT of its own, not a folder");
    CliJob job{input, OutputIn(folder, input, options)};
    if (!outputs.insert(job.output).second)
      return BadUsage("two inputs would both be written to " + job.output + "; give them different names or --suffix");
    jobs->push_back(job);
  }
  return -1;
}
