// velmora-cli's exit codes, which each status's row names (autologon/Status.h).
#pragma once

#include "autologon/Status.h"

namespace cli {

using autologon::ExitCode;
using autologon::kExitFailed;
using autologon::kExitNeedsAdministrator;
using autologon::kExitOk;
using autologon::kExitRefused;
using autologon::kExitReplaceRefused;
using autologon::kExitUnsavable;
using autologon::kExitUsage;

}  // namespace cli
