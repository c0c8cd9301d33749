#include "session/startup.h"

#include <ostream>

#include "platform/files.h"
#include "session/drop_file.h"
#include "session/kit_texts.h"
#include "terminal/text_helpers.h"

namespace vorda {

std::optional<DoorSession> SessionFromDropFile(const std::string& dropFilePath, std::string* error) {
  DoorSession session;  // the local-mode values
  if (dropFilePath.empty()) return session;

  session.dropFilePath = dropFilePath;
  session.dropFileKind = DropFileKind::Unrecognised;
  if (FEXIST(dropFilePath)) session.dropFileKind = detectDropFileKind(dropFilePath);
  if (session.dropFileKind == DropFileKind::Unrecognised) {
    if (error) *error = "ERROR: " + dropFilePath + " not found or BBS type not recognized.";
    return std::nullopt;
  }
  if (!readDropFile(session, error)) return std::nullopt;
  return session;
}

std::optional<StartupResult> RunStartup(const CommandLineOptions& options, const LocalDateTime& now,
                                        std::ostream& console) {
  std::string error;
  std::optional<DoorSession> session = SessionFromDropFile(options.dropFilePath, &error);
  if (!session) {
    // The local screen is not ours yet; an empty line sets the message off
    // from whatever the BBS printed before.
    console << '\n' << error << '\n' << std::flush;
    return std::nullopt;
  }

  StartupResult result{options, *session, {}, options.configPath, {}};
  ProperName(result.session.userName);
  result.kit = BuildKitSettings(result.session);
  WriteBannerLabels(result.kit, result.session.graphics);
  result.dates = ComputeCallDates(now);
  return result;
}

}  // namespace vorda
