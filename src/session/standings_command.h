#pragma once
// vorda --standings[=FORMAT]: the week's standings page on standard output,
// from the score file in the working directory, without a caller and
// without writing anything.  A sysop's command, so a missing or damaged
// score file is an error with a non-zero exit code.

#include "platform/text_out.h"
#include "records/dates.h"
#include "records/standings_export.h"

namespace vorda {

// The exit code: 0 with the page on `out`, 1 with the reason on `err`.  A
// score file of an earlier week still gives its page, with a note on `err`
// that the next call starts a new week.
int RunStandingsCommand(StandingsFormat format, const CallDates& dates, TextOut& out, TextOut& err);

}  // namespace vorda
