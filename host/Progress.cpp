// The progress bar on stderr: one line redrawn in place, only when the
// percentage changes.

#include <cstdio>

#include "host/HostPrivate.h"

namespace {

constexpr int kBarWidth = 40;

}  // namespace

void HostDrawProgress(HostSession* session, int32_t done, int32_t total) {
  if (!session->options.showProgress || total <= 0) return;
  if (done < 0) done = 0;
  if (done > total) done = total;
  int32_t percent = int32_t(int64_t(done) * 100 / total);
  if (percent == session->progressShown) return;
  session->progressShown = percent;

  char bar[kBarWidth + 1];
  int filled = percent * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; i++) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\rtessivar: [%s] %3d%%", bar, int(percent));
  std::fflush(stderr);
}

void HostEndProgress(HostSession* session) {
  if (session->progressShown < 0) return;
  // Back to the start of the line and erase it, so messages that follow
  // begin on a clean line.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  session->progressShown = -1;
}
