// Progress and cancel: the two host calls the long loops make while they run.
#include "contour/Contour.h"

// The processing stage fills the middle two thirds of the bar; the run driver
// reports acquisition in the first sixth and write-back in the last.
void DoProgress(ImageInfo* info, int32_t done, int32_t total) {
  FilterRecord* record = info->filterRecord;
  if (record == nullptr || record->progressProc == nullptr) return;
  record->progressProc(4 * done + total, 6 * total);
}

// A host without an abort callback cannot be cancelled through it.
Boolean CommandPeriod(ImageInfo* info) {
  FilterRecord* record = info->filterRecord;
  if (record == nullptr || record->abortProc == nullptr) return false;
  return record->abortProc();
}
