// The run's record on real files: a failed write puts the earlier file back, or says it could not.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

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
