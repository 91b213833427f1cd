// The run's journal and the COM helper's results as bytes: lines of tab-separated fields
// that end in their checksum, their writers and their readers. Plain functions over bytes
// that need no Win32.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TRegKeySnapshot;
class TRegValueSnapshot;

enum class TRunStep : char {
  FolderMissing = 'D',  // a folder that was not there: removed on undo when empty
  FolderThere = 'E',    // a folder that was there
  NewFile = 'N',        // a file the run makes: deleted on undo
  Aside = 'A',          // a file set aside under `other`: renamed back on undo
  UsedUp = 'U',         // a package file used up: deleted on completion only
  PendingRename = 'P',  // a rename for the next restart, `path` to `other`: cancelled on undo
  RegKey = 'K',         // a registry key as it stood
  RegValue = 'V',       // a registry value as it stood
  Fresh = 'F',          // a fresh name for a new file: deleted on undo if still there
  Completing = 'Z',     // the run completed: what it set aside goes, nothing is undone
  ComServer = 'C',      // a server registered by its own call: its unregistration undoes it
  ComAgain = 'G',       // a server of what was there, registered again once the undo is done
                        // (with `other` "1": only where the undo put the earlier file back)
  IniValue = 'I',       // a value of an INI file the run edited: put back alone if the file changed since
};

struct TRunEntry {
  TRunStep kind = TRunStep::NewFile;
  std::string path, other;
  std::shared_ptr<TRegKeySnapshot> key;
  std::shared_ptr<TRegValueSnapshot> value;
  // As the run left it once its change was made, where that was taken: the undo then takes
  // back only what is still so and leaves what another program wrote since. Without it the
  // undo puts back the whole key or value, and deletes the new file.
  std::shared_ptr<TRegKeySnapshot> keyAfter;
  std::shared_ptr<TRegValueSnapshot> valueAfter;
  bool fileAfter = false;  // a new or replaced file's size and last write time as the run left it
  uint64_t fileSize = 0, fileWritten = 0;
  // A new file's entry written ahead of the file, long before it may be made (a batch's
  // reservation): the undo takes away what stands there only where the journal says the run
  // made it (`made`), or where it is what the run would make (`willSize`, `willWritten`: the
  // size and date the copy gives it, where known). Anything else there is another program's.
  bool ahead = false, made = false, making = false, willKnown = false;
  uint64_t willSize = 0, willWritten = 0;
  // The undos of this entry that failed in a row, kept with it by KeepUndone.
  int failures = 0;
  // An INI value (`path` the file): as it was (`had`, `before`) and as the run set it (`set`,
  // none when the run removed it); `fileAfter` is then the file's mark once the edit was made.
  // No `name`: a section the run made, which goes once it is empty.
  std::string section, name, before, set;
  bool had = false, setHas = false;
};

// The byte form of the registry snapshots an entry carries, given by the unit that takes
// them (RegRestore): a read gives null for bytes that are not a whole snapshot.
std::string SnapshotBytes(const TRegKeySnapshot& snapshot);
std::string SnapshotBytes(const TRegValueSnapshot& snapshot);
std::shared_ptr<TRegKeySnapshot> ReadKeySnapshot(const std::string& bytes);
std::shared_ptr<TRegValueSnapshot> ReadValueSnapshot(const std::string& bytes);

// Lines of tab-separated fields that end in their checksum, as the journals and the COM
// helper's results are written, and bytes as hexadecimal text. A line is split (without its
// end) only when its checksum holds.
std::string HexText(const std::string& bytes);
bool ReadHexText(const std::string& text, std::string& bytes);
std::string CheckedLine(const std::vector<std::string>& fields, const char* end = "\r\n");
bool SplitCheckedLine(const std::string& line, std::vector<std::string>& fields);

// One entry as a journal line (with its end of line), and the header line of the journal of
// process `process`.
std::string JournalLine(const TRunEntry& entry);
std::string JournalHeader(unsigned long process);
// The line that gives the after-state of the journal's entry number `index` (0 the first),
// or for a new file without one, that the run made the file and what an earlier line gave
// no longer holds.
std::string JournalAfterLine(size_t index, const TRunEntry& entry);
// The line after which no new file's after-state given before it holds.
std::string JournalFilesVoidLine();
// The line that takes back the new-file entry number `index`, written ahead of its change
// that was then not made: a reader drops the entry (an earlier reader keeps whatever stands
// at its path).
std::string JournalDroppedLine(size_t index);
// The line that says the run is about to make the new file of its entry number `index`,
// written ahead of it: an empty file there without a later line is the run's (made, killed
// before it said so). An earlier reader keeps whatever stands there.
std::string JournalMakingLine(size_t index);
// The line that says whether the run made the file at the fresh name of its entry number
// `index`, whose entry went right before: numbered as an entry, as every hidden line is.
std::string JournalFreshLine(size_t index, bool made);
// The line that gives how often the undo of entry number `index` has failed.
std::string JournalFailuresLine(size_t index, int failures);
// How many of `lines` are numbered as entries (every line but an after-line).
size_t JournalEntriesIn(const std::string& lines);
// The entries of a journal's bytes: false when the header is not one of ours. Reading stops
// at the first line that is cut or damaged; the entries before it are whole. A last line
// that is cut or damaged is what a kill leaves; the number of a damaged line (1 the header)
// that whole lines follow goes to `damaged` (else 0): what they hold cannot be read.
bool ReadJournal(const std::string& bytes, std::vector<TRunEntry>& entries, size_t* damaged = nullptr);

// One change a captured registration made. Paths start with the root's name
// ("HKEY_LOCAL_MACHINE\Software\..."); what the server wrote through HKEY_CLASSES_ROOT is
// given where it lands, under HKEY_LOCAL_MACHINE\Software\Classes. What reached the real
// registry during the capture all the same has been taken back there, and comes with the
// rest.
struct TComChange {
  enum TKind : char { KeyMade = 'K', KeyGone = 'R', ValueSet = 'V', ValueGone = 'X' };
  TKind kind = KeyMade;
  std::wstring key, name;
  unsigned long type = 0;  // the value's type (a DWORD)
  std::string data;
};

// What became of one server.
struct TComResult {
  bool called = false;  // the export was found and returned
  long result = -2147467259;  // its HRESULT: E_FAIL until it returned
  bool captured = false;  // Capture: `changes` hold every change its registration made
  bool noCopy = false;    // Capture: no copy of the registry could be made for it
  std::string failure;    // why not, when the call did not return: for the log
  bool helperFailed = false;  // no helper could be started: nothing of the server ran
  std::vector<TComChange> changes;
  bool Succeeded() const { return called && result == 0; }
};

// The results a helper gives as lines, and back: the results of the servers that are whole
// in it (a damaged or cut one and those after it are missing). For the helper and its tests.
std::string ComResultHeader();
std::string ComResultLines(size_t index, const TComResult& result);
std::vector<TComResult> ReadComResults(const std::string& bytes, size_t count);
// A number of at most ten digits that fits in 32 bits, and nothing else; false when it is not one.
bool ReadNumber(const std::string& text, unsigned long& value, int base = 10);
