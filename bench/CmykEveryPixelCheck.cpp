// Every one of the 2^32 8-bit CMYK pixels through the routine the harness
// runs and through the plain formulas: the two must agree bit for bit. The
// fast forms take single-precision shortcuts whose safety rests on an error
// bound, and the test suite can only afford a sample of these inputs, so
// this program walks all of them in an optimised build
// (scripts/check-cmyk-every-pixel.sh), on every core, in a few seconds.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "harness/color/ColorConversion.h"
#include "harness/color/ColorPrivate.h"

namespace {

constexpr int32_t kPixelsPerJob = 65536;  // every magenta and yellow for one cyan and black
constexpr int kJobs = 65536;              // every cyan and black
constexpr int kReportedAtMost = 10;

}  // namespace

int main() {
  std::atomic<int> next{0};
  std::atomic<long long> differing{0};
  auto work = [&] {
    std::vector<uint8_t> fast(size_t(kPixelsPerJob) * 4), plain(size_t(kPixelsPerJob) * 4);
    for (int job; (job = next.fetch_add(1)) < kJobs;) {
      const int black = job >> 8, cyan = job & 255;
      for (int32_t i = 0; i < kPixelsPerJob; i++) {
        uint8_t* p = &fast[size_t(i) * 4];
        p[0] = uint8_t(cyan);
        p[1] = uint8_t(i >> 8);
        p[2] = uint8_t(i);
        p[3] = uint8_t(black);
      }
      plain = fast;
      _ConvertCMYK8toRGB24(fast.data(), kPixelsPerJob);
      _ConvertCMYK8toRGB24Plain(plain.data(), kPixelsPerJob);
      for (int32_t i = 0; i < kPixelsPerJob; i++) {
        if (memcmp(&fast[size_t(i) * 3], &plain[size_t(i) * 3], 3) == 0) continue;
        if (differing.fetch_add(1) < kReportedAtMost)
          std::printf("differs: C %d M %d Y %d K %d\n", cyan, int(i >> 8), int(i & 255), black);
      }
    }
  };
  std::vector<std::thread> threads;
  const unsigned cores = std::thread::hardware_concurrency();
  for (unsigned i = 0; i < (cores ? cores : 1); i++) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  std::printf("8-bit CMYK to RGB: %lld of 4294967296 pixels differ from the formulas\n", differing.load());
  return differing.load() == 0 ? 0 : 1;
}
