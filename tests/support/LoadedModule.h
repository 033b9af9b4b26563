// A test fixture with the filter module loaded, which checks at the end that
// the runs left no toolbox block behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/Host.h"
#include "toolbox/core/Folders.h"
#include "toolbox/core/FaultInjection.h"
#include "toolbox/core/MemoryLimit.h"

namespace testsupport {

class LoadedModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveBefore_ = TBLiveBlockCount();
    std::string error;
    module_ = HostLoadModule(TESSIVAR_MODULE_PATH, &error);
    ASSERT_NE(module_, nullptr) << error;
  }
  // Called by a fixture's own TearDown after it has closed what it opened.
  void TearDown() override {
    HostUnloadModule(module_);
    module_ = nullptr;
    TBSetTempMemoryLimit(-1);
    TBFailAllocationAfter(0);
    TBRemoveScratchFolder();
    // The module's state block and every handle of every run are gone.
    EXPECT_EQ(TBLiveBlockCount(), liveBefore_);
  }

  long liveBefore_ = 0;
  HostModule* module_ = nullptr;
};

}  // namespace testsupport
