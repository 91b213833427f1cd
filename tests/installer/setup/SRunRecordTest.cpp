// The run's record on real files: a failed write puts the earlier file back, or says it could not.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "RegRestore.h"
#include "RunJournal.h"
#include "SRunRecord.h"
#include "TestTool.h"

namespace {

// The files of a folder other than `but`.
std::vector<std::string> Others(const std::string& folder, const std::string& but) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = f.cFileName;
    if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && lstrcmpiA(name.c_str(), but.c_str()) != 0)
      names.push_back(folder + "\\" + name);
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return names;
}

std::string Read(const std::string& path) {
  std::string s;
  return tt::ReadFile(path, s) ? s : "<missing>";
}

void SetWide(HKEY key, const std::wstring& name, const std::wstring& text) {
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring GetWide(const std::wstring& key, const std::wstring& name) {
  wchar_t text[64] = L"";
  DWORD size = sizeof text - sizeof(wchar_t);
  HKEY h;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return L"<no key>";
  const LONG r = RegQueryValueExW(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS ? text : L"<missing>";
}

}  // namespace

// A write that failed over an earlier file: the earlier file comes back at once. Where another
// program holds it so that it cannot be renamed, PutBack says so and the file stays aside:
// the run may not complete (that would delete it), and its undo puts the file back once free.
TEST(RunRecord, AFailedWritePutsTheEarlierFileBackOrSaysItCouldNot) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "free");
    const std::string dir = tt::ScratchDir(held ? "runrecord_held" : "runrecord_free");
    const std::string journal = dir + "\\journal", folder = dir + "\\app", path = folder + "\\app.dll";
    CreateDirectoryA(journal.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(tt::WriteFile(path, "v1's file"));
    TRunRecord record(journal);
    ASSERT_TRUE(record.BeforeWrite(path));
    const std::vector<std::string> aside = Others(folder, "app.dll");
    ASSERT_EQ(aside.size(), 1u);
    // What the failed write left.
    ASSERT_TRUE(tt::WriteFile(path, "half of v2"));
    HANDLE lock = held ? CreateFileA(aside[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                       : INVALID_HANDLE_VALUE;
    ASSERT_EQ(held, lock != INVALID_HANDLE_VALUE);
    const bool back = record.PutBack(path);
    EXPECT_EQ(back, !held);
    if (held) {
      std::vector<std::string> left;
      EXPECT_FALSE(record.Complete(left));
      EXPECT_EQ(Read(aside[0]), "v1's file");
      CloseHandle(lock);
    } else {
      EXPECT_EQ(Read(path), "v1's file");
    }
    const TUndoOutcome outcome = record.Undo();
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_FALSE(outcome.restart);
    EXPECT_EQ(Read(path), "v1's file");
    EXPECT_TRUE(Others(folder, "app.dll").empty());
    tt::DeleteTree(dir);
  }
}

// Registry steps of the record with names outside the system's code page (Latin Extended,
// Cyrillic, Chinese): noted whole, so that the record's undo, and the next start's undo of
// the journal a killed run left, take back exactly what the run wrote.
TEST(RunRecord, RegistryNamesOutsideTheCodePageAreUndoneWhole) {
  const std::wstring base = L"Software\\KvUni\x0100pp";
  const std::wstring made = base + L"\\\x041a\x043b\x044e\x0447\\\x94a5\x5319";
  const std::wstring mine = L"\x0418\x043c\x044f", theirs = L"\x0421\x0442\x043e\x0438\x0442";
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "undone from the journal" : "undone by the record");
    DeleteRegTree(HKEY_CURRENT_USER, base);
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    SetWide(h, theirs, L"stands");
    SetWide(h, mine, L"before");
    RegCloseKey(h);
    const std::string folder = tt::ScratchDir("record_wide");
    TRunRecord record(folder);
    ASSERT_TRUE(record.NoteRegKey(L"HKEY_CURRENT_USER\\" + made));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, made.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    SetWide(h, mine, L"the run's");
    RegCloseKey(h);
    ASSERT_TRUE(record.NoteRegValue(L"HKEY_CURRENT_USER\\" + base, mine));
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
    SetWide(h, mine, L"the run's");
    RegCloseKey(h);
    ASSERT_TRUE(record.Commit());
    if (killed) {
      std::vector<TRunEntry> entries;
      ASSERT_TRUE(ReadJournal(tt::ReadShared(record.JournalPath()), entries)) << record.JournalPath();
      ASSERT_EQ(entries.size(), 2u);
      TUndoOutcome outcome;
      UndoEntries(entries, outcome);
      EXPECT_EQ(outcome.failed, 0);
    } else {
      EXPECT_EQ(record.Undo().failed, 0);
    }
    EXPECT_EQ(GetWide(made, mine), L"<no key>");
    HKEY gone;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (base + L"\\\x041a\x043b\x044e\x0447").c_str(), 0, KEY_READ, &gone),
              ERROR_SUCCESS);
    EXPECT_EQ(GetWide(base, mine), L"before");
    EXPECT_EQ(GetWide(base, theirs), L"stands");
  }
  DeleteRegTree(HKEY_CURRENT_USER, base);
}

// A fresh name is made empty by the run, and its journal says so: a killed run's recovery
// takes away the run's file there, and a file another program makes at a fresh name that
// the run then takes instead of it stays.
TEST(RunRecord, AFreshNameIsTheRunsOnlyOnceItMadeIt) {
  const std::string dir = tt::ScratchDir("record_fresh");
  const std::string runs = dir + "\\runs", file = dir + "\\cfg.ini";
  ASSERT_TRUE(tt::WriteFile(file, "[a]\r\n"));
  std::string fresh;
  {
    TRunRecord record(runs);
    fresh = record.FreshName(file);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(Read(fresh), "");
    ASSERT_TRUE(CopyFileA(file.c_str(), fresh.c_str(), FALSE));
    // Killed here: the journal stays.
  }
  const TRecovery recovery = RecoverUnfinishedRuns(runs);
  EXPECT_EQ(recovery.runs, 1);
  EXPECT_EQ(GetFileAttributesA(fresh.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(recovery.outcome.kept.empty());
  EXPECT_EQ(Read(file), "[a]\r\n");
}
