// Sizes in bytes as the command line takes them: 1048576, 512K, 64M, 2G.
#pragma once

#include <string>

// Digits, then an optional unit: K, M, G or T (also KiB...) for powers of
// 1024, KB, MB, GB or TB for powers of 1000, as coreutils reads them; case
// does not matter. False for anything else or a size beyond a long.
bool ParseByteSize(const std::string& text, long* bytes);
