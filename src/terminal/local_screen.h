#pragma once
// The local screen emulator: renders the bytes the caller receives (plain
// text, ANSI, AVATAR) into the VideoBuffer, inside a scrolling window that
// leaves the status rows alone.  Its colour is the door's CurrentAttribute,
// the one source of truth for colour; its cursor is what the plain-text
// cursor move reads.  State carries from one text to the next, so a
// sequence split across two sends is still understood.
//
// Two halves: ScreenParser turns bytes into ScreenCommands and never looks
// at the screen; LocalScreen carries the commands out on the VideoBuffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video_buffer.h"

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

// The byte parser: a table of transitions per state (see local_screen.cpp)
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
  static bool printsInGround(uint8_t c);

  void feed(uint8_t c, ScreenSink& sink);

  // The actions the transition table names.
  enum class Action : uint8_t {
    None, Print, Control, AvatarStart, RepeatCharStart, CsiStart, Reground,
    Digit, Separator, CsiFinal, CsiSimple, AvatarCode, Collect,
  };

 private:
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

class LocalScreen : private ScreenSink {
 public:
  explicit LocalScreen(VideoBuffer& video);

  // Start-up: CurrentAttribute 7, parser and music states cleared, window
  // columns 1..80 and rows 1..lastTextRow (the whole screen when that
  // window is not valid), cursor and saved cursor at (1, 1).
  void reset(int lastTextRow, bool avatarEnabled);

  // Renders every byte in order, then puts the hardware cursor at the
  // emulator's cursor.
  void render(std::string_view text);

  uint8_t attribute() const { return attribute_; }
  int row() const { return row_; }
  int col() const { return col_; }
  // Moves the emulator's (and the hardware) cursor; clamped into the window.
  void setCursor(int row, int col);
  // Blanks the window in CurrentAttribute; cursor to the window's top left.
  void clearWindow();

  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  VideoBuffer& video() { return video_; }

  bool insertMode() const { return insert_; }
  const ScreenParser& parser() const { return parser_; }

 private:
  void renderChar(uint8_t c);
  void execute(const ScreenCommand& command) override;
  void put(uint8_t glyph, bool insert);
  int putPlain(const uint8_t* glyphs, int most);
  size_t cursorOrColour(const uint8_t* start, const uint8_t* end);
  void lineFeed();
  void blankWindow();
  void setGraphics(const ScreenCommand& command);
  void fillFromCursor(int lines, int cols, Cell cell);
  int clampRow(int row) const;
  int clampCol(int col) const;
  void syncHardwareCursor();

  VideoBuffer& video_;
  ScreenParser parser_;
  uint8_t attribute_ = 7;
  int top_ = 1, left_ = 1, bottom_ = 25, right_ = 80;
  int row_ = 1, col_ = 1;
  int savedRow_ = 1, savedCol_ = 1;
  bool insert_ = false;
};

}  // namespace vorda
