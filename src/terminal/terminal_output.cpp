// The output pipeline: every text goes once to the caller's line and once
// through the local screen emulator, then the caller's clock is checked.
// Colour changes and cursor moves are texts in the caller's emulation and
// travel the same road, so the local screen interprets exactly what the
// caller's terminal receives.

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "terminal/terminal.h"

namespace vorda {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEraseBack = "\b \b";
constexpr std::string_view kFormFeed = "\f";
constexpr std::string_view kBell = "\a";
constexpr std::string_view kAnsiReset = "\x1b[0m";
constexpr std::string_view kAnsiBold = "\x1b[1m";
constexpr std::string_view kAnsiClear = "\x1b[0m\x1b[2J";

// ANSI colour strings by PC colour 0..7 (the PC and ANSI orders differ),
// each five bytes; held as the bytes themselves, so that no table of
// pointers needs relocating at start.
constexpr char kAnsiForeground[8][6] = {"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m",
                                                 "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m"};
constexpr char kAnsiBackground[8][6] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                                 "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};

constexpr char kAvatarLead = 22;
constexpr char kAvatarSetAttribute = 1;
constexpr char kAvatarGoto = 8;

// The background digit of a colour code: "0".."9", anything else 0.
int codeBackground(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// The foreground digit of a colour code: hexadecimal, upper case as the
// door's texts write it ("A" = 10 .. "F" = 15); lower case is taken the
// same way, and any other character gives 0, so a stray character never
// produces a colour outside 0..15.
int codeForeground(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// ANSI and AVATAR move the cursor with a command; plain text (and a
// negative code) only with line ends and blanks.
bool movesByCommand(Emulation e) { return e == Emulation::Ansi || e == Emulation::Avatar; }

// A number's decimal digits at `out` (NumberText's), the end; a row or
// column of the screen is one or two digits.
constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> digits{};
  for (int n = 0; n < 100; ++n) {
    digits[size_t(2 * n)] = char('0' + n / 10);
    digits[size_t(2 * n + 1)] = char('0' + n % 10);
  }
  return digits;
}();

char* putNumber(char* out, int n) {
  if (n >= 10 && n < 100) {
    std::memcpy(out, kTwoDigits.data() + 2 * n, 2);
    return out + 2;
  }
  if (n >= 0 && n < 10) {
    *out++ = char('0' + n);
    return out;
  }
  return std::to_chars(out, out + 11, n).ptr;
}

// The AVATAR colour change from `current` to fg on bg at `out` (nothing
// when the colour stays), the end of it.
char* putAvatarColorChange(char* out, int current, int fg, int bg) {
  const int a = (bg * 16 + fg) & 255;
  if (a == current) return out;
  *out++ = kAvatarLead;
  *out++ = kAvatarSetAttribute;
  *out++ = char(a);
  return out;
}

// The bytes PrintCoded may make for a text: its colour change and cursor
// move, and the text with each code of four characters made into a colour
// change of at most fourteen bytes.
size_t mostMade(std::string_view text) { return kMostColorChange + Terminal::kMostGoto + 4 * text.size(); }

// Copies the bytes from `from` on to `out` up to the first "@" or byte
// below 28 (every byte from 28 on is a plain character), or to `end`;
// where it stopped.  `out` moves past the copy and needs room for 16 bytes
// more than that.
const char* copyPlain(const char* from, const char* end, char*& out) {
  const char* p = from;
  char* o = out;
#if defined(__SSE2__)
  // Sixteen at a time: each block is copied whole, and the copy ends at the
  // first byte in it that is "@" or below 28.
  const __m128i controls = _mm_set1_epi8(27);
  const __m128i codes = _mm_set1_epi8('@');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
    const int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, codes), _mm_cmpeq_epi8(_mm_min_epu8(bytes, controls), bytes)));
    if (found != 0) {
      const int n = __builtin_ctz(unsigned(found));
      out = o + n;
      return p + n;
    }
    p += 16;
    o += 16;
  }
  // The last few in one block that ends with the text, when it has sixteen
  // from `from` on: the bytes it has copied already are copied again as
  // they are.
  if (p < end && end - from >= 16) {
    const char* const q = end - 16;
    const int done = int(p - q);
    o -= done;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
    const int found = _mm_movemask_epi8(
                          _mm_or_si128(_mm_cmpeq_epi8(bytes, codes), _mm_cmpeq_epi8(_mm_min_epu8(bytes, controls), bytes))) &
                      ~((1 << done) - 1);
    const int n = found != 0 ? __builtin_ctz(unsigned(found)) : 16;
    out = o + n;
    return q + n;
  }
#endif
  // The last few one by one.
  while (p < end && *p != '@' && uint8_t(*p) >= 28) *o++ = *p++;
  out = o;
  return p;
}

// PutAnsiColorChange, inlined where every text of a screen makes one.
[[gnu::always_inline]] inline char* putAnsiColorChange(char* out, uint8_t& attribute, int fg, int bg) {
  // Each piece has a fixed length: the bold and the reset four bytes, a
  // foreground or background five.
  auto put = [&out](std::string_view piece, size_t length) {
    std::memcpy(out, piece.data(), length);
    out += length;
  };
  uint8_t a = attribute;
  const int cf = a % 16;
  int cb = a / 16;
  if (fg != cf) {
    if (cf <= 7 && fg > 7) {
      put(kAnsiBold, 4);
      a |= 0x08;
    } else if (cf > 7 && fg <= 7) {
      put(kAnsiReset, 4);
      a = 7;
      cb = 0;  // the reset also cleared the caller's background
    }
    put({kAnsiForeground[fg & 7], 5}, 5);
    a = uint8_t((a & ~0x07) | (fg & 7));
  }
  if (bg != cb) {
    put({kAnsiBackground[bg & 7], 5}, 5);
    a = uint8_t((a & ~0x70) | ((bg & 7) << 4));
  }
  attribute = a;
  return out;
}

// PrintCoded hands a screen's bytes on whenever this many are made, so its
// buffer stays small however large the screen.
constexpr size_t kHandedOnAt = 1024;
// The kit's buffer is made, at its first use, for the most a screen's texts
// take in it (they are handed on from 1 KB, and a text takes at most four
// times its length): grown to it by doubling, it would leave each smaller
// buffer behind as a hole in the heap.
constexpr size_t kPrintBufferRoom = 2048;

}  // namespace

char* PutAnsiColorChange(char* out, uint8_t& attribute, int fg, int bg) {
  return putAnsiColorChange(out, attribute, fg, bg);
}

void AppendAnsiColorChange(std::string& seq, int current, int fg, int bg) {
  char change[kMostColorChange];
  uint8_t attribute = uint8_t(current);
  seq.append(change, size_t(PutAnsiColorChange(change, attribute, fg, bg) - change));
}

std::string AnsiFromColorCodes(std::string_view text, int& attribute) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '@') {
      out += text[i++];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == 'X') {
      if (i + 3 >= text.size()) break;  // cut short: dropped whole, as PrintCoded does
      const int fg = codeForeground(text[i + 3]), bg = codeBackground(text[i + 2]);
      AppendAnsiColorChange(out, attribute, fg, bg);
      attribute = (bg & 7) * 16 + fg;  // what the caller's terminal now shows
      i += 4;
    } else {
      ++i;
    }
  }
  return out;
}

Terminal::Terminal(Platform& platform) : Terminal(platform, KitSettings{}) {}

Terminal::Terminal(Platform& platform, KitSettings settings)
    : platform_(platform), settings_(std::move(settings)), screen_(video_) {
  screen_.settleAlsoOnLook(&statusBar_);
}

Terminal::~Terminal() {
  try {
    Flush();
  } catch (...) {
    // Leaving anyway; a line that cannot take the last bytes is gone.
  }
}

void Terminal::SendGathered() { platform_.line.flush(); }

// The caller's bytes leave first; the local screen is drawn after them, and
// only for a console that shows it.  It ends the pass's clock reading: what
// follows may wait.
void Terminal::Flush() {
  platform_.clock.endPass();
  SendGathered();
  if (!platform_.console.drawsScreen()) return;
  SettleVideo();
  platform_.console.present(video_);
}

void Terminal::SendTextNoClock(std::string_view text) {
  if (lineInUse_ && !text.empty()) platform_.line.send(text);
  screen_.renderLater(text);
}

void Terminal::SendText(std::string_view text) {
  SendTextNoClock(text);
  ClockCheck(ClockForm::Refresh);
}

void Terminal::SendLine(std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  SendText(line);
}

void Terminal::SendNewLines(int count) {
  for (int i = 0; i < count; ++i) SendText(kLineEnd);
}

void Terminal::EraseBack(int count) {
  for (int i = 0; i < count; ++i) SendText(kEraseBack);
}

void Terminal::ClearScreen() {
  const bool ansi = settings_.emulation == Emulation::Ansi;
  SendRemote(ansi ? kAnsiClear : kFormFeed);
  screen_.clearLater(ansi);
  ClockCheck(ClockForm::Refresh);
  ClockCheck(ClockForm::Refresh);
  ClockCheck(ClockForm::Redraw);
}

std::string Terminal::ColorSequence(PcColor fg, PcColor bg) const {
  std::string seq;
  AppendColorSequence(seq, CurrentAttribute(), int(fg), int(bg));
  return seq;
}

void Terminal::AppendColorSequence(std::string& out, int current, int fg, int bg) const {
  if (settings_.emulation == Emulation::Plain) return;
  if (settings_.emulation == Emulation::Avatar) {
    char change[3];
    out.append(change, size_t(putAvatarColorChange(change, current, fg, bg) - change));
    return;
  }
  AppendAnsiColorChange(out, current, fg, bg);
}

void Terminal::SetColor(PcColor fg, PcColor bg) { SendText(ColorSequence(fg, bg)); }

char* Terminal::PutGoto(char* out, int row, int col) const {
  if (settings_.emulation == Emulation::Avatar) {
    *out++ = kAvatarLead;
    *out++ = kAvatarGoto;
    *out++ = char(row);
    *out++ = char(col);
    return out;
  }
  *out++ = '\x1b';
  *out++ = '[';
  out = putNumber(out, row);
  *out++ = ';';
  out = putNumber(out, col);
  *out++ = 'H';
  return out;
}

void Terminal::AppendGoto(std::string& out, int row, int col) const {
  char move[kMostGoto];
  out.append(move, size_t(PutGoto(move, row, col) - move));
}

void Terminal::GotoRowCol(int row, int col) {
  if (movesByCommand(settings_.emulation)) {
    std::string move;
    AppendGoto(move, row, col);
    SendText(move);
    return;
  }
  // Plain text can only move down and right.
  SendNewLines(row - screen_.row());
  const int blanks = col - screen_.col() + 1;
  if (blanks > 0) SendText(std::string(size_t(blanks), ' '));
}

void Terminal::RingBell() { SendRemote(kBell); }

void Terminal::SendRemote(std::string_view text) {
  if (lineInUse_ && !text.empty()) platform_.line.send(text);
}

void Terminal::ShowLocal(std::string_view text) { screen_.renderLater(text); }

std::string Terminal::NumberText(long value) { return std::to_string(value); }

bool Terminal::MayTakeWhole() const { return movesByCommand(settings_.emulation) && screen_.betweenSequences(); }

// A text goes whole (with its colour change and cursor move, in one send
// and one text for the local screen) when its cursor move is a command and
// the text itself leaves the colour alone; the others go piece by piece.
void Terminal::PrintCoded(std::string_view text, int row, int col, PcColor fg, PcColor bg) {
  const CodedText one{text, row, col, fg, bg};
  std::optional<CallerClock::Finding> finding;
  if (MayTakeWhole() && PrintCodedWhole({&one, 1}, finding, nullptr) == 1) return;
  PrintCodedPieceByPiece(text, row, col, fg, bg, finding);
}

void Terminal::PrintCodedScreen(std::span<const CodedText> texts) { PrintCodedTexts(texts, std::nullopt, nullptr); }

void Terminal::PrintCodedTexts(std::span<const CodedText> texts, std::optional<CallerClock::Finding> finding,
                               MadeScreen* made) {
  for (size_t i = 0; i < texts.size();) {
    const CodedText& t = texts[i];
    // Only a screen made whole in one run, from its first text on, is
    // kept.
    const size_t whole = MayTakeWhole() ? PrintCodedWhole(texts.subspan(i), finding, i == 0 ? made : nullptr) : 0;
    if (whole > 0) {
      i += whole;
    } else {
      PrintCodedPieceByPiece(t.text, t.row, t.col, t.fg, t.bg, finding);
      ++i;
    }
    finding.reset();
  }
}

// A screen kept is sent as PrintCodedWhole sent it, to the caller and to
// the local screen, which needs the same state as then (its texts kept, or
// its parser between sequences) to take it the same way.  It goes as one
// text: PrintCodedWhole handed it on in pieces, each whole in its
// sequences, which the line and the local screen take one after another as
// they take them together.
bool Terminal::SentAsMade(MadeScreen& made, std::optional<CallerClock::Finding>& finding) {
  if (!made.made_ || made.bytes_.empty() || made.start_ != starts_ || made.from_ != CurrentAttribute() ||
      !MayTakeWhole())
    return false;
  finding = clock_.Check(ClockForm::Refresh, clock_.Bios());
  if (*finding != CallerClock::Finding::Nothing) return false;
  const uint64_t bottomRow = video_.bottomRowWrites();
  // Written from where they stand, with what is queued around them.
  if (lineInUse_) {
    platform_.line.sendHeld(made.bytes_);
    made.heldBy_ = &platform_.line;
  }
  screen_.keepView(made.bytes_, made.attributeAfter_, made.avatarCodes_, &made.shownBy_);
  if (video_.bottomRowWrites() != bottomRow) ClockCheck(ClockForm::Refresh);
  return true;
}

// PrintCoded's clock check comes after its colour change, as SetColor's
// would.  A check that finds nothing to act on (the time field alone may
// change, on the status bar) may as well come first, so that the colour
// change, the cursor move and the text leave in one send; when it finds the
// time warning or the end of the time, the colour change goes out before
// the kit acts on it.  No check runs between the pieces, nor between the
// texts of one screen: nothing in between waits, so each would find the
// same tick and nothing changed, unless the texts wrote the bottom row (a
// window that covers it), which one check repairs.
//
// The first text is looked at as it is made, like the others: only a
// finding to act on (which sends its colour change first) or a screen to
// keep has it looked at before anything is done.
size_t Terminal::PrintCodedWhole(std::span<const CodedText> texts, std::optional<CallerClock::Finding>& found,
                                 MadeScreen* kept) {
  if (!found) found = clock_.Check(ClockForm::Refresh, clock_.Bios());
  const CallerClock::Finding finding = *found;
  if ((finding != CallerClock::Finding::Nothing || kept) && !screen_.keepsColour(texts[0].text)) return 0;
  uint8_t attribute = uint8_t(CurrentAttribute());
  // A screen is kept only when what it sends does not depend on the clock.
  if (finding != CallerClock::Finding::Nothing) kept = nullptr;
  // The first time, only the bytes' number is kept: the next time they
  // are kept in a buffer made for them, which never grows.
  bool keeping = kept != nullptr && kept->size_ != 0;
  if (kept) {
    // Its bytes change: the line and the local screen must not hold them
    // as they stood.
    platform_.line.releaseHeldIn(std::string_view(kept->bytes_.data(), kept->bytes_.capacity()));
    if (kept->shownBy_) kept->shownBy_->releaseViews();
    kept->made_ = false;
    kept->bytes_.clear();
    kept->bytes_.reserve(kept->size_);
    kept->avatarCodes_ = false;
    kept->from_ = attribute;
    kept->start_ = starts_;
  }
  size_t total = 0;
  const bool ansi = settings_.emulation == Emulation::Ansi;
  const bool avatar = settings_.emulation == Emulation::Avatar;
  // The bytes are made where the local screen keeps them, when it keeps
  // them (the line then holds them there until it writes them): a screen's
  // bytes take no room of their own.  Otherwise, and for a text too long
  // to be kept, they are made in the kit's own buffer, taken for the time (a
  // text sent meanwhile would find it empty), whose size is the most it has
  // held.  `made` bytes from `base` on are the screen's so far.
  bool inPlace = finding == CallerClock::Finding::Nothing && screen_.makesKept();
  std::string out = std::move(printBuffer_);
  char* base = inPlace ? screen_.makingAt() : nullptr;
  size_t made = 0;
  auto handOn = [&]() __attribute__((always_inline)) {
    const std::string_view bytes(base, made);
    if (inPlace) {
      screen_.keepMade(made, attribute, avatar);
      if (lineInUse_) {
        platform_.line.sendHeld(bytes);
        screen_.heldBy(&platform_.line);
      }
    } else {
      SendRemote(bytes);
      // AVATAR's lead byte stands in no text that goes whole: only its
      // colour changes and cursor moves bring it.
      screen_.keep(bytes, attribute, avatar);
    }
    total += bytes.size();
    // Bytes that do not fit (made from another colour) are not kept; their
    // number is, for the next time.
    keeping = keeping && total <= kept->size_;
    if (keeping) {
      kept->bytes_.append(bytes);
      kept->attributeAfter_ = attribute;
      kept->avatarCodes_ = avatar;
    }
    made = 0;
    if (inPlace) base = screen_.makingAt();
  };
  auto room = [&](size_t most) {
    if (inPlace && screen_.roomLeft() < made + most) {
      // What is made so far is kept first; the room is then found after
      // it, or the rest is made in the kit's buffer.
      if (made > 0) handOn();
      if (screen_.roomToKeep(most)) {
        base = screen_.makingAt();
      } else {
        inPlace = false;
      }
    }
    if (inPlace) return base + made;
    if (out.capacity() < kPrintBufferRoom) out.reserve(kPrintBufferRoom);
    if (out.size() < made + most) out.resize(made + most);
    base = out.data();
    return base + made;
  };
  auto colour = [&](char* p, int f, int b) {
    if (ansi) return putAnsiColorChange(p, attribute, f, b);
    // AVATAR: the colour the local screen takes from the command, if any.
    char* const from = p;
    p = putAvatarColorChange(p, attribute, f, b);
    if (p != from) attribute = screen_.colourAfter(std::string_view(from, size_t(p - from)), attribute);
    return p;
  };
  const uint64_t bottomRow = video_.bottomRowWrites();
  size_t k = 0;
  for (; k < texts.size(); ++k) {
    const CodedText& t = texts[k];
    char* p = room(mostMade(t.text));
    const uint8_t attributeBefore = attribute;
    p = colour(p, int(t.fg), int(t.bg));
    if (k == 0 && finding != CallerClock::Finding::Nothing) {
      SendTextNoClock(std::string_view(base, size_t(p - base)));
      ActOn(finding);
      attribute = uint8_t(CurrentAttribute());
      p = base;
    }
    p = PutGoto(p, t.row, t.col);
    // The text between codes goes out as it stands; a text that may change
    // the colour itself ends the run, and goes piece by piece.
    const char* s = t.text.data();
    const char* const end = s + t.text.size();
    while (s < end) {
      s = copyPlain(s, end, p);
      if (s == end) break;
      if (*s != '@') {
        // A byte below 28: one that keeps the colour goes as it stands.
        if (!LocalScreen::keepsColourBelow28(uint8_t(*s))) break;
        *p++ = *s++;
        continue;
      }
      if (end - s > 1 && s[1] == 'X') {
        // A code cut short by the end of the text is dropped whole.
        if (end - s < 4) {
          s = end;
          break;
        }
        p = colour(p, codeForeground(s[3]), codeBackground(s[2]));
        s += 4;
      } else {
        ++s;  // the "@" is dropped; what follows is scanned normally
      }
    }
    if (s != end) {
      attribute = attributeBefore;
      break;
    }
    made = size_t(p - base);
    if (made >= kHandedOnAt) handOn();
  }
  if (made > 0) handOn();
  if (kept && k == texts.size()) {
    kept->made_ = keeping && total == kept->size_;
    if (!kept->made_) kept->size_ = total;
  }
  printBuffer_ = std::move(out);
  if (video_.bottomRowWrites() != bottomRow) ClockCheck(ClockForm::Refresh);
  return k;
}

// The same for plain text, whose cursor moves depend on where the text
// before them left the cursor, and for a text that may change the colour
// itself: the local screen takes each piece in turn, as it would from
// separate sends, and the colour changes are worked out from the colour the
// pieces before them left.
void Terminal::PrintCodedPieceByPiece(std::string_view text, int row, int col, PcColor fg, PcColor bg,
                                      std::optional<CallerClock::Finding> finding) {
  // SetColor's, with its clock check's finding when that was made.
  SendTextNoClock(ColorSequence(fg, bg));
  if (finding)
    ActOn(*finding);
  else
    ClockCheck(ClockForm::Refresh);
  const uint64_t bottomRow = video_.bottomRowWrites();
  std::string out;
  out.reserve(text.size() + 64);
  auto piece = [&](size_t from) {
    if (out.size() > from) screen_.renderLater(std::string_view(out).substr(from));
  };
  if (movesByCommand(settings_.emulation)) {
    AppendGoto(out, row, col);
    piece(0);
  } else {
    // Plain text can only move down and right.
    for (int i = screen_.row(); i < row; ++i) {
      out += kLineEnd;
      piece(out.size() - kLineEnd.size());
    }
    const int blanks = col - screen_.col() + 1;
    if (blanks > 0) {
      out.append(size_t(blanks), ' ');
      piece(out.size() - size_t(blanks));
    }
  }
  size_t i = 0;
  while (i < text.size()) {
    size_t at = text.find('@', i);
    if (at == std::string_view::npos) at = text.size();
    if (at > i) {
      const size_t from = out.size();
      out.append(text.substr(i, at - i));
      piece(from);
    }
    if (at == text.size()) break;
    i = at;
    if (i + 1 < text.size() && text[i + 1] == 'X') {
      if (i + 3 >= text.size()) break;
      const size_t from = out.size();
      AppendColorSequence(out, CurrentAttribute(), codeForeground(text[i + 3]), codeBackground(text[i + 2]));
      piece(from);
      i += 4;
    } else {
      ++i;
    }
  }
  SendRemote(out);
  if (video_.bottomRowWrites() != bottomRow) ClockCheck(ClockForm::Refresh);
}

void Terminal::LocalBell() { platform_.console.bell(); }

void Terminal::SysopNote(std::string_view message) {
  StatusMessage(message);
  platform_.console.note(message);
}

}  // namespace vorda
