#pragma once
// The caller's line on descriptors: standard I/O, a socket, a serial
// device.  Bytes for the caller are gathered by send() and leave in as few
// write() calls as possible at flush(); bytes from the caller are read into
// the line's own buffer (without blocking) when the door or the waiter asks.
//
// End of file, a hang-up (POLLHUP, EIO), a write error or a termination
// signal is a lost carrier: from then on sends drop their bytes and return
// at once, and pollFd() is -1 so that a waiting door is not woken by the
// dead descriptor again and again.  Bytes received before the loss can
// still be read.
//
// A caller who stops reading is bounded: the bytes waiting for the caller
// (the door's own and, on telnet, the protocol's answers) never exceed
// kOutputBound by more than one text.  flush() writes what the line takes
// without blocking, and the rest leaves when the waiter finds the line
// writable; past the bound the line stops reading the caller until the
// queue drains, and a send() waits for room.  A line that takes no byte of
// waiting output for the stall limit (60 seconds on the platform's clock)
// counts as lost, however many keys keep arriving.
//
// Input takes CR, CR LF, CR NUL and LF alike as one Enter and delivers a
// single CR.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/line.h"

namespace vorda {

// What the waiter needs of a line beyond the serial kit's operations.
class RealLine : public Line {
 public:
  // The poll() events to watch on pollFd(): POLLIN unless the input
  // buffer or the output queue is full, so that the sender is held back
  // instead of the door being woken; POLLOUT while output waits.
  virtual short pollEvents() const = 0;
  // Writes waiting output and reads what the descriptor holds into the
  // line's buffer, without blocking, and notices a hang-up or a stall.
  // True when new bytes for the door arrived or the carrier was found lost.
  // The waiter calls it when poll() finds the line ready.
  virtual bool pump() = 0;
  // The clock the stall limit is measured on: the platform's (a fake one in
  // tests).  Without one the line counts on the monotonic clock.
  virtual void useClock(Clock& clock) = 0;
  // The tick at which waiting output that the line does not take makes it
  // count as lost, while any is waiting.
  virtual std::optional<uint64_t> stallDeadline() const = 0;
  // Counts the door's reads and purges, so that the waiter can tell bytes
  // it has already reported from bytes the door has not looked at since.
  virtual uint64_t readSerial() const = 0;
  // The write() calls made so far (for benchmarks).
  virtual uint64_t writeCalls() const = 0;
};

// A terminal mode taken over for the door's lifetime and put back at the
// end, also when the process dies of a signal.
class TerminalMode {
 public:
  TerminalMode() = default;
  ~TerminalMode() { restore(); }
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  // Saves the mode of `fd`, then sets the one `change` makes of it.
  bool take(int fd, void (*change)(termios&));
  void restore();
  bool taken() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  termios saved_{};
  int slot_ = -1;
};

// Raw mode for a caller's terminal: no echo, no line editing, no signals
// from keys, no output processing, 8-bit characters.
void makeRawMode(termios& mode);

class StreamLine : public RealLine {
 public:
  // A line reading from `readFd` and writing to `writeFd` (they may be the
  // same).  With `own` the descriptors are closed at close().  A terminal
  // on `readFd` is put into raw mode when `rawTerminal` is set.
  StreamLine(int readFd, int writeFd, bool own, bool rawTerminal = false);
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  void send(std::string_view bytes) override;
  // Held bytes leave with what is queued around them in one writev() (a
  // socket's sendmsg()); what of them does not leave at once is copied into
  // the queue.
  void sendHeld(std::string_view bytes) override;
  void releaseHeld() override;
  void releaseHeldIn(std::string_view buffer) override;
  void flush() override;
  bool charWaiting() override;
  int readChar() override;
  void purge() override;
  bool carrierLost() override;
  // DTR low: the gathered bytes leave first, then a socket is shut down;
  // on a descriptor that cannot be hung up the line just counts as lost.
  void setDtr(bool high) override;
  void close() override;
  int pollFd() const override;

  short pollEvents() const override;
  bool pump() override;
  uint64_t readSerial() const override { return readSerial_; }
  uint64_t writeCalls() const override { return writeCalls_; }
  void useClock(Clock& clock) override { clock_ = &clock; }
  std::optional<uint64_t> stallDeadline() const override;

  // How long waiting output may go without the line taking a byte before
  // the carrier counts as lost (at least one tick).
  void setStallLimit(std::chrono::milliseconds limit);

  // Bytes waiting for the caller (the output queue and the held bytes).
  size_t outputWaiting() const { return out_.size() - outHead_ + heldBytes_; }

  static constexpr size_t kInputCapacity = 64 * 1024;
  static constexpr size_t kOutputBound = 64 * 1024;

 protected:
  // Raw bytes from the descriptor; a plain stream delivers them as they
  // are, a telnet stream takes its protocol out first.
  virtual void receiveRaw(const char* data, size_t size) { deliver(data, size); }
  // Bytes the door sends, on their way into the output buffer.
  virtual void encode(std::string_view bytes) { queueRaw(bytes); }
  // Whether encode() sends the door's bytes as they are, so that held ones
  // can be written from where they are.
  virtual bool sendsAsGiven() const { return true; }
  // Called after pump() read something; a telnet stream answers here.
  virtual void afterInput() {}

  // Bytes for the door, through the Enter filter.
  void deliver(const char* data, size_t size);
  // Bytes for the caller exactly as they go out.
  void queueRaw(std::string_view bytes);
  bool outputPending() const { return outputWaiting() > 0; }

  void markLost();
  bool lost() const;
  bool closed() const { return closed_; }
  int readFd() const { return rfd_; }
  int writeFd() const { return wfd_; }
  TerminalMode& terminalMode() { return mode_; }
  // Blocks until the waiting output has left, the line is lost (a hang-up,
  // a termination signal, the stall limit) or `most` has passed.
  void drain(std::chrono::milliseconds most);

 private:
  size_t inputSize() const { return in_.size() - head_; }
  bool outputFull() const { return outputWaiting() >= kOutputBound; }
  // What the door's own looks for a byte (and a purge) do: read what the
  // descriptor holds, without writing (the door's output leaves at flush()
  // and when the waiter finds the line writable), except that for a moment
  // after a read has found the descriptor empty, it is not read again
  // unless the waiter finds it ready.  Between two waits the door looks for
  // a key more than once (at a prompt, before it sleeps); a byte that comes
  // meanwhile wakes the next wait's poll() at once, so it is taken there
  // instead.  The stall limit still counts.
  void refill();
  // A read found the descriptor empty a moment ago (kDrainedHolds).
  bool heldByLastRead() const;
  // A read found nothing more to take, now.
  void markDrained();
  // Reads what the descriptor holds into the line's buffer; the waiter's
  // read (`writeFirst`) writes waiting output first.
  bool readWaiting(bool writeFirst);
  ssize_t readSome(char* buf, size_t size);
  ssize_t writeSome(const char* buf, size_t size);
  void setNonBlocking(int fd, int& savedFlags, int& slot);
  uint64_t now() const;
  // Writes as much waiting output as the line takes now.
  void writeWaiting();
  // The one write of the queue with the held bytes in their place.
  void writeHeld();
  // True (and the line lost) once waiting output has stalled too long.
  bool stalled();
  // Blocks until the output queue holds less than `below` bytes, the line
  // is lost, or the moment `until` (if any) on the monotonic clock.
  void drainBelow(size_t below, std::optional<std::chrono::steady_clock::time_point> until);

  int rfd_;
  int wfd_;
  bool own_;
  bool readIsSocket_ = false;
  bool writeIsSocket_ = false;
  int savedReadFlags_ = -1, savedWriteFlags_ = -1;
  int readFlagsSlot_ = -1, writeFlagsSlot_ = -1;
  TerminalMode mode_;

  bool lost_ = false;
  bool closed_ = false;
  bool afterCr_ = false;
  // A read found nothing since pump() last ran, at that moment; a read
  // that takes less than it asks for counts so when it is the waiter's.
  bool drained_ = false;
  bool drainedByWaiter_ = false;
  bool waiterReads_ = false;  // pump() is reading
  std::chrono::steady_clock::time_point drainedAt_;
  std::string in_;
  size_t head_ = 0;
  std::string out_;
  size_t outHead_ = 0;  // bytes of out_ already written
  // Bytes sendHeld() was given, each to go before out_[at], in order.
  struct Held {
    std::string_view bytes;
    size_t at = 0;
  };
  static constexpr size_t kMostHeld = 16;
  static constexpr size_t kCopiedRoom = 256;
  static constexpr size_t kScreenRoom = 6 * 1024;
  Held held_[kMostHeld];
  size_t helds_ = 0;
  size_t heldBytes_ = 0;
  void dropHeld() {
    helds_ = 0;
    heldBytes_ = 0;
  }
  uint64_t readSerial_ = 0;
  uint64_t writeCalls_ = 0;
  Clock* clock_ = nullptr;
  uint64_t stallTicks_;
  uint64_t stallFrom_ = 0;  // tick of the last byte the line took, or of output beginning to wait
};

}  // namespace vorda
