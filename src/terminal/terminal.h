#pragma once
// The terminal kit: everything between the door and the two screens.  Every
// text goes once to the caller's line and once through the local screen
// emulator; keys come from the caller's line and the sysop's keyboard; the
// kit keeps the caller's clock, the status bar and the sysop's console
// commands, and ends the call itself when a limit is reached.
//
// All operations run on the door's one thread.  Rows and columns are
// 1-based on the 80 x 25 screen; colours are PC colour numbers.  Texts are
// CP437 byte strings and are sent unchanged.
//
// Waits never spin: each sleeps in the platform's Waiter until the next
// moment at which something can change what the wait does, and then runs
// the same checks the DOS door ran on every pass of its polling loop.
// Output is gathered: the local screen takes each text at once, the
// caller's bytes and the drawing on the sysop's terminal leave when the
// door next waits or pauses.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "platform/video_buffer.h"
#include "terminal/caller_clock.h"
#include "terminal/caller_keys.h"
#include "terminal/kit_settings.h"
#include "terminal/local_screen.h"
#include "terminal/pc_color.h"
#include "terminal/status_bar.h"
#include "terminal/sysop_console.h"
#include "terminal/ways_out.h"

namespace vorda {

// One text of a screen, with PrintCoded's arguments.
struct CodedText {
  std::string_view text;
  int row = 1, col = 1;
  PcColor fg = PcColor::LightGray, bg = PcColor::Black;
};

// The bytes a screen that stays the same for the call (the instructions,
// the standings page, a menu) was made into when it was first shown, kept
// with the colour it started from and the one it left: shown again from
// that colour, it is sent as it stands instead of being made anew.  The
// owner forgets it when the screen's texts change.
class MadeScreen {
 public:
  MadeScreen() = default;
  // The line may still hold the bytes as they stand (Line::sendHeld), and
  // the local screen keep them (LocalScreen::keepView): each copies them
  // before they go.
  ~MadeScreen() {
    if (heldBy_) heldBy_->releaseHeldIn(std::string_view(bytes_.data(), bytes_.capacity()));
    if (shownBy_) shownBy_->releaseViews();
  }
  MadeScreen(const MadeScreen&) = delete;
  MadeScreen& operator=(const MadeScreen&) = delete;

  void Forget() { made_ = false; }

 private:
  friend class Terminal;
  Line* heldBy_ = nullptr;  // the line its bytes were last sent to as they stand
  LocalScreen* shownBy_ = nullptr;  // the local screen that keeps them as they stand
  std::string bytes_;
  size_t size_ = 0;  // the bytes' number when last made; 0 before
  uint64_t start_ = 0;  // the kit's start it was made in
  uint8_t from_ = 0;
  uint8_t attributeAfter_ = 0;
  bool avatarCodes_ = false;  // an AVATAR code's lead byte among its bytes
  bool made_ = false;
};

class Terminal final : private ConsoleKit {
 public:
  explicit Terminal(Platform& platform);
  // A kit made with the call's settings, for StartTerminal() to start with:
  // the settings are built once, not as defaults first and then replaced.
  Terminal(Platform& platform, KitSettings settings);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // ---- Start, hang-up, the single exit ----------------------------------
  // Takes the settings, prepares the local screen and the caller's clock,
  // opens the line (port 0: nothing is opened), paints the status bar, ends
  // with a cleared screen.  A remote line is asked first whether a
  // FOSSIL-style driver drives it; on this platform none does.
  void StartTerminal(KitSettings settings);
  // The same with the settings the kit was made with.
  void StartTerminal();
  // The hanging-up message centred on the bottom status row; on a remote
  // line DTR low for its ticks, then high again.
  void HangUp();
  // The no-carrier message on the bottom status row, the wait after a lost
  // carrier, LeaveDoor.
  [[noreturn]] void CarrierLossExit();
  // Resets the caller's colours, shows the returning message (remote) or
  // clears the local screen (local), raises the door-ending event (throws DoorEndingEvent
  // while armed, once), closes the line and throws ProgramExit{0}.
  [[noreturn]] void LeaveDoor();
  // Waits until the tick count has changed |n| times.
  void WaitTicks(int n);

  // The door-ending event that LeaveDoor raises.  Delivered at most once:
  // raising it disarms it.
  void ArmDoorEnding();
  void DisarmDoorEnding();
  bool DoorEndingArmed() const;

  // ---- Output -------------------------------------------------------------
  void SendText(std::string_view text);
  void SendLine(std::string_view text);
  void SendNewLines(int count);
  void EraseBack(int count);
  void ClearScreen();
  std::string ColorSequence(PcColor fg, PcColor bg) const;
  void SetColor(PcColor fg, PcColor bg);
  void GotoRowCol(int row, int col);
  void RingBell();
  void SendRemote(std::string_view text);
  void ShowLocal(std::string_view text);
  static std::string NumberText(long value);
  // The door's main output: colour, cursor move, then the text with its
  // "@X" colour codes turned into colour commands.
  void PrintCoded(std::string_view text, int row, int col, PcColor fg, PcColor bg);
  // The texts of a screen, as PrintCoded sends them one after another: the
  // same bytes, the same local screen and the same way out, made in one
  // buffer with one clock check (nothing between them waits).
  void PrintCodedScreen(std::span<const CodedText> texts);
  // The same for a screen whose texts stay the same while `made` is not
  // forgotten: the bytes made the first time are sent again when they
  // would come out the same (the same colour before it, a local screen
  // between sequences, nothing for the clock check to act on), and
  // `makeTexts` (which returns the texts in a container) runs only when
  // they must be made.
  template <class MakeTexts>
  void PrintCodedScreen(MadeScreen& made, MakeTexts&& makeTexts) {
    std::optional<CallerClock::Finding> finding;
    if (SentAsMade(made, finding)) return;
    // The second time the bytes are kept, in a buffer of their size made
    // before the texts: what makes them is given back after, and leaves no
    // hole below the bytes the call keeps.
    if (made.bytes_.empty() && made.size_ != 0) made.bytes_.reserve(made.size_);
    const auto texts = makeTexts();
    PrintCodedTexts(std::span<const CodedText>(texts.data(), texts.size()), finding, &made);
  }

  // The most bytes a cursor move takes (ANSI, with two numbers).
  static constexpr size_t kMostGoto = 26;

  // A pause of n seconds: reads no key, ends early when a key is pressed on
  // the local keyboard (the key stays queued) or the door must end.
  void Pause(int seconds);
  // The same pause before work that a lost line must not undo (storing a
  // finished game): the line gone cuts it short and the call goes on to
  // that work; the next wait then takes the lost-carrier path.
  void PauseBeforeStoring(int seconds);
  // Waits until `ready()` is true or `ticks` have passed, asking it again
  // every few ticks (at once first); reads no key.  True when it became
  // true.  With `lineEndsCall` the line gone (or a termination signal)
  // ends the call as in any wait; otherwise the wait goes on to its end
  // whatever becomes of the line, for work a lost line must not undo.
  bool WaitUntil(const std::function<bool()>& ready, int64_t ticks, bool lineEndsCall);

  // ---- Input --------------------------------------------------------------
  // A key text ("" when none): local keyboard first, then the line.
  std::string PollKey();
  int KeyReady();
  int WaitForKey();
  std::string WaitKey();
  void FlushInput();
  // The hot-key prompt: the first key, upper-cased, that occurs in `valid`.
  std::string WaitValidKey(std::string_view valid);

  // ---- Status bar, caller's clock, sysop console --------------------------
  // The caller's clock checked now: the time field, the time warning (bell
  // and the low-time warning), the end of the allowance (TimeExpired).
  void ClockCheck(ClockForm form) { ClockCheckAt(form, clock_.Bios()); }
  void StatusMessage(std::string_view text) { statusBar_.Message(text); }
  int MinutesLeft();
  [[noreturn]] void TimeExpired();
  void ConsolePoll() { console_.ConsolePoll(); }
  void SysopChat() { console_.SysopChat(); }
  // Adds a sysop command on the local keyboard (see ConsoleCommand); false
  // when its key is already one.
  bool AddConsoleCommand(ConsoleCommand command) { return console_.AddCommand(std::move(command)); }
  // A note for the sysop centred on the bottom status row for `seconds`,
  // after which the bar (the caller's name among it) comes back.  Never
  // sent to the caller; nothing without a status bar.
  void StatusNote(std::string_view text, int seconds);
  void SendTextNoClock(std::string_view text);

  // ---- For the door and its tests -----------------------------------------
  // The bell on the sysop's own terminal (the game's local sound).
  void LocalBell();
  // A note for the sysop about the installation: on the local status row and
  // to the console's note sink; never sent to the caller.
  void SysopNote(std::string_view message);

  int CurrentAttribute() const { return screen_.attribute(); }
  bool LocalOnly() const { return localOnly_; }
  const VideoBuffer& Video() const {
    SettleVideo();
    return video_;
  }
  LocalScreen& Local() { return screen_; }
  Platform& platform() { return platform_; }

  // Sends the gathered output to the caller and draws the sysop's screen.
  void Flush();
  // The one point where the caller's gathered bytes leave: as a key wait
  // begins (a key's answer, at once), and at Flush() (every wait and pause,
  // the ways out).  The line's own questions (a byte waiting, the carrier)
  // write nothing.
  void SendGathered();

 private:
  // Writes into the video buffer what the local screen and the status bar
  // have left until it is looked at.  Drawing it changes nothing the screen
  // shows, only when its cells are written, so a look counts as const.
  void SettleVideo() const {
    screen_.settle();
    const_cast<StatusBar&>(statusBar_).Settle();
  }

  // What the sysop's console alone may use (ConsoleKit); the key and line
  // reads, Sleep and EndOnTermination are the kit's own, below.
  const KitSettings& Settings() const override { return settings_; }
  CallerClock& CallersClock() override { return clock_; }
  bool CarrierGone() override { return settings_.watchCarrier && lineInUse_ && platform_.line.carrierLost(); }
  void BeginLeaving() override { leaving_ = true; }
  void ClearLocalScreen() override {
    SettleVideo();
    video_.clear();
  }

  // Ticks of the caller's clock; a "no deadline" wait sleeps until input.
  static constexpr int64_t kNoDeadline = CallerClock::kNoDeadline;

  // The clock check of the pass at `bios`, and what the kit does about
  // what it finds.
  void ClockCheckAt(ClockForm form, uint32_t bios) {
    const CallerClock::Finding finding = clock_.Check(form, bios);
    if (finding != CallerClock::Finding::Nothing) ActOn(finding);
  }

  // The colour change and the cursor move that SetColor and GotoRowCol
  // send in ANSI or AVATAR, added to `out`.
  void AppendColorSequence(std::string& out, int current, int fg, int bg) const;
  // PrintCoded's ways: a run of texts taken whole, or one text piece by
  // piece.  A text goes whole when its cursor move is a command and the
  // text itself leaves the colour alone (LocalScreen::keepsColour).  Whole
  // texts may be tried while the local screen is between sequences
  // (MayTakeWhole).
  bool MayTakeWhole() const;
  // PrintCodedScreen with the first clock check's finding when it has been
  // made, and the bytes kept in `made` when they all come out whole.
  void PrintCodedTexts(std::span<const CodedText> texts, std::optional<CallerClock::Finding> finding,
                       MadeScreen* made);
  // The run of texts from the first that go whole, made and sent; how many.
  // None when the first does not go whole: `found` then holds the clock
  // check's finding, for the text to go piece by piece with.
  size_t PrintCodedWhole(std::span<const CodedText> texts, std::optional<CallerClock::Finding>& found,
                         MadeScreen* made);
  // Sends what `made` holds when it comes out the same now; otherwise the
  // clock check's finding, if it was made.
  bool SentAsMade(MadeScreen& made, std::optional<CallerClock::Finding>& finding);
  // Counts the kit's starts: bytes made under one start's settings are
  // not sent under another's.
  uint64_t starts_ = 0;
  void PrintCodedPieceByPiece(std::string_view text, int row, int col, PcColor fg, PcColor bg,
                              std::optional<CallerClock::Finding> finding);
  // The buffer PrintCoded makes its bytes in, kept from call to call.
  std::string printBuffer_;
  // The bell and the warning, or the end of the call, for what a clock
  // check found.
  void ActOn(CallerClock::Finding finding);
  void AppendGoto(std::string& out, int row, int col) const;
  // The same cursor move at `out`; the end of it.
  char* PutGoto(char* out, int row, int col) const;

  // Input from both sides, with the bytes and keys a pause has set aside
  // first in line (a pause reads no key, but the waiter must not be woken
  // again and again by input that is already there).
  std::optional<ConsoleKey> PeekConsoleKey() override;
  std::optional<ConsoleKey> ReadConsoleKey() override;
  bool LineCharWaiting() override;
  int ReadLineChar() override;
  void SetInputAside(bool consoleToo);
  // Moves the caller's bytes through the key filter into lineAside_: every
  // byte that is waiting (`all`), or until one key is there.
  void TakeLineBytes(bool all);

  // Blocks until `ticks` from now have passed or something arrives; flushes
  // the gathered output first.
  void Sleep(int64_t ticks) override;
  // A termination signal ends the call through the lost-carrier path; a
  // wait that is itself part of a way out is only cut short.
  bool TerminationCutsShort();
  // True when the call must end through the lost-carrier path: a
  // termination signal, or (with the carrier watched) the line
  // reports end of file, a hang-up, an error or a stall.
  bool LineGone();
  // The line gone ends the call through the lost-carrier path; a wait
  // that is itself part of a way out is only cut short.
  bool LineGoneCutsShort();
  // WaitTicks(n); with `watchLine` the line gone cuts it short (or ends
  // the call), otherwise only a termination signal does.
  void TickWait(int n, bool watchLine);
  // Pause(seconds); with `lineEndsCall` the line gone ends the call,
  // otherwise it only cuts the pause short.
  void PauseFor(int seconds, bool lineEndsCall);

  void EndOnTermination() override;
  void EndIfLineGone();
  // A key wait after the time limit has already ended the call once (the
  // session's ending then runs) leaves at once instead of waiting.
  void EndIfTimeExpired();

  Platform& platform_;
  KitSettings settings_;
  VideoBuffer video_;
  LocalScreen screen_;
  bool localOnly_ = true;
  bool armed_ = false;

  // How the caller's line was opened: not at all (a local call), driven
  // directly, or through a FOSSIL-style driver.
  enum class LineKind : uint8_t { None, Direct, Driver };
  LineKind lineKind_ = LineKind::None;
  bool lineInUse_ = false;  // the caller's bytes go to and come from the line

  bool leaving_ = false;  // a way out has begun

  StatusBar statusBar_{video_, settings_};
  CallerClock clock_{platform_.clock, statusBar_, settings_};
  SysopConsole console_{*this, *this};

  std::deque<ConsoleKey> consoleAside_;
  // The caller's keys that have come through the filter and wait to be read.
  std::string lineAside_;
  CallerKeyFilter callerKeys_;
};

// Adds to `seq` the ANSI sequence that takes an ANSI caller's colour from
// `current` (background x 16 + foreground) to fg on bg, as the kit sends it:
// only what changes, bold for the bright half, a reset on the way back from
// it.
void AppendAnsiColorChange(std::string& seq, int current, int fg, int bg);
// The same sequence written at `out` (at most kMostColorChange bytes), the
// end of it; `attribute` goes from the colour before it to the colour the
// local screen (and the caller's terminal) shows after it.
constexpr size_t kMostColorChange = 14;
char* PutAnsiColorChange(char* out, uint8_t& attribute, int fg, int bg);

// A text with "@X" colour codes as the kit sends it to an ANSI caller: each
// code becomes the colour change from `attribute`, which follows along.
std::string AnsiFromColorCodes(std::string_view text, int& attribute);

}  // namespace vorda
