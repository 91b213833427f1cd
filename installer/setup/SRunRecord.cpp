#include "SRunRecord.h"

#include <windows.h>

#include <algorithm>

#include "ComCapture.h"
#include "Common.h"
#include "Files.h"
#include "RegRestore.h"
#include "SLang.h"
#include "U_DEBUG0.h"
#include "Utils.h"

namespace {

std::string Key(const std::string& path) { return LowerCase(SetTrailingBackslash(path, false)); }

void DeletePlain(const std::string& path) {
  if (DeleteFileA(path.c_str()) || !FileExists(path)) return;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

bool IsRegistry(TRunStep kind) { return kind == TRunStep::RegKey || kind == TRunStep::RegValue; }

// Takes what the entry's change left; false while that change may be still to come: a new
// file that is not there yet, a registry entry as it was while registry notes follow.
bool TakeAfter(TRunEntry& e, bool registryNext) {
  if (e.kind == TRunStep::NewFile || e.kind == TRunStep::Aside) {
    e.fileAfter = ReadFileMark(e.path, e.fileSize, e.fileWritten);
    return e.fileAfter;
  }
  if (e.kind == TRunStep::RegKey && e.key) {
    std::shared_ptr<TRegKeySnapshot> after = e.key->Current();
    if (registryNext && after->SameAs(*e.key)) return false;
    e.keyAfter = after;
  } else if (e.kind == TRunStep::RegValue && e.value) {
    std::shared_ptr<TRegValueSnapshot> after = e.value->Current();
    if (registryNext && after->SameAs(*e.value)) return false;
    e.valueAfter = after;
  }
  return true;
}

}  // namespace

TRunRecord::TRunRecord(const std::string& journalFolder) : journalFolder_(journalFolder) {}

TRunRecord::~TRunRecord() = default;

bool TRunRecord::OpenJournal() {
  if (!journalTried_ && !journalFolder_.empty()) {
    journalTried_ = true;
    if (journal_.Open(journalFolder_)) journalPath_ = journal_.Path();
  }
  return journal_.IsOpen();
}

bool TRunRecord::Note(TRunEntry entry, bool after) {
  // A journal that could not be made leaves the record in memory; one that was made and
  // fails on the way lets no further change be made.
  if (broken_) return false;
  const bool journal = OpenJournal();
  // The changes noted before are made by now: what they left goes in the same write.
  std::string settled = Settle(IsRegistry(entry.kind));
  TStep step;
  step.entry = std::move(entry);
  if (journal && !reserved_.empty() && !step.entry.path.empty() && !IsRegistry(step.entry.kind)) {
    const auto r = reserved_.find(Key(step.entry.path));
    if (r != reserved_.end()) {
      const size_t line = r->second;
      reserved_.erase(r);
      if (step.entry.kind == TRunStep::NewFile) {
        // On the disk since its batch was committed, ahead of the file. What the changes
        // before it left goes out now, flushed with the next batch, and with it that the run
        // made this file: a killed run's undo takes away only a file so told, or one as the
        // run would make it; whatever else stands there is another program's.
        if (!journal_.Put(settled + JournalAfterLine(line, step.entry))) {
          broken_ = true;
          return false;
        }
        step.line = line;
        steps_.push_back(std::move(step));
        if (after) open_.push_back(steps_.size() - 1);
        return true;
      }
      // The path takes another step: its reserved entry goes in the same write.
      settled += JournalDroppedLine(line);
    }
  }
  if (journal) {
    // A used-up file changes only at completion, which is written after it; folders noted
    // together are flushed together before any of them is made.
    const bool flush = !holding_ && step.entry.kind != TRunStep::UsedUp;
    if (!journal_.Append(step.entry, settled, flush)) {
      broken_ = true;
      return false;
    }
    step.line = journal_.Entries() - 1;
  }
  steps_.push_back(std::move(step));
  if (after) open_.push_back(steps_.size() - 1);
  return true;
}

bool TRunRecord::NoteStep(TRunStep kind, const std::string& path, const std::string& other, bool after) {
  TRunEntry e;
  e.kind = kind;
  e.path = path;
  e.other = other;
  return Note(std::move(e), after);
}

std::string TRunRecord::Settle(bool registryNext) {
  std::string lines;
  size_t still = 0;
  for (size_t i = 0; i < open_.size(); ++i) {
    TStep& s = steps_[open_[i]];
    if (s.given) {
      s.given = false;
      s.entry.fileAfter = true;
      s.entry.fileSize = s.givenSize;
      s.entry.fileWritten = s.givenWritten;
    } else if (!TakeAfter(s.entry, registryNext && IsRegistry(s.entry.kind))) {
      open_[still++] = open_[i];
      continue;
    }
    if (s.line != kNoLine) lines += JournalAfterLine(s.line, s.entry);
  }
  open_.resize(still);
  return lines;
}

void TRunRecord::DropLastStep() {
  steps_.pop_back();
  open_.erase(std::remove(open_.begin(), open_.end(), steps_.size()), open_.end());
}

bool TRunRecord::Reopen(const std::string& path) {
  const std::string key = Key(path);
  for (size_t i = steps_.size(); i-- > 0;) {
    TStep& s = steps_[i];
    if (s.undo || (s.entry.kind != TRunStep::NewFile && s.entry.kind != TRunStep::Aside) ||
        Key(s.entry.path) != key)
      continue;
    // One not taken yet, or one the run keeps writing, has nothing to take back; what the
    // writer gave of it no longer holds.
    if (!s.entry.fileAfter) {
      s.given = false;
      return true;
    }
    s.entry.fileAfter = false;
    open_.push_back(i);
    // On the disk before the file changes: a run killed from here deletes it.
    if (s.line != kNoLine && !journal_.AppendLines(JournalAfterLine(s.line, s.entry))) broken_ = true;
    return !broken_;
  }
  return true;
}

void TRunRecord::FilesMayChange() {
  bool written = false;
  for (size_t i = 0; i < steps_.size(); ++i) {
    TStep& s = steps_[i];
    s.given = false;
    if (s.undo || (s.entry.kind != TRunStep::NewFile && s.entry.kind != TRunStep::Aside) || !s.entry.fileAfter)
      continue;
    s.entry.fileAfter = false;
    open_.push_back(i);
    written = written || s.line != kNoLine;
  }
  if (written && !journal_.AppendLines(JournalFilesVoidLine())) broken_ = true;
}

bool TRunRecord::NoteFolder(const std::string& folder) {
  for (std::string f = SetTrailingBackslash(folder, false); f.size() > 3;) {
    const std::string key = Key(f);
    if (folders_.count(key)) return true;  // it and its parents are noted already
    const bool missing = !DirectoryExists(f);
    if (!NoteStep(missing ? TRunStep::FolderMissing : TRunStep::FolderThere, f)) return false;
    folders_[key] = missing;
    if (!missing) return true;
    madeOrder_.push_back(f);
    const std::string parent = SetTrailingBackslash(ExtractFileDir(f), false);
    if (EqualTextNoCase(parent, f)) return true;
    f = parent;
  }
  return true;
}

bool TRunRecord::NoteFolders(const std::vector<std::string>& folders) {
  holding_ = true;
  bool ok = true;
  for (const std::string& f : folders) ok = NoteFolder(f) && ok;
  holding_ = false;
  return Commit() && ok;
}

bool TRunRecord::Reserve(const std::string& path, const uint64_t* will) {
  if (broken_) return false;
  if (!OpenJournal()) return true;
  const std::string key = Key(path);
  // One the run wrote already has its steps.
  if (aside_.count(key) || reserved_.count(key)) return true;
  TRunEntry e;
  e.kind = TRunStep::NewFile;
  e.path = path;
  e.ahead = true;
  e.willKnown = will != nullptr;
  e.willSize = will ? will[0] : 0;
  e.willWritten = will ? will[1] : 0;
  journal_.Append(e, std::string(), false);
  reserved_[key] = journal_.Entries() - 1;
  return true;
}

bool TRunRecord::Commit() {
  if (broken_) return false;
  if (journal_.IsOpen() && !journal_.Flush()) broken_ = true;
  return !broken_;
}

bool TRunRecord::ReserveNow(const std::string& path) {
  const std::string key = Key(path);
  if (aside_.count(key)) return !broken_;
  const bool batch = reserved_.count(key) != 0;
  if (!batch && !Reserve(path)) return false;
  // Without a journal nothing is reserved: the record in memory notes the file once made.
  const auto r = reserved_.find(key);
  if (r == reserved_.end()) return !broken_;
  // That the run makes it now: an empty file there, killed before NoteNew, is the run's.
  if (!batch) {
    journal_.Hold(JournalMakingLine(r->second));
    return Commit();
  }
  if (!journal_.Put(JournalMakingLine(r->second))) broken_ = true;
  return !broken_;
}

void TRunRecord::Written(const std::string& path, uint64_t size, uint64_t written) {
  const std::string key = Key(path);
  for (size_t i = open_.size(); i-- > 0;) {
    TStep& s = steps_[open_[i]];
    if ((s.entry.kind != TRunStep::NewFile && s.entry.kind != TRunStep::Aside) || Key(s.entry.path) != key) continue;
    s.given = true;
    s.givenSize = size;
    s.givenWritten = written;
    return;
  }
}

void TRunRecord::EndReservations() {
  for (const auto& r : reserved_) journal_.Hold(JournalDroppedLine(r.second));
  reserved_.clear();
}

bool TRunRecord::MadeByRun(const std::string& folder) const {
  const auto it = folders_.find(Key(folder));
  return it != folders_.end() && it->second;
}

std::string TRunRecord::AsideName(const std::string& path) { return FreshFileName(path, counter_); }

// Sets the file at `path` aside by one rename in its folder, noted before it is made.
bool TRunRecord::SetAside(const std::string& path, std::string& aside, bool after) {
  for (int tries = 0; tries < 8; ++tries) {
    aside = AsideName(path);
    if (!NoteStep(TRunStep::Aside, path, aside, after)) break;
    if (MoveFileA(path.c_str(), aside.c_str())) return true;
    const DWORD error = GetLastError();
    DropLastStep();  // its line in the journal names a file that is not there: harmless
    SetLastError(error);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  aside.clear();
  return false;
}

bool TRunRecord::BeforeWrite(const std::string& path, bool keepsWriting) {
  const std::string key = Key(path);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Not there: what the run writes there goes on undo.
    if (aside_.count(key)) return true;
    if (!NoteStep(TRunStep::NewFile, path, std::string(), !keepsWriting)) return false;
    aside_.emplace(key, std::string());
    return true;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // Set aside even when the run wrote it itself: undo renames each back, the last first.
  std::string aside;
  if (!SetAside(path, aside)) return false;
  aside_[key] = aside;
  return true;
}

bool TRunRecord::NoteNew(const std::string& path) {
  if (!NoteStep(TRunStep::NewFile, path, std::string(), true)) return false;
  aside_.emplace(Key(path), std::string());
  return true;
}

bool TRunRecord::PutBack(const std::string& path) {
  const auto it = aside_.find(Key(path));
  if (it == aside_.end()) return true;
  TRunEntry e;
  e.kind = it->second.empty() ? TRunStep::NewFile : TRunStep::Aside;
  e.path = path;
  e.other = it->second;
  TUndoOutcome tried = outcome_;
  UndoEntry(e, tried);
  const DWORD reason = GetLastError();
  // An earlier file still aside (even with its rename left to the restart) would go with
  // the completion: its step stays for the undo, which tries again and counts it then.
  if (tried.failed > outcome_.failed || (e.kind == TRunStep::Aside && FileExists(e.other))) {
    // A rename left to the restart would come after the undo's own.
    if (tried.restart && e.kind == TRunStep::Aside) CancelPendingRename(e.other, e.path, false);
    putBackOwed_ = true;
    SetLastError(reason ? reason : DWORD(ERROR_ACCESS_DENIED));
    return false;
  }
  outcome_ = tried;
  // Its undo finds nothing more to do; a later write of the path notes it anew.
  aside_.erase(it);
  return true;
}

bool TRunRecord::NoteUsedUp(const std::string& packageFile) { return NoteStep(TRunStep::UsedUp, packageFile); }

std::string TRunRecord::FreshName(const std::string& path) {
  for (int tries = 0; tries < 8; ++tries) {
    TRunEntry e;
    e.kind = TRunStep::Fresh;
    e.path = AsideName(path);
    e.ahead = OpenJournal();
    e.making = e.ahead;
    if (!Note(e)) break;
    // Made here, empty, by a create that fails where one is there: what else stands at the
    // name is another program's. The journal says which.
    TStep& step = steps_.back();
    const HANDLE file =
        CreateFileA(e.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    step.entry.making = false;
    step.entry.made = !error;
    if (step.line != kNoLine && !journal_.Put(JournalFreshLine(step.line, !error))) {
      broken_ = true;
      if (!error) DeleteFileA(e.path.c_str());
      break;
    }
    if (!error) return e.path;
    DropLastStep();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      SetLastError(error);
      break;
    }
  }
  return std::string();
}

bool TRunRecord::ReplaceWith(const std::string& path, const std::string& fresh, bool keepsWriting) {
  // On failure the system's reason is the one of the step that failed.
  auto fail = [&fresh](DWORD reason) {
    DeletePlain(fresh);
    SetLastError(reason ? reason : DWORD(ERROR_WRITE_FAULT));
    return false;
  };
  const std::string key = Key(path);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(ERROR_ACCESS_DENIED);
  if (aside_.count(key)) {
    // What stands at `path` is the run's own: replaced.
    if (!Reopen(path)) return fail(ERROR_WRITE_FAULT);
    if (ChangeName(path, [&] {
          return MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }))
      return true;
    return fail(GetLastError());
  }
  std::string aside;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!SetAside(path, aside, !keepsWriting)) return fail(GetLastError());
  } else if (!NoteStep(TRunStep::NewFile, path, std::string(), !keepsWriting)) {
    return fail(ERROR_WRITE_FAULT);
  }
  if (!MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD reason = GetLastError();
    if (!aside.empty() && !MoveFileA(aside.c_str(), path.c_str())) {
      // Still aside: its step stays, and the undo puts it back.
      aside_[key] = aside;
      return fail(reason);
    }
    DropLastStep();
    return fail(reason);
  }
  aside_[key] = aside;
  return true;
}

bool TRunRecord::NotePendingRename(const std::string& from, const std::string& to) {
  return NoteStep(TRunStep::PendingRename, from, to);
}

void TRunRecord::DropPendingRename(const std::string& from, const std::string& to) {
  if (!steps_.empty() && steps_.back().entry.kind == TRunStep::PendingRename && steps_.back().entry.path == from &&
      steps_.back().entry.other == to)
    DropLastStep();
}

bool TRunRecord::NoteRegKey(const std::string& path) {
  TRunEntry e;
  e.kind = TRunStep::RegKey;
  e.path = path;
  e.key.reset(new TRegKeySnapshot(path));
  return Note(std::move(e), true);
}

bool TRunRecord::NoteRegValue(const std::string& path, const std::string& valueName) {
  TRunEntry e;
  e.kind = TRunStep::RegValue;
  e.path = path;
  e.value.reset(new TRegValueSnapshot(path, valueName));
  return Note(std::move(e), true);
}

bool TRunRecord::NoteRegKey(const std::wstring& path) {
  TRunEntry e;
  e.kind = TRunStep::RegKey;
  e.path = NarrowText(path);  // for what is told; the snapshot holds the name whole
  e.key.reset(new TRegKeySnapshot(path));
  return Note(std::move(e), true);
}

bool TRunRecord::NoteRegValue(const std::wstring& path, const std::wstring& valueName) {
  TRunEntry e;
  e.kind = TRunStep::RegValue;
  e.path = NarrowText(path);
  e.value.reset(new TRegValueSnapshot(path, valueName));
  return Note(std::move(e), true);
}

bool TRunRecord::NoteComServer(const std::string& file) { return NoteStep(TRunStep::ComServer, file); }
bool TRunRecord::NoteComAgain(const std::string& file, bool putBackOnly) {
  return NoteStep(TRunStep::ComAgain, file, putBackOnly ? "1" : "");
}
bool TRunRecord::NoteIniValues(const std::string& path, std::vector<TRunEntry> values) {
  TRunEntry mark;
  mark.fileAfter = ReadFileMark(path, mark.fileSize, mark.fileWritten);
  for (TRunEntry& e : values) {
    e.kind = TRunStep::IniValue;
    e.path = path;
    e.fileAfter = mark.fileAfter;
    e.fileSize = mark.fileSize;
    e.fileWritten = mark.fileWritten;
    if (!Note(std::move(e))) return false;
  }
  return true;
}

void TRunRecord::NoteUndo(std::function<void()> undo) {
  TStep step;
  step.undo = std::move(undo);
  steps_.push_back(std::move(step));
}

TUndoOutcome TRunRecord::Undo() {
  // The open steps' changes are made by now; a kill during the undo finds what they left.
  EndReservations();
  const std::string settled = Settle(false);
  if (journal_.IsOpen()) journal_.AppendLines(settled);
  TUndoOutcome outcome = outcome_;
  std::vector<TRunEntry> left;
  for (size_t i = steps_.size(); i-- > 0;) {
    if (steps_[i].undo) {
      steps_[i].undo();
      continue;
    }
    const int failed = outcome.failed;
    UndoEntry(steps_[i].entry, outcome);
    if (outcome.failed > failed) left.insert(left.begin(), steps_[i].entry);
  }
  RegisterAgain(outcome);
  WriteKeptList(journalFolder_, outcome);
  RemoveRunFolders(madeOrder_);
  // The steps that failed stay in a journal for the next start; where that cannot be
  // written, the run's own journal stays (it holds every change the run made).
  if (!left.empty()) {
    for (auto f = madeOrder_.rbegin(); f != madeOrder_.rend(); ++f) {
      if (!DirectoryExists(*f)) continue;
      TRunEntry e;
      e.kind = TRunStep::FolderMissing;
      e.path = *f;
      left.insert(left.begin(), e);
    }
    outcome.retried = !journalFolder_.empty() && KeepUndone(journalFolder_, left);
    if (!outcome.retried && journal_.IsOpen()) {
      journal_.Close();
      outcome.retried = true;
    }
  }
  steps_.clear();
  open_.clear();
  aside_.clear();
  putBackOwed_ = false;
  journal_.Remove();
  outcome_ = TUndoOutcome();
  return outcome;
}

bool TRunRecord::Complete(std::vector<std::string>& left, std::vector<std::string>* failed) {
  // Noted first: a run killed from here on is finished, not undone, by the next start. What
  // the open steps left is not needed then.
  // An earlier file a failed write could not put back would be deleted with the others.
  if (putBackOwed_) return false;
  std::vector<size_t> open;
  open.swap(open_);
  EndReservations();
  if (!NoteStep(TRunStep::Completing, std::string())) {
    open_.swap(open);
    return false;
  }
  std::vector<TRunEntry> entries;
  for (const TStep& step : steps_)
    if (!step.undo) entries.push_back(step.entry);
  left = ReleaseEntries(entries, failed);
  steps_.clear();
  aside_.clear();
  journal_.Remove();
  outcome_ = TUndoOutcome();
  return true;
}

TUndoTexts SetupUndoTexts() {
  TUndoTexts t;
  for (auto& text : std::initializer_list<std::pair<const char*, std::string*>>{
           {"RunUndone", &t.runUndone},
           {"RunNotEnded", &t.runNotEnded},
           {"RestartCompletes", &t.restartCompletes},
           {"UndoAtRestart", &t.undoAtRestart},
           {"UndoIncomplete", &t.incomplete},
           {"UndoLater", &t.later},
           {"UndoGivenUp", &t.givenUp},
           {"KeptItems", &t.keptItems},
           {"KeptItem", &t.keptItem},
           {"KeptList", &t.keptList},
           {"JournalDamaged", &t.damaged}})
    *text.second = GetLangText("Messages", text.first, *text.second);
  return t;
}
