#pragma once
// A report for the sysop as the door's own commands (--help, --check,
// --standings) write it: to a descriptor (standard output or standard
// error), each piece as soon as it is made, or kept in a text.  The door
// uses no C++ streams, whose locales would otherwise be set up at every
// start of every call.

#include <string>
#include <string_view>

namespace vorda {

class TextOut {
 public:
  explicit TextOut(int fd) : fd_(fd) {}
  explicit TextOut(std::string& kept) : kept_(&kept) {}

  TextOut& operator<<(std::string_view text);
  TextOut& operator<<(char c) { return *this << std::string_view(&c, 1); }

  // False once a write has failed (a full disk, a closed pipe).
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  std::string* kept_ = nullptr;
  bool ok_ = true;
};

}  // namespace vorda
