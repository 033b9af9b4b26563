// A batch: every input run in a worker process of its own (its own scratch
// folder, its own module state), N at once. Each worker's messages come back
// through a pipe and are printed whole lines at a time, and its progress
// through another, so that the batch draws one bar for all its files.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/cli/Messages.h"
#include "host/cli/ProgressBar.h"
#include "host/cli/Run.h"
#include "toolbox/core/Folders.h"

namespace {

// The longest wait in poll, so the loop notices an interrupt even while every worker is silent.
constexpr int kPollMilliseconds = 100;
constexpr int kPermille = 1000;

// The parent's side of one child. Both descriptors are read ends, set to -1 once closed; when both
// are -1 the worker can be reaped. Copies share the descriptors, and nothing closes them on
// destruction.
struct Worker {
  pid_t pid = -1;
  int messages = -1;  // the worker's stderr
  int progress = -1;  // "P <per mille>" lines
  // Bytes read but not yet used, since a read may stop in the middle of a line.
  std::string messageText, progressText;
  int permille = 0;
};

// Runs in the child and never returns; otherwise the child would carry on with the parent's loop
// and start workers itself.
[[noreturn]] void BeWorker(const CliOptions& options, const CliJob& job, int messages, int progress) {
  dup2(messages, STDERR_FILENO);
  close(messages);
  CliProgressToPipe(progress);
  int code = CliRunOne(options, job);
  std::fflush(stderr);
  TBRemoveScratchFolder();
  std::exit(code);
}

// On success the worker holds both read ends; on failure all the pipe ends opened here are closed
// and *w is untouched.
bool Spawn(const CliOptions& options, const CliJob& job, Worker* w) {
  int messages[2], progress[2];
  if (pipe(messages) != 0) return false;
  if (pipe(progress) != 0) {
    close(messages[0]);
    close(messages[1]);
    return false;
  }
  // The child inherits a copy of unflushed stdio buffers, so text still waiting here could be
  // printed twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(messages[0]);
    close(progress[0]);
    BeWorker(options, job, messages[1], progress[1]);
  }
  // The parent must give up its write ends, or the pipes would never reach end of stream. Doing so
  // before the next fork also keeps later workers from inheriting them.
  close(messages[1]);
  close(progress[1]);
  if (pid < 0) {
    close(messages[0]);
    close(progress[0]);
    return false;
  }
  w->pid = pid;
  w->messages = messages[0];
  w->progress = progress[0];
  return true;
}

// Whole lines of a worker's messages go out as they are; the levels line,
// the same for every file, only once.
void Relay(std::string* text, bool all, std::vector<std::string>* levelsSeen) {
  size_t end;
  // With "a\nb" the first pass prints a and keeps b for later; once all is set, b goes out with a
  // newline added.
  while ((end = text->find('\n')) != std::string::npos || (all && !text->empty())) {
    std::string line = end == std::string::npos ? *text + "\n" : text->substr(0, end + 1);
    text->erase(0, end == std::string::npos ? text->size() : end + 1);
    if (line.rfind("tessivar: levels ", 0) == 0) {
      if (std::find(levelsSeen->begin(), levelsSeen->end(), line) != levelsSeen->end()) continue;
      levelsSeen->push_back(line);
    }
    CliProgressHide();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    CliProgressShowAgain();
  }
}

void TakeProgress(Worker* w) {
  size_t end;
  while ((end = w->progressText.find('\n')) != std::string::npos) {
    // Skips the "P " prefix, so "P 250" gives 250. The value is capped at 1000 and never goes
    // down.
    int permille = std::atoi(w->progressText.c_str() + 2);
    w->permille = std::max(w->permille, std::min(permille, kPermille));
    w->progressText.erase(0, end + 1);
  }
}

// Reads what is there; false at the end of the stream.
bool Drain(int fd, std::string* into) {
  // One read per call, made after poll has reported the descriptor; anything beyond 4096 bytes
  // waits for the next round. An interrupted read counts as still open, other errors as the end.
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into->append(buffer, size_t(n));
  return n > 0 || (n < 0 && errno == EINTR);
}

// A worker killed by a signal reports as shells do: signal 9 gives 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kExitFilterFailed;
}

}  // namespace

int CliRunBatch(const CliOptions& options, const std::vector<CliJob>& jobs) {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // Without a job count, one worker per online core, or one if the count is unavailable.
  size_t most = options.jobs > 0 ? size_t(options.jobs) : size_t(cores > 0 ? cores : 1);
  most = std::min(most, jobs.size());
  std::vector<Worker> running;
  std::vector<std::string> levelsSeen;
  size_t next = 0, finished = 0, failed = 0;
  int worst = kExitSuccess;

  while (next < jobs.size() || !running.empty()) {
    while (running.size() < most && next < jobs.size() && !HostInterrupted()) {
      Worker w;
      if (!Spawn(options, jobs[next], &w)) {
        Complain(jobs[next].input + ": cannot start a worker process: " + std::strerror(errno));
        worst = std::max(worst, int(kExitFilterFailed));
        failed++;
        finished++;
      } else {
        running.push_back(w);
      }
      next++;
    }
    // Files not yet started count as finished but not as failed, and the loop then ends once the
    // running workers are done.
    if (HostInterrupted() && next < jobs.size()) {
      finished += jobs.size() - next;
      next = jobs.size();
      worst = std::max(worst, int(kExitCancelled));
    }
    // Nothing to poll; the loop condition decides whether more files remain.
    if (running.empty()) continue;

    std::vector<pollfd> fds;
    // Worker i owns entries 2i and 2i + 1, so running must not change until both have been
    // checked. Poll ignores an entry whose descriptor is -1.
    for (const Worker& w : running) {
      fds.push_back({w.messages, POLLIN, 0});
      fds.push_back({w.progress, POLLIN, 0});
    }
    poll(fds.data(), fds.size(), kPollMilliseconds);
    for (size_t i = 0; i < running.size(); i++) {
      Worker& w = running[i];
      if (w.messages >= 0 && (fds[2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (!Drain(w.messages, &w.messageText)) {
          close(w.messages);
          w.messages = -1;
        }
        // Once the pipe is closed, a last line without a newline is printed too.
        Relay(&w.messageText, w.messages < 0, &levelsSeen);
      }
      if (w.progress >= 0 && (fds[2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (!Drain(w.progress, &w.progressText)) {
          close(w.progress);
          w.progress = -1;
        }
        TakeProgress(&w);
      }
    }
    // Reaps a worker only after both pipes have ended, so none of its output is lost. Erasing
    // moves the next worker into place i, so i stays put.
    for (size_t i = 0; i < running.size();) {
      Worker& w = running[i];
      if (w.messages >= 0 || w.progress >= 0) {
        i++;
        continue;
      }
      int status = 0;
      while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
      }
      int code = ExitCodeOf(status);
      worst = std::max(worst, code);
      if (code != kExitSuccess) failed++;
      finished++;
      running.erase(running.begin() + long(i));
    }
    // With four files, one finished and one at 500, the bar shows 1500 / 4000 = 0.375.
    long permille = long(finished) * kPermille;
    for (const Worker& w : running) permille += w.permille;
    CliProgressWhole(double(permille) / double(kPermille * jobs.size()));
  }
  if (failed > 0) Complain(std::to_string(failed) + " of " + std::to_string(jobs.size()) + " files failed");
  return worst;
}
