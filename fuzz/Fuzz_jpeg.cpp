// The Jpeg reader on arbitrary bytes.
#include "fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzReader(kJpegCodec, data, size); }
