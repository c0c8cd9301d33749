#include "terminal/text_helpers.h"

#include <gtest/gtest.h>

using namespace vorda;

namespace {

// Only a to z change: a CP437 letter (0x81, 0xA4) keeps its case.
TEST(TextHelpers, UpperAsciiAndSignedText) {
  EXPECT_EQ(upperAscii("door.sys-{az}\x81\xa4"), "DOOR.SYS-{AZ}\x81\xa4");
  EXPECT_EQ(SignedText(0), " 0");
  EXPECT_EQ(SignedText(42), " 42");
  EXPECT_EQ(SignedText(-7), "-7");
}

}  // namespace
