// The end of the static program for a failed assertion inside the C
// library (the door's own code has none): the message on standard error,
// written in one write(), and an abort.  It takes the place of the
// library's own, which formats the message with the library's wide-text
// printf and brings its tables of pointers, relocated at every start, into
// the program's relocated data.  Linked only into the static door.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" [[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned int line,
                                           const char* function) noexcept {
  char message[512];
  size_t used = 0;
  const auto add = [&](const char* text) {
    const size_t n = std::min(std::strlen(text), sizeof message - 1 - used);
    std::memcpy(message + used, text, n);
    used += n;
  };
  // The line's digits, made from the last: an unsigned int has at most 10.
  char number[12];
  char* digit = number + sizeof number;
  *--digit = '\0';
  do *--digit = char('0' + line % 10);
  while ((line /= 10) != 0);
  add(file);
  add(":");
  add(digit);
  add(": ");
  add(function ? function : "?");
  add(": Assertion `");
  add(assertion);
  add("' failed.\n");
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, used);
  std::abort();
}
