// Shared by the log tests: a run record whose log path points into a fresh
// folder on the volume "Disk", and the bytes of the page's head and foot.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "harness/log/HTMLLog.h"
#include "tests/support/Fixtures.h"
#include "toolbox/core/FSSpecs.h"

namespace logtest {

const std::string kHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\r"
    "<html>\r<head>\r</head>\r<body>\r";
const std::string kFoot = "<hr>\r</body>\r</html>\r";

inline std::string Pascal(const std::string& text) { return std::string(1, char(text.size())) + text; }
inline const unsigned char* P(const std::string& pascal) {
  return reinterpret_cast<const unsigned char*>(pascal.data());
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TBSetRootVolumeName("Disk"));
    info.reset(new ImageInfo());
    std::string colon = "Disk";
    for (char c : dir.path()) colon += c == '/' ? ':' : c;
    base = colon + ":";
  }
  void TearDown() override {
    _CloseIndexHTML();
    TBSetRootVolumeName(nullptr);
  }
  // Sets the log path (string entry 2) to base + relative.
  void SetLogPath(const std::string& relative) {
    logPath = base + relative;
    info->strings[kStringOutputPath] = &logPath[0];
  }
  std::string Page(const std::string& posixRelative) { return testsupport::ReadFileBytes(dir.file(posixRelative)); }

  testsupport::TempDir dir;
  std::unique_ptr<ImageInfo> info;
  std::string base;  // the temporary folder as a colon path, ending in ':'
  std::string logPath;
};

}  // namespace logtest
