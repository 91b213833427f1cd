// What an install run changes, noted before or as it makes each change: whether each thing
// was there when the run began and, if so, what it was; and, once the change is made, what
// the run left (a registry key or value, a new file's size and time). A run that stops short
// is undone in reverse, taking back only what is still as the run left it; one that completes
// lets go of what it kept aside.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RunJournal.h"

class TRunRecord {
 public:
  // The journal goes into `journalFolder` (by default the one every Setup and uninstaller
  // looks in); an empty folder keeps the record in memory only.
  explicit TRunRecord(const std::string& journalFolder = RunJournalFolder());
  ~TRunRecord();
  TRunRecord(const TRunRecord&) = delete;
  TRunRecord& operator=(const TRunRecord&) = delete;

  // Every note returns false when its entry could not be written to the journal: the change
  // it announces must not be made, and the record is broken (see Broken) from then on.

  // Opens the run's journal; false (with JournalError) when it cannot be made: the record is
  // then kept in memory only, which undoes a stop but not a killed run.
  bool OpenJournal();
  // Notes a folder and its parents as they are now; the first note of a folder holds. The
  // ones missing then are the run's, whoever makes them later.
  bool NoteFolder(const std::string& folder);
  // Notes folders as NoteFolder does, their entries flushed once.
  bool NoteFolders(const std::vector<std::string>& folders);
  // Whether a folder was noted missing: it did not exist when the run began.
  bool MadeByRun(const std::string& folder) const;

  // Before the run writes a file at `path`: one that is there, the run's own included, is set
  // aside in its folder (one rename) and comes back on undo while the run's file is as it
  // left it (else both stay, the earlier one under a name a person reads); a missing one is
  // the run's and goes on undo. False when a file there could not be set aside (it is then
  // left as it is) or its entry not written. `keepsWriting`: the run writes a new file there until it ends (its uninstall script, its
  // log): undo deletes it whatever it holds then.
  bool BeforeWrite(const std::string& path, bool keepsWriting = false);
  // A file the run has just made by a create that fails where one is there: it goes on undo.
  // False when the entry could not be written: the caller takes the file away again.
  bool NoteNew(const std::string& path);
  // The write failed: what it left at `path` goes and the file set aside is put back now.
  // False, with the system's reason, when that could not be done now: the step stays for the
  // undo, and the run must stop (its completion would delete the earlier file).
  bool PutBack(const std::string& path);
  // A package file the run has used up: it stays in the package untouched and is deleted only
  // on completion; nothing on undo.
  bool NoteUsedUp(const std::string& packageFile);
  // `fresh` is a whole new file beside `path`: the file at `path` is set aside as BeforeWrite
  // does (an earlier one comes back on undo, the run's own is simply replaced) and `fresh`
  // takes its name. False, with `fresh` deleted and `path` as it was, when that fails.
  // `keepsWriting`: the run goes on writing the file until it ends; undo puts the earlier
  // file back (or deletes a new one) whatever it holds then.
  bool ReplaceWith(const std::string& path, const std::string& fresh, bool keepsWriting = false);
  // A free name beside `path` for a new file, made there empty; undo deletes that file if it
  // is still there. Empty when its entry could not be written or no file could be made.
  std::string FreshName(const std::string& path);
  // The values an edit of the INI file at `path` has just set (section, name, before, set; see
  // TRunEntry), with the file's mark as the edit left it: where another program writes to the
  // file later, undo puts back these values alone and leaves the rest of the file as it is.
  // False when the journal could not say so (the file then comes back whole on undo).
  bool NoteIniValues(const std::string& path, std::vector<TRunEntry> values);
  // A rename scheduled for the next restart: cancelled on undo.
  bool NotePendingRename(const std::string& from, const std::string& to);
  // The rename just noted was not scheduled: its step goes (a journal reader finds it in no
  // list, and leaves it).
  void DropPendingRename(const std::string& from, const std::string& to);
  // A registry key (values and subkeys) or one value as it stands now; names in the system's
  // code page, or whole in wide text.
  bool NoteRegKey(const std::string& path);
  bool NoteRegValue(const std::string& path, const std::string& valueName);
  bool NoteRegKey(const std::wstring& path);
  bool NoteRegValue(const std::wstring& path, const std::wstring& valueName);
  // A server about to be registered by its own call, what it writes unknown: undo calls its
  // unregistration.
  bool NoteComServer(const std::string& file);
  // A server of what was there, registered again once an undo is done: `putBackOnly`, only
  // where the undo put an earlier file back at its path.
  bool NoteComAgain(const std::string& file, bool putBackOnly);
  // A batch of new files: the caller knows that nothing is at `path` now and that the run
  // is to make a file there. Its entry is written with the next write; Commit flushes the
  // batch's entries at once, and only then may the batch's files be made. A new file the run
  // then makes there takes that entry, and says so at once (no flush of its own). `will`: the size
  // and last-write time the file will have, where known. The undo of a killed run takes away
  // only what the run said it made, or what is as the run would make it.
  bool Reserve(const std::string& path, const uint64_t* will = nullptr);
  // Writes and flushes what the journal holds; false (the record broken) when it could not.
  bool Commit();
  // Right before the run makes a new file at `path` by a create that fails where one is
  // there: one that no batch reserved has its entry reserved and flushed now, so that a kill
  // while the file is written finds it; either says that the file is being made. NoteNew,
  // right after the create, takes it. False (the record broken) when it could not be written.
  bool ReserveNow(const std::string& path);
  // The run has just written its file at `path` and leaves it so: `size` and `written` (its
  // last-write time), as the handle that wrote it gave them, are what the change left; the
  // file is not looked up again for them.
  void Written(const std::string& path, uint64_t size, uint64_t written);
  // The files reserved and not made: their entries are taken back, with the next write.
  void EndReservations();
  // Any other change of the process's own state, with what undoes it (not on disk).
  void NoteUndo(std::function<void()> undo);
  // The run's next steps may change its new files in place (After Copy items): what was
  // taken of them no longer holds until each is taken again, at the next note.
  void FilesMayChange();

  // Undoes every noted change, the last first, then removes the run's folders that are
  // empty, the deepest first. Every step is checked; one that cannot be done now is left to
  // the next restart (the outcome says so). The record is empty afterwards and its journal
  // gone, or left holding only the steps that failed, for the next start to finish.
  TUndoOutcome Undo();
  // The run is complete: the files set aside and used up are deleted. Those that cannot be
  // deleted now (a program that runs) are deleted at the next restart and go into `left`;
  // those that can be neither stay and go, with the reason, into `failed` when given.
  // False, with nothing deleted, when the journal could not say so or a failed write's
  // earlier file is not back in its place: the run is then undone.
  bool Complete(std::vector<std::string>& left, std::vector<std::string>* failed = nullptr);

  // Where the record is kept on disk, and why it is not when it is not (the run then goes
  // on with the record in memory).
  std::string JournalPath() const { return journalPath_; }
  DWORD JournalError() const { return journal_.Error(); }
  // An entry could not be written to the open journal: no change may follow.
  bool Broken() const { return broken_; }

 private:
  static const size_t kNoLine = size_t(-1);
  struct TStep {
    TRunEntry entry;
    std::function<void()> undo;  // in-process state only: not in the journal
    size_t line = kNoLine;       // its entry's number in the journal
    bool given = false;          // what its change left is known (Written), not yet taken
    uint64_t givenSize = 0, givenWritten = 0;
  };
  // Writes the entry to the journal before its change is made, and keeps it; false (and the
  // entry not kept) when it could not be written. `after`: what its change leaves is taken
  // at the next note.
  bool Note(TRunEntry entry, bool after = false);
  bool NoteStep(TRunStep kind, const std::string& path, const std::string& other = std::string(),
                bool after = false);
  // Takes what the changes of the open steps left, as after-lines for the journal. Before a
  // registry note a registry step that is as it was stays open: callers note a group of keys,
  // then change them.
  std::string Settle(bool registryNext);
  // The last step did not happen.
  void DropLastStep();
  // The run's own file at `path` is replaced: its new-file step is taken again. False when
  // the journal could not say so.
  bool Reopen(const std::string& path);
  bool SetAside(const std::string& path, std::string& aside, bool after = true);
  std::string AsideName(const std::string& path);
  std::vector<TStep> steps_;
  std::vector<size_t> open_;  // steps whose after-state is to be taken
  std::map<std::string, size_t> reserved_;              // lower-case path -> its entry's number
  bool holding_ = false;                                // entries wait for Commit
  std::map<std::string, std::string> aside_;            // lower-case path -> file set aside
  std::map<std::string, bool> folders_;                 // lower-case folder -> missing when noted
  std::vector<std::string> madeOrder_;                  // the missing folders as written
  unsigned counter_ = 0;
  TUndoOutcome outcome_;  // of the steps put back during the run
  std::string journalFolder_;
  TRunJournal journal_;
  std::string journalPath_;  // kept for the failure box once the journal is gone
  bool journalTried_ = false;
  bool broken_ = false;
  bool putBackOwed_ = false;  // a PutBack failed: the run may only be undone
};

// The texts of the boxes after an undo in the setup's language ([Messages]), English where
// the language has none.
TUndoTexts SetupUndoTexts();
