#include "platform/local_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace vorda {

namespace {

uint32_t Be32(std::string_view f, size_t at) {
  return uint32_t(uint8_t(f[at])) << 24 | uint32_t(uint8_t(f[at + 1])) << 16 | uint32_t(uint8_t(f[at + 2])) << 8 |
         uint32_t(uint8_t(f[at + 3]));
}

int64_t Be64(std::string_view f, size_t at) { return int64_t(uint64_t(Be32(f, at)) << 32 | Be32(f, at + 4)); }

// The counts in a zone file's header at `at`.
struct Counts {
  char version = 0;
  uint64_t isUt = 0, isStd = 0, leaps = 0, times = 0, types = 0, chars = 0;
};

bool ReadHeader(std::string_view f, uint64_t at, Counts& c) {
  if (f.size() < at + 44 || f.substr(size_t(at), 4) != "TZif") return false;
  c.version = f[size_t(at) + 4];
  c.isUt = Be32(f, size_t(at) + 20);
  c.isStd = Be32(f, size_t(at) + 24);
  c.leaps = Be32(f, size_t(at) + 28);
  c.times = Be32(f, size_t(at) + 32);
  c.types = Be32(f, size_t(at) + 36);
  c.chars = Be32(f, size_t(at) + 40);
  return true;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The offset of a POSIX zone rule that names a standard time only ("UTC0",
// "<+03>-3", "EST5"), in seconds east; none for a rule with daylight saving
// time or any other form.  Hours count at most 24, minutes and seconds at
// most 59, as the C library counts them.
std::optional<long> StandardOnlyOffset(std::string_view rule) {
  size_t i = 0;
  if (i < rule.size() && rule[i] == '<') {
    ++i;
    while (i < rule.size() && (Alpha(rule[i]) || Digit(rule[i]) || rule[i] == '+' || rule[i] == '-')) ++i;
    if (i >= rule.size() || rule[i] != '>' || i < 4) return std::nullopt;
    ++i;
  } else {
    while (i < rule.size() && Alpha(rule[i])) ++i;
    if (i < 3) return std::nullopt;
  }
  long sign = -1;  // a plain offset is west of UTC
  if (i < rule.size() && (rule[i] == '+' || rule[i] == '-')) sign = rule[i++] == '-' ? 1 : -1;
  long fields[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i == rule.size()) break;
      if (rule[i] != ':') return std::nullopt;
      ++i;
    }
    const size_t from = i;
    while (i < rule.size() && Digit(rule[i]) && i - from < 2) fields[k] = fields[k] * 10 + (rule[i++] - '0');
    if (i == from || (i < rule.size() && Digit(rule[i]))) return std::nullopt;
  }
  if (i != rule.size()) return std::nullopt;
  const long hours = std::min(fields[0], 24L), minutes = std::min(fields[1], 59L), seconds = std::min(fields[2], 59L);
  return sign * (hours * 3600 + minutes * 60 + seconds);
}

// A zone file found sound, and where its parts of 64-bit times lie.
struct Zone {
  std::string_view file;
  uint64_t times = 0, types = 0;                  // counts
  size_t transitions = 0, typeOfChange = 0, info = 0;  // offsets in the file
  std::optional<long> lastRule;                   // the rule after the last change, when a standard time only
};

std::optional<Zone> ReadZone(std::string_view f) {
  Counts c;
  if (!ReadHeader(f, 0, c) || c.version == '\0') return std::nullopt;
  const uint64_t firstData = c.times * 5 + c.types * 6 + c.chars + c.leaps * 8 + c.isStd + c.isUt;
  if (!ReadHeader(f, 44 + firstData, c)) return std::nullopt;
  // Leap seconds change the clock's own count: the library's to apply.
  if (c.leaps != 0 || c.types == 0 || c.types > 256 || c.chars == 0) return std::nullopt;
  Zone z;
  z.file = f;
  z.times = c.times;
  z.types = c.types;
  z.transitions = size_t(44 + firstData + 44);
  z.typeOfChange = size_t(z.transitions + 8 * c.times);
  z.info = size_t(z.typeOfChange + c.times);
  const uint64_t end = z.info + 6 * c.types + c.chars + c.isStd + c.isUt;
  // The rule for after the last change: a line of its own that ends the file.
  if (end + 2 > f.size() || f[size_t(end)] != '\n' || f.back() != '\n') return std::nullopt;
  for (uint64_t k = 0; k < c.types; ++k) {
    const size_t at = size_t(z.info + 6 * k);
    if (uint8_t(f[at + 4]) > 1 || uint8_t(f[at + 5]) >= c.chars) return std::nullopt;
  }
  for (uint64_t k = 0; k < c.times; ++k) {
    if (uint8_t(f[size_t(z.typeOfChange + k)]) >= c.types) return std::nullopt;
    if (k > 0 && Be64(f, size_t(z.transitions + 8 * k)) <= Be64(f, size_t(z.transitions + 8 * (k - 1))))
      return std::nullopt;
  }
  z.lastRule = StandardOnlyOffset(f.substr(size_t(end) + 1, f.size() - size_t(end) - 2));
  return z;
}

long TypeOffset(const Zone& z, size_t type) { return long(int32_t(Be32(z.file, z.info + 6 * type))); }
bool TypeIsDst(const Zone& z, size_t type) { return z.file[z.info + 6 * type + 4] != 0; }

std::optional<long> Lookup(const Zone& z, std::time_t t) {
  auto changeAt = [&](uint64_t k) { return Be64(z.file, size_t(z.transitions + 8 * k)); };
  if (z.times == 0 || t < changeAt(0)) {
    // Before the first change: the first type that is not daylight saving
    // time, or the first of all when every one is.  A file with no change
    // at all is taken only when its rule says the same.
    size_t type = 0;
    while (type < z.types && TypeIsDst(z, type)) ++type;
    if (type == z.types) type = 0;
    const long offset = TypeOffset(z, type);
    if (z.times == 0 && z.lastRule != offset) return std::nullopt;
    return offset;
  }
  if (t >= changeAt(z.times - 1)) return z.lastRule;
  // The last change at or before t.
  uint64_t lo = 0, hi = z.times - 1;
  while (hi - lo > 1) {
    const uint64_t mid = lo + (hi - lo) / 2;
    (changeAt(mid) <= t ? lo : hi) = mid;
  }
  return TypeOffset(z, uint8_t(z.file[size_t(z.typeOfChange + lo)]));
}

// The whole of a file, read with one open and as few reads as its size
// allows; none when it is not a plain file or cannot be read.
std::optional<std::string> ReadPlainFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string content;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < (1 << 20);
  if (ok) {
    content.resize(size_t(st.st_size));
    size_t used = 0;
    while (used < content.size()) {
      const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      used += size_t(n);
    }
    ok = used == content.size();
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return content;
}

// The zone of the call: read at the first look at the local time and kept,
// as the C library keeps its own.
struct CallZone {
  std::string file;
  std::optional<Zone> zone;

  CallZone() {
    if (std::getenv("TZ")) return;
    if (auto content = ReadPlainFile("/etc/localtime")) {
      file = std::move(*content);
      zone = ReadZone(file);
    }
  }
};

}  // namespace

std::optional<long> zoneFileOffset(std::string_view zoneFile, std::time_t t) {
  const std::optional<Zone> zone = ReadZone(zoneFile);
  if (!zone) return std::nullopt;
  return Lookup(*zone, t);
}

LocalDateTime dateTimeWithOffset(std::time_t t, long offset) {
  const int64_t s = int64_t(t) + offset;
  int64_t days = s / 86400, rest = s % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  return LocalDateTime{int(date.year), date.month, date.day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

LocalDateTime localDateTimeAt(std::time_t t) {
  static const CallZone callZone;
  if (callZone.zone)
    if (const std::optional<long> offset = Lookup(*callZone.zone, t)) return dateTimeWithOffset(t, *offset);
  std::tm local{};
  ::localtime_r(&t, &local);
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace vorda
