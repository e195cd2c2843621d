#pragma once

#include "views/components/Capsule.h"

/// The pill that says whether the system has an extension switched on: "Enabled" in green or "Disabled"
/// in the secondary colour, caption medium, padded 8 by 3, filled with its colour at 0.16.
[[nodiscard]] CapsuleSpec enabledStateCapsule(bool isEnabled);
