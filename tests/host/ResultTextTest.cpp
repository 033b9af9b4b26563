// The meanings given with result codes in messages.
#include <gtest/gtest.h>

#include "host/Host.h"

// Compares HostResultText's whole answer for nine codes: eight give the number with its meaning in
// brackets, while -5000, which has no meaning listed, comes back as the bare number.
TEST(ResultText, GivesTheMeaningOfEachCodeARunCanEndWith) {
  struct Case {
    OSErr code;
    const char* text;
  } cases[] = {
      {0, "0 (no error)"},
      {-34, "-34 (disk full)"},
      {-39, "-39 (end of file)"},
      {-43, "-43 (file not found)"},
      {-108, "-108 (memory full)"},
      {-128, "-128 (user cancelled)"},
      {-30100, "-30100 (unknown selector)"},
      {-30101, "-30101 (image mode not supported)"},
      {-5000, "-5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(HostResultText(c.code), c.text);
  }
}
