// The caller's cursor and function keys are dropped whole; every other
// byte passes at once; an ESC with nothing after it is the Escape key.

#include "terminal/caller_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace vorda {
namespace {

// Feeds `bytes` all at one tick, then lets any ESC or sequence left over
// expire, and returns the keys that came out.
std::string keysOf(std::string_view bytes) {
  CallerKeyFilter filter;
  std::string keys;
  for (char c : bytes) filter.feed(uint8_t(c), 100, keys);
  filter.expire(100 + CallerKeyFilter::kSequenceTicks, keys);
  return keys;
}

TEST(CallerKeyFilter, DropsSequencesWholeAndPassesEverythingElse) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string keys;
  };
  std::string many;
  for (int i = 0; i < 20; ++i) many += "1;";
  const Case cases[] = {
      {"ordinary keys and controls", "aZ5\r\b\x01\x80\xff", "aZ5\r\b\x01\x80\xff"},
      {"cursor keys", "\x1b[Aa\x1b[Bb\x1b[Cc\x1b[Dd", "abcd"},
      {"SS3 cursor and function keys", "\x1bOBx\x1bOPy", "xy"},
      {"parameters and modifiers", "\x1b[1;5Bq\x1b[24~r\x1b[200~s", "qrs"},
      {"the Linux console's F1 to F5", "\x1b[[Ae", "e"},
      {"SS3 with a modifier digit", "\x1bO5Ag", "g"},
      {"a lone ESC is the Escape key", "\x1b", "\x1b"},
      {"ESC and an ordinary key", "\x1bq", "\x1bq"},
      {"ESC ESC: the first is a key", "\x1b\x1b[A", "\x1b"},
      {"a control byte breaks a sequence off and is a key", "\x1b[12\rk", "\rk"},
      {"a byte above 0x7E breaks a sequence off and is a key", "\x1bO\x9bk", "\x9bk"},
      {"an unfinished sequence is dropped", "\x1b[12", ""},
      {"a sequence of any length is dropped whole", "\x1b[" + many + "Ab\x1b[" + many + many + many + "~c", "bc"},
      {"an X10 mouse report, whatever its bytes", "\x1b[M !!m\x1b[M\x1b\xff\rn", "mn"},
      {"a mouse report torn off is dropped", "\x1b[M a", ""},
      {"a sequence ending in M with parameters is no mouse report", "\x1b[2Mxyz", "xyz"},
      {"an SGR mouse report is a sequence like any other", "\x1b[<0;12;5Mw\x1b[<0;12;5mv", "wv"},
  };
  for (const Case& c : cases) EXPECT_EQ(keysOf(c.bytes), c.keys) << c.what;
}

TEST(CallerKeyFilter, TellsALoneEscFromATornSequenceInTime) {
  CallerKeyFilter filter;
  std::string keys;
  // Torn across reads a tick apart: still one sequence.
  filter.feed(0x1B, 100, keys);
  EXPECT_EQ(filter.deadline(), 100 + CallerKeyFilter::kEscapeTicks);
  filter.feed('[', 101, keys);
  filter.feed('B', 102, keys);
  EXPECT_EQ(keys, "");
  EXPECT_EQ(filter.deadline(), std::nullopt);

  // Nothing after the ESC for its time: the Escape key, and what comes
  // after that is keys.
  filter.feed(0x1B, 200, keys);
  filter.expire(200 + CallerKeyFilter::kEscapeTicks - 1, keys);
  EXPECT_EQ(keys, "");
  filter.feed('[', 200 + CallerKeyFilter::kEscapeTicks, keys);
  filter.feed('B', 200 + CallerKeyFilter::kEscapeTicks, keys);
  EXPECT_EQ(keys, "\x1b[B");

  // A sequence begun that stops: dropped after a while, then keys again.
  keys.clear();
  filter.feed(0x1B, 300, keys);
  filter.feed('[', 300, keys);
  EXPECT_EQ(filter.deadline(), 300 + CallerKeyFilter::kSequenceTicks);
  filter.feed('B', 300 + CallerKeyFilter::kSequenceTicks, keys);
  EXPECT_EQ(keys, "B");
}

}  // namespace
}  // namespace vorda
