#pragma once
// A caller whose terminal speaks UTF-8: the door's CP437 bytes are turned
// into UTF-8 on the way out (control characters pass unchanged), and the
// caller's UTF-8 back into CP437 on the way in; a character CP437 lacks is
// dropped, and so are CP437's pictures of its control bytes (typed, they
// would act as Enter or Escape).  Everything else is the wrapped line's.

#include <memory>
#include <string>

#include "platform/real_line.h"

namespace vorda {

class Utf8Line final : public RealLine {
 public:
  explicit Utf8Line(std::unique_ptr<RealLine> inner) : inner_(std::move(inner)) {}
  ~Utf8Line() override { inner_->close(); }

  void send(std::string_view bytes) override;
  void flush() override { inner_->flush(); }
  bool charWaiting() override;
  int readChar() override;
  void purge() override;
  bool carrierLost() override { return inner_->carrierLost(); }
  void setDtr(bool high) override { inner_->setDtr(high); }
  void close() override { inner_->close(); }
  int pollFd() const override { return inner_->pollFd(); }

  short pollEvents() const override;
  bool pump() override;
  uint64_t readSerial() const override { return readSerial_; }
  uint64_t writeCalls() const override { return inner_->writeCalls(); }
  void useClock(Clock& clock) override { inner_->useClock(clock); }
  std::optional<uint64_t> stallDeadline() const override { return inner_->stallDeadline(); }

  RealLine& inner() { return *inner_; }

 private:
  // Decodes whatever the inner line holds; true when a character came of it.
  bool pull();

  std::unique_ptr<RealLine> inner_;
  std::string in_;
  size_t head_ = 0;
  char32_t partial_ = 0;
  int missing_ = 0;  // continuation bytes still to come
  uint64_t readSerial_ = 0;
};

}  // namespace vorda
