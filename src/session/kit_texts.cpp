#include "session/kit_texts.h"

#include <algorithm>

#include "session/text_helpers.h"

namespace vorda {

namespace {

// The decimal value at the start of a text (leading blanks skipped), kept
// within 16 bits as the door's numbers are; no number counts as 0.  Unlike
// a whole number from a text, nothing after the digits is read: "1.6" is 1.
int leadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  return int(std::clamp(value, -32768L, 32767L));
}

void writeAt(std::string& text, size_t column, std::string_view label) {
  if (label.empty() || column < 1) return;
  size_t at = column - 1;
  if (text.size() < at + label.size()) text.resize(at + label.size(), ' ');
  text.replace(at, label.size(), label);
}

}  // namespace

GraphicsCode ReadGraphicsCode(std::string_view graphics) {
  GraphicsCode code;
  const int number = leadingInteger(graphics);
  code.emulation = number < 0    ? Emulation::Negative
                   : number == 0 ? Emulation::Plain
                   : number == 1 ? Emulation::Ansi
                                 : Emulation::Avatar;
  code.label = graphics == "0"   ? "(ASCII)"
               : graphics == "1" ? " (ANSI)"
               : graphics >= "2" ? "  (AVT)"
                                 : "";
  code.ansiReported = graphics == "1" || graphics == "2";
  return code;
}

KitSettings BuildKitSettings(const DoorSession& s, const GraphicsCode& graphics, bool remote) {
  KitSettings kit;
  kit.SetCaller(s.userName);
  kit.remoteStatus = s.connectSpeed;
  kit.port = WholeNumber16(s.commPort);
  if (remote && kit.port == 0) kit.port = 1;
  kit.emulation = graphics.emulation;
  // Minutes left, like every whole number the door takes from a text, are
  // rounded with halves to the even neighbour: "3.5" gives 4, "0.6" 1.
  kit.minutesLeft = WholeNumber16(s.minutesLeft);
  writeAt(kit.statusBanner, 66, graphics.label);
  writeAt(kit.statusBanner, 74, " (DOS)");
  return kit;
}

}  // namespace vorda
