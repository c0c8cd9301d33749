#pragma once
// The local screen emulator: renders the bytes the caller receives (plain
// text, ANSI, AVATAR) into the VideoBuffer, inside a scrolling window that
// leaves the status rows alone.  Its colour is the door's CurrentAttribute,
// the one source of truth for colour; its cursor is what the plain-text
// cursor move reads.  State carries from one text to the next, so a
// sequence split across two sends is still understood.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video_buffer.h"

namespace vorda {

class LocalScreen {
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

 private:
  void renderChar(uint8_t c);
  // (the implementation's parser state lives here)
  VideoBuffer& video_;
  uint8_t attribute_ = 7;
  int top_ = 1, left_ = 1, bottom_ = 25, right_ = 80;
  int row_ = 1, col_ = 1;
  int savedRow_ = 1, savedCol_ = 1;
  bool avatar_ = true;
};

}  // namespace vorda
