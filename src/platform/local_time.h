#pragma once
// The local date and time of a moment, the same as localtime_r gives, at a
// small part of its cost for the zones a door usually runs in.
//
// With TZ unset the C library takes the zone from /etc/localtime; so does
// this, read once (one open, one read, no stream buffer) and looked up in
// its table of changes the way the library looks it up.  Whatever that
// lookup does not cover is left to localtime_r, which then reads the zone
// its own way: TZ set (even empty), a file that cannot be read or is no
// zone file of version 2 or later, leap seconds, and a moment after the
// file's last change whose rule has daylight saving time (or no rule).

#include <ctime>
#include <optional>
#include <string_view>

#include "platform/calendar.h"

namespace vorda {

// The system's local date and time at `t`.
LocalDateTime localDateTimeAt(std::time_t t);

// The offset from UTC, in seconds east, that the zone file `zoneFile` (its
// whole contents) gives at `t`; none where the lookup does not cover it.
std::optional<long> zoneFileOffset(std::string_view zoneFile, std::time_t t);

// The date and time `offset` seconds east of UTC at `t`.
LocalDateTime dateTimeWithOffset(std::time_t t, long offset);

}  // namespace vorda
