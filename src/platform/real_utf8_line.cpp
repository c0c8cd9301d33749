#include "platform/real_utf8_line.h"

#include <poll.h>

#include "platform/cp437.h"

namespace vorda {

void Utf8Line::send(std::string_view bytes) { inner_->send(cp437ToUtf8(bytes, false)); }

bool Utf8Line::pull() {
  bool got = false;
  if (head_ > 0 && head_ == in_.size()) {
    in_.clear();
    head_ = 0;
  }
  while (in_.size() - head_ < StreamLine::kInputCapacity && inner_->charWaiting()) {
    const int b = inner_->readChar();
    if (b < 0) break;
    if (missing_ > 0 && (b & 0xC0) == 0x80) {
      partial_ = (partial_ << 6) | char32_t(b & 0x3F);
      if (--missing_ == 0) {
        // Only the upper half: CP437's pictures of its control bytes are
        // no keys, and an over-long ASCII character is no character.
        if (auto c = cp437FromUnicode(partial_); c && *c >= 0x80) {
          in_.push_back(char(*c));
          got = true;
        }
      }
      continue;
    }
    missing_ = 0;  // a torn character is dropped
    if (b < 0x80) {
      in_.push_back(char(b));
      got = true;
    } else if ((b & 0xE0) == 0xC0) {
      partial_ = char32_t(b & 0x1F);
      missing_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      partial_ = char32_t(b & 0x0F);
      missing_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
      partial_ = char32_t(b & 0x07);
      missing_ = 3;
    }
  }
  return got;
}

bool Utf8Line::charWaiting() {
  if (head_ == in_.size()) pull();
  return head_ < in_.size();
}

int Utf8Line::readChar() {
  if (!charWaiting()) return -1;
  ++readSerial_;
  return uint8_t(in_[head_++]);
}

void Utf8Line::purge() {
  inner_->purge();
  in_.clear();
  head_ = 0;
  missing_ = 0;
  ++readSerial_;
}

short Utf8Line::pollEvents() const {
  const short inner = inner_->pollEvents();
  return in_.size() - head_ >= StreamLine::kInputCapacity ? short(inner & ~POLLIN) : inner;
}

bool Utf8Line::pump() {
  bool news = inner_->pump();
  bool got = pull();
  return got || (news && inner_->carrierLost());
}

}  // namespace vorda
