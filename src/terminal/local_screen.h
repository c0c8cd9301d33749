#pragma once
// The local screen emulator: renders the bytes the caller receives (plain
// text, ANSI, AVATAR) into the VideoBuffer, inside a scrolling window that
// leaves the status rows alone.  Its colour is the door's CurrentAttribute,
// the one source of truth for colour; its cursor is what the plain-text
// cursor move reads.  State carries from one text to the next, so a
// sequence split across two sends is still understood.
//
// Two halves: ScreenParser (screen_parser.h) turns bytes into
// ScreenCommands and never looks at the screen; LocalScreen carries the
// commands out on the VideoBuffer.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"
#include "platform/video_buffer.h"
#include "terminal/screen_parser.h"
#include "terminal/status_bar.h"

namespace vorda {

class LocalScreen : private ScreenSink {
 public:
  explicit LocalScreen(VideoBuffer& video);
  ~LocalScreen() {
    letHeldGo();
    dropViews();
  }
  LocalScreen(const LocalScreen&) = delete;
  LocalScreen& operator=(const LocalScreen&) = delete;

  // Start-up: CurrentAttribute 7, parser and music states cleared, window
  // columns 1..80 and rows 1..lastTextRow (the whole screen when that
  // window is not valid), cursor and saved cursor at (1, 1).
  void reset(int lastTextRow, bool avatarEnabled);

  // Renders every byte in order, then puts the hardware cursor at the
  // emulator's cursor.
  void render(std::string_view text);

  // The same as render(), told apart only by when the cells are written.
  // A text whose effect on the colour is plain without rendering it (plain
  // characters, line ends, colour changes, cursor moves and clears, each
  // whole) is kept, to be rendered when the screen is next looked at; a
  // clear makes the cells of what was kept before it moot, and that is
  // dropped.  So the caller's bytes need not wait for the local screen, and
  // a screen nobody looks at is not drawn.  Texts are kept only while the
  // window leaves the bottom row to the status bar, whose writes then never
  // meet the kept texts' cells.
  void renderLater(std::string_view text);
  // True when the text leaves the colour as it is and comes to the parser
  // in its ground state: every byte shown as it is, or a line end, a
  // backspace or a tab.  So the colour a cursor move or colour change after
  // it finds is the one before it.
  bool keepsColour(std::string_view text) const;
  // The part of keepsColour() that does not depend on the text: the next
  // text comes to the parser in its ground state.
  bool betweenSequences() const { return !nothingKept() || parser_.state() == ScreenParser::State::Ground; }
  // Whether a byte below 28 may stand in such a text (every byte from 28
  // on may).
  static bool keepsColourBelow28(uint8_t c) {
    return ScreenParser::printsInGround(c) || c == '\r' || c == '\n' || c == '\b' || c == '\t';
  }
  // The colour after colour changes (ANSI or AVATAR) whole in `changes`, as
  // the screen in its ground state would take them from `attribute`.
  uint8_t colourAfter(std::string_view changes, uint8_t attribute) const;
  // The colour after ESC [ ... m with the command's parameters, taken in
  // order, from `attribute`.
  static uint8_t graphicsApplied(uint8_t attribute, const ScreenCommand& cmd);

  // renderLater() for a text that keepsColour() would pass but for colour
  // changes and cursor moves, whose colour afterwards colourAfter() gave.
  void keep(std::string_view text, uint8_t attributeAfter) {
    keep(text, attributeAfter, parser_.avatar() && text.find(char(22)) != std::string_view::npos);
  }
  // The same when it is known whether the text holds an AVATAR code (its
  // lead byte, 22).
  void keep(std::string_view text, uint8_t attributeAfter, bool avatarCodes);
  // keep() for bytes that stay where they are until `*viewer` is asked to
  // let them go (releaseViews()): only where they stand is kept, not a copy.
  // While it keeps them the screen sets `*viewer` to itself, and back to
  // null when it no longer does (a clear, a settle, its end).
  void keepView(std::string_view bytes, uint8_t attributeAfter, bool avatarCodes, LocalScreen** viewer);
  // Copies the bytes kept where they stand among the texts kept, so that
  // their owner may change them or let them go.
  void releaseViews();

  // A text made straight among the kept ones, where keep() would keep it:
  // so its bytes need no buffer of their own, and no copy.  makesKept()
  // says whether keep() would keep a text now; roomToKeep() finds room for
  // `bytes` at the end of those kept (roomLeft() says how much there is);
  // the maker writes at makingAt() and keepMade() keeps the first `n` bytes
  // there as keep() would.  Nothing else may be sent to the screen in
  // between.
  bool makesKept() const {
    return bottom_ < VideoBuffer::kRows && !(nothingKept() && parser_.state() != ScreenParser::State::Ground);
  }
  size_t roomLeft() const { return kMostKept - keptSize(); }
  // Whether `bytes` more fit among the texts kept; those kept are drawn
  // first when they would not.  False for more than the most ever kept,
  // which are then drawn at once.
  bool roomToKeep(size_t bytes);
  char* makingAt() { return kept_.end(); }
  void keepMade(size_t n, uint8_t attributeAfter, bool avatarCodes);
  // The line holds bytes kept here as they stand (Line::sendHeld) until
  // its next write: before they move or are made anew it is asked to copy
  // them.
  void heldBy(Line* line) { holder_ = line; }

  // renderLater() of the kit's clear of the screen: ESC [ 0 m ESC [ 2 J
  // (ANSI) or a form feed, whose effect is known without looking at it.
  void clearLater(bool ansi);

  // Renders what renderLater() kept.  A look at the screen may do it, so
  // it counts as const: drawing the kept texts changes nothing the screen
  // shows, only when its cells are written.
  void settle() const;

  // The colour as of the last text, kept or rendered.
  uint8_t attribute() const { return nothingKept() ? attribute_ : keptAttribute_; }
  int row() const {
    settle();
    return row_;
  }
  int col() const {
    settle();
    return col_;
  }
  // Moves the emulator's (and the hardware) cursor; clamped into the window.
  void setCursor(int row, int col);
  // Blanks the window in CurrentAttribute; cursor to the window's top left.
  void clearWindow();
  // The same, told apart only by when the cells are written: kept as a
  // text's clear would be (see renderLater).
  void clearWindowLater();

  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  // The video buffer to write into directly: what is left until it is
  // looked at is written first.
  VideoBuffer& video() {
    settle();
    if (statusBar_) statusBar_->Settle();
    return video_;
  }
  // The status bar that shares the video buffer, settled with it.
  void settleAlsoOnLook(StatusBar* bar) { statusBar_ = bar; }

  bool insertMode() const {
    settle();
    return insert_;
  }
  const ScreenParser& parser() const {
    settle();
    return parser_;
  }
  // How many times texts were drawn into the video buffer: on a call
  // nobody looks at, none.
  uint64_t draws() const { return draws_; }

 private:
  void draw(std::string_view text);
  void renderChar(uint8_t c);
  void execute(const ScreenCommand& command) override;
  void put(uint8_t glyph, bool insert);
  int putPlain(const uint8_t* glyphs, int most);
  size_t cursorOrColour(const uint8_t* start, const uint8_t* end);
  static size_t keptSequence(const uint8_t* start, const uint8_t* end, uint8_t& attribute);
  void dropKept();
  // Asks the line that holds kept bytes to copy them, before they change.
  void letHeldGo() const {
    if (holder_) holder_->releaseHeldIn(std::string_view(kept_.start(), kMostKept));
    holder_ = nullptr;
  }
  bool nothingKept() const { return kept_.empty() && views_ == 0; }
  size_t keptSize() const { return kept_.size() + viewBytes_; }
  // Forgets the views (their bytes need not be drawn) and tells their
  // owners.
  void dropViews();
  static size_t readCursorOrColour(const uint8_t* start, const uint8_t* end, ScreenCommand& cmd);
  void lineFeed();
  void blankWindow();
  void setGraphics(const ScreenCommand& command);
  void fillFromCursor(int lines, int cols, Cell cell);
  int clampRow(int row) const;
  int clampCol(int col) const;
  void syncHardwareCursor();

  VideoBuffer& video_;
  StatusBar* statusBar_ = nullptr;
  ScreenParser parser_;
  uint8_t attribute_ = 7;
  int top_ = 1, left_ = 1, bottom_ = 25, right_ = 80;
  int row_ = 1, col_ = 1;
  int savedRow_ = 1, savedCol_ = 1;
  bool insert_ = false;

  // The most renderLater() keeps before it renders: a whole screen of text
  // with its colour changes.
  static constexpr size_t kMostKept = 5 * 1024;
  // The kept texts' bytes, in one buffer made at the start for the most
  // kept: what was kept is drawn before a text that would not fit, so it
  // never grows while a game's prompts come without a clear, and every page
  // it touches stays private memory for the call.  Its bytes stay where
  // they are as more are kept after them.
  class KeptBytes {
   public:
    KeptBytes() : bytes_(new char[kMostKept]) {}
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }
    char* end() { return bytes_.get() + size_; }
    const char* start() const { return bytes_.get(); }
    void grow(size_t n) { size_ += n; }
    void append(std::string_view text) {
      if (text.empty()) return;
      std::memcpy(end(), text.data(), text.size());
      size_ += text.size();
    }
    void insert(size_t at, std::string_view text) {
      if (text.empty()) return;
      std::memmove(bytes_.get() + at + text.size(), bytes_.get() + at, size_ - at);
      std::memcpy(bytes_.get() + at, text.data(), text.size());
      size_ += text.size();
    }
    operator std::string_view() const { return {bytes_.get(), size_}; }

   private:
    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
  };
  // Texts renderLater() kept, and the colour and insert mode after them.
  KeptBytes kept_;
  mutable Line* holder_ = nullptr;
  // Bytes keepView() kept where they stand, each to be drawn before
  // kept_[at], in order.
  struct View {
    std::string_view bytes;
    size_t at = 0;
    LocalScreen** viewer = nullptr;
  };
  static constexpr size_t kMostViews = 4;
  View view_[kMostViews];
  size_t views_ = 0;
  size_t viewBytes_ = 0;
  uint8_t keptAttribute_ = 7;
  bool keptInsert_ = false;
  uint64_t draws_ = 0;
};

}  // namespace vorda
