#include "terminal/local_screen.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorda {

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kAvatarLead = 22;
constexpr uint8_t kFormFeed = 12;

// The first byte from `p` on that is below 28 (every byte from 28 on is a
// plain character), or `end`.
const uint8_t* nextBelow28(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
  const uint8_t* const from = p;
  const __m128i controls = _mm_set1_epi8(27);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, controls), bytes));
    if (below != 0) return p + __builtin_ctz(unsigned(below));
    p += 16;
  }
  // The last few in one block that ends at `end`, when there are sixteen
  // from `from` on (those before `p` were looked at already).
  if (p < end && end - from >= 16) {
    const uint8_t* const q = end - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const int below =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, controls), bytes)) & ~((1 << int(p - q)) - 1);
    return below != 0 ? q + __builtin_ctz(unsigned(below)) : end;
  }
#endif
  while (p < end && *p >= 28) ++p;
  return p;
}

// ANSI colour index 0..7 to PC colour.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

LocalScreen::LocalScreen(VideoBuffer& video) : video_(video) {}

bool LocalScreen::roomToKeep(size_t bytes) {
  if (keptSize() + bytes <= kMostKept) return true;
  settle();
  return bytes <= kMostKept;
}

void LocalScreen::reset(int lastTextRow, bool avatarEnabled) {
  settle();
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

void LocalScreen::render(std::string_view text) {
  settle();
  draw(text);
}

void LocalScreen::draw(std::string_view text) {
  ++draws_;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Plain characters between sequences are the bulk of every screen; they
    // go to the cells at once, without the parser, up to the right margin
    // (what put() does for each of them).
    if (!insert_ && parser_.state() == ScreenParser::State::Ground && col_ >= left_ && col_ <= right_ &&
        ScreenParser::printsInGround(*p)) {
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

size_t LocalScreen::cursorOrColour(const uint8_t* start, const uint8_t* end) {
  ScreenCommand cmd;
  const size_t n = readCursorOrColour(start, end, cmd);
  if (n) execute(cmd);
  return n;
}

void LocalScreen::renderLater(std::string_view text) {
  if (bottom_ >= VideoBuffer::kRows || (nothingKept() && parser_.state() != ScreenParser::State::Ground)) {
    render(text);
    return;
  }
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = begin + text.size();
  uint8_t attribute = this->attribute();
  bool insert = nothingKept() ? insert_ : keptInsert_;
  // The last clear: where it starts, and the colour and insert mode the
  // window is cleared with.
  const uint8_t* clear = nullptr;
  uint8_t attributeAtClear = 0;
  bool insertAtClear = false;
  auto cleared = [&](const uint8_t* at) {
    clear = at;
    attributeAtClear = attribute;
    insertAtClear = insert;
  };
  for (const uint8_t* p = begin;;) {
    p = nextBelow28(p, end);
    if (p == end) break;
    const size_t left = size_t(end - p);
    if (ScreenParser::printsInGround(*p) || *p == '\r' || *p == '\n' || *p == '\b' || *p == '\t') {
      ++p;
    } else if (*p == kFormFeed) {
      cleared(p);
      attribute = 3;
      ++p;
    } else if (left >= 4 && std::string_view(reinterpret_cast<const char*>(p), 4) == "\x1b[2J") {
      cleared(p);
      p += 4;
    } else if (const size_t n = *p == kEsc ? keptSequence(p, end, attribute) : 0) {
      p += n;
    } else if (*p == kAvatarLead && parser_.avatar() && left >= 3 && p[1] == 1) {
      attribute = p[2];  // a colour, which also ends insert mode
      insert = false;
      p += 3;
    } else if (*p == kAvatarLead && parser_.avatar() && left >= 4 && p[1] == 8) {
      insert = false;  // a cursor move, which also ends insert mode
      p += 4;
    } else {
      // Anything else is rendered at once, after what was kept.
      render(text);
      return;
    }
  }
  if (clear) {
    // The clear blanks every cell of the window, and nothing kept writes
    // outside it: what comes before it only leaves the colour and the
    // insert mode the clear finds.
    letHeldGo();
    kept_.clear();
    dropViews();
    attribute_ = attributeAtClear;
    insert_ = insertAtClear;
    begin = clear;
  }
  const std::string_view kept(reinterpret_cast<const char*>(begin), size_t(end - begin));
  if (!roomToKeep(kept.size())) {
    draw(kept);
    return;
  }
  kept_.append(kept);
  keptAttribute_ = attribute;
  keptInsert_ = insert;
}

void LocalScreen::clearLater(bool ansi) {
  if (bottom_ >= VideoBuffer::kRows || !betweenSequences()) {
    render(ansi ? "\x1b[0m\x1b[2J" : "\f");
    return;
  }
  // As renderLater() takes it: the window is cleared in 7 after the reset
  // (a form feed clears it in the colour it sets itself), the insert mode
  // stays, and only the clear is kept.
  const bool insert = nothingKept() ? insert_ : keptInsert_;
  const uint8_t attributeAtClear = ansi ? 7 : attribute();
  letHeldGo();
  kept_.clear();
  dropViews();
  attribute_ = attributeAtClear;
  insert_ = insert;
  kept_.append(ansi ? "\x1b[2J" : "\f");
  keptAttribute_ = ansi ? 7 : 3;
  keptInsert_ = insert;
}

// An ESC [ sequence that the fast path of draw() carries out, whole in the
// text: a cursor move leaves the colour, a colour change makes `attribute`
// what it would make the screen's.  The bytes it takes, or 0 for any other.
size_t LocalScreen::keptSequence(const uint8_t* start, const uint8_t* end, uint8_t& attribute) {
  // The kit's own colour changes first: one parameter of one or two digits.
  auto isDigit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (end - start >= 4 && start[1] == '[' && isDigit(start[2])) {
    ScreenCommand one;
    one.argc = 1;
    if (start[3] == 'm') {
      one.args[0] = uint16_t(start[2] - '0');
      attribute = graphicsApplied(attribute, one);
      return 4;
    }
    if (end - start >= 5 && isDigit(start[3]) && start[4] == 'm') {
      one.args[0] = uint16_t((start[2] - '0') * 10 + (start[3] - '0'));
      attribute = graphicsApplied(attribute, one);
      return 5;
    }
  }
  // Any other: read as draw() reads it; a colour change takes each
  // parameter in turn.
  ScreenCommand cmd;
  const size_t n = readCursorOrColour(start, end, cmd);
  if (n != 0 && cmd.op == ScreenOp::SetGraphics) attribute = graphicsApplied(attribute, cmd);
  return n;
}

bool LocalScreen::keepsColour(std::string_view text) const {
  if (!betweenSequences()) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = p + text.size();
  for (p = nextBelow28(p, end); p < end; p = nextBelow28(p + 1, end))
    if (!keepsColourBelow28(*p)) return false;
  return true;
}

void LocalScreen::keep(std::string_view text, uint8_t attributeAfter, bool avatarCodes) {
  if (bottom_ >= VideoBuffer::kRows || (nothingKept() && parser_.state() != ScreenParser::State::Ground)) {
    render(text);
    return;
  }
  if (!roomToKeep(text.size())) {
    draw(text);
    return;
  }
  // Every AVATAR code in such a text is a colour change or a cursor move,
  // and each ends insert mode.
  if (nothingKept()) keptInsert_ = insert_;
  if (parser_.avatar() && avatarCodes) keptInsert_ = false;
  kept_.append(text);
  keptAttribute_ = attributeAfter;
}

void LocalScreen::keepMade(size_t n, uint8_t attributeAfter, bool avatarCodes) {
  if (nothingKept()) keptInsert_ = insert_;
  if (parser_.avatar() && avatarCodes) keptInsert_ = false;
  kept_.grow(n);
  keptAttribute_ = attributeAfter;
}

void LocalScreen::keepView(std::string_view bytes, uint8_t attributeAfter, bool avatarCodes, LocalScreen** viewer) {
  if (bottom_ >= VideoBuffer::kRows || (nothingKept() && parser_.state() != ScreenParser::State::Ground)) {
    render(bytes);
    return;
  }
  if (views_ == kMostViews) releaseViews();
  if (nothingKept()) keptInsert_ = insert_;
  if (parser_.avatar() && avatarCodes) keptInsert_ = false;
  view_[views_++] = {bytes, kept_.size(), viewer};
  viewBytes_ += bytes.size();
  *viewer = this;
  keptAttribute_ = attributeAfter;
  if (keptSize() > kMostKept) settle();
}

void LocalScreen::releaseViews() {
  if (views_ == 0) return;
  // From the last on, so that each view's place in kept_ still stands.
  letHeldGo();
  for (size_t i = views_; i-- > 0;) kept_.insert(view_[i].at, view_[i].bytes);
  dropViews();
}

void LocalScreen::dropViews() {
  for (size_t i = 0; i < views_; ++i) *view_[i].viewer = nullptr;
  views_ = 0;
  viewBytes_ = 0;
}

uint8_t LocalScreen::colourAfter(std::string_view changes, uint8_t attribute) const {
  const auto* p = reinterpret_cast<const uint8_t*>(changes.data());
  const auto* end = p + changes.size();
  while (p < end) {
    if (*p == kAvatarLead && parser_.avatar() && end - p >= 3 && p[1] == 1) {
      attribute = p[2];
      p += 3;
    } else if (const size_t n = *p == kEsc ? keptSequence(p, end, attribute) : 0) {
      p += n;
    } else {
      ++p;
    }
  }
  return attribute;
}

// Before the window is cleared: every cell the kept texts would write is
// in the window, so they only leave the colour and the insert mode.
void LocalScreen::dropKept() {
  if (nothingKept()) return;
  letHeldGo();
  kept_.clear();
  dropViews();
  attribute_ = keptAttribute_;
  insert_ = keptInsert_;
}

void LocalScreen::settle() const {
  if (nothingKept()) return;
  // No LocalScreen is itself const: the door's is the kit's.
  auto& self = const_cast<LocalScreen&>(*this);
  const std::string_view kept = kept_;
  size_t from = 0;
  for (size_t i = 0; i < views_; ++i) {
    if (view_[i].at > from) self.draw(kept.substr(from, view_[i].at - from));
    self.draw(view_[i].bytes);
    from = view_[i].at;
  }
  if (kept.size() > from) self.draw(kept.substr(from));
  letHeldGo();
  self.kept_.clear();
  self.dropViews();
}

// ESC [ with numbers and a cursor move or colour change at its end, whole
// in the text, as the parser would read it (the colour changes and cursor
// moves of every screen); the bytes it took, or 0 when the sequence is
// anything else, for the parser to read.
size_t LocalScreen::readCursorOrColour(const uint8_t* start, const uint8_t* end, ScreenCommand& cmd) {
  const uint8_t* p = start + 1;
  if (p == end || *p++ != '[') return 0;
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
  while (n < most && ScreenParser::printsInGround(glyphs[n])) {
    cells[n] = Cell{glyphs[n], attribute};
    ++n;
  }
  return n;
}

void LocalScreen::renderChar(uint8_t c) { parser_.feed(c, *this); }

void LocalScreen::setCursor(int row, int col) {
  settle();
  row_ = clampRow(row);
  col_ = clampCol(col);
  syncHardwareCursor();
}

void LocalScreen::clearWindow() {
  dropKept();
  blankWindow();
  syncHardwareCursor();
}

// The parser's clear of the window is this one (the window blanked in the
// colour it finds, the cursor at its top left), when it reaches the parser
// between sequences: after texts kept, which are whole, or with none kept
// and the parser in its ground state.
void LocalScreen::clearWindowLater() {
  if (nothingKept() && parser_.state() != ScreenParser::State::Ground) {
    clearWindow();
    return;
  }
  renderLater("\x1b[2J");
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

uint8_t LocalScreen::graphicsApplied(uint8_t a, const ScreenCommand& cmd) {
  for (int i = 0; i < cmd.argc; ++i) {
    int p = cmd.arg(i);
    if (p == 0) a = 7;
    else if (p == 1) a |= 0x08;
    else if (p == 5) a |= 0x80;
    else if (p == 7) a = uint8_t((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
    else if (p >= 30 && p <= 37) a = uint8_t((a & ~0x07) | kAnsiToPc[p - 30]);
    else if (p >= 40 && p <= 47) a = uint8_t((a & ~0x70) | (kAnsiToPc[p - 40] << 4));
  }
  return a;
}

void LocalScreen::setGraphics(const ScreenCommand& cmd) { attribute_ = graphicsApplied(attribute_, cmd); }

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
