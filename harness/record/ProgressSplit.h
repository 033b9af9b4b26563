// How one run fills the host's progress bar: acquisition the first sixth, the
// processing call the middle four sixths, the write-back the last sixth. The
// run driver reports the outer stages; a filter reports its marking through
// ProcessingProgress.
#pragma once

#include <cstdint>

struct ProgressPoint {
  int32_t done;
  int32_t total;
};

constexpr int32_t kProgressParts = 6;
constexpr int32_t kAcquisitionParts = 1;
constexpr int32_t kProcessingParts = 4;

// After `row` of `height` rows acquired.
constexpr ProgressPoint AcquisitionProgress(int32_t row, int32_t height) {
  return {row, kProgressParts * height};
}

// After `done` of the processing stage's `total` steps.
constexpr ProgressPoint ProcessingProgress(int32_t done, int32_t total) {
  return {kProcessingParts * done + kAcquisitionParts * total, kProgressParts * total};
}

// After `row` of `height` rows written back.
constexpr ProgressPoint WriteBackProgress(int32_t row, int32_t height) {
  return {(kAcquisitionParts + kProcessingParts) * height + row, kProgressParts * height};
}
