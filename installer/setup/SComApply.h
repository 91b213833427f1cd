// The run's COM servers registered: each server's registration captured once in a helper
// process, then applied by the run itself as registry steps of its record, every key and value
// noted before it changes.
#pragma once
#include <string>
#include <vector>

#include "ComCapture.h"

class TRunRecord;

struct TComOutcome {
  std::vector<std::string> registered;  // the servers registered, for the uninstall script
  std::vector<std::string> log;         // lines for the setup log
};

// Registers `files` in order. A server whose registration could not be captured is noted
// as such, then registered by its own call (in the helper, under the same limit): undo calls
// its unregistration, then registers again what was there: the earlier file the undo puts
// back at its path, and `earlier`, the servers of the installation the run goes over. A
// captured call that failed is applied as it left the registry, and not registered. A server
// that crashes or does not end in time is not registered.
// False when the record broke: no change may follow.
bool RegisterComServers(TRunRecord& record, const std::vector<std::string>& files, TComOutcome& outcome,
                        const std::vector<std::string>& earlier = std::vector<std::string>(),
                        TComReading reading = TComReading::Fastest);

// Applies one capture's changes; false when a note could not be written. `failed` counts the
// changes that could not be made.
bool ApplyComChanges(TRunRecord& record, const std::vector<TComChange>& changes, int& failed);
