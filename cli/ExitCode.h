// velmora-cli's exit codes: what a script reads from the process.
#pragma once

namespace cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,  // also: status found auto-logon off
  kExitUsage = 2,
  kExitNeedsAdministrator = 3,
  kExitRefused = 4,  // Windows refused the name or password
  kExitUnsavable = 5,
  kExitReplaceRefused = 6,  // on for another account, and --no-replace
};

}  // namespace cli
