// The Png reader on arbitrary bytes.
#include "fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzReader(kPngCodec, data, size); }
