#include "terminal/caller_keys.h"

namespace vorda {

namespace {

constexpr uint8_t kEsc = 0x1B;

bool isParameterOrIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool isFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

void CallerKeyFilter::feed(uint8_t byte, uint64_t tick, std::string& keys) {
  expire(tick, keys);
  if (state_ == State::Text) text(byte, tick, keys);
  else within(byte, tick, keys);
}

void CallerKeyFilter::text(uint8_t byte, uint64_t tick, std::string& keys) {
  if (byte == kEsc) {
    state_ = State::Escape;
    since_ = tick;
    return;
  }
  keys.push_back(char(byte));
}

void CallerKeyFilter::within(uint8_t byte, uint64_t tick, std::string& keys) {
  since_ = tick;
  switch (state_) {
    case State::Escape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::Csi : State::Ss3;
        length_ = 0;
        return;
      }
      // ESC and anything else: the Escape key, then that byte as it is.
      keys.push_back(char(kEsc));
      state_ = State::Text;
      text(byte, tick, keys);
      return;
    case State::Csi:
      // The Linux console sends ESC [ [ and a letter for F1 to F5.
      if (length_ == 0 && byte == '[') {
        state_ = State::CsiBracket;
        return;
      }
      [[fallthrough]];
    case State::Ss3:
      if (isParameterOrIntermediate(byte)) {
        ++length_;
        return;
      }
      // ESC [ M with no parameters is a mouse report: its three bytes
      // follow, whatever they are.
      if (state_ == State::Csi && length_ == 0 && byte == 'M') {
        state_ = State::Mouse;
        length_ = kMouseReportBytes;
        return;
      }
      break;
    case State::Mouse:
      if (--length_ == 0) state_ = State::Text;
      return;
    case State::CsiBracket:
    case State::Text:
      break;
  }
  state_ = State::Text;
  // A final byte ends the sequence, which is dropped whole; any other byte
  // (a control character, a byte above 0x7E) breaks it off unfinished and
  // counts as the key it is.
  if (!isFinal(byte)) text(byte, tick, keys);
}

void CallerKeyFilter::expire(uint64_t tick, std::string& keys) {
  const std::optional<uint64_t> due = deadline();
  if (!due || tick < *due) return;
  if (state_ == State::Escape) keys.push_back(char(kEsc));
  state_ = State::Text;
}

std::optional<uint64_t> CallerKeyFilter::deadline() const {
  switch (state_) {
    case State::Text:
      return std::nullopt;
    case State::Escape:
      return since_ + kEscapeTicks;
    default:
      return since_ + kSequenceTicks;
  }
}

}  // namespace vorda
