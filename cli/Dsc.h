// "velmora-cli dsc get|test|set|export": the DSC v3 command resource
// Velmora/AutoLogon (velmora.dsc.resource.json beside the program). Each
// reads one JSON object on standard input (export none), prints JSON lines on
// standard output and says what failed on standard error as {"error":...};
// any exit but 0 is an error to the engine.
#pragma once

#include "cli/CommandLine.h"
#include "cli/Run.h"

namespace cli {

int RunDsc(DscOperation operation, Language language, const Io& io);

}  // namespace cli
