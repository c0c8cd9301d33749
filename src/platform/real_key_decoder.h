#pragma once
// Bytes from the sysop's terminal to the door's keys.
//
// The terminal sends UTF-8 text, escape sequences for the cursor and
// function keys, and ESC before a key pressed with Alt.  A read may end in
// the middle of any of them, so the decoder keeps the unfinished part until
// more comes; a lone ESC is told apart from the start of a sequence by a
// short timer that runs from the last byte received.
//
// Keys come out as the BIOS would have given them: one CP437 character for
// an ordinary key (Backspace as 8, whatever the terminal sends for it);
// character 0 and the PC scan code for a cursor or function key; an Alt
// chord with `alt` set and the scan code of the key.  Sequences we do not
// know are dropped, never delivered as letters.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vorda {

class KeyDecoder {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kEscapeWait{50};

  // Bytes read from the terminal at `now`.
  void feed(std::string_view bytes, Time now);
  // Settles an unfinished sequence whose timer has run out by `now`: a lone
  // ESC becomes the Escape key, ESC and one character an Alt chord, and
  // anything else unfinished is dropped.
  void expire(Time now);
  // When expire() will next have something to settle, if ever.
  std::optional<Time> deadline() const { return deadline_; }

  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  const ConsoleKey* peek() const { return keys_.empty() ? nullptr : &keys_.front(); }
  std::optional<ConsoleKey> take();
  void clear();

 private:
  // Decodes from the front of pending_ as far as it is complete; false when
  // the front is an unfinished sequence that needs more bytes.
  bool decodeOne();
  // What a CSI or SS3 sequence came to: unfinished (more bytes are
  // needed), complete (`length` is the bytes it takes), or broken (`length`
  // is the bytes before the one that broke it, which are dropped; that byte
  // is then decoded on its own).
  struct SequenceEnd {
    enum class Kind : uint8_t { Unfinished, Complete, Broken };
    Kind kind = Kind::Unfinished;
    size_t length = 0;
  };
  // The sequence starting at pending_[at] ('[' or 'O' after ESC).
  SequenceEnd decodeSequence(size_t at, bool alt);
  void pushAlt(unsigned char c);
  void pushExtended(unsigned char scan, bool alt);

  std::string pending_;
  std::optional<Time> deadline_;
  std::deque<ConsoleKey> keys_;
};

}  // namespace vorda
