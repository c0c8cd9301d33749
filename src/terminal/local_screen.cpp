#include "terminal/local_screen.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorda {

namespace {

using State = ScreenParser::State;
using Action = ScreenParser::Action;

constexpr uint8_t kEsc = 27;
// The AVATAR command that 25 alone starts (22 then 25 is the repeat pattern).
constexpr uint8_t kRepeatChar = 0xFF;

// One row of a state's transitions: bytes first..last run the action, and
// the parser goes to `next` unless the action sends it elsewhere.  Within a
// state the first matching row wins.
struct Row {
  uint8_t first, last;
  Action action;
  State next;
};

constexpr Row kGround[] = {
    {8, 10, Action::Control, State::Ground},  // backspace, tab, line feed
    {12, 13, Action::Control, State::Ground},  // form feed, carriage return
    {22, 22, Action::AvatarStart, State::AvatarCode},
    {25, 25, Action::RepeatCharStart, State::AvatarArgs},
    {kEsc, kEsc, Action::None, State::Escape},
    {0, 255, Action::Print, State::Ground},  // every other byte is a glyph, 0x80..0x9F included
};

constexpr Row kEscape[] = {
    {'[', '[', Action::CsiStart, State::Csi},
    {0, 255, Action::Reground, State::Ground},  // the ESC is dropped, the byte shown
};

constexpr Row kCsi[] = {
    {'0', '9', Action::Digit, State::Csi},
    {';', ';', Action::Separator, State::Csi},
    {'A', 'D', Action::CsiFinal, State::Ground},
    {'H', 'H', Action::CsiFinal, State::Ground},
    {'f', 'f', Action::CsiFinal, State::Ground},
    {'m', 'm', Action::CsiFinal, State::Ground},
    {'J', 'K', Action::CsiSimple, State::Ground},
    {'s', 's', Action::CsiSimple, State::Ground},
    {'u', 'u', Action::CsiSimple, State::Ground},
    {'n', 'n', Action::None, State::Ground},
    {'M', 'M', Action::None, State::MusicStart},
    {0, 255, Action::Reground, State::Ground},
};

constexpr Row kMusicStart[] = {
    {'F', 'F', Action::None, State::Music},
    {0, 255, Action::Reground, State::Ground},
};

constexpr Row kMusic[] = {
    {14, 14, Action::None, State::Ground},
    {kEsc, kEsc, Action::None, State::Escape},
    {0, 255, Action::None, State::Music},  // the tune is swallowed
};

constexpr Row kAvatarCode[] = {
    {1, 14, Action::AvatarCode, State::AvatarArgs},
    {25, 25, Action::AvatarCode, State::AvatarArgs},
    {0, 255, Action::Reground, State::Ground},
};

// Arguments are any byte, ESC and 22 included.
constexpr Row kAvatarArgs[] = {
    {0, 255, Action::Collect, State::AvatarArgs},
};

struct Entry {
  Action action = Action::None;
  State next = State::Ground;
};
using Table = std::array<std::array<Entry, 256>, size_t(State::kCount)>;

template <size_t N>
constexpr void fillState(Table& table, State state, const Row (&rows)[N]) {
  auto& entries = table[size_t(state)];
  for (int c = 0; c < 256; ++c)
    for (const Row& row : rows)
      if (c >= row.first && c <= row.last) {
        entries[size_t(c)] = Entry{row.action, row.next};
        break;
      }
}

constexpr Table buildTable() {
  Table table{};
  fillState(table, State::Ground, kGround);
  fillState(table, State::Escape, kEscape);
  fillState(table, State::Csi, kCsi);
  fillState(table, State::MusicStart, kMusicStart);
  fillState(table, State::Music, kMusic);
  fillState(table, State::AvatarCode, kAvatarCode);
  fillState(table, State::AvatarArgs, kAvatarArgs);
  return table;
}

constexpr Table kTable = buildTable();

// Argument bytes of each AVATAR command after 22 (-1: no such command).
// The repeat pattern's 1 is its length byte; the rest follows from it.
constexpr int avatarArgCount(uint8_t command) {
  switch (command) {
    case 1: return 1;
    case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 14: return 0;
    case 8: return 2;
    case 10: case 11: return 5;
    case 12: return 3;
    case 13: return 4;
    case 25: return 1;
    default: return -1;
  }
}

ScreenCommand command(ScreenOp op, std::initializer_list<uint16_t> args = {}) {
  ScreenCommand cmd;
  cmd.op = op;
  for (uint16_t a : args) cmd.args[size_t(cmd.argc++)] = a;
  return cmd;
}

// ANSI colour index 0..7 to PC colour.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// ---- Parser ------------------------------------------------------------------

void ScreenParser::reset() {
  state_ = State::Ground;
  paramCount_ = 0;
  number_ = 0;
  digitSeen_ = false;
  avatarCommand_ = 0;
  awaited_ = 0;
  avatarArgs_.clear();
  patternDepth_ = 0;
  patternBudget_ = 0;
  patternCut_ = false;
}

bool ScreenParser::printsInGround(uint8_t c) {
  const Entry& entry = kTable[size_t(State::Ground)][c];
  return entry.action == Action::Print && entry.next == State::Ground;
}

void ScreenParser::feed(uint8_t c, ScreenSink& sink) {
  const Entry& entry = kTable[size_t(state_)][c];
  state_ = entry.next;
  run(entry.action, c, sink);
}

void ScreenParser::run(Action action, uint8_t c, ScreenSink& sink) {
  switch (action) {
    case Action::None:
      return;
    case Action::Print:
      sink.execute(command(ScreenOp::Print, {c}));
      return;
    case Action::Control: {
      ScreenOp op = c == 8    ? ScreenOp::Backspace
                    : c == 9  ? ScreenOp::Tab
                    : c == 10 ? ScreenOp::LineFeed
                    : c == 12 ? ScreenOp::FormFeed
                              : ScreenOp::CarriageReturn;
      sink.execute(command(op));
      return;
    }
    case Action::AvatarStart:
      if (!avatar_) state_ = State::Ground;  // dropped: neither shown nor a command
      avatarArgs_.clear();
      return;
    case Action::RepeatCharStart:
      if (!avatar_) {
        state_ = State::Ground;
        return;
      }
      avatarCommand_ = kRepeatChar;
      awaited_ = 2;
      avatarArgs_.clear();
      return;
    case Action::CsiStart:
      params_.fill(1);
      paramCount_ = 0;
      number_ = 0;
      digitSeen_ = false;
      return;
    case Action::Reground:
      state_ = State::Ground;
      feed(c, sink);
      return;
    case Action::Digit:
      if (number_ < 199) {
        number_ = uint16_t(number_ * 10 + (c - '0'));
        digitSeen_ = true;
      } else {  // too long a number: the sequence is abandoned, the digit shown
        state_ = State::Ground;
        feed(c, sink);
      }
      return;
    case Action::Separator:
      storeParam();
      return;
    case Action::CsiFinal: {
      storeParam();
      uint16_t n = params_[0] ? params_[0] : 1;
      switch (c) {
        case 'H':
        case 'f':
          sink.execute(command(ScreenOp::CursorTo, {n, uint16_t(params_[1] ? params_[1] : 1)}));
          return;
        case 'A': sink.execute(command(ScreenOp::CursorUp, {n})); return;
        case 'B': sink.execute(command(ScreenOp::CursorDown, {n})); return;
        case 'C': sink.execute(command(ScreenOp::CursorRight, {n})); return;
        case 'D': sink.execute(command(ScreenOp::CursorLeft, {n})); return;
        default: {  // 'm'
          ScreenCommand cmd = command(ScreenOp::SetGraphics, {0});
          if (paramCount_ > 0) {
            cmd.argc = paramCount_;
            std::copy_n(params_.begin(), paramCount_, cmd.args.begin());
          }
          sink.execute(cmd);
          return;
        }
      }
    }
    case Action::CsiSimple: {
      ScreenOp op = c == 's'   ? ScreenOp::SaveCursor
                    : c == 'u' ? ScreenOp::RestoreCursor
                    : c == 'J' ? ScreenOp::ClearWindow
                               : ScreenOp::ClearToEnd;
      sink.execute(command(op));
      return;
    }
    case Action::AvatarCode: {
      int count = avatarArgCount(c);
      avatarCommand_ = c;
      awaited_ = count;
      if (count == 0) {
        state_ = State::Ground;
        finishAvatar(sink);
      }
      return;
    }
    case Action::Collect:
      avatarArgs_.push_back(char(c));
      if (int(avatarArgs_.size()) < awaited_) return;
      if (avatarCommand_ == 25 && avatarArgs_.size() == 1) {
        awaited_ = 1 + c + 1;  // length, the pattern, the count
        return;
      }
      state_ = State::Ground;
      finishAvatar(sink);
      return;
  }
}

// Ends the number being read: stored when digits were seen and there is a
// free slot.  Extra parameters are dropped, so a long list never turns
// into text.
void ScreenParser::storeParam() {
  if (digitSeen_ && paramCount_ < kMaxParams) params_[size_t(paramCount_++)] = number_;
  number_ = 0;
  digitSeen_ = false;
}

void ScreenParser::finishAvatar(ScreenSink& sink) {
  auto a = [this](int i) { return uint16_t(uint8_t(avatarArgs_[size_t(i)])); };
  switch (avatarCommand_) {
    case 1: sink.execute(command(ScreenOp::SetAttribute, {a(0)})); return;
    case 2: sink.execute(command(ScreenOp::BlinkOn)); return;
    case 3: sink.execute(command(ScreenOp::CursorUp, {1})); return;
    case 4: sink.execute(command(ScreenOp::CursorDown, {1})); return;
    case 5: sink.execute(command(ScreenOp::CursorLeft, {1})); return;
    case 6: sink.execute(command(ScreenOp::CursorRight, {1})); return;
    case 7: sink.execute(command(ScreenOp::ClearToEnd)); return;
    case 8: sink.execute(command(ScreenOp::GotoScreen, {a(0), a(1)})); return;
    case 9: sink.execute(command(ScreenOp::InsertOn)); return;
    case 10:
    case 11:
      sink.execute(command(avatarCommand_ == 10 ? ScreenOp::ScrollAreaUp : ScreenOp::ScrollAreaDown,
                           {a(0), a(1), a(2), a(3), a(4)}));
      return;
    case 12: sink.execute(command(ScreenOp::ClearArea, {a(0), a(1), a(2)})); return;
    case 13: sink.execute(command(ScreenOp::FillArea, {a(0), a(1), a(2), a(3)})); return;
    case 14: sink.execute(command(ScreenOp::DeleteChar)); return;
    case 25: expandPattern(sink); return;
    case kRepeatChar: sink.execute(command(ScreenOp::RepeatChar, {a(0), a(1)})); return;
    default: return;
  }
}

// Renders the collected pattern `count` times through this parser, so a
// pattern may hold any sequence, a repeat pattern included.  Left alone,
// nesting multiplies the output by up to 255 at each level; so the
// outermost command may expand to kMaxPatternOutput bytes in all, and a
// pattern nested deeper than kMaxPatternDepth is dropped.  An expansion cut
// short may stop inside a sequence; that half sequence is dropped, so the
// text that follows is read afresh.
void ScreenParser::expandPattern(ScreenSink& sink) {
  if (patternDepth_ >= kMaxPatternDepth) return;
  std::string pattern = avatarArgs_.substr(1, avatarArgs_.size() - 2);
  int count = uint8_t(avatarArgs_.back());
  bool outermost = patternDepth_ == 0;
  if (outermost) {
    patternBudget_ = kMaxPatternOutput;
    patternCut_ = false;
  }
  {
    struct Depth {
      int& depth;
      explicit Depth(int& d) : depth(d) { ++depth; }
      ~Depth() { --depth; }
    } depth(patternDepth_);
    for (int i = 0; i < count && !patternCut_; ++i)
      for (char b : pattern) {
        if (patternBudget_ <= 0) {
          patternCut_ = true;
          break;
        }
        --patternBudget_;
        feed(uint8_t(b), sink);
      }
  }
  if (outermost && patternCut_) state_ = State::Ground;
}

// ---- Screen ------------------------------------------------------------------

LocalScreen::LocalScreen(VideoBuffer& video) : video_(video) {}

void LocalScreen::reset(int lastTextRow, bool avatarEnabled) {
  attribute_ = 7;
  parser_.reset();
  parser_.setAvatar(avatarEnabled);
  insert_ = false;
  top_ = 1;
  left_ = 1;
  right_ = VideoBuffer::kCols;
  bottom_ = lastTextRow;
  if (!(right_ >= left_ && bottom_ >= top_ && right_ <= VideoBuffer::kCols &&
        bottom_ <= VideoBuffer::kRows)) {
    top_ = 1;
    left_ = 1;
    bottom_ = VideoBuffer::kRows;
    right_ = VideoBuffer::kCols;
  }
  row_ = savedRow_ = top_;
  col_ = savedCol_ = left_;
  syncHardwareCursor();
}

// The bytes that the ground state simply shows, by byte.
constexpr std::array<bool, 256> kPrintsInGround = [] {
  std::array<bool, 256> prints{};
  for (size_t c = 0; c < 256; ++c) {
    const Entry& entry = kTable[size_t(State::Ground)][c];
    prints[c] = entry.action == Action::Print && entry.next == State::Ground;
  }
  return prints;
}();

void LocalScreen::render(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Plain characters between sequences are the bulk of every screen; they
    // go to the cells at once, without the parser, up to the right margin
    // (what put() does for each of them).
    if (!insert_ && parser_.state() == ScreenParser::State::Ground && col_ >= left_ && col_ <= right_ &&
        kPrintsInGround[*p]) {
      const int n = putPlain(p, int(std::min<ptrdiff_t>(right_ - col_ + 1, end - p)));
      p += n;
      col_ += n;
      if (col_ > right_) {
        col_ = left_;
        lineFeed();
      }
      continue;
    }
    if (*p == kEsc && parser_.state() == ScreenParser::State::Ground) {
      if (const size_t n = cursorOrColour(p, end)) {
        p += n;
        continue;
      }
    }
    renderChar(*p++);
  }
  syncHardwareCursor();
}

// ESC [ with numbers and a cursor move or colour change at its end, whole
// in the text, as the parser would carry it out (the colour changes and
// cursor moves of every screen); the bytes it took, or 0 when the sequence
// is anything else, for the parser to read.
size_t LocalScreen::cursorOrColour(const uint8_t* start, const uint8_t* end) {
  const uint8_t* p = start + 1;
  if (p == end || *p++ != '[') return 0;
  ScreenCommand cmd;
  std::array<uint16_t, ScreenParser::kMaxParams> params{};
  int count = 0;
  uint16_t number = 0;
  bool digit = false;
  auto store = [&] {
    if (digit && count < ScreenParser::kMaxParams) params[size_t(count++)] = number;
    number = 0;
    digit = false;
  };
  for (; p < end; ++p) {
    const uint8_t c = *p;
    if (c >= '0' && c <= '9') {
      if (number >= 199) return 0;  // the parser abandons the sequence
      number = uint16_t(number * 10 + (c - '0'));
      digit = true;
      continue;
    }
    if (c == ';') {
      store();
      continue;
    }
    store();
    const uint16_t first = count >= 1 && params[0] ? params[0] : 1;
    switch (c) {
      case 'H':
      case 'f':
        cmd.op = ScreenOp::CursorTo;
        cmd.argc = 2;
        cmd.args[0] = first;
        cmd.args[1] = count >= 2 && params[1] ? params[1] : 1;
        break;
      case 'A': case 'B': case 'C': case 'D':
        cmd.op = c == 'A' ? ScreenOp::CursorUp : c == 'B' ? ScreenOp::CursorDown
                 : c == 'C' ? ScreenOp::CursorRight : ScreenOp::CursorLeft;
        cmd.argc = 1;
        cmd.args[0] = first;
        break;
      case 'm':
        cmd.op = ScreenOp::SetGraphics;
        cmd.argc = count > 0 ? count : 1;
        std::copy_n(params.begin(), count, cmd.args.begin());  // no parameter: 0
        break;
      default:
        return 0;
    }
    execute(cmd);
    return size_t(p + 1 - start);
  }
  return 0;  // cut short by the end of the text: the parser keeps its state
}

// Puts glyphs at the cursor, up to `most` of them, while they are plain
// characters (at least the first is); how many.  The cursor stays.
int LocalScreen::putPlain(const uint8_t* glyphs, int most) {
  static_assert(sizeof(Cell) == 2, "a cell is its character and its attribute");
  Cell* cells = video_.rowCells(row_) + (col_ - 1);
  const uint8_t attribute = attribute_;
  int n = 0;
#if defined(__SSE2__)
  // Sixteen at a time while none is below 28 (every byte from 28 on is a
  // plain character): the bytes interleaved with the attribute are cells.
  const __m128i controls = _mm_set1_epi8(27);
  const __m128i attributes = _mm_set1_epi8(char(attribute));
  while (n + 16 <= most) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + n));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, controls), bytes)) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + n), _mm_unpacklo_epi8(bytes, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + n + 8), _mm_unpackhi_epi8(bytes, attributes));
    n += 16;
  }
#endif
  while (n < most && kPrintsInGround[glyphs[n]]) {
    cells[n] = Cell{glyphs[n], attribute};
    ++n;
  }
  return n;
}

void LocalScreen::renderChar(uint8_t c) { parser_.feed(c, *this); }

void LocalScreen::setCursor(int row, int col) {
  row_ = clampRow(row);
  col_ = clampCol(col);
  syncHardwareCursor();
}

void LocalScreen::clearWindow() {
  blankWindow();
  syncHardwareCursor();
}

void LocalScreen::syncHardwareCursor() {
  video_.cursorRow = row_;
  video_.cursorCol = col_;
}

int LocalScreen::clampRow(int row) const { return std::clamp(row, top_, bottom_); }
int LocalScreen::clampCol(int col) const { return std::clamp(col, left_, right_); }

void LocalScreen::blankWindow() {
  video_.scrollUp(top_, left_, bottom_, right_, 0, attribute_);
  row_ = top_;
  col_ = left_;
}

void LocalScreen::lineFeed() {
  if (++row_ > bottom_) {
    row_ = bottom_;
    video_.scrollUp(top_, left_, bottom_, right_, 1, attribute_);
  }
}

void LocalScreen::put(uint8_t glyph, bool insert) {
  if (insert)  // the cell at the right margin is lost
    for (int c = right_; c > col_; --c) video_.at(row_, c) = video_.at(row_, c - 1);
  video_.at(row_, col_) = Cell{glyph, attribute_};
  if (++col_ > right_) {
    col_ = left_;
    lineFeed();
  }
}

// The area from the cursor to (row + lines, column + columns), clamped into
// the window; the cursor stays.
void LocalScreen::fillFromCursor(int lines, int cols, Cell cell) {
  video_.fill(row_, col_, std::min(row_ + lines, bottom_), std::min(col_ + cols, right_), cell);
}

void LocalScreen::setGraphics(const ScreenCommand& cmd) {
  for (int i = 0; i < cmd.argc; ++i) {
    int p = cmd.arg(i);
    uint8_t a = attribute_;
    if (p == 0) a = 7;
    else if (p == 1) a |= 0x08;
    else if (p == 5) a |= 0x80;
    else if (p == 7) a = uint8_t((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
    else if (p >= 30 && p <= 37) a = uint8_t((a & ~0x07) | kAnsiToPc[p - 30]);
    else if (p >= 40 && p <= 47) a = uint8_t((a & ~0x70) | (kAnsiToPc[p - 40] << 4));
    attribute_ = a;
  }
}

void LocalScreen::execute(const ScreenCommand& cmd) {
  const Cell blank{' ', attribute_};
  switch (cmd.op) {
    case ScreenOp::Print: put(uint8_t(cmd.arg(0)), insert_); return;
    case ScreenOp::CarriageReturn: col_ = left_; return;
    case ScreenOp::LineFeed: lineFeed(); return;
    case ScreenOp::Backspace:
      if (col_ > left_) video_.at(row_, --col_) = blank;
      return;
    case ScreenOp::Tab: col_ = std::min(col_ / 8 * 8 + 8, right_); return;
    case ScreenOp::FormFeed:
      attribute_ = 3;
      blankWindow();
      return;
    case ScreenOp::CursorTo:
      row_ = std::min(cmd.arg(0) + top_ - 1, bottom_);
      col_ = std::min(cmd.arg(1) + left_ - 1, right_);
      return;
    case ScreenOp::CursorUp: row_ = std::max(row_ - cmd.arg(0), top_); return;
    case ScreenOp::CursorDown: row_ = std::min(row_ + cmd.arg(0), bottom_); return;
    case ScreenOp::CursorRight: col_ = std::min(col_ + cmd.arg(0), right_); return;
    case ScreenOp::CursorLeft: col_ = std::max(col_ - cmd.arg(0), left_); return;
    case ScreenOp::SetGraphics: setGraphics(cmd); return;
    case ScreenOp::SaveCursor:
      savedRow_ = row_;
      savedCol_ = col_;
      return;
    case ScreenOp::RestoreCursor:
      row_ = savedRow_;
      col_ = savedCol_;
      return;
    case ScreenOp::ClearWindow: blankWindow(); return;
    case ScreenOp::ClearToEnd: video_.fill(row_, col_, row_, right_, blank); return;
    case ScreenOp::SetAttribute:
      attribute_ = uint8_t(cmd.arg(0));
      insert_ = false;
      return;
    case ScreenOp::BlinkOn: attribute_ |= 0x80; return;
    case ScreenOp::GotoScreen:
      row_ = clampRow(cmd.arg(0));
      col_ = clampCol(cmd.arg(1));
      insert_ = false;
      return;
    case ScreenOp::InsertOn: insert_ = true; return;
    case ScreenOp::ScrollAreaUp:
    case ScreenOp::ScrollAreaDown: {
      // 0 lines scrolls by the last text row's number, which blanks the area.
      int lines = cmd.arg(0) ? cmd.arg(0) : bottom_;
      int t = clampRow(cmd.arg(1)), l = clampCol(cmd.arg(2));
      int b = clampRow(cmd.arg(3)), r = clampCol(cmd.arg(4));
      if (cmd.op == ScreenOp::ScrollAreaUp)
        video_.scrollUp(t, l, b, r, lines, attribute_);
      else
        video_.scrollDown(t, l, b, r, lines, attribute_);
      insert_ = false;
      return;
    }
    case ScreenOp::ClearArea:
      fillFromCursor(cmd.arg(1), cmd.arg(2), Cell{' ', uint8_t(cmd.arg(0))});
      insert_ = false;
      return;
    case ScreenOp::FillArea:
      fillFromCursor(cmd.arg(2), cmd.arg(3), Cell{uint8_t(cmd.arg(1)), uint8_t(cmd.arg(0))});
      insert_ = false;
      return;
    case ScreenOp::DeleteChar:
      for (int c = col_; c < right_; ++c) video_.at(row_, c) = video_.at(row_, c + 1);
      video_.at(row_, right_) = blank;
      insert_ = false;
      return;
    case ScreenOp::RepeatChar:
      // Written over what is there, advancing and wrapping like any glyph.
      for (int i = 0; i < cmd.arg(1); ++i) put(uint8_t(cmd.arg(0)), false);
      return;
  }
}

}  // namespace vorda
