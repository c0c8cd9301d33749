#pragma once
// The caller's line: the operations of the serial kit, nothing more.

#include <string_view>

namespace vorda {

class Line {
 public:
  virtual ~Line() = default;

  // False for the no-line of a local session.
  virtual bool open() const { return true; }
  // True when the line is driven through a FOSSIL-style driver; the status
  // bar then says " (Fossil)".  No line on this platform is.
  virtual bool fossil() const { return false; }

  // While the carrier is down, sends return at once and the bytes are lost.
  virtual void setCarrierLossMode() {}

  // Queues the bytes for the caller, in order; they leave at flush().
  virtual void send(std::string_view bytes) = 0;
  // The same as send() for bytes that stay where they are, unchanged, until
  // the next flush() or releaseHeld(): the line may write them from there
  // (joined to what is queued) instead of copying them into its queue.
  // Bytes that follow the held ones in the same buffer, with nothing sent in
  // between, may be held with them.
  virtual void sendHeld(std::string_view bytes) { send(bytes); }
  // Copies into the queue what sendHeld() was given and has not left, so
  // that its bytes may change.
  virtual void releaseHeld() {}
  // The same, only when what is held lies in `buffer`, whose bytes are to
  // change.
  virtual void releaseHeldIn(std::string_view buffer) {
    static_cast<void>(buffer);
    releaseHeld();
  }
  // Writes what send() gathered.  Never blocks on a dead line.  The door's
  // one point where its bytes leave: the kit calls it as a wait begins.
  virtual void flush() = 0;

  // True when a received byte is waiting.
  virtual bool charWaiting() = 0;
  // The next received byte 0..255, or -1 when none is waiting.
  virtual int readChar() = 0;
  // Discards every byte received so far.
  virtual void purge() = 0;

  // True once the carrier is gone (end of file, hang-up, a write error, a
  // termination signal, a stall).  A question only: it takes no byte and
  // writes none.  Always false for the no-line.
  virtual bool carrierLost() = 0;

  // DTR low (false) or high (true); a DTR drop hangs the caller up.
  virtual void setDtr(bool high) = 0;

  virtual void close() = 0;

  // The descriptor to wait on for bytes and hang-ups, or -1.
  virtual int pollFd() const { return -1; }
};

// Port 0: nothing is opened, every call is a harmless no-op.  Tests derive
// their own lines from it and change one or two operations.
class NoLine : public Line {
 public:
  bool open() const override { return false; }
  void send(std::string_view) override {}
  void flush() override {}
  bool charWaiting() override { return false; }
  int readChar() override { return -1; }
  void purge() override {}
  bool carrierLost() override { return false; }
  void setDtr(bool) override {}
  void close() override {}
};

}  // namespace vorda
