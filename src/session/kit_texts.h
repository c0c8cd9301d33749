#pragma once
// The texts and numbers the session hands to the terminal kit when it
// starts: every message, threshold and switch of the kit.

#include <string>
#include <string_view>

#include "session/door_session.h"
#include "terminal/kit_settings.h"

namespace vorda {

// The status banner (text 24) before its labels: 80 characters, the door
// series at the left, the game and its version in the middle, blanks from
// column 59 on.
std::string StatusBanner();

// All 37 texts and 20 numbers for this session; text 24 without its labels.
KitSettings BuildKitSettings(const DoorSession& session);

// The banner's label for the caller's emulation, written from column 66:
// "(ASCII)", " (ANSI)", "  (AVT)", or nothing for a code that is none of
// them (an empty `graphics`, for one).
std::string EmulationLabel(std::string_view graphics);

// Writes the emulation's label and, from column 74, the environment's
// " (DOS)" into text 24; each replaces as many characters as it has, so the
// banner keeps its length.  The door runs under no multitasker here, so the
// environment is always plain DOS.
void WriteBannerLabels(KitSettings& kit, std::string_view graphics);

}  // namespace vorda
