/*
 * Tests the registry snapshot and restore code, and the editing of the pending file renames,
 * against a real key under HKEY_CURRENT_USER. Dump turns a key's whole tree into one string, so
 * each test compares the registry before and after as text. Set and Apply build the state, a
 * snapshot is taken, the registry is changed, and the snapshot's Restore, UndoSince or
 * registry-file lines must bring the dump back; each test deletes its key at the end. The
 * pending-rename tests save PendingFileRenameOperations under HKEY_LOCAL_MACHINE first and write
 * it back last, so they need the right to set values there.
 */
#include "RegRestore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common.h"
#include "RegOp.h"

namespace {

// The process id in the key name and the temp file name keeps two test processes from sharing
// either.
const std::string kPid = std::to_string(GetCurrentProcessId());
const std::string kBase = "Software\\KvRegRestoreTest" + kPid;
// kBase is relative to HKEY_CURRENT_USER, for the raw API calls; kPath spells out the root, as the
// snapshot classes, DeleteRegKey and DeleteRegValue take it.
const std::string kPath = "HKEY_CURRENT_USER\\" + kBase;

// A key's whole contents as text: value names, types and bytes, then the subkeys, sorted as
// the registry lists them; "-" for a missing key.
std::string Dump(HKEY root, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "-";
  std::string out;
  char name[512];
  BYTE data[4096];
  // The index counts up until RegEnumValueA returns anything but success, which is how the end of
  // the list shows.
  for (DWORD i = 0;; ++i) {
    // n and size are set afresh on each round because the call overwrites them with the lengths it
    // returned. size counts the stored bytes, so a string's terminating zero is in the dump: the
    // value "old\0" gives "Text:1:old\0".
    DWORD n = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValueA(k, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    out += std::string(name, n) + ":" + std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), size) + "\n";
  }
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    DWORD n = sizeof name;
    if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.emplace_back(name, n);
  }
  // The handle is closed before the recursion, so only one key is open at a time however deep the
  // tree goes.
  RegCloseKey(k);
  // Each subkey comes after all of the key's values, under its "[name]" line, so the key's
  // contents and those of its subkeys stay apart.
  for (const auto& s : subs) out += "[" + s + "]\n" + Dump(root, key + "\\" + s);
  return out;
}

void Set(const std::string& key, const char* name, DWORD type, const std::string& bytes) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // A failing ASSERT_EQ above returns from Set alone, and the calling test goes on.
  RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
  RegCloseKey(k);
}

std::vector<wchar_t> ReadPending() {
  HKEY key;
  std::vector<wchar_t> data;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return data;
  // The first query has no buffer and yields only the size in bytes; the second reads into a
  // buffer of that many wide characters. A missing value gives an empty vector.
  DWORD size = 0, type = 0;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size / sizeof(wchar_t));
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  }
  RegCloseKey(key);
  return data;
}

void WritePending(const std::vector<wchar_t>& data) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_SET_VALUE,
                          &key),
            ERROR_SUCCESS);
  // An empty vector deletes the value, so a machine that had no pending renames has none again
  // after the test.
  if (data.empty())
    RegDeleteValueW(key, L"PendingFileRenameOperations");
  else
    RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   DWORD(data.size() * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Builds the REG_MULTI_SZ layout: each text then a zero, and one more zero at the end. {L"a", L""}
// gives a\0\0\0. An empty text stands for a deletion's missing target in the pending list.
std::vector<wchar_t> Pairs(const std::vector<std::wstring>& texts) {
  std::vector<wchar_t> out;
  for (const auto& t : texts) {
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(L'\0');
  }
  out.push_back(L'\0');
  return out;
}

// The test key anew, with a value of each kind (the text one given) and a deeper subkey.
void FreshKeyOfEveryKind(const std::string& text) {
  // The key is deleted first, so that nothing left from an earlier run shows in the dump.
  DeleteRegKey(kPath);
  Set(kBase, "Text", REG_SZ, text);
  // The empty name is the key's default value; every string's bytes carry their own terminator.
  Set(kBase, "", REG_SZ, std::string("default\0", 8));
  Set(kBase, "Bytes", REG_BINARY, std::string("\x00\x01\xff", 3));
  Set(kBase, "Number", REG_DWORD, std::string("\x2a\0\0\0", 4));
  Set(kBase + "\\Sub\\Deep", "Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
}

}  // namespace

// A key put back is the key as it was, whatever was changed, added or removed in it since;
// a key that was missing goes with the parents that were missing with it.
TEST(RegRestore, KeysAndValuesComeBackExactly) {
  FreshKeyOfEveryKind(std::string("old\0", 4));
  Set(kBase + "\\Other", "x", REG_SZ, std::string("x\0", 2));
  const std::string before = Dump(HKEY_CURRENT_USER, kBase);
  TRegKeySnapshot snapshot(kPath);
  EXPECT_TRUE(snapshot.Existed());
  Set(kBase, "Text", REG_SZ, std::string("new\0", 4));
  Set(kBase, "Added", REG_SZ, std::string("a\0", 2));
  Set(kBase + "\\New", "y", REG_SZ, std::string("y\0", 2));
  DeleteRegKey(kPath + "\\Sub");
  // The dump must differ here, or the last check would pass without Restore doing anything.
  ASSERT_NE(Dump(HKEY_CURRENT_USER, kBase), before);
  EXPECT_TRUE(snapshot.Restore());
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, kBase), before);

  // "Number" is changed from REG_DWORD to REG_SZ and must come back with its old type and bytes;
  // "Later" did not exist, so its restore deletes it.
  TRegValueSnapshot value(kPath, "Number"), missingValue(kPath, "Later");
  Set(kBase, "Number", REG_SZ, std::string("7\0", 2));
  Set(kBase, "Later", REG_SZ, std::string("l\0", 2));
  EXPECT_TRUE(value.Restore());
  EXPECT_TRUE(missingValue.Restore());
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, kBase), before);

  // Gone, Deeper and Key are all missing at the snapshot; since the final dump has no Gone,
  // Restore must remove the parents made with the key, not the key alone.
  TRegKeySnapshot missing(kPath + "\\Gone\\Deeper\\Key");
  EXPECT_FALSE(missing.Existed());
  Set(kBase + "\\Gone\\Deeper\\Key", "v", REG_SZ, std::string("v\0", 2));
  EXPECT_TRUE(missing.Restore());
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, kBase), before);
  DeleteRegKey(kPath);
}

namespace {

// Imports the lines into the registry as a user would: a registry file given to the
// system's registry editor.
bool Import(const std::wstring& lines) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string file = std::string(temp) + "kvimport" + kPid + ".reg";
  const std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n" + lines;
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // wchar_t is two bytes on Windows, hence size * 2; the leading L"\xFEFF" is the byte order mark
  // the UTF-16 file needs.
  const bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, text.data(), DWORD(text.size() * 2), &written, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  // /s makes regedit import without asking. Its exit code is never read, so only the dump that
  // follows shows whether the import worked.
  std::string command = "regedit.exe /s \"" + file + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessA may write into its command-line buffer, so it gets &command[0] rather than
  // c_str().
  if (!ok || !CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DeleteFileA(file.c_str());
  return ended;
}

}  // namespace

// What a snapshot would put back, as a registry file the user imports, puts back the key or
// value exactly (a missing one goes).
TEST(RegRestore, RegistryFileLinesPutBackWhatWasThere) {
  // The text holds quotes and a backslash, so the written lines must escape them for regedit to
  // read the value back unchanged.
  FreshKeyOfEveryKind(std::string("say \"C:\\x\"\0", 11));
  const std::string before = Dump(HKEY_CURRENT_USER, kBase);
  const TRegKeySnapshot key(kPath);
  const TRegValueSnapshot value(kPath, "Number"), missingValue(kPath, "Later");
  const TRegKeySnapshot missing(kPath + "\\Gone\\Deeper");
  Set(kBase, "Number", REG_SZ, std::string("7\0", 2));
  Set(kBase, "Later", REG_SZ, std::string("l\0", 2));
  Set(kBase + "\\Gone\\Deeper", "v", REG_SZ, std::string("v\0", 2));
  // Gone was missing as well as Gone\Deeper, and the dump proves the lines remove both.
  ASSERT_TRUE(Import(value.RegFileLines() + missingValue.RegFileLines() + missing.RegFileLines()));
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, kBase), before);
  Set(kBase, "Text", REG_SZ, std::string("new\0", 4));
  Set(kBase + "\\New", "y", REG_SZ, std::string("y\0", 2));
  DeleteRegKey(kPath + "\\Sub");
  // The whole key's lines must both remove the added New subkey and write back the deleted
  // Sub\Deep tree and the old Text.
  ASSERT_TRUE(Import(key.RegFileLines()));
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, kBase), before);
  DeleteRegKey(kPath);
}

namespace {

// One write to the registry below kBase: a value set (data), a value deleted (no data) or a
// key deleted (no name).
struct TWrite {
  const char *key, *name, *data;
};

void Apply(const std::vector<TWrite>& writes) {
  for (const TWrite& w : writes) {
    // An empty key string means kBase itself; any other is a path below it.
    const std::string key = kBase + (*w.key ? "\\" + std::string(w.key) : std::string());
    if (!w.name) {
      DeleteRegKey("HKEY_CURRENT_USER\\" + key);
    } else if (!w.data) {
      DeleteRegValue("HKEY_CURRENT_USER\\" + key, w.name);
    } else {
      Set(key, w.name, REG_SZ, std::string(w.data) + '\0');
    }
  }
}

}  // namespace

// A run's changes taken back by what it left: what another program wrote since stays, and
// what the run changed is as it was. The registry after the undo is the one the other
// program's writes alone would have made.
TEST(RegRestore, UndoSinceTakesBackOnlyTheRunsChanges) {
  // Each row holds the state before, the run's writes and another program's writes made after the
  // run; noted picks what is snapshotted.
  const struct {
    const char* name;
    const char* noted;  // below kBase: the key noted, or with `value` the value's key
    const char* value;  // the value noted, when one is
    std::vector<TWrite> before, run, other;
  } rows[] = {
      {"value added, another added", "", nullptr, {{"", "Keep", "1"}}, {{"", "Ours", "run"}}, {{"", "Theirs", "x"}}},
      {"value changed, another added", "", nullptr, {{"", "V", "old"}}, {{"", "V", "new"}}, {{"", "Theirs", "x"}}},
      {"value deleted, another added", "", nullptr, {{"", "V", "old"}, {"", "Keep", "1"}}, {{"", "V", nullptr}},
       {{"", "Theirs", "x"}}},
      {"value changed, changed again by another", "", nullptr, {{"", "V", "old"}}, {{"", "V", "new"}},
       {{"", "V", "theirs"}}},
      {"value added, deleted by another", "", nullptr, {{"", "Keep", "1"}}, {{"", "Ours", "run"}},
       {{"", "Ours", nullptr}}},
      {"subkey made, another wrote into it", "", nullptr, {{"", "Keep", "1"}},
       {{"Sub", "Ours", "run"}, {"Sub\\Deeper", "Ours", "run"}}, {{"Sub", "Theirs", "x"}}},
      {"subkey made, nothing else", "", nullptr, {{"", "Keep", "1"}},
       {{"Sub", "Ours", "run"}, {"Sub\\Deeper", "Ours", "run"}}, {}},
      {"subkey made, another made one below it", "", nullptr, {{"", "Keep", "1"}}, {{"Sub", "Ours", "run"}},
       {{"Sub\\Theirs", "x", "x"}}},
      {"subkey deleted", "", nullptr, {{"Sub", "A", "1"}, {"Sub\\Deeper", "B", "2"}}, {{"Sub", nullptr, nullptr}},
       {}},
      {"subkey deleted, made again by another", "", nullptr, {{"Sub", "A", "1"}}, {{"Sub", nullptr, nullptr}},
       {{"Sub", "Theirs", "x"}}},
      {"key and its parent made, another wrote into the parent", "Made\\Deep", nullptr, {{"", "Keep", "1"}},
       {{"Made\\Deep", "Ours", "run"}}, {{"Made", "Theirs", "x"}}},
      {"key and its parent made, nothing else", "Made\\Deep", nullptr, {{"", "Keep", "1"}},
       {{"Made\\Deep", "Ours", "run"}, {"Made\\Deep\\Below", "Ours", "run"}}, {}},
      {"one value added, another added", "", "V", {{"", "Keep", "1"}}, {{"", "V", "run"}}, {{"", "Theirs", "x"}}},
      {"one value changed, changed again by another", "", "V", {{"", "V", "old"}}, {{"", "V", "new"}},
       {{"", "V", "theirs"}}},
      {"one value deleted", "", "V", {{"", "V", "old"}}, {{"", "V", nullptr}}, {}},
      {"one value in a key made, another wrote into the key", "Env", "V", {{"", "Keep", "1"}},
       {{"Env", "V", "run"}}, {{"Env", "Theirs", "x"}}},
      {"one value in a key made, nothing else", "Env\\Deep", "V", {{"", "Keep", "1"}}, {{"Env\\Deep", "V", "run"}},
       {}},
  };
  // The expected registry is made from the writes before plus the other program's alone. The key
  // is then rebuilt, snapshotted, the run and the other writes are applied in turn, and UndoSince
  // must reach that expected dump. For "value changed, changed again by another" the expected dump
  // has V=theirs, so the undo must keep a value changed after the run.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DeleteRegKey(kPath);
    Apply(row.before);
    Apply(row.other);
    const std::string expected = Dump(HKEY_CURRENT_USER, kBase);
    DeleteRegKey(kPath);
    Apply(row.before);
    const std::string noted = kPath + (*row.noted ? "\\" + std::string(row.noted) : std::string());
    if (row.value) {
      TRegValueSnapshot before(noted, row.value);
      Apply(row.run);
      // Current gives a new snapshot of the same value as it is now, owned by the caller.
      const std::unique_ptr<TRegValueSnapshot> after = before.Current();
      // The run must change what was noted, else UndoSince would have nothing to take back.
      EXPECT_FALSE(after->SameAs(before));
      Apply(row.other);
      EXPECT_TRUE(before.UndoSince(*after));
    } else {
      TRegKeySnapshot before(noted);
      Apply(row.run);
      const TRegKeySnapshot after(noted);
      EXPECT_FALSE(after.SameAs(before));
      Apply(row.other);
      EXPECT_TRUE(before.UndoSince(after));
    }
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, kBase), expected);
  }
  DeleteRegKey(kPath);
}

// Only the pair named goes from the pending renames, the last one when it is there twice;
// the others stay as they were written, in their spelling.
TEST(RegRestore, CancelPendingRenameKeepsOtherPairs) {
  // Saved here and written back at the end, so the machine's own pending renames survive the test.
  const std::vector<wchar_t> saved = ReadPending();
  const std::wstring ours = L"\\??\\C:\\KvPending\\Xa.txt", target = L"!\\??\\C:\\KvPending\\a.txt";
  // The other entries include a forward-slash, lower-case spelling and a deletion with its empty
  // target, and must stay as written.
  const std::vector<std::wstring> others = {L"\\??\\C:\\Other\\x.dll", L"!\\??\\c:/other/Y.DLL",
                                            L"\\??\\C:\\Other\\delete.me", L""};
  std::vector<std::wstring> texts = others;
  texts.insert(texts.end(), {ours, target, L"\\??\\C:\\Other\\z", L"!\\??\\C:\\Other\\w", ours, target});
  WritePending(Pairs(texts));
  // The target is given in another case, and of the two identical pairs only the last one, the
  // final two entries, goes.
  EXPECT_TRUE(CancelPendingRename("C:\\KvPending\\Xa.txt", "c:\\kvpending\\A.TXT", false));
  texts.erase(texts.end() - 2, texts.end());
  EXPECT_EQ(ReadPending(), Pairs(texts));
  EXPECT_TRUE(CancelPendingRename("C:\\KvPending\\Xa.txt", "C:\\KvPending\\a.txt", true));
  // The second call takes the remaining pair at positions 4 and 5; the third finds none, returns
  // false and leaves the list alone.
  texts.erase(texts.begin() + 4, texts.begin() + 6);
  EXPECT_EQ(ReadPending(), Pairs(texts));
  EXPECT_FALSE(CancelPendingRename("C:\\KvPending\\Xa.txt", "C:\\KvPending\\a.txt", true));
  EXPECT_EQ(ReadPending(), Pairs(texts));
  WritePending(saved);
}

// Every deletion of the path goes, in whatever spelling; a rename of it and other pairs stay.
TEST(RegRestore, CancelPendingDeletionKeepsOtherPairs) {
  const std::vector<wchar_t> saved = ReadPending();
  // Three entries name UnInstall.exe: a deletion, a rename to u.exe, and a deletion spelled with
  // slashes and another case. Both deletions go; the rename and the other pair, entries 2 to 5,
  // stay.
  const std::vector<std::wstring> texts = {L"\\??\\C:\\KvPending\\UnInstall.exe", L"",
                                           L"\\??\\C:\\Other\\delete.me", L"",
                                           L"\\??\\C:\\KvPending\\UnInstall.exe", L"!\\??\\C:\\Other\\u.exe",
                                           L"\\??\\c:/kvpending/UNINSTALL.EXE", L""};
  WritePending(Pairs(texts));
  EXPECT_TRUE(AnyPendingDeletion());
  EXPECT_TRUE(DeletionPending("C:\\KvPending\\UnInstall.exe"));
  EXPECT_FALSE(DeletionPending("C:\\KvPending\\UnInstall.txt"));
  EXPECT_TRUE(CancelPendingDeletion("C:\\KvPending\\UnInstall.exe"));
  EXPECT_EQ(ReadPending(), Pairs({texts.begin() + 2, texts.begin() + 6}));
  EXPECT_FALSE(CancelPendingDeletion("C:\\KvPending\\UnInstall.exe"));
  EXPECT_EQ(ReadPending(), Pairs({texts.begin() + 2, texts.begin() + 6}));
  // Only a rename pair is left, so no deletion may be found.
  WritePending(Pairs({texts[4], texts[5]}));
  EXPECT_FALSE(AnyPendingDeletion());
  WritePending(saved);
}

// Windows 9x keeps its deletions as "NUL=path" lines of WININIT.INI's [rename] section.
TEST(RegRestore, DropWininitDeletionTakesOnlyItsLines) {
  // Each row holds the text, what must be left of it, and whether a line was dropped.
  const struct {
    const char *text, *kept;
    bool dropped;
  } rows[] = {
      {"[rename]\r\nNUL=C:\\App\\UnInstall.exe\r\nNUL=C:\\Other\\x.dll\r\n", "[rename]\r\nNUL=C:\\Other\\x.dll\r\n", true},
      {"[Rename]\r\n nul = c:\\app\\uninstall.exe\r\nC:\\App\\UnInstall.exe=C:\\App\\XUnInstall.exe\r\n",
       "[Rename]\r\nC:\\App\\UnInstall.exe=C:\\App\\XUnInstall.exe\r\n", true},
      {"[Other]\r\nNUL=C:\\App\\UnInstall.exe\r\n", "[Other]\r\nNUL=C:\\App\\UnInstall.exe\r\n", false},
      {"[rename]\r\nNUL=C:\\App\\UnInstall.exe", "[rename]\r\n", true},
      {"", "", false},
  };
  for (const auto& row : rows) {
    // A copy, since DropWininitDeletion edits the text in place.
    std::string text = row.text;
    EXPECT_EQ(DropWininitDeletion(text, "C:\\App\\UnInstall.exe"), row.dropped) << row.text;
    EXPECT_EQ(text, row.kept) << row.text;
  }
}
