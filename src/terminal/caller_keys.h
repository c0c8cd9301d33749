#pragma once
// The caller's bytes on their way to becoming keys.
//
// A caller's terminal sends an escape sequence for each cursor or function
// key: ESC [, parameter bytes and a final byte, or ESC O and a letter.  None
// of them means anything to the door, and read a byte at a time they would
// be taken as letters (the Down arrow, ESC [ B, as column B).  The filter
// drops every such sequence whole, however long and also when it arrives
// in pieces, with a mouse report (ESC [ M and three bytes of any value),
// and passes every other byte on at once.  Only an ESC is held back a moment:
// followed by [ or O it begins a sequence; followed by anything else, or by
// nothing for a short while, it is the Escape key.
//
// Time is the caller's clock in ticks, so that the waits (and the tests on
// the fake clock) decide when a lone ESC has waited long enough.

#include <cstdint>
#include <optional>
#include <string>

namespace vorda {

class CallerKeyFilter {
 public:
  // How long an ESC waits for the byte that would begin a sequence (about
  // a sixth of a second: a terminal sends a key's sequence in one go).
  static constexpr uint64_t kEscapeTicks = 3;
  // How long a sequence begun waits for its next byte before it is dropped
  // unfinished, so that the caller's later keys are keys again.
  static constexpr uint64_t kSequenceTicks = 18;
  // The bytes of a mouse report after its ESC [ M: the button, the column
  // and the row, each a byte of any value.
  static constexpr int kMouseReportBytes = 3;

  // A byte from the caller, seen at `tick`; what becomes of it (nothing,
  // the byte, or a held-back ESC and the byte) is appended to `keys`.
  void feed(uint8_t byte, uint64_t tick, std::string& keys);
  // Settles what has waited long enough by `tick`: a lone ESC becomes the
  // Escape key, an unfinished sequence is dropped.
  void expire(uint64_t tick, std::string& keys);
  // The tick at which expire() next has something to settle, if any.
  std::optional<uint64_t> deadline() const;
  // Forgets an ESC or a sequence in progress (the caller's input flushed).
  void clear() { state_ = State::Text; }
  // The byte is the key it is, whenever it comes: no ESC or sequence is in
  // progress, and it begins none.
  bool PassesAsItIs(uint8_t byte) const { return state_ == State::Text && byte != 0x1B; }

 private:
  enum class State : uint8_t { Text, Escape, Csi, CsiBracket, Ss3, Mouse };
  void text(uint8_t byte, uint64_t tick, std::string& keys);
  void within(uint8_t byte, uint64_t tick, std::string& keys);

  State state_ = State::Text;
  int length_ = 0;      // bytes of the sequence after ESC [ or ESC O; of a mouse report, those left
  uint64_t since_ = 0;  // tick of the ESC or of the sequence's last byte
};

}  // namespace vorda
