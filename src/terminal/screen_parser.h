#pragma once
// The byte parser of the local screen: turns the bytes the caller receives
// (plain text, ANSI, AVATAR) into ScreenCommands for a ScreenSink, and never
// looks at the screen.  State carries from one byte to the next, so a
// sequence split across two sends is still understood.

#include <array>
#include <cstdint>
#include <string>

namespace vorda {

// What the parser asks the screen to do.  Arguments are in ScreenCommand's
// args, in the order given here.
enum class ScreenOp : uint8_t {
  Print,           // glyph: shown at the cursor (insert mode applies), cursor advances
  CarriageReturn,  //
  LineFeed,        //
  Backspace,       //
  Tab,             //
  FormFeed,        // colour 3, window cleared
  CursorTo,        // row, column, 1-based inside the window (ESC [ r ; c H)
  CursorUp,        // n
  CursorDown,      // n
  CursorRight,     // n
  CursorLeft,      // n
  SetGraphics,     // the stored ESC [ ... m parameters (at least one)
  SaveCursor,      //
  RestoreCursor,   //
  ClearWindow,     // ESC [ J with any parameter
  ClearToEnd,      // to the right margin
  SetAttribute,    // attribute (AVATAR)
  BlinkOn,         //
  GotoScreen,      // row, column in screen coordinates (AVATAR)
  InsertOn,        //
  ScrollAreaUp,    // lines, top, left, bottom, right
  ScrollAreaDown,  // lines, top, left, bottom, right
  ClearArea,       // attribute, lines, columns
  FillArea,        // attribute, glyph, lines, columns
  DeleteChar,      //
  RepeatChar,      // glyph, count
};

struct ScreenCommand {
  static constexpr int kMaxArgs = 10;
  ScreenOp op = ScreenOp::Print;
  int argc = 0;
  std::array<uint16_t, kMaxArgs> args{};
  uint16_t arg(int i) const { return args[size_t(i)]; }
};

class ScreenSink {
 public:
  virtual void execute(const ScreenCommand& command) = 0;

 protected:
  ~ScreenSink() = default;
};

// The byte parser: a table of transitions per state (see screen_parser.cpp)
// with a few small actions.  Every count from outside is bounded: ANSI
// numbers stop growing at 1989 (any digit that comes once a number has
// reached 199 abandons the sequence and is shown as text), at most
// kMaxParams parameters are kept, and an AVATAR repeat pattern may
// expand to at most kMaxPatternOutput bytes in all, nested at most
// kMaxPatternDepth deep.
class ScreenParser {
 public:
  static constexpr int kMaxParams = 10;
  static constexpr int kMaxPatternOutput = 2000;
  static constexpr int kMaxPatternDepth = 8;

  enum class State : uint8_t {
    Ground,
    Escape,      // after ESC
    Csi,         // inside ESC [ ...
    MusicStart,  // after ESC [ M
    Music,       // after ESC [ M F, up to character 14
    AvatarCode,  // after 22: the command byte
    AvatarArgs,  // collecting an AVATAR command's argument bytes
    kCount
  };

  void reset();
  void setAvatar(bool enabled) { avatar_ = enabled; }
  bool avatar() const { return avatar_; }
  State state() const { return state_; }
  // True when the byte, in the ground state, is simply shown.
  static bool printsInGround(uint8_t c) { return kPrintsInGround[c]; }

  void feed(uint8_t c, ScreenSink& sink);

  // The actions the transition table names.
  enum class Action : uint8_t {
    None, Print, Control, AvatarStart, RepeatCharStart, CsiStart, Reground,
    Digit, Separator, CsiFinal, CsiSimple, AvatarCode, Collect,
  };

 private:
  static const std::array<bool, 256> kPrintsInGround;

  void run(Action action, uint8_t c, ScreenSink& sink);
  void storeParam();
  void finishAvatar(ScreenSink& sink);
  void expandPattern(ScreenSink& sink);

  State state_ = State::Ground;
  bool avatar_ = true;
  // ESC [ parameters: the slots (preset to 1), how many are stored, and the
  // number being read, kept apart from "no digit yet".
  std::array<uint16_t, kMaxParams> params_{};
  int paramCount_ = 0;
  uint16_t number_ = 0;
  bool digitSeen_ = false;
  // AVATAR: the command (25 after 22 is the repeat pattern, kRepeatChar
  // the repeat character that 25 alone starts), its awaited argument count
  // and the bytes so far.
  uint8_t avatarCommand_ = 0;
  int awaited_ = 0;
  std::string avatarArgs_;
  // Repeat-pattern expansion: how deep, how many bytes are left for the
  // outermost command, and whether it was cut short.
  int patternDepth_ = 0;
  int patternBudget_ = 0;
  bool patternCut_ = false;
};

}  // namespace vorda
