#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../records/temp_dir.h"

namespace vorda {

// Compared and printed field by field in the expectations below.
bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

void PrintTo(const LocalDateTime& d, std::ostream* os) {
  *os << d.year << '-' << d.month << '-' << d.day << ' ' << d.hour << ':' << d.minute << ':' << d.second;
}

namespace {

// The C library's own answer for a zone file, and the TZ it had put back
// afterwards.
class LibraryZone {
 public:
  LibraryZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  ~LibraryZone() {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  void use(const std::string& path) {
    ::setenv("TZ", (":" + path).c_str(), 1);
    ::tzset();
  }
  static LocalDateTime at(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  static long offsetAt(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm.tm_gmtoff;
  }

 private:
  std::optional<std::string> saved_;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every moment asked of one zone file where the lookup answers must give
// the library's date and time; the number of moments answered.
int CompareWithLibrary(const std::string& content, const std::vector<std::time_t>& moments,
                       const std::string& name) {
  int answered = 0;
  for (std::time_t t : moments) {
    const std::optional<long> offset = zoneFileOffset(content, t);
    if (!offset) continue;
    ++answered;
    EXPECT_EQ(dateTimeWithOffset(t, *offset), LibraryZone::at(t)) << name << " at " << t;
  }
  return answered;
}

// The moments to ask of a zone: some across two centuries, every six
// hours of two years, and each second on either side of every change the
// library shows in those years.
std::vector<std::time_t> MomentsFor(std::mt19937_64& random) {
  std::vector<std::time_t> moments;
  std::uniform_int_distribution<std::time_t> anyTime(-2208988800, 4102444800);  // 1900 to 2100
  for (int i = 0; i < 40; ++i) moments.push_back(anyTime(random));
  const std::time_t from = 1735689600, to = 1798761600;  // 2025-01-01 to 2027-01-01
  long before = LibraryZone::offsetAt(from);
  for (std::time_t t = from; t < to; t += 6 * 3600) {
    moments.push_back(t);
    const long now = LibraryZone::offsetAt(t);
    if (now == before) continue;
    std::time_t lo = t - 6 * 3600, hi = t;  // the offset changes in (lo, hi]
    while (hi - lo > 1) (LibraryZone::offsetAt(lo + (hi - lo) / 2) == before ? lo : hi) = lo + (hi - lo) / 2;
    for (std::time_t edge : {hi - 1, hi, hi + 1}) moments.push_back(edge);
    before = now;
  }
  return moments;
}

TEST(LocalTime, EveryInstalledZoneGivesTheLibrarysDateAndTime) {
  const std::filesystem::path root = "/usr/share/zoneinfo";
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no zone files installed";
  LibraryZone library;
  std::mt19937_64 random(12);
  int files = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::end(it); ++it) {
    const std::string name = it->path().lexically_relative(root).string();
    // posix/ and right/ repeat the zones; right/ with leap seconds, which the
    // lookup leaves to the library.
    if (it->is_directory() && (name == "posix" || name == "right")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const std::string content = ReadAll(it->path());
    if (content.compare(0, 4, "TZif") != 0) continue;
    library.use(it->path().string());
    CompareWithLibrary(content, MomentsFor(random), name);
    ++files;
  }
  EXPECT_GT(files, 100);

  // The lookup covers the zones a door runs in today, not only none.
  for (const char* zone : {"Etc/UTC", "Europe/Dublin", "America/New_York", "Asia/Kolkata"}) {
    const std::string content = ReadAll(root / zone);
    if (content.empty()) continue;
    for (std::time_t t : {std::time_t(1780272000), std::time_t(1796083200)})  // 2026-06-01, 2026-12-01
      EXPECT_TRUE(zoneFileOffset(content, t).has_value()) << zone << " at " << t;
  }
}

// A version 2 zone file: no 32-bit data, then the 64-bit changes, their
// types (offset, daylight saving time) and the rule line.
struct ZoneSpec {
  std::vector<int64_t> changes;
  std::vector<uint8_t> typeOfChange;
  std::vector<std::pair<int32_t, bool>> types;
  std::string rule;
  int leaps = 0;
  char version = '2';
};

std::string Be(uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

std::string MakeZoneFile(const ZoneSpec& z) {
  auto header = [&](std::vector<uint64_t> counts) {  // isut, isstd, leaps, changes, types, name bytes
    std::string h = "TZif";
    h += z.version;
    h += std::string(15, '\0');
    for (uint64_t count : counts) h += Be(count, 4);
    return h;
  };
  // The 32-bit part: one type and its name, nothing else.
  std::string f = header({0, 0, 0, 0, 1, 4}) + Be(0, 4) + '\0' + '\0' + std::string("UTC", 4);
  if (z.version == '\0') return f;
  f += header({0, 0, uint64_t(z.leaps), z.changes.size(), z.types.size(), 4});
  for (int64_t c : z.changes) f += Be(uint64_t(c), 8);
  for (uint8_t t : z.typeOfChange) f += char(t);
  for (auto [offset, dst] : z.types) f += Be(uint32_t(offset), 4) + char(dst ? 1 : 0) + '\0';
  f += std::string("ZON", 4);
  for (int i = 0; i < z.leaps; ++i) f += Be(uint64_t(78796800 + i), 8) + Be(uint64_t(i + 1), 4);
  return f + "\n" + z.rule + "\n";
}

TEST(LocalTime, ZoneFileLookupAgreesWithTheLibraryOrStepsAside) {
  const int64_t change1 = 1000000000, change2 = 1100000000;
  struct Case {
    const char* what;
    ZoneSpec zone;
    std::time_t t;
    std::optional<long> offset;  // none: left to the library
  };
  const Case cases[] = {
      {"no change, standard rule", {{}, {}, {{0, false}}, "UTC0"}, 1700000000, 0},
      {"no change, the rule disagrees", {{}, {}, {{3600, false}}, "UTC0"}, 1700000000, std::nullopt},
      {"no change, daylight rule", {{}, {}, {{-18000, false}}, "EST5EDT,M3.2.0,M11.1.0"}, 1700000000, std::nullopt},
      {"before the first change: the first standard type",
       {{change1}, {0}, {{7200, true}, {3600, false}}, "<+01>-1"}, change1 - 1, 3600},
      {"at a change", {{change1, change2}, {0, 1}, {{3600, false}, {7200, true}}, "<+01>-1"}, change1, 3600},
      {"just before the second", {{change1, change2}, {0, 1}, {{3600, false}, {7200, true}}, "<+01>-1"},
       change2 - 1, 3600},
      {"after the last, standard rule", {{change1}, {0}, {{3600, false}}, "<+0530>-5:30"}, change1 + 9, 19800},
      {"after the last, daylight rule", {{change1}, {0}, {{3600, false}}, "CET-1CEST,M3.5.0,M10.5.0/3"},
       change1 + 9, std::nullopt},
      {"after the last, no rule", {{change1}, {0}, {{3600, false}}, ""}, change1 + 9, std::nullopt},
      {"leap seconds", {{change1}, {0}, {{0, false}}, "UTC0", 1}, 1700000000, std::nullopt},
      {"version 1 only", {{}, {}, {{0, false}}, "UTC0", 0, '\0'}, 1700000000, std::nullopt},
  };
  test::TempDir dir;
  LibraryZone library;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file of its own for each: the library keeps a zone file it has read
    // while its name, inode and time stay the same.
    const std::string name = "zone" + std::to_string(++n);
    const std::string content = MakeZoneFile(c.zone);
    EXPECT_EQ(zoneFileOffset(content, c.t), c.offset);
    if (!c.offset) continue;
    dir.write(name, content);
    library.use(dir.file(name));
    EXPECT_EQ(LibraryZone::offsetAt(c.t), *c.offset);
    EXPECT_EQ(dateTimeWithOffset(c.t, *c.offset), LibraryZone::at(c.t));
  }
  EXPECT_EQ(zoneFileOffset("TZif2 not a zone", 0), std::nullopt);
}

}  // namespace
}  // namespace vorda
