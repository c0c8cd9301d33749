#pragma once
// The signals a door on Linux must meet.
//
// SIGTERM and SIGHUP (the BBS ending the call, a hang-up of the caller's
// terminal) set a flag that every real line reads as a lost carrier and the
// waiter reports as terminationRequested(); a count added to an event
// descriptor wakes a waiting door at once.  A watchdog then makes sure the
// door is gone within two seconds even if something below blocks.  SIGPIPE
// is ignored, so a write to a closed connection is an error, not a death.
// A fatal signal (and SIGINT or SIGQUIT sent from outside: raw mode keeps
// the keyboard from raising them) restores every terminal mode registered
// here before the process dies, so the sysop's shell is never left in raw
// mode.

#include <termios.h>

#include <string_view>

namespace vorda::signals {

// Installs the handlers; later calls only switch the watchdog.  The
// watchdog (on by default) ends the process with exit code 0 when a
// termination signal is not answered within two seconds.
void install(bool watchdog = true);
// Installs them with the watchdog on, unless they are installed already.
void installOnce();

// True once SIGTERM or SIGHUP has arrived.
bool terminationRequested();

// A descriptor that is readable once a termination signal has arrived
// (stays readable; nothing drains it), or -1 before install().
int wakeFd();

// A terminal mode (and descriptor flags) to put back if the process dies of
// a signal, and bytes to write there first (leaving the alternate screen,
// showing the cursor).  Returns a slot for forget(), or -1 when full.
int rememberTerminal(int fd, const termios& mode, std::string_view resetBytes = {});
// Descriptor status flags (O_NONBLOCK) to put back in the same case.
int rememberFlags(int fd, int flags);
void forget(int slot);

// For tests: clears the termination flag and stops the watchdog.
void resetForTesting();
// For tests: what a SIGTERM does, without sending one.
void simulateTermination();

}  // namespace vorda::signals
