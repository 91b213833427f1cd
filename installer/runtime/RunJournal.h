// The record of an install run as typed entries, kept in a journal file as the run goes:
// each entry is written and flushed before its change is made (a batch of entries shares one
// flush, made before the batch's first change), so that a run that did not
// end (killed, power lost) can be undone from the disk by the next Setup or uninstaller.
// Undo is renames and deletions only; a step that cannot be done now is left to the next
// restart.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common.h"
#include "RecordLines.h"

// After this many failed undos in a row a step is given up: told once more and dropped.
const int kUndoTries = 3;

// A file's size and last write time; false when there is no file.
bool ReadFileMark(const std::string& path, uint64_t& size, uint64_t& written);

// The header line of a journal of this process.
std::string JournalHeader();

// What an undo did not finish.
struct TUndoOutcome {
  int failed = 0;        // steps that could neither be done nor scheduled
  bool restart = false;  // steps left to the next restart
  bool retried = false;  // steps that failed, kept in a journal for the next start
  // Each step that could not be done: what it is about and the system's reason.
  std::vector<std::string> failedSteps;
  // Steps given up after kUndoTries failed undos, each with where its data lies.
  std::vector<std::string> dropped;
  // What the registry steps given up would put back, as lines of a registry file, and their
  // items in `dropped`: WriteGivenUpRegistry writes them where the user can import them.
  std::wstring givenUpRegistry;
  std::vector<size_t> givenUpItems;
  // Journals damaged where whole lines follow, which no undo can finish: where each is kept
  // now, and the line where its damage starts.
  std::vector<std::pair<std::string, size_t>> damaged;
  // Files of a completed run that could be neither deleted nor left to the restart.
  std::vector<std::string> notReleased;
  // What another program changed since the run, kept as it is: one line an item (a new file,
  // a replaced file and where the earlier one now lies, an INI value).
  std::vector<std::string> kept;
  // Where the list of what was kept is written for the user to read (empty: nowhere yet).
  std::string keptList;
  // The undo's own, as it goes the last entry first: per lower-case INI file, whether it is
  // put back whole (still as the run left it) or value by value; per lower-case path, where
  // the earlier file went and its line in `kept`; the package files the run used up.
  std::map<std::string, bool> iniWhole;
  std::map<std::string, std::pair<std::string, size_t>> earlierAt;
  std::vector<std::string> usedUp;
  // The program that undoes, when a step moves its own file out of the way: that file is
  // left to the program (not to the restart), under the name it has then.
  std::string running, runningMovedTo;
  // Servers to register again once the undo is done, the last noted first (`other` of their
  // entry), and the lower-case paths where the undo put an earlier file back.
  std::vector<std::pair<std::string, bool>> registerAgain;
  std::vector<std::string> putBack;
};

// Undoes one entry (folders are only noted: RemoveRunFolders removes them). A step that
// fails counts in `failed` and is named in `failedSteps`.
void UndoEntry(const TRunEntry& entry, TUndoOutcome& outcome);
// Registers again the servers of what was there that the undo's entries named, each whose
// file is there (one of `putBackOnly` where the undo put the earlier file back); one that
// fails is told in `failedSteps`.
void RegisterAgain(TUndoOutcome& outcome);
// What a step is about for the user: its file or key, and where the earlier data lies.
std::string UndoStepName(const TRunEntry& entry);
// An entry whose undo has just failed: counted, and kept in `left` (the first) for the next
// start, or given up (moved to `dropped`) once it has failed kUndoTries times.
void KeepFailedStep(const TRunEntry& entry, TUndoOutcome& outcome, std::vector<TRunEntry>& left);
// Removes the folders noted missing that are empty now, the deepest first.
void RemoveRunFolders(const std::vector<std::string>& folders);
// Undoes the entries, the last first, then removes the run's empty folders. The steps that
// could neither be done nor left to the restart go into `left` (with the run's folders).
void UndoEntries(const std::vector<TRunEntry>& entries, TUndoOutcome& outcome, std::vector<TRunEntry>* left = nullptr);
// Writes the steps an undo left into a new journal in `folder`, closed, for the next start
// of Setup or an uninstaller to finish; false when it could not be written whole.
bool KeepUndone(const std::string& folder, const std::vector<TRunEntry>& left);
// The run completed: deletes the files set aside and used up. Those that cannot be deleted
// now (a running program) are deleted at the next restart and returned; those that can be
// neither go, with the system's reason, into `failed` when it is given.
std::vector<std::string> ReleaseEntries(const std::vector<TRunEntry>& entries,
                                        std::vector<std::string>* failed = nullptr);

// A free name beside `path` for a new file, ~kv<pid>_<n>.tmp.
std::string FreshFileName(const std::string& path, unsigned& counter);


// Adds the outcome's kept items, under the time, to the list in `folder` that the user reads
// ("Kept.txt", beside the journals, or "Kept (2).txt" and on while another program holds it)
// and sets `keptList`; each also goes to the debug channel.
// False when there was something to write and it could not be written.
bool WriteKeptList(const std::string& folder, TUndoOutcome& outcome);
// Writes what the registry steps given up would put back into a registry file in `folder`
// ("Given up <date> <time>.reg", beside "Kept.txt") and names it in their items of `dropped`
// (or, where it cannot be written, why). False when it could not be written.
bool WriteGivenUpRegistry(const std::string& folder, TUndoOutcome& outcome);
// The name beside `path` under which an undo keeps the earlier file where the file at `path`
// changed since the run: "name (before Setup).ext", numbered when that is taken.
std::string EarlierFileName(const std::string& path);

// The journal of one run, held open so that no other process takes it.
class TRunJournal {
 public:
  TRunJournal() = default;
  ~TRunJournal();
  TRunJournal(const TRunJournal&) = delete;
  TRunJournal& operator=(const TRunJournal&) = delete;
  // Makes a new journal in `folder`; false (with the system's reason) when it cannot.
  bool Open(const std::string& folder);
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  const std::string& Path() const { return path_; }
  DWORD Error() const { return error_; }
  // Writes an entry and flushes it to the disk; false when it could not. `before`: lines
  // (after-lines) that go in the same write, ahead of it. Without `flush` the lines are
  // held and go with the next write: no change may wait for them.
  bool Append(const TRunEntry& entry, const std::string& before = std::string(), bool flush = true);
  // Writes lines that are no entries and flushes them.
  bool AppendLines(const std::string& lines);
  // Lines that go with the next write.
  void Hold(const std::string& lines);
  // Writes what is held and `lines` without a flush: a killed process leaves them on the
  // disk, a power loss may not. False when they could not be written.
  bool Put(const std::string& lines);
  // Writes and flushes what is held or put; false when it could not.
  bool Flush();
  // The entries written so far.
  size_t Entries() const { return entries_; }
  // Closes and deletes the journal: the run has ended.
  void Remove();
  // Closes the journal and leaves it for the next start to undo.
  void Close();

 private:
  bool Write(const std::string& lines, bool flush = true);
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
  DWORD error_ = 0;
  size_t entries_ = 0;
  // Numbers the entries among `lines` as they go into the journal.
  void Count(const std::string& lines);
  std::string held_;     // written with the next write
  bool unflushed_ = false;  // lines put and not flushed yet
};

// The box after a recovery (English; Setup takes its language's text where it has one).
extern const char* const kRunUndoneText;
extern const char* const kRestartCompletesText;
extern const char* const kUndoIncompleteText;
extern const char* const kUndoLaterText;
// The log line before a new file of the run that an undo keeps (another program changed it).
extern const char* const kKeptChangedText;
// The same for what stands where the run had a new file to make and did not make it, and for
// a folder where the run had a file.
extern const char* const kKeptNotMadeText;
extern const char* const kRunNotEndedText;
extern const char* const kUndoAtRestartText;
extern const char* const kUndoGivenUpText;
extern const char* const kKeptItemsText;
extern const char* const kKeptItemText;
extern const char* const kKeptListText;
extern const char* const kJournalDamagedText;

// The texts of the boxes after an undo, in the language of the program that tells it.
struct TUndoTexts {
  std::string runUndone = kRunUndoneText, runNotEnded = kRunNotEndedText;
  std::string restartCompletes = kRestartCompletesText, undoAtRestart = kUndoAtRestartText;
  std::string incomplete = kUndoIncompleteText, later = kUndoLaterText, givenUp = kUndoGivenUpText;
  std::string keptItems = kKeptItemsText, keptItem = kKeptItemText, keptList = kKeptListText,
              damaged = kJournalDamagedText;
};
// The log lines of an undo: each step not done with its reason, each step given up.
std::vector<std::string> UndoLogLines(const TUndoOutcome& outcome);
// The same for a file the run replaced or an INI value it set, and what follows a replaced
// file's name: where the earlier file lies now.
extern const char* const kKeptWrittenText;
extern const char* const kEarlierFileText;
// After a kept file that is a second name of the package's file: the package's name follows.
extern const char* const kSamePackageFileText;


// What a recovery did.
struct TRecovery {
  int runs = 0;          // runs undone
  TUndoOutcome outcome;  // what is left to the restart
  // Journals that could not be taken (held by another program, no access), each with the
  // system's reason: then nothing was undone, and no run may go on.
  std::vector<std::string> untaken;
};
// Undoes (or, for a run that had completed, finishes) every journal in `folder`, and deletes
// it; when one cannot be taken, none. The caller holds the run lock. One damaged where whole
// lines follow is undone as far as it can be read and kept as "<name>.damaged" (see
// TUndoOutcome::damaged).
// `running`: the file of the program that recovers (see TUndoOutcome).
TRecovery RecoverUnfinishedRuns(const std::string& folder, const std::string& running = std::string());
// The one box after the recovery at start, and the box after the undo of a run that stopped
// short: what was done, what is kept for the next start and why, what was given up and
// what was kept because it changed since. Empty when there is nothing to tell.
std::string RecoveryBoxText(const TRecovery& recovery, const TUndoTexts& texts = TUndoTexts());
std::string RunUndoBoxText(const TUndoOutcome& outcome, const TUndoTexts& texts = TUndoTexts());
// The box of a recovery that could not take every journal: each named with its reason.
std::string UntakenJournalsText(const TRecovery& recovery, const std::string& program);
