#include "session/startup.h"

#include "platform/files.h"
#include "session/drop_file.h"
#include "session/text_helpers.h"
#include "terminal/text_helpers.h"

namespace vorda {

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
  if (found) session.dropFileKind = detectDropFileKind(session.dropFilePath);
  if (session.dropFileKind == DropFileKind::Unrecognised) {
    if (error) *error = "ERROR: " + session.dropFilePath + " not found or BBS type not recognized.";
    return std::nullopt;
  }
  if (!ReadDropFileAt(session, *found, error, notes)) return std::nullopt;
  return session;
}

std::optional<StartupResult> RunStartup(const CommandLineOptions& options, const LocalDateTime& now,
                                        std::string& console) {
  std::string error;
  std::vector<std::string> notes;
  std::optional<DoorSession> session = SessionFromDropFile(options.dropFileName, &error, &notes);
  for (const std::string& note : notes) console += note + '\n';
  if (!session) {
    // The local screen is not ours yet; an empty line sets the message off
    // from whatever the BBS printed before.
    console += '\n' + error + '\n';
    return std::nullopt;
  }

  StartupResult result{options, *session, {}, options.configPath, {}};
  ProperName(result.session.userName);
  result.graphics = ReadGraphicsCode(result.session.graphics);
  result.dates = ComputeCallDates(now);
  return result;
}

}  // namespace vorda
