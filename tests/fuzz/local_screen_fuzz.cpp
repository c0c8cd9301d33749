// Feeds arbitrary bytes to the local screen emulator, as sysop chat does
// with the caller's keystrokes, and checks what must hold whatever comes:
// no crash or hang, the cursor inside the window, the status rows below it
// untouched, and the same screen whether the bytes come in one text or two.
//
// Input: byte 0 chooses AVATAR on or off and the window, byte 1 where the
// text is split; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/video_buffer.h"
#include "terminal/local_screen.h"

namespace {

constexpr int kWindows[] = {23, 25, 1, 24, 0};
constexpr vorda::Cell kStatus{'#', 0x70};

void check(bool ok) {
  if (!ok) std::abort();
}

void checkInvariants(const vorda::LocalScreen& screen, const vorda::VideoBuffer& video) {
  check(screen.row() >= screen.windowTop() && screen.row() <= screen.windowBottom());
  check(screen.col() >= 1 && screen.col() <= vorda::VideoBuffer::kCols);
  check(video.cursorRow == screen.row() && video.cursorCol == screen.col());
  for (int row = screen.windowBottom() + 1; row <= vorda::VideoBuffer::kRows; ++row)
    for (int col = 1; col <= vorda::VideoBuffer::kCols; ++col) check(video.at(row, col) == kStatus);
}

void prepare(vorda::VideoBuffer& video, vorda::LocalScreen& screen, uint8_t setup) {
  screen.reset(kWindows[(setup >> 1) % std::size(kWindows)], setup & 1);
  for (int row = screen.windowBottom() + 1; row <= vorda::VideoBuffer::kRows; ++row)
    for (int col = 1; col <= vorda::VideoBuffer::kCols; ++col) video.at(row, col) = kStatus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t setup = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t split = text.size() * data[1] / 255;

  vorda::VideoBuffer video;
  vorda::LocalScreen screen(video);
  prepare(video, screen, setup);
  screen.render(text.substr(0, split));
  checkInvariants(screen, video);
  screen.render(text.substr(split));
  checkInvariants(screen, video);

  vorda::VideoBuffer wholeVideo;
  vorda::LocalScreen whole(wholeVideo);
  prepare(wholeVideo, whole, setup);
  whole.render(text);
  check(wholeVideo == video);
  check(whole.attribute() == screen.attribute());
  check(whole.insertMode() == screen.insertMode());
  check(whole.parser().state() == screen.parser().state());
  return 0;
}
