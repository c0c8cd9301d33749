#pragma once
// The system's local date and time (DOS's date and time calls).

namespace vorda {

struct LocalDateTime {
  int year = 2000;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual LocalDateTime now() = 0;
};

}  // namespace vorda
