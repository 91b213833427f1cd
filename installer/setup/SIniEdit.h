// The run's INI edits: the info file's values and the script's INI operations, each made to a
// copy that takes the file's place once it is checked whole, noted value by value.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "RegOp.h"
#include "SRunRecord.h"

// Makes INI changes to a copy of `file` beside it, reads the copy back and puts it in place
// when it holds exactly the file's values with the changes, each value noted in `record`;
// else `reason` tells why not.
bool EditIniFile(TRunRecord& record, const std::string& file, const std::vector<TIniChange>& changes, DWORD& reason);
