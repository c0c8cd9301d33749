/*
 * Moves numbered files between boards and a hub through spool folders and a mailer's outbound, and
 * keeps the league table that results. A board packs its score rows into a packet and attaches it
 * for the hub; the hub merges the packets it finds, raises the table's sequence when something
 * changed, and attaches the new table for the other members; a board then accepts only a table
 * newer than its own. The state file ties the runs together: it holds the newest packet made,
 * attached and merged, and what each board was sent. The sending, merging and taking-in entry
 * points first take the same lock, and the helper that sends a board's packet expects its caller
 * to hold it.
 */
#include "records/league_spool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/league_spool.h"
#include "records/data_file.h"
#include "records/maintenance.h"
#include "records/score_file.h"
#include "records/standings.h"

namespace vorda {
namespace {

// Keeps the low 16 bits, so the result is four digits for any value: 280 gives "0118", and a
// negative number cannot widen the name.
std::string Hex4(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "%04x", unsigned(v) & 0xFFFF);
  return t;
}

// The part of a file name that says which node a spool file is for.
std::string NodeTag(const FidoAddress& a) {
  return std::to_string(a.zone) + "-" + std::to_string(a.net) + "-" + std::to_string(a.node);
}

std::string BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

// A text shorter than the prefix compares unequal instead of failing, because substr cuts at the
// end. An empty prefix matches everything.
bool StartsWith(std::string_view t, std::string_view prefix) { return t.substr(0, prefix.size()) == prefix; }

// Six decimals of a day are steps of about 0.09 seconds, fine enough for the minute counts made
// from these values.
std::string SerialText(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.6f", v);
  return t;
}

// One "key value" line for each field, in the form ReadBoardLeagueState splits again. The text
// also serves to compare two states: callers write the file only when the encoding before and
// after differs, so a new field must be added here or its changes go unsaved.
std::string EncodeState(const BoardLeagueState& s) {
  std::string out = "sequence " + std::to_string(s.sequence) + "\nmade " + SerialText(s.made) + "\nattached " +
                    SerialText(s.attached) + "\npending " + (s.pending ? "1" : "0") + "\nmerged " +
                    std::to_string(s.merged) + "\n";
  for (const auto& [node, seq] : s.sent) out += "sent " + node.text() + " " + std::to_string(seq) + "\n";
  return out;
}

// Attaches `file` for `node` in the mailer's outbound, under the node's busy
// flag: the file-attach list loses the lines of earlier files of ours
// (their names start with `supersedes`), then names this one, to be
// deleted once sent when `deleteAfter`.
bool Attach(const LeagueFile& league, const FidoAddress& node, const std::string& file, bool deleteAfter,
            std::string_view supersedes, std::string* error) {
  // The folder comes first because the busy flag is a file inside it. The flag object lives until
  // the function returns, so reading the list, editing it and replacing it all happen while it is
  // held.
  const std::string base = NodeOutboundBase(league, node);
  if (!makeFolder(FolderOf(base), error)) return false;
  BusyFlag busy(base + ".bsy");
  if (!busy.held()) {
    if (error) *error = "the mailer is busy with " + node.text() + " (" + busy.error() + ")";
    return false;
  }
  const std::string flo = base + ".flo";
  std::string kept;
  if (auto old = readWholeFile(flo)) {
    for (std::string_view line : splitLineViews(*old)) {
      std::string_view named = line;
      // The leading mark says what the mailer does with the file and is not part of the path, so
      // it is taken off a copy for the comparison; lines that stay are written back with their
      // mark.
      if (!named.empty() && (named[0] == '^' || named[0] == '#' || named[0] == '~')) named.remove_prefix(1);
      // An earlier line for the same file is dropped too, so that attaching it twice leaves one
      // line, at the end.
      if (named == file) continue;
      // The prefix must not be empty: it would match every line and drop what other programs have
      // queued for the node.
      if (StartsWith(named, supersedes)) continue;
      kept += std::string(line) + "\n";
    }
  }
  kept += (deleteAfter ? "^" : "") + file + "\n";
  return replaceFile(flo, kept, error);
}

// Whether the node's file-attach list still names `file`.
bool Attached(const LeagueFile& league, const FidoAddress& node, const std::string& file) {
  // No list at all counts as not attached, which is also the state after the mailer has sent
  // everything and removed the list.
  const auto flo = readWholeFile(NodeOutboundBase(league, node) + ".flo");
  if (!flo) return false;
  for (std::string_view line : splitLineViews(*flo)) {
    // A line marked "~" keeps its mark here and so does not equal the path: it no longer counts as
    // waiting, although Attach recognises the same mark when it clears old lines.
    if (!line.empty() && (line[0] == '^' || line[0] == '#')) line.remove_prefix(1);
    if (line == file) return true;
  }
  return false;
}

// A refused file goes to the refused folder with a note beside it.
void SetAside(std::string_view dataDir, const std::string& path, const std::string& why, const FileSender& sender,
              const CallDates& now, const LeagueNote& note) {
  const std::string folder = DataPath(dataDir, kLeagueRefusedFolder);
  std::string error;
  const std::string name = BaseName(path);
  std::string to;
  if (makeFolder(folder, &error)) {
    // The first try is the bare name, then "-2", "-3" and so on up to "-999". A name is free only
    // if its ".why" note is free as well, so that a note is not paired with another file. If none
    // is free, `to` stays empty and the file remains where it was.
    for (int n = 1; n < 1000 && to.empty(); ++n) {
      const std::string candidate = folder + "/" + name + (n > 1 ? "-" + std::to_string(n) : "");
      if (!regularFileSize(candidate) && !regularFileSize(candidate + ".why")) to = candidate;
    }
  }
  std::string message = "League file " + path + " refused: " + why;
  if (!to.empty() && moveFileAside(path, to, &error)) {
    // The time is cut out of the stamp by position, hours at 9, minutes at 11 and seconds at 13,
    // so this line depends on the layout StampText gives.
    const std::string stamp = StampText(now.Today);
    std::string text = "refused " + DateText(now.Today) + " " + stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" +
                       stamp.substr(13, 2) + ": " + why + "\n";
    if (sender.known)
      text += "sent by " + sender.address.text() + (sender.passwordProtected ? ", password-protected" : ", no password") + "\n";
    writeNewFile(to + ".why", text, &error);
    message += "; set aside as " + absolutePath(to);
  } else {
    message += "; it could not be set aside (" + error + ")";
  }
  note(message);
}

// Either `content` is filled or `fault` says why not; callers test `fault` first, since an empty
// file also leaves `content` empty.
struct ReadLeagueFile {
  std::string content;
  std::string fault;  // "" when read
};

ReadLeagueFile ReadCarried(const std::string& path) {
  ReadLeagueFile f;
  // The size is asked for before the content is read, so an oversized file is refused without
  // being loaded. A file of exactly the limit still passes.
  const auto size = regularFileSize(path);
  if (!size) {
    f.fault = "it is not a regular file";
  } else if (*size > kLeagueFileMaxBytes) {
    f.fault = "it has " + std::to_string(*size) + " bytes, more than any league file";
  } else {
    std::string error;
    auto content = readWholeFile(path, &error);
    if (!content) f.fault = "it cannot be read (" + error + ")";
    else f.content = std::move(*content);
  }
  return f;
}

// The files to look at: the one the mailer handed over (which must lie in
// the protected inbound), or every file of ours in the inbound.
std::vector<std::string> Candidates(const LeagueFile& league, const std::optional<ReceivedFile>& received,
                                    std::string_view prefix, const LeagueNote& note) {
  std::vector<std::string> paths;
  if (received) {
    // The folder is compared after the path is resolved, and by sameFile instead of by text, so
    // another spelling of the inbound's path is still recognised.
    if (!sameFile(FolderOf(resolvePath(received->path)), league.inbound)) {
      note("League file " + received->path + " left alone: it is not in the protected inbound " + league.inbound);
      return paths;
    }
    // A file with another prefix gives an empty list and no note: it belongs to some other kind of
    // traffic and is left in place.
    if (StartsWith(BaseName(received->path), prefix)) paths.push_back(resolvePath(received->path));
    return paths;
  }
  std::string error;
  const auto names = listRegularFiles(league.inbound, &error);
  if (!names) {
    note("Cannot look into the inbound: " + error);
    return paths;
  }
  for (const std::string& name : *names)
    if (StartsWith(name, prefix)) paths.push_back(league.inbound + "/" + name);
  return paths;
}

// A failed write is noted here, and the callers go on without looking at the result; the next run
// then starts from the older state.
bool SaveState(std::string_view dataDir, const BoardLeagueState& state, const LeagueNote& note) {
  std::string error;
  if (replaceFile(DataPath(dataDir, kLeagueStateFileName), EncodeState(state), &error)) return true;
  note("Cannot write the league's state " + error);
  return false;
}

// The bulletins of the league's page at the league file's paths.
void WriteLeagueBulletins(const LeagueFile& league, const LeagueStandings& standings, const LeagueNote& note) {
  // The two bulletins are independent: one that is switched off or cannot be written does not keep
  // the other from being made.
  for (const bool colour : {false, true}) {
    const std::string& path = colour ? league.colorBulletinPath : league.asciiBulletinPath;
    if (!BulletinEnabled(path)) continue;
    std::string text;
    for (const std::string& line : LeaguePageLines(standings, colour)) text += line + "\r\n";
    std::string error;
    if (!replaceFile(path, text, &error))
      note(std::string("Cannot write the league's ") + (colour ? "colour" : "ASCII") + " bulletin " + error);
  }
}

}  // namespace

LoadedLeague LoadLeagueFile(std::string_view dataDir) {
  LoadedLeague loaded;
  const std::string path = DataPath(dataDir, kLeagueFileName);
  // One byte more than the limit is allowed in, so that a file that is too long can be told from
  // one that just fits.
  const size_t limit = size_t(kLeagueFileMaxBytes) + 1;
  // Most boards are in no league: a read that finds no such file ends
  // there, without describing the failure for nothing or looking for the
  // file again.  Any other failure is judged as ReadDataFile judges it.
  DataFile file;
  bool missing = false;
  if (auto content = readFileStartIfThere(path, limit, missing, &file.error, &file.size)) {
    file.state = FileState::Read;
    file.content = std::move(*content);
    file.error.clear();
  } else if (!missing) {
    // A read that failed for another reason is looked at once more: if the path exists the file is
    // unreadable, which is an error, otherwise there is simply no league.
    file.state = FEXIST(path) ? FileState::Unreadable : FileState::Missing;
  }
  if (file.state == FileState::Missing) return loaded;
  // From here on `present` is true even when `league` stays empty, so a caller can tell a broken
  // league file from a board that is in no league.
  loaded.present = true;
  if (file.state == FileState::Unreadable) {
    loaded.errors.push_back("cannot read it: " + file.error);
    return loaded;
  }
  ParsedLeagueFile parsed = ParseLeagueFile(file.content);
  loaded.league = std::move(parsed.league);
  loaded.errors = std::move(parsed.errors);
  return loaded;
}

std::string NodeOutboundBase(const LeagueFile& league, const FidoAddress& node) {
  // Trailing slashes must go before a zone suffix is added, or it would name a hidden file inside
  // the folder. With outbound "/bbs/out/" and a hub in zone 2, node 2:280/464 gives
  // "/bbs/out/011801d0", and the same net and node in zone 1 give "/bbs/out.001/011801d0".
  std::string folder = league.outbound;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (node.zone != league.hub.zone) {
    char zone[8];
    std::snprintf(zone, sizeof zone, ".%03x", unsigned(node.zone));
    folder += zone;
  }
  return folder + "/" + Hex4(node.net) + Hex4(node.node);
}

std::string LeagueLettersDiffer(std::string_view dataDir, const LeagueFile& league, double weekStart) {
  const DataFile file = ReadLettersFile(DataPath(dataDir, kLettersFileName));
  if (file.state != FileState::Read) return "there is no letters file of this week yet";
  // The league's letters are worked out again from the league file and the week, then compared
  // byte for byte with the stored file, so even one different letter or line ending counts as
  // other letters.
  if (file.content != EncodeLettersFile(LeagueWeekLetters(league, weekStart)))
    return "this week's letters were drawn before the board joined the league; its results count from next week";
  return {};
}

BoardLeagueState ReadBoardLeagueState(std::string_view dataDir) {
  BoardLeagueState s;
  const auto content = readWholeFile(DataPath(dataDir, kLeagueStateFileName));
  // A missing or unreadable state file gives the zero state, as on a board that has never made a
  // packet. TakeLeagueStandings later raises the count again from the hub's table.
  if (!content) return s;
  for (std::string_view line : splitLineViews(*content)) {
    // The line is split at its first blank only, so a "sent" line keeps both address and number in
    // `value`. Lines without a blank and unknown keys are passed over.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string key(line.substr(0, blank)), value(line.substr(blank + 1));
    if (key == "sequence") s.sequence = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "made") s.made = std::strtod(value.c_str(), nullptr);
    else if (key == "attached") s.attached = std::strtod(value.c_str(), nullptr);
    else if (key == "pending") s.pending = value == "1";
    else if (key == "merged") s.merged = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "sent") {
      const size_t b = value.find(' ');
      // A damaged "sent" line is dropped, which costs no more than sending that board the
      // standings once more.
      if (b == std::string::npos) continue;
      if (auto a = ParseFidoAddress(value.substr(0, b)))
        s.sent.emplace_back(*a, uint32_t(std::strtoul(value.c_str() + b + 1, nullptr, 10)));
    }
  }
  return s;
}

std::optional<LeagueStandings> ReadLeagueTable(std::string_view dataDir, std::string* error) {
  const DataFile file = ReadDataFile(DataPath(dataDir, kLeagueTableFileName), size_t(kLeagueFileMaxBytes) + 1);
  if (file.state != FileState::Read) {
    if (error)
      *error = file.state == FileState::Missing
                   ? "there are no league standings yet (" + absolutePath(DataPath(dataDir, kLeagueTableFileName)) +
                         " is made when the hub's first standings come in)"
                   : "cannot read the league standings " + file.error;
    return std::nullopt;
  }
  std::string fault;
  // `error` is set only when nothing is returned, and may be null. Missing, unreadable and damaged
  // tables all give nothing, so a caller that must tell them apart has to look at the file itself,
  // as the hub's merge does.
  auto standings = DecodeLeagueStandings(file.content, &fault);
  if (!standings && error) *error = "the league standings " + absolutePath(DataPath(dataDir, kLeagueTableFileName)) +
                                    " are damaged: " + fault;
  return standings;
}

// ---- A board's packets ----------------------------------------------------------

namespace {

// Under the lock.
void SendUnderLock(std::string_view dataDir, const LeagueFile& league, const CallDates& now, bool turnStored,
                   const LeagueNote& note) {
  BoardLeagueState state = ReadBoardLeagueState(dataDir);
  const BoardLeagueState before = state;
  // When the packet is not due yet, this flag is saved at the end of the function, and a later run
  // without a new turn makes the packet.
  if (turnStored) state.pending = true;
  const std::string spool = DataPath(dataDir, kLeagueOutFolder);
  // The closing "-" keeps the numbers apart: without it, the prefix for node 46 would also match
  // the files of node 464.
  const std::string prefix = std::string(kPacketPrefix) + NodeTag(league.address) + "-";
  // Made absolute because the path goes into the mailer's list and is later looked for there as
  // plain text; both must be spelled alike.
  auto packetPath = [&](uint32_t seq) { return absolutePath(spool + "/" + prefix + std::to_string(seq)); };
  // Day serials times 1440 give minutes: made at 100.25 and now at 100.5 is 360 minutes. The small
  // tolerance keeps rounding from delaying a packet that is exactly due. With `made` still 0 the
  // first packet is due at once.
  const bool due = state.pending && (now.Today - state.made) * 1440.0 >= league.batchMinutes - 1e-6;
  std::string error;
  if (due) {
    const LoadedScoreTable loaded = LoadScoreTable(DataPath(dataDir, kScoreFileName), now.WeekStart, now.Today);
    if (loaded.state != FileState::Read) {
      note("No league packet was made: cannot read the score file " + loaded.error);
      return;
    }
    // The week is taken from the score table, and the letters check, the packet's week number and
    // the choice of rows all use it, so they cannot disagree.
    const double week = loaded.table.rows[1].WeekOf;
    if (const std::string differ = LeagueLettersDiffer(dataDir, league, week); !differ.empty()) {
      // The week's results never count for the league: nothing waits.
      note("No league packet was made: " + differ);
      state.pending = false;
      if (EncodeState(state) != EncodeState(before)) SaveState(dataDir, state, note);
      return;
    }
    LeaguePacket packet;
    packet.league = league.name;
    packet.week = LeagueWeek(week);
    packet.result.board = league.address;
    packet.result.sequence = state.sequence + 1;
    // Starts at row 3: rows 1 and 2 do not go into the packet as results. Rows of another week are
    // skipped by whole day, so a fraction in `WeekOf` does not matter.
    for (int r = 3; r <= ScoreTable::kRows; ++r) {
      const PlayerRecord& row = loaded.table.rows[r];
      if (IsEmptyRecord(row) || std::floor(row.WeekOf) != std::floor(week)) continue;
      std::string name = StoredName(row.Name);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      // The cast to unsigned matters: without it, bytes of 0x80 and up could be negative and would
      // be turned into "?" as control characters.
      for (char& c : name)
        if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
      if (name.empty()) continue;
      packet.result.rows.push_back({name, row.Score < 0 ? 0 : row.Score, DaysPlayed(row.DayFlags)});
    }
    // The packet holds all the week's rows, so it replaces the earlier ones. It is written before
    // they are removed and before the count moves on: a failure here leaves the old packet in
    // place, and the next try uses the same number.
    if (!makeFolder(spool, &error) || !replaceFile(spool + "/" + prefix + std::to_string(packet.result.sequence),
                                                  EncodeLeaguePacket(packet), &error)) {
      note("No league packet was made: " + error);
      return;
    }
    // Only the newest packet is kept and sent.
    if (auto names = listRegularFiles(spool))
      for (const std::string& name : *names)
        if (StartsWith(name, prefix) && name != prefix + std::to_string(packet.result.sequence))
          removeFile(spool + "/" + name);
    state.sequence = packet.result.sequence;
    state.made = now.Today;
    state.pending = false;
    // Zero means not attached, so the code below attaches the new packet in this same run instead
    // of waiting for the resend time.
    state.attached = 0;
  }
  // The hub attaches nothing for itself. Its packet stays in the spool, where MergeLeaguePackets
  // picks it up.
  if (league.isHub()) {
    if (EncodeState(state) != EncodeState(before)) SaveState(dataDir, state, note);
    return;
  }
  const bool unmerged = state.sequence > state.merged;
  // An attached packet goes again only when the resend time has passed and the list no longer
  // names it. With 1440 minutes and an attach two days old, a packet still listed just waits for
  // the mailer, while one that has left the list unmerged is attached again.
  const bool resend = unmerged && (state.attached == 0 || ((now.Today - state.attached) * 1440.0 >= league.resendMinutes &&
                                                           !Attached(league, league.hub, packetPath(state.sequence))));
  if (state.sequence > 0 && resend) {
    // The mailer must not delete the packet after sending, since it may be needed again until the
    // hub has merged it. When attaching fails, `attached` keeps its value and the next run tries
    // again.
    if (Attach(league, league.hub, packetPath(state.sequence), false, absolutePath(spool + "/" + prefix), &error))
      state.attached = now.Today;
    else
      note("League packet " + std::to_string(state.sequence) + " not attached yet: " + error);
  }
  if (EncodeState(state) != EncodeState(before)) SaveState(dataDir, state, note);
}

}  // namespace

void SendBoardResults(std::string_view dataDir, const LeagueFile& league, const CallDates& now, bool turnStored,
                      const LeagueNote& note) {
  // The hub's own callers are in the league when its file lists it as a
  // member: its packets go straight to its own merge.
  if (league.isHub() && !league.member(league.address)) return;
  // Held until the function returns, because the state is read, changed and written back.
  // TakeLeagueStandings calls SendUnderLock directly, as it already has this lock.
  FileLock lock(DataPath(dataDir, kLockFileName));
  if (!lock.held()) {
    note("No league packet was made: cannot lock " + lock.error());
    return;
  }
  SendUnderLock(dataDir, league, now, turnStored, note);
}

// ---- The hub ------------------------------------------------------------------------

LeagueRun MergeLeaguePackets(std::string_view dataDir, const LeagueFile& hub, const CallDates& now,
                             const std::optional<ReceivedFile>& received, const LeagueNote& note) {
  LeagueRun run;
  FileLock lock(DataPath(dataDir, kLockFileName));
  if (!lock.held()) {
    note("The league was not merged: cannot lock " + lock.error());
    run.ok = false;
    return run;
  }
  std::string error;
  LeagueStandings standings;
  bool changed = false;
  if (auto kept = ReadLeagueTable(dataDir, &error)) {
    standings = std::move(*kept);
  } else if (regularFileSize(DataPath(dataDir, kLeagueTableFileName))) {
    // A table that exists but cannot be used stops the merge. Going on with empty standings would
    // overwrite it and begin the numbering again, and boards refuse numbers no higher than the one
    // they hold.
    note("The league was not merged: " + error);
    run.ok = false;
    return run;
  } else {
    changed = true;
  }
  const long week = LeagueWeek(now.WeekStart);
  // Compared before the roll, which may move the standings to the new week and hide the
  // difference.
  if (standings.current.week != week) changed = true;
  RollLeagueWeek(standings, week);
  if (standings.league != hub.name || standings.hub != hub.hub) changed = true;
  standings.league = hub.name;
  standings.hub = hub.hub;
  // Addresses and names are strung together only to be compared; a changed order of members counts
  // as a change too.
  std::string members, kept;
  for (const LeagueMember& m : hub.members) members += m.address.text() + m.name;
  for (const LeagueMember& m : standings.members) kept += m.address.text() + m.name;
  if (members != kept) changed = true;
  standings.members = hub.members;

  const FileSender sender = received ? received->sender : FileSender{};
  // Boards that sent again a packet the standings have merged: they have
  // not seen those standings yet, so they are sent to them again.
  std::vector<FidoAddress> sendAgain;
  // The hub's own packet, when it plays in the league, from its own spool.
  std::vector<std::pair<std::string, FileSender>> files;
  for (const std::string& path : Candidates(hub, received, kPacketPrefix, note)) files.emplace_back(path, sender);
  // Only on a run over the whole inbound: when the mailer hands over one file, that file alone is
  // merged.
  if (hub.member(hub.address) && !received) {
    const std::string spool = DataPath(dataDir, kLeagueOutFolder);
    const std::string own = std::string(kPacketPrefix) + NodeTag(hub.address) + "-";
    if (auto names = listRegularFiles(spool))
      for (const std::string& name : *names)
        if (StartsWith(name, own)) files.emplace_back(spool + "/" + name, FileSender{true, true, hub.address});
  }
  // Each step runs only if the ones before it left `why` empty: reading, decoding, then merging.
  // An empty `why` at the end means the packet is in the standings.
  for (const auto& [path, sender] : files) {
    const ReadLeagueFile file = ReadCarried(path);
    std::string why = file.fault;
    std::optional<LeaguePacket> packet;
    if (why.empty()) packet = DecodeLeaguePacket(file.content, &why);
    if (packet) why = MergeLeaguePacket(standings, hub, *packet, sender);
    if (!why.empty()) {
      ++run.refused;
      SetAside(dataDir, path, why, sender, now, note);
      const FidoAddress& from = packet ? packet->result.board : FidoAddress{};
      // If the hub has merged packet 7 of a board and 7 arrives again, the packet is refused, but
      // the board is sent the standings anew. A known sender must be that board itself, so one
      // board's file cannot cause sending to another.
      if (packet && packet->league == hub.name && hub.member(from) && (!sender.known || sender.address == from) &&
          packet->result.sequence <= standings.mergedSequence(from))
        sendAgain.push_back(from);
      continue;
    }
    ++run.accepted;
    changed = true;
    note("League packet " + std::to_string(packet->result.sequence) + " of " + packet->result.board.text() +
         " merged (" + std::to_string(packet->result.rows.size()) + " players)");
    removeFile(path);
  }
  if (changed) {
    // The number rises only when something changed, and the sending below goes by it, so a run
    // without news attaches nothing to boards that are up to date. The table is stored before it
    // is sent: boards never get a number the hub has not kept.
    ++standings.sequence;
    if (!replaceFile(DataPath(dataDir, kLeagueTableFileName), EncodeLeagueStandings(standings), &error)) {
      note("The league's standings could not be written: " + error);
      run.ok = false;
      return run;
    }
    WriteLeagueBulletins(hub, standings, note);
  }

  // The newest standings to every board that does not have them attached yet.
  BoardLeagueState state = ReadBoardLeagueState(dataDir);
  const BoardLeagueState before = state;
  // Without its entry a board looks as if it had never been sent anything, so the loop below
  // attaches the current standings for it.
  std::erase_if(state.sent, [&](const auto& s) {
    return std::find(sendAgain.begin(), sendAgain.end(), s.first) != sendAgain.end();
  });
  const std::string spool = DataPath(dataDir, kLeagueOutFolder);
  const std::string text = EncodeLeagueStandings(standings);
  if (!makeFolder(spool, &error)) note("The league's standings were not sent: " + error);
  for (const LeagueMember& m : hub.members) {
    if (m.address == hub.address) continue;
    auto sent = std::find_if(state.sent.begin(), state.sent.end(), [&](const auto& s) { return s.first == m.address; });
    // A board last sent 12 is skipped while the standings are at 12 and served at 13.
    if (sent != state.sent.end() && sent->second >= standings.sequence) continue;
    const std::string prefix = std::string(kStandingsPrefix) + NodeTag(m.address) + "-";
    // Each board gets its own copy of the same text, because the mailer deletes the file once it
    // has been sent.
    const std::string file = absolutePath(spool + "/" + prefix + std::to_string(standings.sequence));
    // The file exists before the list names it. If either step fails, the board's entry stays as
    // it was, so the next run tries again.
    if (!replaceFile(file, text, &error) ||
        !Attach(hub, m.address, file, true, absolutePath(spool + "/" + prefix), &error)) {
      note("The league's standings for " + m.address.text() + " wait for the next run: " + error);
      continue;
    }
    // Older copies go only now, after Attach has taken their lines out of the list, so the list is
    // not left naming a deleted file.
    if (auto names = listRegularFiles(spool))
      for (const std::string& name : *names)
        if (StartsWith(name, prefix) && spool + "/" + name != file && absolutePath(spool + "/" + name) != file)
          removeFile(spool + "/" + name);
    if (sent == state.sent.end()) state.sent.emplace_back(m.address, standings.sequence);
    else sent->second = standings.sequence;
  }
  if (EncodeState(state) != EncodeState(before)) SaveState(dataDir, state, note);
  return run;
}

// ---- A board taking the standings in --------------------------------------------

LeagueRun TakeLeagueStandings(std::string_view dataDir, const LeagueFile& league, const CallDates& now,
                              const std::optional<ReceivedFile>& received, const LeagueNote& note) {
  LeagueRun run;
  FileLock lock(DataPath(dataDir, kLockFileName));
  if (!lock.held()) {
    note("The league's standings were not taken in: cannot lock " + lock.error());
    run.ok = false;
    return run;
  }
  std::string error;
  std::optional<LeagueStandings> kept = ReadLeagueTable(dataDir, &error);
  // With no usable table this is 0, so any standings numbered from 1 up are accepted. Unlike the
  // hub, a board can replace a damaged table, since the hub sends the whole of it.
  const uint32_t have = kept ? kept->sequence : 0;
  const FileSender sender = received ? received->sender : FileSender{};
  std::optional<LeagueStandings> newest;
  std::string newestPath;
  for (const std::string& path : Candidates(league, received, kStandingsPrefix, note)) {
    const ReadLeagueFile file = ReadCarried(path);
    std::string why = file.fault;
    std::optional<LeagueStandings> s;
    if (why.empty()) s = DecodeLeagueStandings(file.content, &why);
    if (s) {
      // The first test that fails gives the reason. With the sender check on, files found by
      // looking through the inbound are refused as well, because only the mailer's hand-over says
      // who sent them. With standings 12 held, 12 is a duplicate, 11 is out of order and 13
      // passes.
      if (s->league != league.name) why = "they are of the league \"" + s->league + "\", not of this one";
      else if (s->hub != league.hub) why = "they name the hub " + s->hub.text() + ", not " + league.hub.text();
      else if (league.senderCheck && !sender.known)
        why = "the mailer did not say who sent them (take them through the mailer's exec hook, or set sender-check = no)";
      else if (sender.known && !sender.passwordProtected) why = "they came in a session without a password";
      else if (sender.known && sender.address != league.hub)
        why = "they were sent by " + sender.address.text() + ", not by the hub " + league.hub.text();
      else if (s->sequence <= have)
        why = s->sequence == have ? "a duplicate: standings " + std::to_string(have) + " are taken in already"
                                  : "out of order: standings " + std::to_string(s->sequence) +
                                        " are older than the standings " + std::to_string(have) + " taken in";
    }
    if (!why.empty()) {
      ++run.refused;
      SetAside(dataDir, path, why, sender, now, note);
      continue;
    }
    // `have` does not move during the loop, so several files can pass the tests. If 14, 13 and 15
    // come in that order, 13 is removed at once, and 14 is removed when 15 takes its place.
    if (newest && newest->sequence >= s->sequence) {
      removeFile(path);  // older than standings of this same run
      continue;
    }
    if (newest) removeFile(newestPath);
    newest = std::move(s);
    newestPath = path;
  }
  if (newest) {
    // Stored before the inbound file is removed, so if writing fails the newest standings are
    // still there for the next run.
    if (!replaceFile(DataPath(dataDir, kLeagueTableFileName), EncodeLeagueStandings(*newest), &error)) {
      note("The league's standings could not be written: " + error);
      run.ok = false;
      return run;
    }
    removeFile(newestPath);
    ++run.accepted;
    note("League standings " + std::to_string(newest->sequence) + " taken in");
    WriteLeagueBulletins(league, *newest, note);
    BoardLeagueState state = ReadBoardLeagueState(dataDir);
    const uint32_t merged = newest->mergedSequence(league.address);
    // The merged count only goes up. With a lost state file and a hub that has merged 9,
    // `sequence` becomes 9 and the next packet is 10.
    if (merged > state.merged) {
      state.merged = merged;
      // A board whose count was lost (its state file gone) goes on after
      // the newest packet the hub has of it, which would refuse lower ones.
      state.sequence = std::max(state.sequence, merged);
      SaveState(dataDir, state, note);
    }
  }
  // Reads the state from disk again, so the change above has to be saved before this call. It runs
  // even when no standings came in, which lets waiting packets go out; the lock taken above is
  // still held.
  SendUnderLock(dataDir, league, now, false, note);
  return run;
}

}  // namespace vorda
