#include "RunJournal.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <functional>

#include <functional>
#include <string>
#include <vector>

#include "Common.h"
#include "DamagedJournal.h"
#include "Files.h"
#include "RegOp.h"
#include "RegRestore.h"
#include "SysTestUtil.h"
#include "TestTool.h"
#include "Utils.h"

namespace {

const std::string kPid = std::to_string(GetCurrentProcessId());
const std::string kKey = "HKEY_CURRENT_USER\\Software\\KvRunJournalTest" + kPid;

void Write(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

std::string Read(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "-";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

TRunEntry Entry(TRunStep kind, const std::string& path, const std::string& other = std::string()) {
  TRunEntry e;
  e.kind = kind;
  e.path = path;
  e.other = other;
  return e;
}

// A journal of every kind of entry, a registry key and value included.
std::string SampleJournal(std::vector<TRunEntry>& entries) {
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  WriteRegValueSimple(kKey + "\\Sub", "Name", "value", false);
  entries.clear();
  entries.push_back(Entry(TRunStep::FolderMissing, "T:\\App"));
  entries.push_back(Entry(TRunStep::FolderThere, "T:\\"));
  entries.push_back(Entry(TRunStep::NewFile, "T:\\App\\a%b.txt"));
  entries.push_back(Entry(TRunStep::Aside, "T:\\App\\x.exe", "T:\\App\\~kv1_1.tmp"));
  entries.push_back(Entry(TRunStep::UsedUp, "D:\\Package\\big.bin"));
  entries.push_back(Entry(TRunStep::PendingRename, "T:\\App\\Xy.dll", "T:\\App\\y.dll"));
  TRunEntry key = Entry(TRunStep::RegKey, kKey);
  key.key.reset(new TRegKeySnapshot(kKey));
  entries.push_back(key);
  TRunEntry value = Entry(TRunStep::RegValue, kKey + "\\Sub");
  value.value.reset(new TRegValueSnapshot(kKey + "\\Sub", "Name"));
  entries.push_back(value);
  entries.push_back(Entry(TRunStep::Fresh, "T:\\App\\~kv1_2.tmp"));
  entries.push_back(Entry(TRunStep::Completing, ""));
  std::string bytes = JournalHeader();
  for (const TRunEntry& e : entries) bytes += JournalLine(e);
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  return bytes;
}

bool SameEntry(const TRunEntry& a, const TRunEntry& b) {
  return a.kind == b.kind && a.path == b.path && a.other == b.other && bool(a.key) == bool(b.key) &&
         bool(a.value) == bool(b.value);
}

TEST(RunJournal, ReadsBackEveryKindOfEntry) {
  std::vector<TRunEntry> written, read;
  const std::string bytes = SampleJournal(written);
  ASSERT_TRUE(ReadJournal(bytes, read));
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(SameEntry(read[i], written[i])) << i;
}

// Damaged journals: each is refused (no header) or read up to its first damaged line, and
// what is read is exactly the whole entries before it. A cut or damaged last line is what a
// kill leaves; damage that whole lines follow is told by its line.
TEST(RunJournal, DamagedJournalIsReadAsFarAsItIsWhole) {
  std::vector<TRunEntry> written, read;
  const std::string bytes = SampleJournal(written);
  std::vector<size_t> lineEnds;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') lineEnds.push_back(i + 1);
  auto wholeBefore = [&](size_t cut) {
    size_t n = 0;
    for (size_t e : lineEnds)
      if (e <= cut) ++n;
    return n == 0 ? 0 : n - 1;  // the header is no entry
  };
  // Cut at every byte.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    size_t damaged = 1;
    const bool header = ReadJournal(bytes.substr(0, cut), read, &damaged);
    EXPECT_EQ(header, cut >= lineEnds[0]) << cut;
    EXPECT_EQ(damaged, 0u) << cut;
    ASSERT_EQ(read.size(), wholeBefore(cut)) << cut;
    for (size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(SameEntry(read[i], written[i])) << cut;
  }
  const size_t third = lineEnds[3];  // after the header and three entries
  const std::string rest = bytes.substr(third), last = bytes.substr(lineEnds[lineEnds.size() - 2]);
  const struct {
    const char* name;
    std::string bytes;
    bool header;
    size_t entries, damaged;
  } rows[] = {
      {"empty", "", false, 0, 0},
      {"garbage", std::string("\x01\xFF garbage\n\n\t\t\t\n", 15), false, 0, 1},
      {"another file's header", "KVRUN\t2\t1\t00000000\r\n" + bytes.substr(lineEnds[0]), false, 0, 1},
      {"a byte changed in the fourth entry",
       bytes.substr(0, third + 4) + char(bytes[third + 4] ^ 1) + bytes.substr(third + 5), true, 3, 5},
      {"garbage line after three entries", bytes.substr(0, third) + "N\tC:\\x\t\tZZZZZZZZ\r\n" + rest, true, 3, 5},
      {"a line of nulls", bytes.substr(0, third) + std::string(64, '\0') + "\n", true, 3, 0},
      {"a line of nulls, then entries", bytes.substr(0, third) + std::string(64, '\0') + "\n" + rest, true, 3, 5},
      {"an entry of an unknown kind", bytes.substr(0, third) + "Q\tC:\\x\t\t00000000\r\n", true, 3, 0},
      {"an after-line without its entry's number",
       bytes.substr(0, third) + CheckedLine({"E", "*", ""}) + rest, true, 3, 5},
      {"an after-line of one letter, last", bytes.substr(0, third) + CheckedLine({"E", "*", ""}), true, 3, 0},
      {"a byte changed in the last line",
       bytes.substr(0, bytes.size() - last.size()) + char(last[0] ^ 1) + last.substr(1), true, lineEnds.size() - 2, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    size_t damaged = 99;
    EXPECT_EQ(ReadJournal(row.bytes, read, &damaged), row.header);
    EXPECT_EQ(read.size(), row.entries);
    EXPECT_EQ(damaged, row.damaged);
  }
}

// A journal damaged where whole lines follow: what is whole before the damage is undone, what
// follows stays as it is, and the journal is kept under a name no start reads and told with
// its line. A cut last line is no damage: that journal goes.
TEST(RunJournal, RecoveryKeepsAndTellsAJournalDamagedBeforeItsEnd) {
  const std::string dir = systest::Scratch("journal_damaged");
  const std::string folder = dir + "Runs", before = dir + "before.txt", after = dir + "after.txt";
  Write(before, "the run's");
  Write(after, "the run's");
  const std::string bad = CheckedLine({"E", "*", ""});
  const std::string journal = WriteDamagedJournal(folder, before, after), cut = folder + "\\cut.kvr";
  ASSERT_FALSE(journal.empty());
  Write(cut, JournalHeader() + bad.substr(0, bad.size() - 1));
  const TRecovery recovery = RecoverUnfinishedRuns(folder);
  EXPECT_EQ(recovery.runs, 1);
  EXPECT_FALSE(systest::Exists(before));
  EXPECT_EQ(Read(after), "the run's");
  EXPECT_FALSE(systest::Exists(journal));
  EXPECT_FALSE(systest::Exists(cut));
  ASSERT_EQ(recovery.outcome.damaged.size(), 1u);
  EXPECT_EQ(recovery.outcome.damaged[0].first, journal + ".damaged");
  EXPECT_EQ(recovery.outcome.damaged[0].second, 3u);
  EXPECT_EQ(Read(journal + ".damaged").find(bad), JournalHeader().size() + JournalLine(Entry(TRunStep::NewFile, before)).size());
  const std::string box = RecoveryBoxText(recovery);
  EXPECT_EQ(box.find(kRunUndoneText), std::string::npos) << box;
  EXPECT_NE(box.find("damaged from line 3 on"), std::string::npos) << box;
  EXPECT_NE(box.find(journal + ".damaged"), std::string::npos) << box;
  const std::vector<std::string> log = UndoLogLines(recovery.outcome);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(journal + ".damaged"), std::string::npos) << log[0];
  // Nothing is read again.
  EXPECT_EQ(RecoverUnfinishedRuns(folder).outcome.damaged.size(), 0u);
  EXPECT_EQ(Read(after), "the run's");
}

// A registry snapshot's bytes: read back whole, refused when cut or changed, never a crash.
TEST(RunJournal, SnapshotBytesAreRefusedWhenDamaged) {
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  WriteRegValueSimple(kKey, "Top", "1", false);
  WriteRegValueSimple(kKey + "\\A\\B", "Deep", "2", false);
  TRegKeySnapshot snapshot(kKey);
  const std::string bytes = snapshot.Serialize();
  TRegValueSnapshot value(kKey, "Top");
  const std::string valueBytes = value.Serialize();
  ASSERT_TRUE(TRegKeySnapshot::Read(bytes));
  ASSERT_TRUE(TRegValueSnapshot::Read(valueBytes));
  for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(TRegKeySnapshot::Read(bytes.substr(0, cut))) << cut;
  for (size_t cut = 0; cut < valueBytes.size(); ++cut)
    EXPECT_FALSE(TRegValueSnapshot::Read(valueBytes.substr(0, cut))) << cut;
  // Counts made huge: refused without trying to hold them.
  for (size_t at = 3; at + 4 <= bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged.replace(at, 4, "\xFF\xFF\xFF\x7F", 4);
    TRegKeySnapshot::Read(damaged);
  }
  EXPECT_FALSE(TRegKeySnapshot::Read(bytes + "x"));
  EXPECT_FALSE(TRegKeySnapshot::Read(valueBytes));
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
}

// A value's bytes as an earlier Setup wrote them (its key's path in the system's code page)
// read back and put the value back.
TEST(RunJournal, OlderValueBytesReadBack) {
  std::string bytes = "RV1";
  auto u32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
  };
  u32(0);
  u32(uint32_t(kKey.size()));
  bytes += kKey;
  u32(3);
  bytes += std::string("T\0o\0p\0", 6);
  u32(1);
  u32(REG_SZ);
  const std::string data("o\0l\0d\0\0\0", 8);
  u32(uint32_t(data.size()));
  bytes += data;
  const std::unique_ptr<TRegValueSnapshot> older = TRegValueSnapshot::Read(bytes);
  ASSERT_TRUE(older);
  EXPECT_EQ(older->Name(), "Top");
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  WriteRegValueSimple(kKey, "Top", "new", false);
  ASSERT_TRUE(older->Restore());
  EXPECT_EQ(ReadRegValue(kKey, "Top", ""), "old");
  // Written again, it is the wide form, and reads back the same.
  const std::unique_ptr<TRegValueSnapshot> again = TRegValueSnapshot::Read(older->Serialize());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->SameAs(*older));
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
}

// A key read back from its bytes puts the registry back as it was.
TEST(RunJournal, SnapshotReadBackRestoresTheKey) {
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  WriteRegValueSimple(kKey, "Top", "before", false);
  WriteRegValueSimple(kKey + "\\A", "Deep", "before", false);
  const std::string bytes = TRegKeySnapshot(kKey).Serialize();
  const std::string missing = TRegKeySnapshot(kKey + "\\New\\Deeper").Serialize();
  WriteRegValueSimple(kKey, "Top", "after", false);
  WriteRegValueSimple(kKey + "\\A", "Added", "after", false);
  WriteRegValueSimple(kKey + "\\New\\Deeper", "X", "after", false);
  ASSERT_TRUE(TRegKeySnapshot::Read(missing)->Restore());
  ASSERT_TRUE(TRegKeySnapshot::Read(bytes)->Restore());
  EXPECT_EQ(ReadRegValue(kKey, "Top", ""), "before");
  EXPECT_EQ(ReadRegValue(kKey + "\\A", "Deep", ""), "before");
  EXPECT_EQ(ReadRegValue(kKey + "\\A", "Added", "-"), "-");
  EXPECT_FALSE(RegKeyExists(kKey + "\\New"));
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
}

// What a run left, given after its entries: read back onto them; a journal of an earlier
// Setup (no such lines) has none; a damaged line ends the reading as any other.
TEST(RunJournal, AfterLinesReadBackAndADamagedOneIsRefused) {
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  WriteRegValueSimple(kKey, "Top", "before", false);
  std::vector<TRunEntry> entries = {Entry(TRunStep::RegKey, kKey), Entry(TRunStep::RegValue, kKey),
                                    Entry(TRunStep::NewFile, "T:\\App\\a.txt"), Entry(TRunStep::NewFile, "T:\\App\\b.txt")};
  entries[0].key.reset(new TRegKeySnapshot(kKey));
  entries[1].value.reset(new TRegValueSnapshot(kKey, "Top"));
  WriteRegValueSimple(kKey, "Top", "after", false);
  WriteRegValueSimple(kKey, "Added", "after", false);
  entries[0].keyAfter.reset(new TRegKeySnapshot(kKey));
  entries[1].valueAfter = entries[1].value->Current();
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  entries[2].fileAfter = entries[3].fileAfter = true;
  entries[2].fileSize = 5;
  entries[2].fileWritten = 0x01D2030405060708ull;
  entries[3].fileSize = 1ull << 33;
  entries[3].fileWritten = 42;
  std::string plain = JournalHeader();
  for (const TRunEntry& e : entries) plain += JournalLine(e);
  // The first file's state is given, then voided; the second's given after that.
  const std::string bytes = plain + JournalAfterLine(0, entries[0]) + JournalAfterLine(1, entries[1]) +
                            JournalAfterLine(2, entries[2]) + JournalFilesVoidLine() + JournalAfterLine(3, entries[3]);
  std::vector<TRunEntry> read;
  ASSERT_TRUE(ReadJournal(bytes, read));
  ASSERT_EQ(read.size(), 4u);
  ASSERT_TRUE(read[0].keyAfter && read[1].valueAfter);
  EXPECT_TRUE(read[0].keyAfter->SameAs(*entries[0].keyAfter));
  EXPECT_FALSE(read[0].keyAfter->SameAs(*read[0].key));
  EXPECT_TRUE(read[1].valueAfter->SameAs(*entries[1].valueAfter));
  EXPECT_FALSE(read[1].valueAfter->SameAs(*read[1].value));
  EXPECT_FALSE(read[2].fileAfter);
  EXPECT_TRUE(read[3].fileAfter);
  EXPECT_EQ(read[3].fileSize, entries[3].fileSize);
  EXPECT_EQ(read[3].fileWritten, entries[3].fileWritten);
  ASSERT_TRUE(ReadJournal(plain, read));
  ASSERT_EQ(read.size(), 4u);
  EXPECT_TRUE(!read[0].keyAfter && !read[1].valueAfter && !read[2].fileAfter && !read[3].fileAfter);

  std::string flipped = JournalAfterLine(2, entries[2]);
  flipped[4] = char(flipped[4] ^ 1);
  const struct {
    const char* name;
    std::string line;
  } rows[] = {
      {"a byte changed", flipped},
      {"an entry number past the entries", JournalAfterLine(4, entries[2])},
      {"a key's state given to a new file", JournalAfterLine(2, entries[0])},
      {"a file's state given to a key", JournalAfterLine(0, entries[2])},
      {"cut", JournalAfterLine(0, entries[0]).substr(0, 40) + "\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Nothing after the damaged line is read either.
    ASSERT_TRUE(ReadJournal(plain + row.line + JournalAfterLine(3, entries[3]), read));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_TRUE(!read[0].keyAfter && !read[2].fileAfter && !read[3].fileAfter);
  }
}

// A new file of the run goes on undo while it is as the run left it; one another program
// changed since stays, and the undo says so. Without the run's state it goes, as before.
TEST(RunJournal, UndoKeepsANewFileChangedSince) {
  const std::string dir = systest::Scratch("journal_kept");
  const struct {
    const char* name;
    bool state;        // the run's state was taken
    const char* data;  // what another program writes then (null: nothing)
    int later;         // seconds its last write time is later than the run's
    bool gone, kept;
  } rows[] = {
      {"as the run left it", true, nullptr, 0, true, false},
      {"rewritten, the same size", true, "THE RUN'S", 10, false, true},
      {"grown, the same time", true, "the run's and theirs", 0, false, true},
      {"changed, no state taken", false, "theirs", 10, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = dir + "made.txt";
    Write(file, "the run's");
    TRunEntry e = Entry(TRunStep::NewFile, file);
    if (row.state) {
      ASSERT_TRUE(ReadFileMark(file, e.fileSize, e.fileWritten));
      e.fileAfter = true;
    }
    if (row.data) {
      uint64_t size = 0, written = 0;
      ASSERT_TRUE(ReadFileMark(file, size, written));
      Write(file, row.data);
      const uint64_t when = written + uint64_t(row.later) * 10000000u;
      FILETIME t = {DWORD(when), DWORD(when >> 32)};
      HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      SetFileTime(h, nullptr, nullptr, &t);
      CloseHandle(h);
    }
    TUndoOutcome outcome;
    UndoEntry(e, outcome);
    EXPECT_EQ(systest::Exists(file), !row.gone);
    EXPECT_EQ(outcome.kept, row.kept ? std::vector<std::string>{kKeptChangedText + file} : std::vector<std::string>());
    EXPECT_EQ(outcome.failed, 0);
    DeleteFileA(file.c_str());
  }
}

std::wstring PendingText() { return tt::PendingRenameText(); }

std::wstring Upper(const std::string& text) {
  std::wstring w = WideText(text);
  CharUpperBuffW(&w[0], DWORD(w.size()));
  return w;
}

// Undo by renames, each checked: a file the run left that cannot be moved now is replaced at
// the next restart by the earlier one, and the undo says so.
TEST(RunJournal, UndoThatCannotRenameNowIsLeftToTheRestart) {
  const std::string dir = systest::Scratch("journal_undo");
  const std::string path = dir + "prog.dll", aside = dir + "~kv1_1.tmp", made = dir + "made.txt";
  Write(aside, "earlier");
  Write(path, "the run's");
  Write(made, "new");
  const std::vector<TRunEntry> entries = {Entry(TRunStep::Aside, path, aside), Entry(TRunStep::NewFile, made)};
  {
    TUndoOutcome outcome;
    UndoEntries(entries, outcome);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_FALSE(outcome.restart);
    EXPECT_EQ(Read(path), "earlier");
    EXPECT_FALSE(systest::Exists(aside));
    EXPECT_FALSE(systest::Exists(made));
  }
  Write(aside, "earlier");
  Write(path, "the run's");
  // Held without sharing its deletion: neither replaced nor renamed while it is open.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TUndoOutcome outcome;
  UndoEntries({Entry(TRunStep::Aside, path, aside)}, outcome);
  CloseHandle(held);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_TRUE(outcome.restart);
  EXPECT_EQ(Read(path), "the run's");
  EXPECT_EQ(Read(aside), "earlier");
  const std::wstring pending = PendingText();
  CharUpperBuffW(const_cast<wchar_t*>(pending.data()), DWORD(pending.size()));
  EXPECT_NE(pending.find(L"\\??\\" + Upper(aside) + L"|!\\??\\" + Upper(path) + L"|"), std::wstring::npos);
  EXPECT_TRUE(CancelPendingRename(aside, path, true));
}

// Completion deletes what was set aside; one that cannot be deleted goes at the restart.
TEST(RunJournal, ReleaseLeavesAHeldAsideFileToTheRestart) {
  const std::string dir = systest::Scratch("journal_release");
  const std::string a = dir + "~kv1_1.tmp", b = dir + "~kv1_2.tmp", used = dir + "used.bin";
  Write(a, "1");
  Write(b, "2");
  Write(used, "3");
  HANDLE held = CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  const std::vector<std::string> left = ReleaseEntries(
      {Entry(TRunStep::Aside, dir + "x", a), Entry(TRunStep::Aside, dir + "y", b), Entry(TRunStep::UsedUp, used)});
  CloseHandle(held);
  EXPECT_FALSE(systest::Exists(a));
  EXPECT_FALSE(systest::Exists(used));
  ASSERT_EQ(left, std::vector<std::string>{b});
  const std::wstring pending = PendingText();
  CharUpperBuffW(const_cast<wchar_t*>(pending.data()), DWORD(pending.size()));
  EXPECT_NE(pending.find(L"\\??\\" + Upper(b) + L"||"), std::wstring::npos);
  MoveFileExA(b.c_str(), nullptr, 0);
}

// A journal that cannot be taken (held open) stops the recovery before it undoes anything,
// another run's journal that can be taken too, and is named; once it is let go (killed: the
// handle closes, the file stays), the next recovery undoes both and deletes them.
TEST(RunJournal, RecoveryUndoesNothingWhileAJournalCannotBeTaken) {
  const std::string dir = systest::Scratch("journal_recover");
  const std::string folder = dir + "Runs", app = dir + "App", file = app + "\\a.txt", aside = app + "\\~kv9_1.tmp";
  const std::string other = app + "\\other.txt";
  CreateDirectoryA(app.c_str(), nullptr);
  Write(file, "earlier");
  std::string journalPath;
  {
    TRunJournal earlier;
    ASSERT_TRUE(earlier.Open(folder));
    ASSERT_TRUE(earlier.Append(Entry(TRunStep::NewFile, other)));
    Write(other, "the earlier run's");
    earlier.Close();
  }
  {
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(folder));
    journalPath = journal.Path();
    ASSERT_TRUE(journal.Append(Entry(TRunStep::Aside, file, aside)));
    ASSERT_TRUE(MoveFileA(file.c_str(), aside.c_str()));
    ASSERT_TRUE(journal.Append(Entry(TRunStep::NewFile, file)));
    Write(file, "the run's");
    // Held: nothing undone, the held one named with its reason.
    const TRecovery held = RecoverUnfinishedRuns(folder);
    EXPECT_EQ(held.runs, 0);
    ASSERT_EQ(held.untaken.size(), 1u);
    EXPECT_EQ(held.untaken[0].find(journalPath + ": "), 0u) << held.untaken[0];
    EXPECT_NE(UntakenJournalsText(held, "Setup").find(journalPath), std::string::npos);
    EXPECT_EQ(Read(file), "the run's");
    EXPECT_EQ(Read(other), "the earlier run's");
  }
  // The run is killed before its last line is whole (the handle closed, the file stays).
  {
    const std::string cut = "N\t" + app + "\\b.txt";
    DWORD put = 0;
    HANDLE h = CreateFileA(journalPath.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    WriteFile(h, cut.data(), DWORD(cut.size()), &put, nullptr);
    CloseHandle(h);
  }
  ASSERT_TRUE(systest::Exists(journalPath));
  const TRecovery recovery = RecoverUnfinishedRuns(folder);
  EXPECT_EQ(recovery.runs, 2);
  EXPECT_TRUE(recovery.untaken.empty());
  EXPECT_FALSE(recovery.outcome.restart);
  EXPECT_EQ(Read(file), "earlier");
  EXPECT_FALSE(systest::Exists(other));
  EXPECT_FALSE(systest::Exists(aside));
  EXPECT_FALSE(systest::Exists(journalPath));
  EXPECT_EQ(RecoverUnfinishedRuns(folder).runs, 0);
}

// The names of a folder's journals.
std::vector<std::string> Journals(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE find = FindFirstFileA((folder + "\\*.kvr").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(folder + "\\" + found.cFileName);
  while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// A recovery that cannot put a key back now (its parent has become volatile, which takes no
// lasting subkey) keeps that step, and only it, in a journal of its own: the next recovery,
// once the obstacle is gone, finishes it and deletes that journal.
TEST(RunJournal, RecoveryThatFailsKeepsTheStepsItCouldNotDo) {
  const std::string dir = systest::Scratch("journal_kept");
  const std::string folder = dir + "Runs", made = dir + "made.txt";
  const std::string parent = kKey.substr(18) + "\\Vol", sub = kKey + "\\Vol\\Sub";
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
  WriteRegValueSimple(sub, "Name", "before", false);
  TRunEntry key = Entry(TRunStep::RegKey, sub);
  key.key.reset(new TRegKeySnapshot(sub));
  systest::RemoveKey(HKEY_CURRENT_USER, parent);
  HKEY volatileKey;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &volatileKey, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(volatileKey);
  Write(made, "the run's");
  {
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(folder));
    ASSERT_TRUE(journal.Append(Entry(TRunStep::FolderThere, dir)));
    ASSERT_TRUE(journal.Append(key));
    ASSERT_TRUE(journal.Append(Entry(TRunStep::NewFile, made)));
    journal.Close();
  }
  const std::vector<std::string> first = Journals(folder);
  ASSERT_EQ(first.size(), 1u);
  TRecovery recovery = RecoverUnfinishedRuns(folder);
  EXPECT_EQ(recovery.runs, 1);
  EXPECT_EQ(recovery.outcome.failed, 1);
  EXPECT_TRUE(recovery.outcome.retried);
  EXPECT_FALSE(systest::Exists(made));
  const std::vector<std::string> kept = Journals(folder);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0], first[0]);
  std::vector<TRunEntry> entries;
  ASSERT_TRUE(ReadJournal(Read(kept[0]), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, TRunStep::RegKey);
  EXPECT_EQ(entries[0].path, sub);
  systest::RemoveKey(HKEY_CURRENT_USER, parent);
  recovery = RecoverUnfinishedRuns(folder);
  EXPECT_EQ(recovery.runs, 1);
  EXPECT_EQ(recovery.outcome.failed, 0);
  EXPECT_FALSE(recovery.outcome.retried);
  EXPECT_EQ(ReadRegValue(sub, "Name", ""), "before");
  EXPECT_TRUE(Journals(folder).empty());
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
}

// An installed file that is a second name of the package's file: deleting the package's name
// on completion, or the installed name on undo, leaves the other name's read-only and hidden
// attributes as they were.
TEST(RunJournal, DeletingOneNameOfAFileKeepsTheOthersAttributes) {
  const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  const struct {
    const char* name;
    bool complete;  // the package's name goes on completion, else the installed one on undo
  } rows[] = {{"completion", true}, {"undo", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = systest::Scratch(std::string("journal_links_") + row.name);
    const std::string package = dir + "pkg.txt", installed = dir + "inst.txt";
    Write(package, "bytes");
    ASSERT_TRUE(CreateHardLinkA(installed.c_str(), package.c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesA(installed.c_str(), attributes));
    const std::string gone = row.complete ? package : installed, stays = row.complete ? installed : package;
    if (row.complete) {
      EXPECT_TRUE(ReleaseEntries({Entry(TRunStep::UsedUp, package)}).empty());
    } else {
      TUndoOutcome outcome;
      UndoEntries({Entry(TRunStep::NewFile, installed)}, outcome);
      EXPECT_EQ(outcome.failed, 0);
    }
    EXPECT_FALSE(systest::Exists(gone));
    EXPECT_EQ(Read(stays), "bytes");
    EXPECT_EQ(GetFileAttributesA(stays.c_str()) & (attributes | FILE_ATTRIBUTE_NORMAL), attributes);
    SetFileAttributesA(stays.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace

namespace {

// Takes from everyone the right to change a key or delete it (reading stays), as a key of
// another user or of the system stands; the key's own access comes back at the end.
class TNoAccess {
 public:
  TNoAccess(HKEY root, const std::string& key) : root_(root), key_(key) {
    HKEY h;
    if (RegOpenKeyExA(root_, key_.c_str(), 0, READ_CONTROL | WRITE_DAC, &h) != ERROR_SUCCESS) return;
    DWORD size = 0;
    RegGetKeySecurity(h, DACL_SECURITY_INFORMATION, nullptr, &size);
    saved_.resize(size);
    if (!size || RegGetKeySecurity(h, DACL_SECURITY_INFORMATION, saved_.data(), &size) != ERROR_SUCCESS)
      saved_.clear();
    PSECURITY_DESCRIPTOR sd = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(D;;0x10006;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1, &sd,
                                                         nullptr);
    denied_ = !saved_.empty() && RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    LocalFree(sd);
    RegCloseKey(h);
  }
  ~TNoAccess() { Grant(); }
  bool Denied() const { return denied_; }
  void Grant() {
    if (!denied_) return;
    HKEY h;
    if (RegOpenKeyExA(root_, key_.c_str(), 0, WRITE_DAC, &h) != ERROR_SUCCESS) return;
    RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, saved_.data());
    RegCloseKey(h);
    denied_ = false;
  }

 private:
  HKEY root_;
  std::string key_;
  std::vector<BYTE> saved_;
  bool denied_ = false;
};

const std::string kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";

}  // namespace

// A step of the recovery that cannot be done (its key cannot be changed) is a failed step:
// named with its reason, kept for the next start, and done by the first start that can.
TEST(RunJournal, RecoveryStepWithoutAccessIsFailedKeptAndDoneLater) {
  const std::string dir = systest::Scratch("journal_noaccess");
  const std::string folder = dir + "Runs", sub = kKey.substr(18), made = kKey + "\\Made";
  const std::string pendingFrom = dir + "Xp.dll", pendingTo = dir + "p.dll";
  // Each row: the state before the run, the run's change (and the state it left when
  // `after`), the key denied, whether the change is still there, and its undo done.
  const struct {
    const char* name;
    bool after;
    std::function<TRunEntry()> run;
    HKEY deniedRoot;
    std::string denied;
    std::function<bool()> changed;
  } rows[] = {
      {"a key the run made", false,
       [&] {
         TRunEntry e = Entry(TRunStep::RegKey, made);
         e.key.reset(new TRegKeySnapshot(made));
         WriteRegValueSimple(made, "Run", "the run's", false);
         return e;
       },
       HKEY_CURRENT_USER, sub + "\\Made", [&] { return RegKeyExists(made); }},
      {"a key the run made, with its state after", true,
       [&] {
         TRunEntry e = Entry(TRunStep::RegKey, made);
         e.key.reset(new TRegKeySnapshot(made));
         WriteRegValueSimple(made, "Run", "the run's", false);
         e.keyAfter.reset(new TRegKeySnapshot(made));
         return e;
       },
       HKEY_CURRENT_USER, sub + "\\Made", [&] { return RegKeyExists(made); }},
      {"a value added to a key that was there, with its state after", true,
       [&] {
         WriteRegValueSimple(kKey, "Theirs", "earlier", false);
         TRunEntry e = Entry(TRunStep::RegKey, kKey);
         e.key.reset(new TRegKeySnapshot(kKey));
         WriteRegValueSimple(kKey, "Run", "the run's", false);
         e.keyAfter.reset(new TRegKeySnapshot(kKey));
         return e;
       },
       HKEY_CURRENT_USER, sub, [&] { return ReadRegValue(kKey, "Run", "") == "the run's"; }},
      {"a value the run made", false,
       [&] {
         WriteRegValueSimple(kKey, "Theirs", "earlier", false);
         TRunEntry e = Entry(TRunStep::RegValue, kKey);
         e.value.reset(new TRegValueSnapshot(kKey, "Run"));
         WriteRegValueSimple(kKey, "Run", "the run's", false);
         return e;
       },
       HKEY_CURRENT_USER, sub, [&] { return ReadRegValue(kKey, "Run", "") == "the run's"; }},
      {"a value the run made, with its state after", true,
       [&] {
         WriteRegValueSimple(kKey, "Theirs", "earlier", false);
         TRunEntry e = Entry(TRunStep::RegValue, kKey);
         e.value.reset(new TRegValueSnapshot(kKey, "Run"));
         WriteRegValueSimple(kKey, "Run", "the run's", false);
         e.valueAfter.reset(new TRegValueSnapshot(kKey, "Run"));
         return e;
       },
       HKEY_CURRENT_USER, sub, [&] { return ReadRegValue(kKey, "Run", "") == "the run's"; }},
      {"a rename for the next restart", false,
       [&] {
         Write(pendingFrom, "new");
         EXPECT_TRUE(MoveFileExA(pendingFrom.c_str(), pendingTo.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
         return Entry(TRunStep::PendingRename, pendingFrom, pendingTo);
       },
       HKEY_LOCAL_MACHINE, kSessionManager,
       [&] {
         std::wstring pending = PendingText();
         CharUpperBuffW(&pending[0], DWORD(pending.size()));
         return pending.find(Upper(pendingFrom)) != std::wstring::npos;
       }},
  };
  const std::string denied = Trim(SystemErrorText(ERROR_ACCESS_DENIED));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    systest::RemoveKey(HKEY_CURRENT_USER, sub);
    const TRunEntry e = row.run();
    {
      TRunJournal journal;
      ASSERT_TRUE(journal.Open(folder));
      ASSERT_TRUE(journal.Append(e));
      if (row.after) {
        ASSERT_TRUE(journal.AppendLines(JournalAfterLine(0, e)));
      }
      journal.Close();
    }
    TNoAccess lock(row.deniedRoot, row.denied);
    ASSERT_TRUE(lock.Denied());
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      const TRecovery recovery = RecoverUnfinishedRuns(folder);
      EXPECT_EQ(recovery.runs, 1);
      EXPECT_EQ(recovery.outcome.failed, 1);
      EXPECT_TRUE(recovery.outcome.retried);
      EXPECT_TRUE(row.changed());
      // One box that says what was not done and that it is kept, never that all was put back.
      const std::string box = RecoveryBoxText(recovery);
      EXPECT_EQ(box.find("has been put back as it was"), std::string::npos) << box;
      EXPECT_NE(box.find(kUndoLaterText), std::string::npos) << box;
      EXPECT_EQ(recovery.outcome.failedSteps.size(), 1u);
      for (const std::string& step : recovery.outcome.failedSteps) {
        EXPECT_EQ(step.find(e.path), 0u) << step;
        EXPECT_NE(step.find(denied), std::string::npos) << step;
        EXPECT_NE(box.find(step), std::string::npos) << box;
      }
      const std::vector<std::string> journals = Journals(folder);
      std::vector<TRunEntry> kept;
      EXPECT_TRUE(journals.size() == 1u && ReadJournal(Read(journals[0]), kept));
      EXPECT_EQ(kept.size(), 1u);
      if (kept.size() != 1u) break;
      EXPECT_TRUE(SameEntry(kept[0], e));
      EXPECT_EQ(kept[0].failures, start);
    }
    lock.Grant();
    const TRecovery recovery = RecoverUnfinishedRuns(folder);
    EXPECT_EQ(recovery.outcome.failed, 0);
    EXPECT_TRUE(recovery.outcome.failedSteps.empty());
    EXPECT_EQ(RecoveryBoxText(recovery), kRunUndoneText);
    EXPECT_TRUE(Journals(folder).empty());
    EXPECT_FALSE(row.changed());
    CancelPendingRename(pendingFrom, pendingTo, true);
  }
  systest::RemoveKey(HKEY_CURRENT_USER, sub);
}

// A step that fails at three starts in a row is told once more, with where its data lies,
// and dropped: the fourth start finds nothing to do.
TEST(RunJournal, StepFailingAtThreeStartsIsToldOnceMoreAndDropped) {
  const std::string dir = systest::Scratch("journal_giveup");
  const std::string folder = dir + "Runs", sub = kKey.substr(18), path = dir + "prog.dll", aside = dir + "~kv1_1.tmp";
  systest::RemoveKey(HKEY_CURRENT_USER, sub);
  WriteRegValueSimple(kKey, "Theirs", "earlier", false);
  TRunEntry value = Entry(TRunStep::RegValue, kKey);
  value.value.reset(new TRegValueSnapshot(kKey, "Run"));
  WriteRegValueSimple(kKey, "Run", "the run's", false);
  Write(path, "the run's");
  Write(aside, "earlier");
  {
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(folder));
    ASSERT_TRUE(journal.Append(Entry(TRunStep::Aside, path, aside)));
    ASSERT_TRUE(journal.Append(value));
    journal.Close();
  }
  TNoAccess lock(HKEY_CURRENT_USER, sub);
  ASSERT_TRUE(lock.Denied());
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const TRecovery recovery = RecoverUnfinishedRuns(folder);
    EXPECT_EQ(recovery.outcome.failed, 1);
    const std::string box = RecoveryBoxText(recovery);
    const std::vector<std::string> log = UndoLogLines(recovery.outcome);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(kKey + " (Run)"), std::string::npos) << log[0];
    if (start < kUndoTries) {
      EXPECT_EQ(Journals(folder).size(), 1u);
      EXPECT_TRUE(recovery.outcome.dropped.empty());
      EXPECT_EQ(box.find(kUndoGivenUpText), std::string::npos) << box;
      continue;
    }
    ASSERT_EQ(recovery.outcome.dropped.size(), 1u);
    EXPECT_TRUE(recovery.outcome.failedSteps.empty());
    EXPECT_NE(box.find(kUndoGivenUpText), std::string::npos) << box;
    EXPECT_NE(box.find(kKey + " (Run)"), std::string::npos) << box;
    EXPECT_EQ(box.find(kUndoLaterText), std::string::npos) << box;
    EXPECT_NE(log[0].find("dropped"), std::string::npos) << log[0];
    EXPECT_TRUE(Journals(folder).empty());
    // What it would put back (the value was missing: it goes) lies in a file to import.
    const size_t at = box.find(folder + "\\Given up ");
    ASSERT_NE(at, std::string::npos) << box;
    const std::string reg = box.substr(at, box.find(".reg", at) + 4 - at);
    EXPECT_NE(log[0].find(reg), std::string::npos) << log[0];
    const std::string bytes = Read(reg);
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    EXPECT_NE(text.find(L"\"Run\"=-\r\n"), std::wstring::npos);
    DeleteFileA(reg.c_str());
  }
  // The first start put the file back; nothing asks again.
  EXPECT_EQ(Read(path), "earlier");
  const TRecovery after = RecoverUnfinishedRuns(folder);
  EXPECT_EQ(after.runs, 0);
  EXPECT_TRUE(RecoveryBoxText(after).empty());
  lock.Grant();
  EXPECT_EQ(ReadRegValue(kKey, "Run", ""), "the run's");
  systest::RemoveKey(HKEY_CURRENT_USER, sub);
}

// A completed run's file that can be neither deleted (held) nor left to the restart (the
// system's list cannot be written) is not taken as gone: it is named with its reason, and the
// recovery of a completed run logs it.
TEST(RunJournal, ReleaseThatCannotDeleteNorScheduleNamesTheFile) {
  const std::string dir = systest::Scratch("journal_unreleased");
  const std::string folder = dir + "Runs", aside = dir + "~kv1_1.tmp", path = dir + "x.txt";
  Write(aside, "earlier");
  Write(path, "the run's");
  HANDLE held = CreateFileA(aside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TNoAccess lock(HKEY_LOCAL_MACHINE, kSessionManager);
  ASSERT_TRUE(lock.Denied());
  std::vector<std::string> failed;
  EXPECT_TRUE(ReleaseEntries({Entry(TRunStep::Aside, path, aside)}, &failed).empty());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].find(aside + ": "), 0u) << failed[0];
  {
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(folder));
    ASSERT_TRUE(journal.Append(Entry(TRunStep::Aside, path, aside)));
    ASSERT_TRUE(journal.Append(Entry(TRunStep::Completing, "")));
    journal.Close();
  }
  const TRecovery recovery = RecoverUnfinishedRuns(folder);
  lock.Grant();
  CloseHandle(held);
  EXPECT_EQ(recovery.runs, 0);
  EXPECT_TRUE(RecoveryBoxText(recovery).empty());
  const std::vector<std::string> log = UndoLogLines(recovery.outcome);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(aside), std::string::npos) << log[0];
  EXPECT_EQ(Read(aside), "earlier");
  DeleteFileA(aside.c_str());
}

// The one box of an undo says what was done and nothing more: each shape of outcome, with the
// pieces its text must hold and those it must not.
TEST(RunJournal, UndoBoxSaysOnlyWhatWasDone) {
  const auto outcome = [](int failed, bool restart, bool retried, std::vector<std::string> steps,
                          std::vector<std::string> dropped, std::vector<std::string> kept, std::string list) {
    TUndoOutcome o;
    o.failed = failed;
    o.restart = restart;
    o.retried = retried;
    o.failedSteps = std::move(steps);
    o.dropped = std::move(dropped);
    o.kept = std::move(kept);
    o.keptList = std::move(list);
    return o;
  };
  const std::string done = "has been put back as it was";
  const struct {
    const char* name;
    bool recovery;
    TUndoOutcome o;
    std::vector<std::string> has, hasNot;
  } rows[] = {
      {"all put back", true, outcome(0, false, false, {}, {}, {}, ""), {done}, {kUndoIncompleteText, kRestartCompletesText}},
      {"files in use", true, outcome(0, true, false, {}, {}, {}, ""), {done, kRestartCompletesText}, {kUndoIncompleteText}},
      {"a step kept for the next start", true, outcome(1, false, true, {"HKCU\\K: Access denied."}, {}, {}, ""),
       {kRunNotEndedText, kUndoIncompleteText, "HKCU\\K: Access denied.", kUndoLaterText}, {done, kUndoGivenUpText}},
      {"a step given up", true, outcome(1, false, false, {}, {"C:\\A\\x.dll (the earlier file is C:\\A\\~kv1_1.tmp)"}, {}, ""),
       {kRunNotEndedText, kUndoGivenUpText, "~kv1_1.tmp"}, {done, kUndoLaterText, kUndoIncompleteText}},
      {"items kept, with their list", true, outcome(0, false, false, {}, {}, {"C:\\A\\a.txt", "C:\\A\\b.txt"}, "C:\\A\\Kept.txt"),
       {done, "2 items that are not as Setup left them are kept", "Their list is in: C:\\A\\Kept.txt"}, {}},
      {"items kept, no list yet", true, outcome(0, false, false, {}, {}, {"C:\\A\\a.txt"}, ""),
       {"1 item that is not as Setup left it is kept as it is.<p>C:\\A\\a.txt"}, {"Their list is in", "1 items"}},
      {"a stopped run, files in use", false, outcome(0, true, false, {}, {}, {}, ""), {kUndoAtRestartText},
       {done, kUndoIncompleteText}},
      {"a stopped run, a step kept", false, outcome(1, true, true, {"HKCU\\K: Access denied."}, {}, {}, ""),
       {kUndoIncompleteText, "HKCU\\K: Access denied.", kUndoLaterText, kRestartCompletesText}, {done, kUndoAtRestartText}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TRecovery recovery;
    recovery.runs = 1;
    recovery.outcome = row.o;
    const std::string box = row.recovery ? RecoveryBoxText(recovery) : RunUndoBoxText(row.o);
    for (const std::string& piece : row.has) EXPECT_NE(box.find(piece), std::string::npos) << piece << "\n" << box;
    for (const std::string& piece : row.hasNot) EXPECT_EQ(box.find(piece), std::string::npos) << piece << "\n" << box;
    EXPECT_NE(box.compare(0, 6, "<p><p>"), 0) << box;
  }
  // A stopped run that put back everything has nothing to tell.
  EXPECT_TRUE(RunUndoBoxText(TUndoOutcome()).empty());
}

// A file where the runs' folder goes: the journal cannot be made, and the reason says that
// something stands there, not that a path is missing.
TEST(RunJournal, AFileWhereTheFolderGoesIsNamedAsSuch) {
  const std::string folder = systest::Scratch("journal_folder_file") + "Runs";
  Write(folder, "a file");
  TRunJournal journal;
  EXPECT_FALSE(journal.Open(folder));
  EXPECT_EQ(journal.Error(), DWORD(ERROR_ALREADY_EXISTS)) << SystemErrorText(journal.Error());
  EXPECT_EQ(Read(folder), "a file");
  DeleteFileA(folder.c_str());
}

// A kept list that a viewer holds open: the names go into a list of another name, which the
// box names; the held list stays as it was.
TEST(RunJournal, KeptListHeldOpenIsWrittenUnderAnotherName) {
  const std::string folder = systest::Scratch("journal_kept_held") + "Runs";
  CreateDirectoryA(folder.c_str(), nullptr);
  Write(folder + "\\Kept.txt", "an earlier list\r\n");
  const HANDLE viewer = CreateFileA((folder + "\\Kept.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  TUndoOutcome o;
  o.kept = {std::string(kKeptChangedText) + "C:\\A\\a.txt"};
  const bool written = WriteKeptList(folder, o);
  CloseHandle(viewer);
  ASSERT_TRUE(written);
  EXPECT_EQ(o.keptList, folder + "\\Kept (2).txt");
  EXPECT_NE(Read(o.keptList).find(o.kept[0] + "\r\n"), std::string::npos) << Read(o.keptList);
  EXPECT_EQ(Read(folder + "\\Kept.txt"), "an earlier list\r\n");
  const std::string box = RunUndoBoxText(o);
  EXPECT_NE(box.find("1 item that is not as Setup left it is kept as it is. Their list is in: " + o.keptList),
            std::string::npos)
      << box;
  for (const char* f : {"\\Kept.txt", "\\Kept (2).txt"}) DeleteFileA((folder + f).c_str());
}

// The counts of failed undos that a kept journal holds come after its last entry: a reader
// that stops at the first line it does not know (as one that knows no counts) has every entry.
TEST(RunJournal, KeptJournalHoldsItsFailureCountsAfterItsEntries) {
  const std::string dir = systest::Scratch("journal_counts");
  const std::string folder = dir + "Runs";
  std::vector<TRunEntry> left = {Entry(TRunStep::FolderMissing, dir + "App"), Entry(TRunStep::NewFile, dir + "a.txt"),
                                 Entry(TRunStep::NewFile, dir + "b.txt")};
  left[1].failures = 2;
  left[2].failures = 1;
  ASSERT_TRUE(KeepUndone(folder, left));
  const std::vector<std::string> journals = Journals(folder);
  ASSERT_EQ(journals.size(), 1u);
  const std::string bytes = Read(journals[0]);
  std::vector<TRunEntry> read;
  ASSERT_TRUE(ReadJournal(bytes, read));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].failures, 0);
  EXPECT_EQ(read[1].failures, 2);
  EXPECT_EQ(read[2].failures, 1);
  // Cut where the first count begins: every entry is still there.
  const size_t count = bytes.find("\t*f");
  ASSERT_NE(count, std::string::npos);
  EXPECT_TRUE(ReadJournal(bytes.substr(0, bytes.rfind('\n', count) + 1), read));
  EXPECT_EQ(read.size(), 3u);
  DeleteFileA(journals[0].c_str());
  RemoveDirectoryA(folder.c_str());
}

namespace {

void SetWritten(const std::string& path, uint64_t when) {
  FILETIME t = {DWORD(when), DWORD(when >> 32)};
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

// Marks the entry with the file at its path as it is now.
void MarkAsLeft(TRunEntry& e) {
  ASSERT_TRUE(ReadFileMark(e.path, e.fileSize, e.fileWritten));
  e.fileAfter = true;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

}  // namespace

// Entries that older readers take for folders: a replaced file's state and an INI value.
// Read back, and numbered as every reader numbers the journal's lines, so that an after-line
// past them still reaches its own entry.
TEST(RunJournal, HiddenEntriesReadBackAndKeepTheNumbering) {
  TRunEntry aside = Entry(TRunStep::Aside, "T:\\App\\a.txt", "T:\\App\\~kv1_1.tmp");
  aside.fileAfter = true;
  aside.fileSize = 17;
  aside.fileWritten = 0x01D2030405060708ull;
  TRunEntry ini = Entry(TRunStep::IniValue, "C:\\windows\\win.ini");
  ini.section = "Run\tSection";
  ini.name = "App%";
  ini.before = "";
  ini.had = true;
  ini.set = "T:\\App\\";
  ini.setHas = true;
  ini.fileAfter = true;
  ini.fileSize = 99;
  ini.fileWritten = 7;
  TRunEntry made = Entry(TRunStep::NewFile, "T:\\App\\b.txt");
  made.fileAfter = true;
  made.fileSize = 3;
  made.fileWritten = 4;
  // The aside entry is number 0, its state line 1, the INI value 2, the new file 3.
  const std::string bytes = JournalHeader() + JournalLine(aside) + JournalAfterLine(0, aside) + JournalLine(ini) +
                            JournalLine(made) + JournalAfterLine(3, made);
  std::vector<TRunEntry> read;
  ASSERT_TRUE(ReadJournal(bytes, read));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_TRUE(read[0].fileAfter);
  EXPECT_EQ(read[0].fileSize, 17u);
  EXPECT_EQ(read[0].fileWritten, aside.fileWritten);
  ASSERT_EQ(read[1].kind, TRunStep::IniValue);
  EXPECT_EQ(read[1].path, ini.path);
  EXPECT_EQ(read[1].section, ini.section);
  EXPECT_EQ(read[1].name, ini.name);
  EXPECT_TRUE(read[1].had && read[1].setHas && read[1].before.empty());
  EXPECT_EQ(read[1].set, ini.set);
  EXPECT_EQ(read[1].fileSize, 99u);
  ASSERT_EQ(read[2].kind, TRunStep::NewFile);
  EXPECT_TRUE(read[2].fileAfter);
  EXPECT_EQ(read[2].fileWritten, 4u);
  // A state given to an entry of another kind ends the reading, as for any after-line.
  ASSERT_TRUE(ReadJournal(JournalHeader() + JournalLine(made) + JournalAfterLine(0, aside) + JournalLine(ini), read));
  EXPECT_EQ(read.size(), 1u);
}

// An INI file the run edited: as the run left it, the whole earlier file comes back; where
// another program wrote to it since, only the run's values go back (a new one goes, a
// changed one gets its former value, a section the run made goes once it is empty) and what
// the other program wrote stays; a value it changed too is kept and told.
TEST(RunJournal, UndoOfAnIniFileChangedSincePutsBackOnlyTheRunsValues) {
  const std::string dir = systest::Scratch("journal_ini");
  const std::string ini = dir + "win.ini", aside = dir + "~kv1_1.tmp";
  const std::string earlier = "[Main]\r\nOld=1\r\nKeep=k\r\n";
  const struct {
    const char* name;
    std::function<void()> other;
    bool whole;
    const char* old;  // Main/Old afterwards
    size_t kept;
  } rows[] = {
      {"as the run left it", [] {}, true, "1", 0},
      {"a section added by another program",
       [&] {
         WritePrivateProfileStringA("Other", "Theirs", "t", ini.c_str());
         WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
       },
       false, "1", 0},
      {"the run's value changed again by another program",
       [&] {
         WritePrivateProfileStringA("Other", "Theirs", "t", ini.c_str());
         WritePrivateProfileStringA("Main", "Old", "3", ini.c_str());
         WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
       },
       false, "3", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Write(aside, earlier);
    Write(ini, "[Main]\r\nOld=2\r\nKeep=k\r\n[Run]\r\nNew=yes\r\n");
    TRunEntry a = Entry(TRunStep::Aside, ini, aside);
    MarkAsLeft(a);
    TRunEntry changed = Entry(TRunStep::IniValue, ini), added = Entry(TRunStep::IniValue, ini);
    changed.section = "Main";
    changed.name = "Old";
    changed.had = true;
    changed.before = "1";
    changed.setHas = true;
    changed.set = "2";
    added.section = "Run";
    added.name = "New";
    added.setHas = true;
    added.set = "yes";
    TRunEntry section = Entry(TRunStep::IniValue, ini);
    section.section = "Run";
    section.setHas = true;
    MarkAsLeft(changed);
    MarkAsLeft(added);
    MarkAsLeft(section);
    // Later than the run's write, as another program's is.
    row.other();
    if (!row.whole) SetWritten(ini, a.fileWritten + 20000000u);
    TUndoOutcome outcome;
    UndoEntries({a, changed, section, added}, outcome);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_FALSE(systest::Exists(aside));
    if (row.whole) {
      EXPECT_EQ(Read(ini), earlier);
    } else {
      EXPECT_EQ(ReadIniValue(ini, "Other", "Theirs", "-"), "t");
      EXPECT_EQ(ReadIniValue(ini, "Run", "New", "-"), "-");
      EXPECT_EQ(ReadIniValue(ini, "Main", "Keep", "-"), "k");
      EXPECT_EQ(Read(ini).find("[Run]"), std::string::npos) << Read(ini);
    }
    EXPECT_EQ(ReadIniValue(ini, "Main", "Old", "-"), row.old);
    ASSERT_EQ(outcome.kept.size(), row.kept) << Joined(outcome.kept);
    if (row.kept) {
      EXPECT_NE(outcome.kept[0].find(ini + " [Main] Old"), std::string::npos) << outcome.kept[0];
    }
    DeleteFileA(ini.c_str());
  }
}

// A file the run replaced (the earlier one set aside): as the run left it, the earlier one
// comes back; saved since by another program, the save stays and the earlier file lies
// beside it under a name a person reads, both named in the list of what was kept. Replaced
// twice by the run, the earlier file is the one from before the run. A second name of a
// package file: the package's file changed with it, and the line says so.
TEST(RunJournal, UndoKeepsAReplacedFileSavedSinceAndTheEarlierBesideIt) {
  const std::string dir = systest::Scratch("journal_saved");
  const std::string path = dir + "a.txt", beside = dir + "a (before Setup).txt", package = dir + "pkg.txt";
  const struct {
    const char* name;
    bool save, twice, link;
  } rows[] = {{"as the run left it", false, false, false},
              {"saved since", true, false, false},
              {"replaced twice, saved since", true, true, false},
              {"a second name of the package's file, saved since", true, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Write(dir + "~kv1_1.tmp", "earlier");
    std::vector<TRunEntry> entries = {Entry(TRunStep::Aside, path, dir + "~kv1_1.tmp")};
    if (row.link) {
      Write(package, "the package's");
      ASSERT_TRUE(CreateHardLinkA(path.c_str(), package.c_str(), nullptr));
    } else {
      Write(path, "the run's first");
    }
    MarkAsLeft(entries[0]);
    if (row.link) entries.push_back(Entry(TRunStep::UsedUp, package));
    if (row.twice) {
      ASSERT_TRUE(MoveFileA(path.c_str(), (dir + "~kv1_2.tmp").c_str()));
      entries.push_back(Entry(TRunStep::Aside, path, dir + "~kv1_2.tmp"));
      Write(path, "the run's second");
      MarkAsLeft(entries.back());
    }
    const uint64_t left = entries.back().fileWritten;
    if (row.save) {
      Write(path, "saved since");
      SetWritten(path, left + 20000000u);
    }
    TUndoOutcome outcome;
    UndoEntries(entries, outcome);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_FALSE(systest::Exists(dir + "~kv1_1.tmp") || systest::Exists(dir + "~kv1_2.tmp"));
    EXPECT_EQ(Read(path), row.save ? "saved since" : "earlier");
    EXPECT_EQ(Read(beside), row.save ? "earlier" : "-");
    ASSERT_EQ(outcome.kept.size(), row.save ? 1u : 0u) << Joined(outcome.kept);
    if (row.save) {
      EXPECT_NE(outcome.kept[0].find(path), std::string::npos) << outcome.kept[0];
      EXPECT_NE(outcome.kept[0].find(beside), std::string::npos) << outcome.kept[0];
      EXPECT_EQ(outcome.kept[0].find(package) != std::string::npos, row.link) << outcome.kept[0];
      // The list the user reads, beside the journals.
      ASSERT_TRUE(WriteKeptList(dir + "runs", outcome));
      EXPECT_EQ(outcome.keptList, dir + "runs\\Kept.txt");
      EXPECT_NE(Read(outcome.keptList).find(outcome.kept[0] + "\r\n"), std::string::npos);
      EXPECT_NE(RunUndoBoxText(outcome, TUndoTexts()).find(outcome.keptList), std::string::npos);
    }
    for (const std::string& f : {path, beside, package, dir + "runs\\Kept.txt"}) DeleteFileA(f.c_str());
  }
}

// A registry key and a value the run wrote, and another program wrote since, a value of its
// own in the key and the run's value: the run's values go, the other program's stay, and the
// undo tells both as kept. Where nothing else was written, nothing is told.
TEST(RunJournal, UndoTellsARegistryKeyAnotherProgramWroteIn) {
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "written since" : "as the run left it");
    systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
    WriteRegValueSimple(kKey, "Mine", "before", false);
    TRunEntry key = Entry(TRunStep::RegKey, kKey), value = Entry(TRunStep::RegValue, kKey + "\\Sub");
    key.key.reset(new TRegKeySnapshot(kKey));
    value.value.reset(new TRegValueSnapshot(kKey + "\\Sub", "Run"));
    WriteRegValueSimple(kKey, "Mine", "the run's", false);
    WriteRegValueSimple(kKey + "\\Sub", "Run", "the run's", false);
    key.keyAfter.reset(new TRegKeySnapshot(kKey));
    value.valueAfter = value.value->Current();
    if (other) {
      WriteRegValueSimple(kKey, "Theirs", "t", false);
      WriteRegValueSimple(kKey + "\\Sub", "Run", "theirs", false);
    }
    TUndoOutcome outcome;
    UndoEntries({key, value}, outcome);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(ReadRegValue(kKey, "Mine", ""), "before");
    EXPECT_EQ(ReadRegValue(kKey + "\\Sub", "Run", "-"), other ? "theirs" : "-");
    EXPECT_EQ(ReadRegValue(kKey, "Theirs", "-"), other ? "t" : "-");
    EXPECT_EQ(outcome.kept.size(), other ? 2u : 0u) << Joined(outcome.kept);
    if (other) {
      EXPECT_NE(Joined(outcome.kept).find(kKey + "\n"), std::string::npos) << Joined(outcome.kept);
      EXPECT_NE(Joined(outcome.kept).find(kKey + "\\Sub\n"), std::string::npos) << Joined(outcome.kept);
    }
  }
  systest::RemoveKey(HKEY_CURRENT_USER, kKey.substr(18));
}

namespace {

// The file's bytes, "-" when it is not there, "folder" for a folder.
std::string State(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return "folder";
  return Read(path);
}

}  // namespace

// Entries held for a batch reach the disk with its one flush, not before; a short write (a
// full disk) and a failed one are told as they are.
TEST(RunJournal, HeldEntriesReachTheDiskWithTheirBatchsFlush) {
  const std::string dir = systest::Scratch("journal_batch");
  TRunJournal journal;
  ASSERT_TRUE(journal.Open(dir + "Runs"));
  const std::string header = Read(journal.Path());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(journal.Append(Entry(TRunStep::NewFile, dir + std::to_string(i)), "", false));
  EXPECT_EQ(journal.Entries(), 3u);
  EXPECT_EQ(Read(journal.Path()), header);
  ASSERT_TRUE(journal.Flush());
  std::vector<TRunEntry> read;
  ASSERT_TRUE(ReadJournal(Read(journal.Path()), read));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].path, dir + "2");
  // Held lines go ahead of the next entry written.
  journal.Hold(JournalDroppedLine(1));
  ASSERT_TRUE(journal.Append(Entry(TRunStep::Aside, dir + "1", dir + "~kv1_1.tmp")));
  ASSERT_TRUE(ReadJournal(Read(journal.Path()), read));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1].path, dir + "2");
  EXPECT_EQ(read[2].kind, TRunStep::Aside);
  // Put: in the file at once, without a flush of its own.
  ASSERT_TRUE(journal.Put(JournalFilesVoidLine()));
  EXPECT_NE(Read(journal.Path()).find(JournalFilesVoidLine()), std::string::npos);
  ASSERT_TRUE(journal.Flush());
  journal.Remove();
}

// A run killed right after a batch's flush, before the changes its entries announce: every
// kind of entry whose change was not made leaves what is there as it was. A reserved new
// file that the run then set aside instead (another program made it since) is taken back, so
// the recovery puts that file back and keeps it, also after a line that voids new files' states.
TEST(RunJournal, RecoveryAfterABatchsFlushLeavesChangesNotMadeAsTheyWere) {
  const std::string dir = systest::Scratch("journal_unmade");
  const std::string folder = dir + "Runs", app = dir + "App", made = dir + "Made", package = dir + "Package";
  CreateDirectoryA(app.c_str(), nullptr);
  CreateDirectoryA(package.c_str(), nullptr);
  const std::string there = app + "\\there.txt", used = package + "\\used.bin", other = app + "\\other.txt";
  Write(there, "earlier");
  Write(used, "package");
  // Another program's rename for the restart, beside the run's that was never scheduled.
  Write(app + "\\Zz.dll", "another program's");
  ASSERT_TRUE(MoveFileExA((app + "\\Zz.dll").c_str(), (app + "\\z.dll").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT));
  const std::wstring pending = PendingText();
  const std::vector<std::string> watched = {there, used, other, made, app + "\\new.txt", app + "\\~kv9_2.tmp",
                                            app + "\\~kv9_1.tmp", app + "\\Xy.dll", app + "\\Zz.dll"};
  std::vector<std::string> before;
  for (const std::string& p : watched) before.push_back(State(p));
  std::string journalPath;
  {
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(folder));
    journalPath = journal.Path();
    const TRunEntry batch[] = {Entry(TRunStep::FolderMissing, made),
                               Entry(TRunStep::NewFile, app + "\\new.txt"),
                               Entry(TRunStep::Aside, there, app + "\\~kv9_1.tmp"),
                               Entry(TRunStep::Fresh, app + "\\~kv9_2.tmp"),
                               Entry(TRunStep::PendingRename, app + "\\Xy.dll", app + "\\y.dll"),
                               Entry(TRunStep::UsedUp, used),
                               Entry(TRunStep::NewFile, other)};
    for (const TRunEntry& e : batch) ASSERT_TRUE(journal.Append(e, "", false));
    ASSERT_TRUE(journal.Flush());
    // Another program makes `other` since the batch: the run sets it aside instead.
    Write(other, "another program's");
    ASSERT_TRUE(journal.Append(Entry(TRunStep::Aside, other, app + "\\~kv9_3.tmp"), JournalDroppedLine(6)));
    ASSERT_TRUE(MoveFileA(other.c_str(), (app + "\\~kv9_3.tmp").c_str()));
    ASSERT_TRUE(journal.AppendLines(JournalFilesVoidLine()));
    // Killed here: the handle closes, the journal stays.
  }
  before[2] = "another program's";
  const TRecovery recovery = RecoverUnfinishedRuns(folder);
  EXPECT_EQ(recovery.runs, 1);
  EXPECT_EQ(recovery.outcome.failed, 0);
  EXPECT_FALSE(recovery.outcome.restart);
  for (size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(State(watched[i]), before[i]) << watched[i];
  EXPECT_FALSE(systest::Exists(app + "\\~kv9_3.tmp"));
  EXPECT_EQ(PendingText(), pending);
  EXPECT_FALSE(systest::Exists(journalPath));
  EXPECT_TRUE(CancelPendingRename(app + "\\Zz.dll", app + "\\z.dll", true));
}

// A killed run's new-file entries written ahead of their files: the recovery takes away only
// what the journal says the run made, or what is as the run would make it; what else stands
// there (a file, a folder) is kept and listed. An entry of an older journal, which says
// neither, takes a file as before, never a folder.
TEST(RunJournal, RecoveryTakesAwayOnlyWhatTheRunMade) {
  const std::string dir = systest::Scratch("journal_own");
  const std::string app = dir + "App", path = app + "\\f.bin", runs = "as the run makes it";
  const struct {
    const char* name;
    TRunStep kind;
    bool ahead, making, made, will;  // `will`: the entry gives the run's file as the copy makes it
    const char* there;               // the file that stands there at the recovery; null: a folder
    bool kept;
  } rows[] = {
      {"reserved, made by the run", TRunStep::NewFile, true, true, true, false, "as the ru", false},
      {"reserved, made and killed before it said so", TRunStep::NewFile, true, true, false, false, "", false},
      {"reserved, being made, another program's file", TRunStep::NewFile, true, true, false, false, "theirs", true},
      {"reserved, another program's file", TRunStep::NewFile, true, false, false, false, "theirs", true},
      {"reserved, another program's empty file", TRunStep::NewFile, true, false, false, false, "", true},
      {"reserved, as the run would make it", TRunStep::NewFile, true, false, false, true, runs.c_str(), false},
      {"reserved, another program's where the run's would be", TRunStep::NewFile, true, false, false, true, "theirs",
       true},
      {"reserved, another program's folder", TRunStep::NewFile, true, false, false, false, nullptr, true},
      {"made by the run, a folder now", TRunStep::NewFile, true, true, true, false, nullptr, true},
      {"an older journal's file", TRunStep::NewFile, false, false, false, false, "the run's", false},
      {"an older journal's name, a folder now", TRunStep::NewFile, false, false, false, false, nullptr, true},
      {"a fresh name, a folder now", TRunStep::Fresh, false, false, false, false, nullptr, true},
      {"a fresh name the run made", TRunStep::Fresh, true, false, true, false, "the run's", false},
      {"a fresh name, made and killed before it said so", TRunStep::Fresh, true, true, false, false, "", false},
      {"a fresh name, another program's file", TRunStep::Fresh, true, true, false, false, "theirs", true},
      {"a fresh name the run could not make", TRunStep::Fresh, true, false, false, false, "", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CreateDirectoryA(app.c_str(), nullptr);
    const std::string folder = dir + "Runs";
    TRunEntry e = Entry(row.kind, path);
    e.ahead = row.ahead;
    if (row.will) {
      Write(path, runs);
      ASSERT_TRUE(ReadFileMark(path, e.willSize, e.willWritten));
      e.willKnown = true;
    }
    {
      TRunJournal journal;
      ASSERT_TRUE(journal.Open(folder));
      ASSERT_TRUE(journal.Append(e));
      // A fresh name's entry says that the run makes its file; a line after it whether it did.
      if (row.kind == TRunStep::Fresh && row.ahead && !row.making) {
        ASSERT_TRUE(journal.AppendLines(JournalFreshLine(0, row.made)));
      } else if (row.making) {
        ASSERT_TRUE(journal.AppendLines(JournalMakingLine(0)));
      }
      if (row.made && row.kind == TRunStep::NewFile) {
        ASSERT_TRUE(journal.AppendLines(JournalAfterLine(0, e)));
      }
      // Killed here.
    }
    if (!row.there) {
      ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
      Write(path + "\\data.txt", "theirs");
    } else if (row.there != runs.c_str()) {
      Write(path, row.there);
    }
    const TRecovery recovery = RecoverUnfinishedRuns(folder);
    EXPECT_EQ(recovery.runs, 1);
    EXPECT_EQ(recovery.outcome.failed, 0);
    EXPECT_FALSE(recovery.outcome.restart);
    EXPECT_EQ(State(path), row.kept ? (row.there ? row.there : "folder") : "-");
    EXPECT_EQ(recovery.outcome.kept,
              row.kept ? std::vector<std::string>{kKeptNotMadeText + path} : std::vector<std::string>());
    if (!row.there) {
      EXPECT_EQ(Read(path + "\\data.txt"), "theirs");
    }
    EXPECT_EQ(Read(folder + "\\Kept.txt").find(path + "\r\n") != std::string::npos, row.kept);
    EXPECT_EQ(PendingText().find(Upper(path)), std::wstring::npos);
    DeleteFileA((path + "\\data.txt").c_str());
    RemoveDirectoryA(path.c_str());
    DeleteFileA(path.c_str());
    DeleteFileA((folder + "\\Kept.txt").c_str());
    RemoveDirectoryA(folder.c_str());
  }
}

// A folder made at the name of a file the run had set aside is kept; the earlier file lies
// beside it under a name a person reads.
TEST(RunJournal, RecoveryKeepsAFolderWhereTheRunSetAFileAside) {
  const std::string dir = systest::Scratch("journal_aside_folder");
  const std::string folder = dir + "Runs", path = dir + "x.exe", aside = dir + "~kv9_1.tmp";
  Write(aside, "earlier");
  {
    TRunJournal journal;
    ASSERT_TRUE(journal.Open(folder));
    ASSERT_TRUE(journal.Append(Entry(TRunStep::Aside, path, aside)));
  }
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  const TRecovery recovery = RecoverUnfinishedRuns(folder);
  EXPECT_EQ(recovery.outcome.failed, 0);
  EXPECT_EQ(State(path), "folder");
  EXPECT_EQ(Read(dir + "x (before Setup).exe"), "earlier");
  EXPECT_FALSE(systest::Exists(aside));
  ASSERT_EQ(recovery.outcome.kept.size(), 1u);
  EXPECT_NE(recovery.outcome.kept[0].find(dir + "x (before Setup).exe"), std::string::npos);
  EXPECT_EQ(PendingText().find(Upper(path)), std::wstring::npos);
}
