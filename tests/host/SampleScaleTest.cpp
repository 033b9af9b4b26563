// The run-level 16-bit mappings give what the single-sample calls give, for
// runs that start and end anywhere within a byte of the kept bits, and for
// host values a filter changed (above full intensity too).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "pluginapi/PIFilter.h"

namespace {

constexpr int32_t kWidth = 203;  // odd, so rows do not fall on whole bytes of bits
constexpr int32_t kHeight = 3;

HostDocument Grey16() {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, kWidth, kHeight, 1, plugInModeGray16, 16));
  return doc;
}

std::vector<uint8_t> BigEndian(const std::vector<uint16_t>& values) {
  std::vector<uint8_t> bytes(values.size() * 2);
  for (size_t i = 0; i < values.size(); i++) {
    bytes[2 * i] = uint8_t(values[i] >> 8);
    bytes[2 * i + 1] = uint8_t(values[i]);
  }
  return bytes;
}

}  // namespace

TEST(SampleScale16, RunsMatchSingleSamplesBothWays) {
  const size_t count = size_t(kWidth) * kHeight;
  std::mt19937 random(11);
  std::vector<uint16_t> file(count);
  // Both ends and both sides of the middle all through the runs, anything between.
  const uint16_t edges[] = {0, 1, 2, 32766, 32767, 32768, 32769, 32770, 65533, 65534, 65535};
  for (size_t i = 0; i < count; i++) file[i] = i % 3 == 0 ? edges[(i / 3) % std::size(edges)] : uint16_t(random());
  const std::vector<uint8_t> fileBytes = BigEndian(file);

  HostDocument single = Grey16();
  for (size_t i = 0; i < count; i++)
    reinterpret_cast<uint16_t*>(single.samples.data())[i] = HostSampleFromFile16Kept(file[i], &single, i);

  // Uneven pieces, so runs begin and end inside a byte of bits.
  HostDocument runs = Grey16();
  const size_t pieces[] = {3, 70, 1, 129, 64, 5};
  for (size_t done = 0, p = 0; done < count; p++) {
    const size_t n = std::min(count - done, pieces[p % std::size(pieces)]);
    HostSamplesFromFile16Kept(fileBytes.data() + 2 * done, n, &runs, done, runs.samples.data() + 2 * done);
    done += n;
  }
  EXPECT_EQ(runs.samples, single.samples);
  EXPECT_EQ(runs.fileSampleBits, single.fileSampleBits);

  // Unchanged samples come back as the file's; changed ones as the single calls give them.
  std::vector<uint8_t> out(fileBytes.size());
  auto writeRuns = [&](const HostDocument& doc) {
    for (size_t done = 0, p = 0; done < count; p++) {
      const size_t n = std::min(count - done, pieces[(p + 2) % std::size(pieces)]);
      FileSamplesFromHost16Kept(doc.samples.data() + 2 * done, n, doc, done, out.data() + 2 * done);
      done += n;
    }
  };
  writeRuns(runs);
  EXPECT_EQ(out, fileBytes);

  uint16_t* host = reinterpret_cast<uint16_t*>(runs.samples.data());
  for (size_t i = 0; i < count; i += 3) host[i] = uint16_t(i % 7 == 0 ? random() : random() % 32769);
  writeRuns(runs);
  std::vector<uint16_t> expected(count);
  for (size_t i = 0; i < count; i++) expected[i] = FileSampleFromHost16Kept(host[i], runs, i);
  EXPECT_EQ(out, BigEndian(expected));
}
