#include "platform/real_key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/cp437.h"

namespace vorda {

namespace {

constexpr unsigned char kEsc = 0x1B;

// The cursor and function keys, and their PC scan codes plain, with Shift,
// with Ctrl and with Alt.
enum Ext : uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab, kExtCount, kNoExt = 0xFF
};

struct Scans {
  uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<Scans, kExtCount> kScans = {{
    {72, 72, 141, 152},   // Up
    {80, 80, 145, 160},   // Down
    {77, 77, 116, 157},   // Right
    {75, 75, 115, 155},   // Left
    {71, 71, 119, 151},   // Home
    {79, 79, 117, 159},   // End
    {82, 82, 146, 162},   // Ins
    {83, 83, 147, 163},   // Del
    {73, 73, 132, 153},   // PgUp
    {81, 81, 118, 161},   // PgDn
    {59, 84, 94, 104},    // F1
    {60, 85, 95, 105},    // F2
    {61, 86, 96, 106},    // F3
    {62, 87, 97, 107},    // F4
    {63, 88, 98, 108},    // F5
    {64, 89, 99, 109},    // F6
    {65, 90, 100, 110},   // F7
    {66, 91, 101, 111},   // F8
    {67, 92, 102, 112},   // F9
    {68, 93, 103, 113},   // F10
    {133, 135, 137, 139}, // F11
    {134, 136, 138, 140}, // F12
    {15, 15, 15, 15},     // Shift-Tab
}};

// CSI <n> ~ (and rxvt's CSI <n> ^ for Ctrl).
Ext tildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return kNoExt;
  }
}

// The final byte of CSI A..D, H, F, P..S, Z, and of SS3 A..D, H, F, P..S.
Ext finalKey(unsigned char f) {
  switch (f) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    case 'Z': return kBackTab;
    default: return kNoExt;
  }
}

// The keypad in application mode sends SS3 and a letter for its keys.
char keypadChar(unsigned char f) {
  if (f >= 'p' && f <= 'y') return char('0' + (f - 'p'));
  switch (f) {
    case 'M': return '\r';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return 0;
  }
}

// The PC scan code of a key pressed with Alt, by the character the terminal
// sends after ESC; Shift changes the character but not the key.
uint8_t altScan(unsigned char c) {
  static const std::array<uint8_t, 128> table = [] {
    std::array<uint8_t, 128> t{};
    auto row = [&t](const char* keys, int first) {
      for (int i = 0; keys[i]; ++i) t[uint8_t(keys[i])] = uint8_t(first + i);
    };
    row("1234567890-=", 120);
    row("qwertyuiop[]", 16);
    row("asdfghjkl;'`", 30);
    row("\\zxcvbnm,./", 43);
    row("!@#$%^&*()_+", 120);
    row("QWERTYUIOP{}", 16);
    row("ASDFGHJKL:\"~", 30);
    row("|ZXCVBNM<>?", 43);
    t[' '] = 57;
    t[0x7F] = 14;  // Backspace
    t[0x08] = 14;
    t['\r'] = 28;
    t['\t'] = 165;
    return t;
  }();
  return c < 128 ? table[c] : 0;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Time now) {
  pending_.append(bytes);
  while (!pending_.empty() && decodeOne()) {
  }
  if (pending_.empty()) deadline_.reset();
  else deadline_ = now + kEscapeWait;
}

void KeyDecoder::expire(Time now) {
  if (!deadline_ || now < *deadline_) return;
  deadline_.reset();
  std::string rest;
  rest.swap(pending_);
  if (rest.empty() || uint8_t(rest[0]) != kEsc) return;  // a torn UTF-8 character
  if (rest.size() == 1) {
    keys_.push_back(ConsoleKey{"\x1b"});
  } else if (rest.size() == 2 && uint8_t(rest[1]) == kEsc) {
    keys_.push_back(ConsoleKey{"\x1b"});
    keys_.push_back(ConsoleKey{"\x1b"});
  } else if (rest.size() == 2) {
    pushAlt(uint8_t(rest[1]));  // ESC [ and ESC O alone: Alt-[ and Alt-O
  } else if (rest.size() == 3 && uint8_t(rest[1]) == kEsc) {
    keys_.push_back(ConsoleKey{"\x1b"});
    pushAlt(uint8_t(rest[2]));
  }
  // A longer unfinished sequence is line noise: dropped.
}

std::optional<ConsoleKey> KeyDecoder::take() {
  if (keys_.empty()) return std::nullopt;
  ConsoleKey k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void KeyDecoder::clear() {
  keys_.clear();
  pending_.clear();
  deadline_.reset();
}

void KeyDecoder::pushAlt(unsigned char c) {
  uint8_t scan = altScan(c);
  keys_.push_back(ConsoleKey{std::string{'\0', char(scan)}, true, scan});
}

void KeyDecoder::pushExtended(unsigned char scan, bool alt) {
  keys_.push_back(ConsoleKey{std::string{'\0', char(scan)}, alt, alt ? scan : uint8_t(0)});
}

bool KeyDecoder::decodeOne() {
  const size_t size = pending_.size();
  const unsigned char b = uint8_t(pending_[0]);

  if (b == kEsc) {
    if (size < 2) return false;
    const unsigned char c = uint8_t(pending_[1]);
    size_t prefix = 1;
    bool alt = false;
    if (c == kEsc) {
      // ESC ESC [ ... is a sequence pressed with Alt; otherwise the first
      // ESC is the Escape key and the second starts afresh.
      if (size < 3) return false;
      const unsigned char d = uint8_t(pending_[2]);
      if (d != '[' && d != 'O') {
        keys_.push_back(ConsoleKey{"\x1b"});
        pending_.erase(0, 1);
        return true;
      }
      prefix = 2;
      alt = true;
    } else if (c != '[' && c != 'O') {
      if (altScan(c)) {
        pushAlt(c);
        pending_.erase(0, 2);
      } else {
        keys_.push_back(ConsoleKey{"\x1b"});
        pending_.erase(0, 1);
      }
      return true;
    }
    const SequenceEnd end = decodeSequence(prefix, alt);
    if (end.kind == SequenceEnd::Kind::Unfinished) return false;
    // Complete or broken alike: what it took goes (a broken one keeps the
    // byte that broke it).
    pending_.erase(0, prefix + end.length);
    return true;
  }

  if (b < 0x80) {
    keys_.push_back(ConsoleKey{std::string(1, b == 0x7F ? '\b' : char(b))});
    pending_.erase(0, 1);
    return true;
  }

  // UTF-8.
  size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0) {
    pending_.erase(0, 1);
    return true;
  }
  for (size_t k = 1; k < len && k < size; ++k) {
    if (!isContinuation(uint8_t(pending_[k]))) {
      pending_.erase(0, k);
      return true;
    }
  }
  if (size < len) return false;
  char32_t cp = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(pending_[k]) & 0x3F);
  pending_.erase(0, len);
  if (auto ch = cp437FromUnicode(cp)) keys_.push_back(ConsoleKey{std::string(1, char(*ch))});
  return true;
}

KeyDecoder::SequenceEnd KeyDecoder::decodeSequence(size_t at, bool alt) {
  using Kind = SequenceEnd::Kind;
  auto complete = [](size_t length) { return SequenceEnd{Kind::Complete, length}; };
  auto broken = [](size_t length) { return SequenceEnd{Kind::Broken, length}; };
  const SequenceEnd unfinished{};
  const size_t size = pending_.size();
  const unsigned char intro = uint8_t(pending_[at]);
  size_t i = at + 1;
  constexpr size_t kMaxLength = 32;

  auto emit = [&](Ext key, int modifier) {
    if (key == kNoExt) return;
    int bits = modifier > 1 ? modifier - 1 : 0;
    const Scans& s = kScans[key];
    if (alt || (bits & 2)) pushExtended(s.alt, true);
    else if (bits & 4) pushExtended(s.ctrl, false);
    else if (bits & 1) pushExtended(s.shift, false);
    else pushExtended(s.plain, false);
  };

  if (intro == 'O') {
    // SS3, with an optional modifier digit some terminals put before the final.
    int modifier = 1;
    while (i < size && pending_[i] >= '0' && pending_[i] <= '9') {
      modifier = (pending_[i] - '0');
      if (i - at > 3) return broken(i - at);
      ++i;
    }
    if (i >= size) return unfinished;
    const unsigned char f = uint8_t(pending_[i]);
    if (Ext key = finalKey(f); key != kNoExt && key != kBackTab) {
      emit(key, modifier);
      return complete(i - at + 1);
    }
    if (char k = keypadChar(f); k && i == at + 1) {
      keys_.push_back(ConsoleKey{std::string(1, k)});
      return complete(i - at + 1);
    }
    if (i == at + 1) {
      // Alt-O followed by an ordinary key.
      pushAlt('O');
      return complete(1);
    }
    return broken(i - at);
  }

  // CSI.  The Linux console sends ESC [ [ A .. E for F1 .. F5.
  if (i < size && pending_[i] == '[') {
    if (i + 1 >= size) return unfinished;
    unsigned char f = uint8_t(pending_[i + 1]);
    if (f >= 'A' && f <= 'E') emit(Ext(kF1 + (f - 'A')), 1);
    return complete(i + 2 - at);
  }
  // The key and its modifier; a key sends no more, and further parameters
  // are read past without being kept.  Checked access: a wrong bound here
  // must fail loudly, never write beyond the two.
  std::array<int, 2> params = {-1, -1};
  size_t count = 0;
  while (i < size) {
    const unsigned char p = uint8_t(pending_[i]);
    if (p >= '0' && p <= '9') {
      if (count < params.size()) {
        int& param = params.at(count);
        param = std::min(999, (param < 0 ? 0 : param) * 10 + (p - '0'));
      }
    } else if (p == ';') {
      ++count;
    } else if (p >= 0x20 && p <= 0x3F) {
      // other parameter and intermediate bytes: allowed, not used
    } else {
      break;
    }
    if (i - at >= kMaxLength) return broken(i - at);
    ++i;
  }
  if (i >= size) return unfinished;
  const unsigned char f = uint8_t(pending_[i]);
  if (f < 0x40 || f > 0x7E) return broken(i - at);
  const int first = params[0] < 0 ? 1 : params[0];
  const int modifier = params[1] < 0 ? 1 : params[1];
  if (f == '~') emit(tildeKey(first), modifier);
  else if (f == '^') emit(tildeKey(first), 5);
  else emit(finalKey(f), modifier);
  return complete(i - at + 1);
}

}  // namespace vorda
