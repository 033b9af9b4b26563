// One image reader fed arbitrary bytes: whatever they hold, the reader must
// end with a document or a one-line error, without a sanitizer report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/imageio/Codec.h"

inline int FuzzReader(const ImageCodec& codec, const uint8_t* data, size_t size) {
  // Damaged files claim huge images; the readers must not take the memory
  // their headers claim, so the fuzzer's memory limit finds any that do.
  if (size == 0) return 0;
  // A small file may validly describe a huge image (an arithmetic-coded JPEG
  // of flat blocks, say): such documents are refused here as memory would be.
  static const bool limited = (HostSetDocumentLimit(uint64_t(64) << 20), true);
  (void)limited;
  std::vector<uint8_t> bytes(data, data + size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  HostDocument doc;
  std::vector<std::string> notes;
  std::string error;
  if (!codec.read(f, &doc, &notes, &error) && (error.empty() || error.find('\n') != std::string::npos)) __builtin_trap();
  std::fclose(f);
  return 0;
}
