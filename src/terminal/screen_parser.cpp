#include "terminal/screen_parser.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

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

}  // namespace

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

constinit const std::array<bool, 256> ScreenParser::kPrintsInGround = [] {
  std::array<bool, 256> prints{};
  for (size_t c = 0; c < 256; ++c) {
    const Entry& entry = kTable[size_t(State::Ground)][c];
    prints[c] = entry.action == Action::Print && entry.next == State::Ground;
  }
  return prints;
}();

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

}  // namespace vorda
