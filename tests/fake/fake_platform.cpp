#include "fake/fake_platform.h"

#include <algorithm>
#include <stdexcept>

namespace vorda::fake {

void FakeConsole::type(std::string_view keys, uint64_t atTick) {
  for (char c : keys) push(ConsoleKey{std::string(1, c)}, atTick);
}

void FakeConsole::extended(unsigned char scan, uint64_t atTick) {
  push(ConsoleKey{std::string{'\0', char(scan)}}, atTick);
}

void FakeConsole::alt(unsigned char scan, uint64_t atTick) {
  push(ConsoleKey{std::string{'\0', char(scan)}, true, scan}, atTick);
}

void FakeConsole::push(ConsoleKey key, uint64_t atTick) { keys_.push_back({std::move(key), atTick}); }

bool FakeConsole::keyAvailable() const { return !keys_.empty() && keys_.front().at <= clock_.now(); }

std::optional<ConsoleKey> FakeConsole::peekKey() {
  if (!keyAvailable()) return std::nullopt;
  return keys_.front().key;
}

std::optional<ConsoleKey> FakeConsole::readKey() {
  if (!keyAvailable()) return std::nullopt;
  ConsoleKey key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void FakeConsole::present(const VideoBuffer& screen) {
  ++presents;
  lastPresented = screen;
  if (shown.empty() || !(shown.back().screen == screen)) shown.push_back({clock_.now(), screen});
}

std::vector<std::string> FakeConsole::bottomRows() const {
  std::vector<std::string> rows;
  for (const Shown& s : shown) {
    std::string row = s.screen.rowText(VideoBuffer::kRows);
    row.erase(row.find_last_not_of(' ') + 1);
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  return rows;
}

std::optional<uint64_t> FakeConsole::nextKeyTick() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().at;
}

void FakeLine::receive(std::string_view bytes, uint64_t atTick) {
  for (unsigned char c : bytes) input_.push_back({c, atTick});
}

void FakeLine::send(std::string_view bytes) {
  if (watch) watch();
  if (carrierLost()) return;
  pending.append(bytes);
}

void FakeLine::sendHeld(std::string_view bytes) {
  if (!holdsBytes) {
    send(bytes);
    return;
  }
  if (watch) watch();
  if (carrierLost()) return;
  held_.push_back({bytes, pending.size()});
}

void FakeLine::releaseHeld() {
  for (size_t i = held_.size(); i-- > 0;) pending.insert(held_[i].at, held_[i].bytes);
  held_.clear();
}

void FakeLine::releaseHeldIn(std::string_view buffer) {
  for (const Held& h : held_) {
    if (h.bytes.data() < buffer.data() + buffer.size() && buffer.data() < h.bytes.data() + h.bytes.size()) {
      releaseHeld();
      return;
    }
  }
}

void FakeLine::flush() {
  releaseHeld();
  if (watch) watch();
  if (pending.empty()) return;
  written += pending;
  pending.clear();
  ++writes;
}

bool FakeLine::byteAvailable() const { return !input_.empty() && input_.front().at <= clock_.now(); }

bool FakeLine::charWaiting() { return byteAvailable(); }

int FakeLine::readChar() {
  if (!byteAvailable()) return -1;
  int c = input_.front().byte;
  input_.pop_front();
  return c;
}

void FakeLine::purge() {
  while (byteAvailable()) input_.pop_front();
}

bool FakeLine::carrierLost() { return carrierDropTick_ && *carrierDropTick_ <= clock_.now(); }

std::optional<uint64_t> FakeLine::nextEventTick() const {
  std::optional<uint64_t> next;
  if (!input_.empty()) next = input_.front().at;
  if (carrierDropTick_ && *carrierDropTick_ > clock_.now())
    next = next ? std::min(*next, *carrierDropTick_) : *carrierDropTick_;
  return next;
}

void FakeWaiter::waitUntil(uint64_t untilTick) {
  ++waits;
  if (console_.keyAvailable() || line_.byteAvailable() || terminationRequested()) return;
  uint64_t next = untilTick;
  if (auto t = console_.nextKeyTick()) next = std::min(next, *t);
  if (auto t = line_.nextEventTick()) next = std::min(next, *t);
  if (terminateAt && *terminateAt > clock_.now()) next = std::min(next, *terminateAt);
  if (next == kForever) throw std::logic_error("the door would wait forever: no key is scripted");
  if (next > clock_.now()) {
    if (passing) passing(next - clock_.now());
    clock_.set(next);
  }
}

FakePlatform::FakePlatform(bool remote)
    : console(clock),
      fakeLine(clock),
      waiter(clock, console, fakeLine),
      platform{clock, calendar, console, remote ? static_cast<Line&>(fakeLine) : static_cast<Line&>(noLine), waiter} {}

}  // namespace vorda::fake
