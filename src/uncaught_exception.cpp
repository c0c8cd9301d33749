// The door's end for an exception that nothing catches (main catches every
// way out the door has, so only a fault gets here): the process aborts at
// once.  It takes the place of the C++ runtime's own handler, which would
// write the exception's name to standard error (under standard-I/O BBS
// software, the caller's line) and brings in a name demangler whose tables
// of pointers the loader relocates at every start: 3 KB, which took the
// program's relocated data to a third page of private memory.  Linked only
// into the door, and only with the C++ runtime linked in.

#include <cstdlib>
#include <exception>

namespace {

[[noreturn]] void abortTheDoor() noexcept { std::abort(); }

}  // namespace

namespace __cxxabiv1 {
// The runtime's handler variable, defined here so that the runtime's own
// definition (and the demangler with it) is not linked.
extern std::terminate_handler __terminate_handler;
std::terminate_handler __terminate_handler = abortTheDoor;
}  // namespace __cxxabiv1
