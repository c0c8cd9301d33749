#include "session/startup.h"

#include "platform/files.h"
#include "session/drop_file.h"
#include "session/text_helpers.h"
#include "terminal/text_helpers.h"

namespace vorda {

namespace {

std::string joined(const std::vector<std::string>& paths) {
  std::string out;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += i + 1 == paths.size() ? " and " : ", ";
    out += paths[i];
  }
  return out;
}

// Why no single file answers to the name the BBS gave: none at all (the
// message the door has always given, with the path as it is on disk), or
// several, named, of which the door does not pick one.
std::string notFound(const std::string& name, const std::string& upper) {
  const std::vector<std::string> alike = filesNamedAlike(name);
  const bool pattern = name.find_first_of("*?") != std::string::npos;
  if (alike.size() >= 2 && pattern)
    return "ERROR: the drop file " + name + " matches " + std::to_string(alike.size()) + " files, " + joined(alike) +
           "; a pattern is read only when it matches one file.";
  if (alike.size() >= 2)
    return "ERROR: there is no drop file " + name + " as written, and " + std::to_string(alike.size()) +
           " files differ from it only in case, " + joined(alike) + "; the door does not guess which one is meant.";
  std::string path = absolutePath(name);
  if (path.front() != '/') path = absolutePath(".") + "/" + path;  // below a directory that is not there
  return "ERROR: " + upper + " not found or BBS type not recognized: there is no file " +
         (pattern ? "matching " : "") + path + ".";
}

}  // namespace

std::optional<DoorSession> SessionFromDropFile(const std::string& dropFileName, std::string* error,
                                               std::vector<std::string>* notes) {
  DoorSession session;  // the local-mode values
  if (dropFileName.empty()) return session;

  // The file is the one the BBS named, in the case it gave; the kind tests
  // and the messages see the name upper-cased.
  session.dropFileName = dropFileName;
  session.dropFilePath = upperAscii(dropFileName);
  session.dropFileKind = DropFileKind::Unrecognised;
  // Looked up once; the file found is the one read.
  const std::optional<std::string> found = findNamedFile(dropFileName);
  if (!found) {
    if (error) *error = notFound(dropFileName, session.dropFilePath);
    return std::nullopt;
  }
  session.dropFileKind = detectDropFileKind(session.dropFilePath);
  if (session.dropFileKind == DropFileKind::Unrecognised) {
    if (error)
      *error = "ERROR: the drop file " + absolutePath(*found) + " has a name of no kind the door reads; it knows " +
               KnownDropFileNames() + ".";
    return std::nullopt;
  }
  if (!ReadDropFileAt(session, *found, error, notes)) return std::nullopt;
  return session;
}

std::optional<StartupResult> RunStartup(const CommandLineOptions& options, const LocalDateTime& now,
                                        std::string& console, std::vector<std::string>* logNotes) {
  std::string error;
  std::vector<std::string> notes;
  std::optional<DoorSession> session = SessionFromDropFile(options.dropFileName, &error, &notes);
  for (const std::string& note : notes) console += note + '\n';
  if (!session) {
    // The local screen is not ours yet; an empty line sets the message off
    // from whatever the BBS printed before.
    console += '\n' + error + '\n';
    // The screen's message names the file upper-cased; the sysop's note
    // has the name as given beside it, so that the file can be found.
    const std::string& given = options.dropFileName;
    notes.push_back(error.find(given) == std::string::npos ? error + " (" + given + ")" : error);
  }
  if (logNotes) logNotes->insert(logNotes->end(), notes.begin(), notes.end());
  if (!session) return std::nullopt;

  return StartupFor(options, std::move(*session), now);
}

StartupResult StartupFor(const CommandLineOptions& options, DoorSession session, const LocalDateTime& now) {
  StartupResult result{options, std::move(session), {}, options.configPath, {}};
  ProperName(result.session.userName);
  result.graphics = ReadGraphicsCode(result.session.graphics);
  result.dates = ComputeCallDates(now);
  return result;
}

}  // namespace vorda
