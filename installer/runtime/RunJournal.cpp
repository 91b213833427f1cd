#include "RunJournal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "ComCapture.h"
#include "Common.h"
#include "Files.h"
#include "RegRestore.h"
#include "RegSvr.h"
#include "U_DEBUG0.h"
#include "Utils.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

unsigned g_freshCounter = 0;

// Deletes the name `path`; a second name of an installed file leaves that file's attributes.
// Only a name that its attributes keep (read-only) needs them looked at.
bool DeleteName(const std::string& path) {
  if (DeleteFileA(path.c_str())) return true;
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  return ChangeName(path, [&path] { return DeleteFileA(path.c_str()) != 0; });
}

// The program's own file, moved out of the way, is its own to delete once it has ended.
bool LeftToProgram(const std::string& path, const std::string& movedTo, TUndoOutcome& outcome) {
  if (outcome.running.empty() || !EqualTextNoCase(path, outcome.running)) return false;
  outcome.runningMovedTo = movedTo;
  return true;
}

// Deletes a file now, or else renames it out of the way and deletes that at the next restart.
// A folder is never the run's file: it is left.
void DeleteOrSchedule(const std::string& path, TUndoOutcome& outcome) {
  if (!Exists(path) || IsFolder(path)) return;
  if (DeleteName(path) || !Exists(path)) return;
  const std::string fresh = FreshFileName(path, g_freshCounter);
  if (MoveFileA(path.c_str(), fresh.c_str())) {
    if (LeftToProgram(path, fresh, outcome) || DeleteFileA(fresh.c_str())) return;
    if (MoveFileExA(fresh.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
      outcome.restart = true;
      return;
    }
    ++outcome.failed;
    return;
  }
  if (MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) outcome.restart = true;
  else ++outcome.failed;
}

// Renames a file set aside back over what the run left at its name.
void RenameBack(const std::string& aside, const std::string& path, TUndoOutcome& outcome) {
  if (!Exists(aside) || IsFolder(aside)) return;
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (ChangeName(path, [&] { return MoveFileExA(aside.c_str(), path.c_str(), flags) != 0; })) {
    outcome.putBack.push_back(LowerCase(path));
    return;
  }
  // The run's file is in use: out of the way under a fresh name, deleted at the restart.
  if (Exists(path)) {
    const std::string fresh = FreshFileName(path, g_freshCounter);
    if (MoveFileA(path.c_str(), fresh.c_str())) {
      if (MoveFileA(aside.c_str(), path.c_str())) {
        outcome.putBack.push_back(LowerCase(path));
        if (!LeftToProgram(path, fresh, outcome) && !DeleteFileA(fresh.c_str())) {
          if (MoveFileExA(fresh.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) outcome.restart = true;
          else ++outcome.failed;
        }
        return;
      }
      MoveFileA(fresh.c_str(), path.c_str());
    }
  }
  if (MoveFileExA(aside.c_str(), path.c_str(), flags | MOVEFILE_DELAY_UNTIL_REBOOT)) outcome.restart = true;
  else ++outcome.failed;
}

// Whether the file at `path` is as the entry's mark says the run left it.
bool AsLeft(const std::string& path, const TRunEntry& e) {
  uint64_t size = 0, written = 0;
  return ReadFileMark(path, size, written) && size == e.fileSize && written == e.fileWritten;
}

// Whether what stands at a new file's path (or a fresh name) is the run's: made by it by the
// journal's word, or what the run would have made there. An entry written just before its
// change is the run's once anything is there.
bool RunsNewFile(const TRunEntry& e) {
  if (!e.ahead || e.made) return true;
  uint64_t size = 0, written = 0;
  if (!ReadFileMark(e.path, size, written)) return false;
  // Made and killed before the run said so: nothing written in it yet.
  if (e.making && size == 0) return true;
  return e.willKnown && size == e.willSize && written == e.willWritten;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  auto info = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& i) {
    const HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &i) != 0;
    CloseHandle(h);
    return ok;
  };
  return info(a, ia) && info(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// A kept file that is a second name of a package file the run used up: that changed too.
std::string SecondNameOf(const std::string& path, const TUndoOutcome& outcome) {
  for (const std::string& p : outcome.usedUp)
    if (!EqualTextNoCase(p, path) && Exists(p) && SameFile(p, path)) return std::string(kSamePackageFileText) + p;
  return std::string();
}

// A file the run replaced that another program changed since: it stays, and the earlier file
// goes beside it under a name a person reads. A later step of the same file (the run's own
// earlier copy) went there before: the earlier one takes its place.
void KeepChangedFile(const TRunEntry& e, TUndoOutcome& outcome) {
  const std::string key = LowerCase(e.path);
  auto at = outcome.earlierAt.find(key);
  if (at == outcome.earlierAt.end()) {
    const std::string name = EarlierFileName(e.path);
    if (!MoveFileExA(e.other.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
      ++outcome.failed;
      return;
    }
    outcome.kept.push_back(std::string());
    at = outcome.earlierAt.emplace(key, std::make_pair(name, outcome.kept.size() - 1)).first;
  } else if (!MoveFileExA(e.other.c_str(), at->second.first.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ++outcome.failed;
    return;
  }
  outcome.kept[at->second.second] =
      kKeptWrittenText + e.path + kEarlierFileText + at->second.first + SecondNameOf(e.path, outcome);
}

// A new file of the run that another program changed since stays. Where a later step had
// put the run's own earlier copy beside it, that copy goes: nothing was there before the run.
void KeepChangedNewFile(const TRunEntry& e, TUndoOutcome& outcome) {
  const std::string line = kKeptChangedText + e.path + SecondNameOf(e.path, outcome);
  const auto at = outcome.earlierAt.find(LowerCase(e.path));
  if (at == outcome.earlierAt.end()) {
    outcome.kept.push_back(line);
    return;
  }
  DeleteOrSchedule(at->second.first, outcome);
  outcome.kept[at->second.second] = line;
  outcome.earlierAt.erase(at);
}

const char kNoValue[] = "\x01\x02";

// One value of an INI file: where the file is still as the run left it (by the mark of its
// latest edit, the first one met here), the whole earlier file comes back with its step;
// else the value goes back alone, or is kept where another program changed it since.
void UndoIniValue(const TRunEntry& e, TUndoOutcome& outcome) {
  const std::string key = LowerCase(e.path);
  auto whole = outcome.iniWhole.find(key);
  if (whole == outcome.iniWhole.end())
    whole = outcome.iniWhole.emplace(key, !e.fileAfter || !Exists(e.path) || AsLeft(e.path, e)).first;
  if (whole->second) return;
  if (e.name.empty()) {
    // A section the run made: it goes once its values have, unless another program's are in it.
    char names[4];
    if (!e.had && GetPrivateProfileStringA(e.section.c_str(), nullptr, "", names, sizeof names, e.path.c_str()) == 0 &&
        !WritePrivateProfileStringA(e.section.c_str(), nullptr, nullptr, e.path.c_str()))
      ++outcome.failed;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, e.path.c_str());
    return;
  }
  const std::string now = ReadIniValue(e.path, e.section, e.name, kNoValue);
  if (now != (e.setHas ? e.set : std::string(kNoValue))) {
    outcome.kept.push_back(kKeptWrittenText + e.path + " [" + e.section + "] " + e.name);
    return;
  }
  const bool done =
      e.had ? WriteIniValue(e.path, e.section, e.name, e.before) : DeleteIniValue(e.path, e.section, e.name);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, e.path.c_str());
  if (!done) ++outcome.failed;
}

}  // namespace

const char* const kRunUndoneText =
    "An earlier Setup run on this computer did not end. What it changed has been put back as it was.";
const char* const kRestartCompletesText = "Some files are in use: restart your computer to complete this.";
const char* const kUndoIncompleteText = "Setup could not put back everything it changed.";
const char* const kUndoLaterText = "What is left is put back the next time Setup or an uninstaller starts.";
const char* const kKeptChangedText = "Kept, changed since Setup made it: ";
const char* const kKeptNotMadeText = "Kept, not made by Setup: ";
const char* const kRunNotEndedText = "An earlier Setup run on this computer did not end.";
const char* const kUndoAtRestartText =
    "Setup has put back what it changed, except for files that are in use.<p><p>"
    "Restart your computer to complete this.";
const char* const kUndoGivenUpText =
    "Setup has tried these at three starts and now gives them up; what they would put back is here:";
const char* const kKeptItemsText = "%s items that are not as Setup left them are kept as they are.";
const char* const kKeptItemText = "1 item that is not as Setup left it is kept as it is.";
const char* const kKeptListText = "Their list is in: %s";
const char* const kJournalDamagedText =
    "Its record is damaged from line %s on: what the run changed after that could not be put back. "
    "The record is kept:";

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "<p>" + line;
  return text;
}

std::string Filled(const std::string& text, const std::string& value) { return ReplaceAll(text, "%s", value); }

// What did not go as it should: the steps not done and whether they are kept for the next
// start, those given up, the restart, and what was kept because it changed since.
std::string UndoDetails(const TUndoOutcome& o, const TUndoTexts& t, bool restart) {
  std::string text;
  if (!o.failedSteps.empty() || (o.failed && o.dropped.empty())) {
    text += "<p><p>" + t.incomplete + Lines(o.failedSteps);
    if (o.retried) text += "<p><p>" + t.later;
  }
  if (!o.dropped.empty()) text += "<p><p>" + t.givenUp + Lines(o.dropped);
  for (const auto& d : o.damaged) text += "<p><p>" + Filled(t.damaged, std::to_string(d.second)) + "<p>" + d.first;
  if (restart && o.restart) text += "<p><p>" + t.restartCompletes;
  if (!o.kept.empty()) {
    text += "<p><p>" + (o.kept.size() == 1 ? t.keptItem : Filled(t.keptItems, std::to_string(o.kept.size())));
    // A list that could not be written anywhere is the box's own.
    text += o.keptList.empty() ? Lines(o.kept) : " " + Filled(t.keptList, o.keptList);
  }
  return text;
}

}  // namespace

std::vector<std::string> UndoLogLines(const TUndoOutcome& o) {
  std::vector<std::string> lines;
  for (const std::string& step : o.failedSteps)
    lines.push_back("Not put back" + std::string(o.retried ? ", kept for the next start: " : ": ") + step);
  for (const std::string& step : o.dropped) lines.push_back("Not put back, given up and dropped from the record: " + step);
  for (const std::string& file : o.notReleased) lines.push_back("Not deleted, left as it is: " + file);
  for (const auto& d : o.damaged)
    lines.push_back("Record damaged from line " + std::to_string(d.second) + " on, kept: " + d.first);
  return lines;
}

std::string RecoveryBoxText(const TRecovery& recovery, const TUndoTexts& t) {
  const TUndoOutcome& o = recovery.outcome;
  if (!recovery.runs && !o.restart && !o.failed && o.damaged.empty()) return std::string();
  // Only what was done is said to be done.
  return (o.failed || !o.damaged.empty() ? t.runNotEnded : t.runUndone) + UndoDetails(o, t, true);
}

std::string RunUndoBoxText(const TUndoOutcome& o, const TUndoTexts& t) {
  if (o.failed) {
    std::string text = UndoDetails(o, t, true);
    return text.substr(text.compare(0, 6, "<p><p>") == 0 ? 6 : 0);
  }
  std::string text = o.restart ? t.undoAtRestart : std::string();
  const std::string kept = UndoDetails(o, t, false);
  text += text.empty() ? kept.substr(kept.empty() ? 0 : 6) : kept;
  return text;
}
std::string UntakenJournalsText(const TRecovery& recovery, const std::string& program) {
  std::string text = "An earlier Setup run on this computer did not end, and its record cannot be read:<p>";
  for (const std::string& journal : recovery.untaken) text += "<p>" + journal;
  return text + "<p><p>" + program + " has changed nothing and stops: it would work over what that run left. "
                "Close the program that holds the record, then start " + program + " again.";
}

const char* const kKeptWrittenText = "Kept, changed since Setup wrote it: ";
const char* const kEarlierFileText = "; the earlier file is now ";
const char* const kSamePackageFileText = "; it is one file with the package's file, which changed with it: ";

std::string FreshFileName(const std::string& path, unsigned& counter) {
  // Short, in the same folder: the rename stays on its disk and within the path limit.
  const std::string folder = ExtractFilePath(path);
  const std::string stem = folder + "~kv" + std::to_string(GetCurrentProcessId()) + "_";
  std::string name;
  for (int tries = 0; tries < 1000; ++tries) {
    name = stem + std::to_string(++counter) + ".tmp";
    if (!Exists(name)) break;
  }
  return name;
}

bool ReadFileMark(const std::string& path, uint64_t& size, uint64_t& written) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  written = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

void UndoEntry(const TRunEntry& e, TUndoOutcome& outcome) {
  const int before = outcome.failed;
  SetLastError(0);
  switch (e.kind) {
    case TRunStep::NewFile:
      if (IsFolder(e.path) || (!e.fileAfter && Exists(e.path) && !RunsNewFile(e))) {
        outcome.kept.push_back(kKeptNotMadeText + e.path);
        break;
      }
      if (e.fileAfter) {
        uint64_t size = 0, written = 0;
        if (!ReadFileMark(e.path, size, written)) break;
        // Changed since the run left it: another program's now.
        if (size != e.fileSize || written != e.fileWritten) {
          KeepChangedNewFile(e, outcome);
          break;
        }
      }
      DeleteOrSchedule(e.path, outcome);
      break;
    case TRunStep::Fresh:
      if (IsFolder(e.path) || (Exists(e.path) && !RunsNewFile(e))) outcome.kept.push_back(kKeptNotMadeText + e.path);
      else DeleteOrSchedule(e.path, outcome);
      break;
    case TRunStep::Aside: {
      if (!Exists(e.other)) break;
      if (IsFolder(e.other)) {
        outcome.kept.push_back(kKeptNotMadeText + e.other);
        break;
      }
      // Its INI values went back one by one: the earlier file is not needed.
      const auto ini = outcome.iniWhole.find(LowerCase(e.path));
      if (ini != outcome.iniWhole.end() && !ini->second) {
        DeleteOrSchedule(e.other, outcome);
        break;
      }
      // A folder where the run had its file is another program's.
      if ((e.fileAfter && Exists(e.path) && !AsLeft(e.path, e)) || IsFolder(e.path)) {
        KeepChangedFile(e, outcome);
        break;
      }
      RenameBack(e.other, e.path, outcome);
      break;
    }
    case TRunStep::IniValue:
      UndoIniValue(e, outcome);
      break;
    case TRunStep::UsedUp:
      outcome.usedUp.push_back(e.path);
      break;
    case TRunStep::PendingRename: {
      bool failed = false;
      CancelPendingRename(e.path, e.other, false, &failed);
      if (failed) ++outcome.failed;
      break;
    }
    case TRunStep::RegKey:
      if (e.key && !(e.keyAfter ? e.key->UndoSince(*e.keyAfter) : e.key->Restore())) ++outcome.failed;
      // What is not as it was then is what another program wrote since: kept.
      else if (e.key && e.keyAfter && !e.key->Current()->SameAs(*e.key))
        outcome.kept.push_back(kKeptWrittenText + e.path);
      break;
    case TRunStep::RegValue:
      if (e.value && !(e.valueAfter ? e.value->UndoSince(*e.valueAfter) : e.value->Restore())) ++outcome.failed;
      else if (e.value && e.valueAfter && !e.value->Current()->SameAs(*e.value))
        outcome.kept.push_back(kKeptWrittenText + e.path);
      break;
    case TRunStep::ComServer:
      // The server's own unregistration takes back what its registration wrote; with its
      // file gone it cannot, and the step stays.
      if (!Exists(e.path)) {
        ++outcome.failed;
        SetLastError(ERROR_FILE_NOT_FOUND);
      } else if (!RegisterComServer(e.path, false)) {
        ++outcome.failed;
      }
      break;
    case TRunStep::ComAgain:
      outcome.registerAgain.push_back({e.path, e.other == "1"});
      break;
    default:
      break;
  }
  if (outcome.failed == before) return;
  const DWORD reason = GetLastError();
  outcome.failedSteps.push_back(UndoStepName(e) + (reason ? ": " + Trim(SystemErrorText(reason)) : std::string()));
}

std::string UndoStepName(const TRunEntry& e) {
  switch (e.kind) {
    case TRunStep::Aside:
      return e.path + " (the earlier file is " + e.other + ")";
    case TRunStep::PendingRename:
      return e.path + " -> " + e.other;
    case TRunStep::RegValue:
      return e.path + (e.value && !e.value->Name().empty() ? " (" + e.value->Name() + ")" : std::string());
    default:
      return e.path;
  }
}

void KeepFailedStep(const TRunEntry& entry, TUndoOutcome& outcome, std::vector<TRunEntry>& left) {
  TRunEntry e = entry;
  if (++e.failures < kUndoTries) {
    left.insert(left.begin(), e);
    return;
  }
  // Given up: no start asks again. What it would have put back is named once more.
  if (!outcome.failedSteps.empty()) {
    outcome.dropped.push_back(outcome.failedSteps.back());
    outcome.failedSteps.pop_back();
  } else {
    outcome.dropped.push_back(UndoStepName(e));
  }
  const std::wstring lines = e.kind == TRunStep::RegKey && e.key       ? e.key->RegFileLines()
                             : e.kind == TRunStep::RegValue && e.value ? e.value->RegFileLines()
                                                                       : std::wstring();
  if (!lines.empty()) {
    outcome.givenUpRegistry += lines;
    outcome.givenUpItems.push_back(outcome.dropped.size() - 1);
  }
}

void RemoveRunFolders(const std::vector<std::string>& made) {
  std::vector<std::string> folders = made;
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& f : folders)
    if (!IsProtectedFolder(f)) RemoveDirectoryA(f.c_str());
}

void RegisterAgain(TUndoOutcome& outcome) {
  std::vector<std::string> done;
  for (auto s = outcome.registerAgain.rbegin(); s != outcome.registerAgain.rend(); ++s) {
    const std::string lower = LowerCase(s->first);
    if (std::find(done.begin(), done.end(), lower) != done.end() || !Exists(s->first)) continue;
    if (s->second && std::find(outcome.putBack.begin(), outcome.putBack.end(), lower) == outcome.putBack.end())
      continue;
    done.push_back(lower);
    if (RegisterComServer(s->first, true)) continue;
    ++outcome.failed;
    outcome.failedSteps.push_back(s->first + ": its registration could not be made again");
  }
  outcome.registerAgain.clear();
  outcome.putBack.clear();
}

void UndoEntries(const std::vector<TRunEntry>& entries, TUndoOutcome& outcome, std::vector<TRunEntry>* left) {
  std::vector<std::string> folders;
  std::vector<TRunEntry> failed;
  for (size_t i = entries.size(); i-- > 0;) {
    const int before = outcome.failed;
    UndoEntry(entries[i], outcome);
    if (outcome.failed > before) KeepFailedStep(entries[i], outcome, failed);
    if (entries[i].kind == TRunStep::FolderMissing) folders.push_back(entries[i].path);
  }
  RemoveRunFolders(folders);
  // What was registered before, once its files are back.
  RegisterAgain(outcome);
  if (!left || failed.empty()) return;
  // The folders first, as the run noted them: they go once the steps in them are done.
  left->clear();
  for (const TRunEntry& e : entries)
    if (e.kind == TRunStep::FolderMissing && DirectoryExists(e.path)) left->push_back(e);
  left->insert(left->end(), failed.begin(), failed.end());
}

bool KeepUndone(const std::string& folder, const std::vector<TRunEntry>& left) {
  TRunJournal journal;
  if (!journal.Open(folder)) return false;
  // How often each step's undo has failed, for the start that gives it up: after the last
  // entry, so that a reader that stops at a line it does not know has read every entry.
  std::string failures;
  for (const TRunEntry& e : left) {
    // With what the run left, where that was taken: the next undo still leaves what another
    // program wrote since.
    const bool after = e.keyAfter || e.valueAfter || e.fileAfter || (e.kind == TRunStep::NewFile && e.made);
    const bool making = e.kind == TRunStep::NewFile && e.making && !e.made;
    const bool fresh = e.kind == TRunStep::Fresh && e.ahead && !e.making;
    if (e.failures > 0)
      failures += JournalFailuresLine(journal.Entries(), e.failures);
    if (!journal.Append(e) || (after && !journal.AppendLines(JournalAfterLine(journal.Entries() - 1, e))) ||
        (making && !journal.AppendLines(JournalMakingLine(journal.Entries() - 1))) ||
        (fresh && !journal.AppendLines(JournalFreshLine(journal.Entries() - 1, e.made)))) {
      journal.Remove();
      return false;
    }
  }
  if (!journal.AppendLines(failures)) {
    journal.Remove();
    return false;
  }
  journal.Close();
  return true;
}

std::vector<std::string> ReleaseEntries(const std::vector<TRunEntry>& entries, std::vector<std::string>* failed) {
  std::vector<std::string> left;
  for (const TRunEntry& e : entries) {
    const std::string* file = e.kind == TRunStep::Aside ? &e.other : e.kind == TRunStep::UsedUp ? &e.path : nullptr;
    // The deletion's own look tells a file that is gone: asked again only when it failed.
    if (!file || DeleteName(*file) || !Exists(*file)) continue;
    // A program that still runs can be renamed but not deleted.
    if (MoveFileExA(file->c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) left.push_back(*file);
    else if (failed) failed->push_back(*file + ": " + Trim(SystemErrorText(GetLastError())));
  }
  return left;
}

std::string EarlierFileName(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  const std::string stem = ExtractFilePath(path) + (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  std::string candidate = stem + " (before Setup)" + ext;
  for (int n = 2; Exists(candidate) && n < 10000; ++n)
    candidate = stem + " (before Setup " + std::to_string(n) + ")" + ext;
  return candidate;
}

bool WriteKeptList(const std::string& folder, TUndoOutcome& outcome) {
  if (outcome.kept.empty()) return true;
  for (const std::string& line : outcome.kept) WriteDebugLine(line);
  if (folder.empty()) return false;
  CreateDirectoryA(folder.c_str(), nullptr);
  // One that another program holds (a viewer) is left to it: the list goes under another name.
  std::string list;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int n = 1; n < 10 && file == INVALID_HANDLE_VALUE; ++n) {
    list = SetTrailingBackslash(folder, true) + (n > 1 ? "Kept (" + std::to_string(n) + ").txt" : std::string("Kept.txt"));
    file = CreateFileA(list.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  SYSTEMTIME t;
  GetLocalTime(&t);
  char when[64];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.wYear), unsigned(t.wMonth),
                unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
  std::string text = std::string(when) + " - an undo kept what was changed since:\r\n";
  for (const std::string& line : outcome.kept) text += line + "\r\n";
  text += "\r\n";
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
                  FlushFileBuffers(file);
  CloseHandle(file);
  if (ok) outcome.keptList = list;
  return ok;
}

bool WriteGivenUpRegistry(const std::string& folder, TUndoOutcome& outcome) {
  if (outcome.givenUpRegistry.empty()) return true;
  CreateDirectoryA(folder.c_str(), nullptr);
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Given up %04u-%02u-%02u %02u.%02u.%02u", unsigned(t.wYear), unsigned(t.wMonth),
                unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
  // The registry editor's own format: UTF-16 with its byte-order mark.
  const std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n" + outcome.givenUpRegistry;
  std::string path;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int n = 1; n < 100 && file == INVALID_HANDLE_VALUE; ++n) {
    path = SetTrailingBackslash(folder, true) + stamp + (n > 1 ? " (" + std::to_string(n) + ")" : std::string()) + ".reg";
    file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  DWORD reason = GetLastError();
  bool ok = false;
  if (file != INVALID_HANDLE_VALUE) {
    const DWORD size = DWORD(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    ok = WriteFile(file, text.data(), size, &written, nullptr) && written == size && FlushFileBuffers(file);
    reason = GetLastError();
    CloseHandle(file);
    if (!ok) DeleteFileA(path.c_str());
  }
  for (size_t item : outcome.givenUpItems)
    if (item < outcome.dropped.size())
      outcome.dropped[item] += ok ? " - what it would put back, to import: " + path
                                  : " - could not be written to " + path + ": " + Trim(SystemErrorText(reason));
  outcome.givenUpRegistry.clear();
  outcome.givenUpItems.clear();
  return ok;
}

std::string JournalHeader() { return JournalHeader(GetCurrentProcessId()); }

TRunJournal::~TRunJournal() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool TRunJournal::Open(const std::string& folder) {
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    // A file where the folder goes: told as the call that could not make it says.
    const DWORD made = GetLastError();
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error_ = made;
      return false;
    }
  }
  const std::string stem = SetTrailingBackslash(folder, true) + "run" + std::to_string(GetCurrentProcessId()) + "_" +
                           std::to_string(GetTickCount());
  for (int tries = 0; tries < 16 && file_ == INVALID_HANDLE_VALUE; ++tries) {
    path_ = stem + (tries ? "_" + std::to_string(tries) : std::string()) + ".kvr";
    // Readers may look; no other process may write or delete it while the run holds it.
    file_ = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    error_ = file_ == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // The folder may have gone with another run's last journal in between.
    if (error_ == ERROR_PATH_NOT_FOUND && CreateDirectoryA(folder.c_str(), nullptr)) continue;
    if (error_ && error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) break;
  }
  if (file_ == INVALID_HANDLE_VALUE) {
    path_.clear();
    return false;
  }
  // The header is no entry.
  const bool written = Write(JournalHeader());
  entries_ = 0;
  if (!written) {
    Remove();
    return false;
  }
  return true;
}

bool TRunJournal::Append(const TRunEntry& entry, const std::string& before, bool flush) {
  const std::string lines = before + JournalLine(entry);
  if (flush) return Write(lines);
  Hold(lines);
  return true;
}

void TRunJournal::Hold(const std::string& lines) {
  held_ += lines;
  Count(lines);
}

void TRunJournal::Count(const std::string& lines) { entries_ += JournalEntriesIn(lines); }

bool TRunJournal::AppendLines(const std::string& lines) { return (lines.empty() && held_.empty()) || Write(lines); }

bool TRunJournal::Put(const std::string& lines) { return (lines.empty() && held_.empty()) || Write(lines, false); }

bool TRunJournal::Flush() { return (held_.empty() && !unflushed_) || Write(std::string()); }

bool TRunJournal::Write(const std::string& lines, bool flush) {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  const std::string bytes = held_ + lines;
  DWORD written = 0;
  if (!bytes.empty() && !WriteFile(file_, bytes.data(), DWORD(bytes.size()), &written, nullptr)) {
    error_ = GetLastError();
    return false;
  }
  // A write cut short found its disk full; the last error then tells of something earlier.
  if (written != bytes.size()) {
    error_ = ERROR_DISK_FULL;
    return false;
  }
  held_.clear();
  Count(lines);
  unflushed_ = !flush;
  if (flush && !FlushFileBuffers(file_)) {
    error_ = GetLastError();
    return false;
  }
  return true;
}

void TRunJournal::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  // What is held goes too: the next start reads it.
  Flush();
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  path_.clear();
}

void TRunJournal::Remove() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  DeleteFileA(path_.c_str());
  entries_ = 0;
  held_.clear();
  unflushed_ = false;
  // The folder goes with its last journal; another run's keeps it.
  RemoveDirectoryA(ExtractFileDir(path_).c_str());
  path_.clear();
}

namespace {

// A journal damaged where whole lines follow: what they hold cannot be undone, and the
// journal stays for the user under a name no start reads again.
void KeepDamaged(const std::string& path, size_t line, TUndoOutcome& outcome) {
  std::string kept = path + ".damaged";
  for (int n = 2; Exists(kept) && n < 1000; ++n) kept = path + "." + std::to_string(n) + ".damaged";
  if (!MoveFileExA(path.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH)) kept = path;
  outcome.damaged.emplace_back(kept, line);
}

}  // namespace

TRecovery RecoverUnfinishedRuns(const std::string& folder, const std::string& running) {
  TRecovery recovery;
  recovery.outcome.running = running;
  // A run killed during a capture left its copy of the registry loaded: unloaded before its
  // undo takes the key away.
  RemoveLeftComScratch();
  const std::string dir = SetTrailingBackslash(folder, true);
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE find = FindFirstFileA((dir + "*.kvr").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return recovery;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(dir + found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  // Every journal is taken before any is undone: one that cannot be (held by another program,
  // no access) may hold changes made before the others', so nothing is undone, and the run
  // that recovers stops before its first change. No run holds its journal meanwhile: each
  // takes the run lock first.
  std::vector<std::pair<std::string, HANDLE>> files;
  for (const std::string& path : names) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) files.push_back({path, file});
    // One gone since the search holds nothing.
    else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      recovery.untaken.push_back(path + ": " + Trim(SystemErrorText(error)));
  }
  if (!recovery.untaken.empty()) {
    for (const auto& taken : files) CloseHandle(taken.second);
    return recovery;
  }
  for (const auto& taken : files) {
    const std::string& path = taken.first;
    const HANDLE file = taken.second;
    std::string bytes;
    std::vector<TRunEntry> entries;
    size_t damaged = 0;
    // One that cannot be read now is read at the next start.
    if (!ReadWhole(file, bytes)) {
      CloseHandle(file);
      continue;
    }
    const bool read = ReadJournal(bytes, entries, &damaged);
    if (read && !entries.empty()) {
      recovery.outcome.iniWhole.clear();
      recovery.outcome.earlierAt.clear();
      recovery.outcome.usedUp.clear();
      const bool completed = std::any_of(entries.begin(), entries.end(),
                                         [](const TRunEntry& e) { return e.kind == TRunStep::Completing; });
      // A run that had completed is finished quietly; only an undone one is told.
      std::vector<TRunEntry> left;
      if (completed) {
        ReleaseEntries(entries, &recovery.outcome.notReleased);
      } else {
        UndoEntries(entries, recovery.outcome, &left);
        ++recovery.runs;
      }
      // What could not be undone now is tried again at the next start; where even that
      // cannot be written, the whole journal stays for it.
      if (!left.empty()) {
        recovery.outcome.retried = true;
        if (!KeepUndone(folder, left)) {
          CloseHandle(file);
          continue;
        }
      }
      // What the steps given up would put back lies on the disk before their journal goes.
      WriteGivenUpRegistry(folder, recovery.outcome);
    }
    CloseHandle(file);
    if (damaged) {
      KeepDamaged(path, damaged, recovery.outcome);
      continue;
    }
    // One that cannot be read holds nothing to undo: its header is written before any change.
    DeleteFileA(path.c_str());
  }
  WriteKeptList(folder, recovery.outcome);
  RemoveDirectoryA(folder.c_str());
  return recovery;
}
