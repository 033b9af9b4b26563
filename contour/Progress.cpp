// Progress and cancel: the two host calls the long loops make while they run.
#include "contour/Contour.h"
#include "harness/record/ProgressSplit.h"

// The marking fills the processing stage's part of the bar.
void DoProgress(ImageInfo* info, int32_t done, int32_t total) {
  FilterRecord* record = info->filterRecord;
  if (record == nullptr || record->progressProc == nullptr) return;
  const ProgressPoint point = ProcessingProgress(done, total);
  record->progressProc(point.done, point.total);
}

// A host without an abort callback cannot be cancelled through it.
Boolean CommandPeriod(ImageInfo* info) {
  FilterRecord* record = info->filterRecord;
  if (record == nullptr || record->abortProc == nullptr) return false;
  return record->abortProc();
}
