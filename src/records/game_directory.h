#pragma once
// The game directory made ready for a call: the door must be able to write
// there before a caller plays, a damaged score file is kept as found before
// it is rewritten, and temporary files left by a killed writer go.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "records/data_file.h"
#include "records/dates.h"

namespace vorda {

using SysopNotes = std::function<void(std::string_view)>;

// Temporary files younger than this may belong to a node still writing.
inline constexpr int kStaleTemporarySeconds = 300;

// Run at start-up, before the week's files are made current, under the
// lock on "VORDA.lck" that the caller has taken (`lockHeld` false: it could
// not be taken, and the directory is refused).  Removes stale temporary
// files, makes sure a file can be made beside the lock file and the score
// file and the score file (when there) may be replaced, and mends a damaged
// score file.  False when the directory cannot take the call's writes; the
// sysop has been told why, naming the directory or the file.  `scoreFile`
// is then the score file as read (after a mend, as rewritten), for the
// maintenance that follows under the same lock.  The temporary files left
// by a killed writer are looked for beside the score file, the letters
// file and the `bulletins` written.
bool PrepareGameDirectory(std::string_view dataDir, const CallDates& dates, const SysopNotes& note,
                          const FileLock& lock, DataFile& scoreFile, const std::vector<std::string>& bulletins = {});

// The start-up's tries of the game directory, which leave nothing behind:
// a file can be made beside the lock file (and beside the score file, when
// that lies elsewhere), and the score file, when there, may be replaced.
// Empty when the directory takes the call's writes, else why not (without
// the directory's name: GameDirectoryRefusal adds it).  `scoreFile` is the
// score file as read; one that cannot be read is not tried further.
// PrepareGameDirectory runs it, and so does the door's check.
std::string GameDirectoryFault(std::string_view dataDir, DataFile& scoreFile);
// The note for the sysop when the directory is refused for `why`.
std::string GameDirectoryRefusal(std::string_view dataDir, std::string_view why);

enum class ScoreFileRepair {
  Sound,     // 4,275 bytes, missing or unreadable: nothing to do here
  Mended,    // a copy was kept, the file rewritten at 4,275 bytes
  Failed,    // no copy could be kept or the rewrite failed: left as found
};

// A score file that is not 4,275 bytes long is damaged: it is set aside as
// found beside it (renamed, not copied), the sysop is told what was found (its size and
// the whole records read), and it is rewritten from its whole records.
// The caller holds the lock.  `file` is the score file as just read there.
ScoreFileRepair MendDamagedScoreFile(std::string_view scorePath, const DataFile& file, const CallDates& dates,
                                     const SysopNotes& note);
// The same, reading the score file first.
ScoreFileRepair MendDamagedScoreFile(std::string_view scorePath, const CallDates& dates, const SysopNotes& note);

}  // namespace vorda
