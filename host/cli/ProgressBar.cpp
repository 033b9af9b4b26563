// The bar is redrawn only when what it shows changes: its filled cells, its
// percentage or the terminal's width (a SIGWINCH sets a flag; the width is
// asked for again at the next draw).
#include "host/cli/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Reading and writing a compressed file take far longer than the marking.
constexpr double kStageStart[] = {0.0, 0.4, 0.6};
constexpr double kStageShare[] = {0.4, 0.2, 0.4};
constexpr int kFallbackColumns = 80;
constexpr int kNarrowest = 20;  // below this the bar is only a percentage

enum class Mode { kOff, kTerminal, kPipe };
Mode gMode = Mode::kOff;
int gPipe = -1;
double gDone = 0;
bool gDrawn = false;
int gShownCells = -1;
int gShownPermille = -1;
int gColumns = kFallbackColumns;
volatile sig_atomic_t gResized = 1;

void OnResize(int) { gResized = 1; }

int TerminalColumns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kFallbackColumns;
}

void Draw(bool force) {
  if (gResized) {
    gResized = 0;
    gColumns = TerminalColumns();
    force = true;
  }
  const int permille = int(gDone * 1000);
  const int percent = permille / 10;
  // The line stays one column short of the width, so the terminal never wraps it.
  const std::string head = "tessivar: [", tail = "] " + std::to_string(percent) + "%";
  const int cells = gColumns - 1 - int(head.size()) - int(std::string("] 100%").size());
  const int filled = cells > 0 ? int(gDone * cells) : 0;
  if (!force && gDrawn && filled == gShownCells && percent == gShownPermille / 10) return;
  std::string line = "\r";
  if (gColumns - 1 < kNarrowest) {
    line += "tessivar: " + std::to_string(percent) + "%";
  } else {
    line += head + std::string(size_t(filled), '#') + std::string(size_t(cells - filled), '.') + tail;
  }
  line += "\033[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  gDrawn = true;
  gShownCells = filled;
  gShownPermille = permille;
}

void Send() {
  const int permille = int(gDone * 1000);
  if (permille == gShownPermille) return;
  gShownPermille = permille;
  char line[32];
  int n = std::snprintf(line, sizeof line, "P %d\n", permille);
  if (write(gPipe, line, size_t(n)) < 0) gMode = Mode::kOff;
}

void Update(double done) {
  done = std::clamp(done, 0.0, 1.0);
  if (done <= gDone && gDrawn) return;
  gDone = std::max(gDone, done);
  if (gMode == Mode::kTerminal) Draw(false);
  else if (gMode == Mode::kPipe) Send();
}

}  // namespace

void CliProgressStart(void) {
  gMode = Mode::kTerminal;
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  Draw(true);
}

void CliProgressToPipe(int fd) {
  gMode = Mode::kPipe;
  gPipe = fd;
}

void CliProgressStage(CliStage stage, double done) {
  Update(kStageStart[stage] + kStageShare[stage] * std::clamp(done, 0.0, 1.0));
}

void CliProgressWhole(double done) { Update(done); }

void CliProgressHide(void) {
  if (gMode != Mode::kTerminal || !gDrawn) return;
  std::fputs("\r\033[K", stderr);
  gDrawn = false;
}

void CliProgressShowAgain(void) {
  if (gMode == Mode::kTerminal) Draw(true);
}

void CliProgressEnd(void) {
  CliProgressHide();
  std::fflush(stderr);
  if (gMode == Mode::kTerminal) gMode = Mode::kOff;
}
