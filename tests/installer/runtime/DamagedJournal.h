// A killed run's journal in `folder` whose second entry line has its checksum right and its
// fields not: a new file `before` ahead of it, a new file `after` behind it. Its path, empty
// when it could not be written.
#pragma once
#include <string>

#include "RunJournal.h"

inline std::string WriteDamagedJournal(const std::string& folder, const std::string& before, const std::string& after) {
  TRunJournal journal;
  if (!journal.Open(folder)) return std::string();
  const std::string path = journal.Path();
  TRunEntry e;
  e.path = before;
  bool ok = journal.Append(e) && journal.AppendLines(CheckedLine({"E", "*", ""}));
  e.path = after;
  ok = ok && journal.Append(e);
  journal.Close();
  return ok ? path : std::string();
}
