// The status bar on the sysop's screen.

#include "terminal/status_bar.h"

#include <algorithm>

#include "terminal/text_helpers.h"

namespace vorda {

// Keeps the bar's rows in the video buffer up to date while putting off the drawing. Redraw marks
// the bar as due, and Settle draws it, followed by a time field that WriteTimeField held back
// meanwhile. Write and Message settle first, so a pending redraw cannot later blank their text.
void StatusBar::Start(int lastTextRow, bool localOnly) {
  lastTextRow_ = lastTextRow;
  shown_ = settings_.statusBar && lastTextRow <= 24;
  localOnly_ = localOnly;
  timeField_.clear();
  redrawDue_ = fieldDue_ = false;
}

void StatusBar::Write(int row, int col, std::string_view text) {
  Settle();
  Put(row, col, text);
}

void StatusBar::Put(int row, int col, std::string_view text) {
  if (row < 1 || row > VideoBuffer::kRows || col < 1 || col > VideoBuffer::kCols) return;
  video_.write(row, col, text, Attribute());
}

void StatusBar::WriteTimeField(int64_t secondsLeft, bool paused) {
  const bool minutes = !paused;
  const int64_t shown = minutes ? secondsLeft / 60 + 1 : 0;
  if (redrawDue_) {
    // The redraw blanks the field, so the first field after it is written
    // with it; another one changes what the field shows over that one.
    if (!fieldDue_) {
      MakeTimeField(minutes, shown);
      fieldDue_ = true;
      return;
    }
    if (minutes == timeFieldMinutes_ && shown == timeFieldShown_) return;
    Settle();
  }
  if (fieldDue_) {
    // A field not yet written: another one takes its place, unless the cells
    // of the one due that the other leaves would differ from those there
    // now, when the one due is written first.
    if (minutes == timeFieldMinutes_ && shown == timeFieldShown_) return;
    const std::string due = timeField_;
    MakeTimeField(minutes, shown);
    if (due.size() <= timeField_.size() ||
        video_.holds(25, 72 + int(timeField_.size()), std::string_view(due).substr(timeField_.size()), Attribute()))
      return;
    const std::string next = std::move(timeField_);
    timeField_ = due;
    Settle();
    timeField_ = next;
    fieldDue_ = true;
    return;
  }
  if (!timeField_.empty() && minutes == timeFieldMinutes_ && shown == timeFieldShown_) {
    if (video_.bottomRowWrites() == timeFieldWrites_) return;
    if (video_.holds(25, 72, timeField_, Attribute())) {
      timeFieldWrites_ = video_.bottomRowWrites();
      return;
    }
  }
  // Written when the screen is next looked at, as a redraw is.
  MakeTimeField(minutes, shown);
  fieldDue_ = true;
}

// Every screen's clear redraws the bar, but the field's text changes once
// a minute: it is made again only then.
void StatusBar::MakeTimeField(bool minutes, int64_t shown) {
  if (!timeField_.empty() && minutes == timeFieldMinutes_ && shown == timeFieldShown_) return;
  timeField_ = minutes ? SignedText(shown) + settings_.minutesUnit : settings_.timePaused;
  timeFieldMinutes_ = minutes;
  timeFieldShown_ = shown;
}

void StatusBar::Redraw() {
  noteShown_ = false;
  redrawDue_ = true;
  fieldDue_ = false;
}

void StatusBar::Settle() {
  if (!redrawDue_ && !fieldDue_) return;
  if (redrawDue_) {
    redrawDue_ = false;
    RedrawNow();
  }
  if (fieldDue_) {
    fieldDue_ = false;
    Put(25, 72, timeField_);
    timeFieldWrites_ = video_.bottomRowWrites();
  }
}

void StatusBar::RedrawNow() {
  // With text down to row 23, rows 24 and 25 are blanked.
  const int first = std::max(lastTextRow_ + 1, 1);
  if (first <= VideoBuffer::kRows)
    video_.fill(first, 1, VideoBuffer::kRows, VideoBuffer::kCols, Cell{' ', Attribute()});
  Put(25, 2, settings_.callerName);
  Put(25, settings_.statusTextColumn, localOnly_ ? settings_.localStatus : settings_.remoteStatus);
  if (lastTextRow_ < 24) Put(24, 1, settings_.statusBanner);
}

void StatusBar::Message(std::string_view text) {
  noteShown_ = false;
  Settle();
  video_.fill(25, 1, 25, VideoBuffer::kCols, Cell{' ', Attribute()});
  const int col = (VideoBuffer::kCols - int(text.size())) / 2;
  Put(25, std::max(col, 1), text);
}

void StatusBar::Note(std::string_view text) {
  if (!shown_) return;
  Message(text);
  noteShown_ = true;
}

}  // namespace vorda
