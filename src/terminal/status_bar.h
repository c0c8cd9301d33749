#pragma once
// The status bar: the rows of the sysop's screen below the caller's text
// window, with the caller's name, the connection, the door's banner and the
// time field.  It is written straight into the video buffer, outside the
// emulator's scrolling window, and never sent to the caller.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video_buffer.h"
#include "terminal/kit_settings.h"

namespace vorda {

class StatusBar {
 public:
  // Reads the kit's own copy of the settings as they stand at each call.
  StatusBar(VideoBuffer& video, const KitSettings& settings) : video_(video), settings_(settings) {}

  // For a new call: the bar starts on the row after `lastTextRow`, and the
  // time field is written afresh at the next check.  A text window of all
  // 25 rows leaves no room for it: it is then not shown, whatever the
  // settings say.
  void Start(int lastTextRow, bool localOnly);
  int LastTextRow() const { return lastTextRow_; }
  bool Shown() const { return shown_; }

  // Every row below the text window blanked, then the caller's name, the
  // connection (or the local mode) and, with room for it, the banner.  The
  // rows are written when the screen is next looked at (Settle): on a call
  // without a console, the caller's screens need not wait for them, and a
  // bar nobody sees is not drawn at every clear.
  void Redraw();
  // Writes a redraw that is due, with the time field after it.  Whatever
  // reads the video buffer, or writes it outside the text window, settles
  // the bar first.
  void Settle();
  // The time field at row 25, column 72: the minutes left plus one and
  // their unit, or the paused text while the caller's clock is paused.
  // Written only when what it shows would change: its text, or the cells
  // that hold it.
  void WriteTimeField(int64_t secondsLeft, bool paused);
  // The time field is still in place, as last written, on an untouched
  // bottom row.
  bool TimeFieldInPlace() const {
    if (redrawDue_ || fieldDue_) return fieldDue_ && !timeField_.empty();
    return !timeField_.empty() && video_.bottomRowWrites() == timeFieldWrites_;
  }
  // Redraw() when the time field is to show what it was last written with
  // (the caller's clock found nothing changed since).
  void RedrawWithSameField() {
    Redraw();
    fieldDue_ = true;
  }
  // The text centred on the bottom row, the rest of the row blanked.
  void Message(std::string_view text);
  // The same as a passing note, when the bar is shown: it stays up until
  // the bar is redrawn or another message takes the row.
  void Note(std::string_view text);
  bool NoteShown() const { return noteShown_; }
  // A text in the status attribute; nothing outside the screen.
  void Write(int row, int col, std::string_view text);

 private:
  uint8_t Attribute() const { return settings_.statusAttribute; }
  void RedrawNow();
  // The time field's text for what it shows, made only when that changed.
  void MakeTimeField(bool minutes, int64_t shown);
  void Put(int row, int col, std::string_view text);

  VideoBuffer& video_;
  const KitSettings& settings_;
  int lastTextRow_ = 23;
  bool shown_ = true;
  bool localOnly_ = true;

  // The time field as last written, and what it showed.
  std::string timeField_;
  bool timeFieldMinutes_ = false;
  int64_t timeFieldShown_ = 0;
  uint64_t timeFieldWrites_ = 0;  // the bottom row's count just after it
  // A redraw not yet written, and whether the time field (as held above)
  // is to be written (after the redraw, if one is due).
  bool redrawDue_ = false;
  bool fieldDue_ = false;
  bool noteShown_ = false;
};

}  // namespace vorda
