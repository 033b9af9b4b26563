// The run-level 16-bit mappings give what the single-sample calls give, for
// runs that start and end anywhere within a byte of the kept bits, and for
// host values a filter changed (above full intensity too).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/imageio/ImageIO.h"
#include "host/imageio/SampleScaleForms.h"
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

// Each form of the run-level loops (the portable one, and the AVX-512 one
// where this processor has it) on long runs that start anywhere within a
// byte of bits, cross the reader's pieces and end inside a vector, against
// the single-sample mappings; and a writer whose kept bits end before its run.
TEST(SampleScale16, BothFormsGiveTheSingleSampleMappings) {
  struct Form {
    const char* name;
    bool (*hostFromFile)(const uint8_t*, size_t, uint8_t*);
    void (*setKeptBits)(const uint8_t*, size_t, uint8_t*, size_t);
    void (*fileFromHost)(const uint8_t*, size_t, const uint8_t*, size_t, size_t, uint8_t*);
  };
  std::vector<Form> forms = {{"portable", samplescale::portable::HostFromFile16,
                              samplescale::portable::SetKeptBits16, samplescale::portable::FileFromHost16}};
  if (samplescale::avx512::Usable())
    forms.push_back({"AVX-512", samplescale::avx512::HostFromFile16, samplescale::avx512::SetKeptBits16,
                     samplescale::avx512::FileFromHost16});

  constexpr size_t kCount = 3 * 8192 + 77;
  std::mt19937 random(5);
  std::vector<uint16_t> file(kCount);
  const uint16_t edges[] = {0, 1, 2, 16384, 32767, 32768, 32769, 65534, 65535};
  for (size_t i = 0; i < kCount; i++) file[i] = i % 5 == 0 ? edges[(i / 5) % std::size(edges)] : uint16_t(random());
  const std::vector<uint8_t> fileBytes = BigEndian(file);
  std::vector<uint16_t> changed(kCount);  // host values a filter might hand back, above full intensity too
  for (size_t i = 0; i < kCount; i++) changed[i] = uint16_t(i % 9 == 0 ? random() : random() % 32769);

  for (const Form& form : forms) {
    for (size_t first : {0, 3, 8, 13}) {
      SCOPED_TRACE(std::string(form.name) + ", first sample " + std::to_string(first));
      std::vector<uint16_t> host(kCount);
      EXPECT_TRUE(form.hostFromFile(fileBytes.data(), kCount, reinterpret_cast<uint8_t*>(host.data())));
      HostDocument doc;  // only its kept bits are read
      doc.fileSampleBits.assign((first + kCount + 7) / 8, 0);
      form.setKeptBits(fileBytes.data(), kCount, doc.fileSampleBits.data(), first);
      size_t wrong = 0;
      for (size_t i = 0; i < kCount; i++) {
        const uint16_t expected = HostSampleFromFile16(file[i], 65535);
        const bool kept = (doc.fileSampleBits[(first + i) / 8] >> ((first + i) % 8)) & 1u;
        wrong += host[i] != expected || kept != (FileSampleFromHost16(expected) != file[i]);
      }
      EXPECT_EQ(wrong, 0u);

      std::vector<uint8_t> out(fileBytes.size());
      const size_t bytes = doc.fileSampleBits.size();
      form.fileFromHost(reinterpret_cast<const uint8_t*>(host.data()), kCount, doc.fileSampleBits.data(), bytes,
                        first, out.data());
      EXPECT_EQ(out, fileBytes);

      doc.fileSampleBits.resize(bytes - 9);  // the last 70-odd samples have no bits
      form.fileFromHost(reinterpret_cast<const uint8_t*>(changed.data()), kCount, doc.fileSampleBits.data(),
                        doc.fileSampleBits.size(), first, out.data());
      std::vector<uint16_t> expected(kCount);
      for (size_t i = 0; i < kCount; i++) expected[i] = FileSampleFromHost16Kept(changed[i], doc, first + i);
      EXPECT_EQ(out, BigEndian(expected));
    }
  }
}
