// A full disk while an output is written is told as such by every codec,
// not in the codec library's own words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"

namespace {

TEST(OutputStream, AFullDiskIsToldAsNoSpaceLeftByEveryCodec) {
  HostDocument doc;
  ASSERT_TRUE(HostInitDocument(&doc, 300, 200, 3, plugInModeRGBColor, 8));
  for (size_t i = 0; i < doc.samples.size(); i++) doc.samples[i] = uint8_t(i * 7);
  for (const char* ext : {".png", ".tif", ".jpg", ".ppm"}) {
    SCOPED_TRACE(ext);
    const ImageCodec* codec = nullptr;
    for (const ImageCodec* const* c = ImageCodecs(); *c; c++)
      for (const char* const* e = (*c)->extensions; *e; e++)
        if (std::string(*e) == ext) codec = *c;
    ASSERT_NE(codec, nullptr);
    int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string error, path = std::string("out") + ext;
    ImageWriteSpec wanted;
    wanted.extension = ext;
    EXPECT_FALSE(WriteImageToDescriptor(fd, codec, wanted, path, doc, &error));
    EXPECT_EQ(error, "no space left on the device (" + path + ")");
  }
}

}  // namespace
