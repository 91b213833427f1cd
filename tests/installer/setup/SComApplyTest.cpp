// COM servers registered by the run: each registration captured once in a helper process
// and applied by the run's record, compared with what the registration writes for real.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <thread>

#include "ComCapture.h"
#include "RegSvr.h"
#include "RegRestore.h"
#include "RunJournal.h"
#include "SComApply.h"
#include "SRunRecord.h"
#include "SetupTestUtil.h"
#include "TestTool.h"

namespace {

const char kClsid[] = "{7A2D3B5F-6C8E-4D4F-8B32-1E5F9C8A4D62}";

void EnablePrivileges() {
  HANDLE token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  for (const char* name : {SE_BACKUP_NAME, SE_RESTORE_NAME}) {
    TOKEN_PRIVILEGES tp = {};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    LookupPrivilegeValueA(nullptr, name, &tp.Privileges[0].Luid);
    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}

// The registry's own export of a root (every key, value and type), without the times.
std::string Export(HKEY root, const char* sub) {
  HKEY key = root;
  if (sub && RegOpenKeyExA(root, sub, 0, KEY_READ, &key) != ERROR_SUCCESS) return "missing";
  const std::string file = tt::ScratchDir("comapply_export") + "\\root.hiv";
  DeleteFileA(file.c_str());
  const LONG r = RegSaveKeyA(key, file.c_str(), nullptr);
  if (key != root) RegCloseKey(key);
  if (r != ERROR_SUCCESS) return "not saved " + std::to_string(r);
  std::string text, out;
  tt::ReadFile(file, text);
  DeleteFileA(file.c_str());
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '[') line = line.substr(0, line.rfind(']') + 1);
    // The test programs' own keys (window places, the prefix's own) are no server's.
    out += line + "\n";
  }
  return out;
}

struct TExport {
  std::string machine, user, users;
  bool operator==(const TExport& o) const { return machine == o.machine && user == o.user && users == o.users; }
};
TExport ExportAll() {
  return {Export(HKEY_LOCAL_MACHINE, nullptr), Export(HKEY_CURRENT_USER, nullptr), Export(HKEY_USERS, ".DEFAULT")};
}

// The first lines where two exports differ, for a failure's message.
std::string Difference(const TExport& a, const TExport& b) {
  std::string out;
  const std::pair<const std::string*, const std::string*> parts[] = {
      {&a.machine, &b.machine}, {&a.user, &b.user}, {&a.users, &b.users}};
  for (const auto& p : parts) {
    if (*p.first == *p.second) continue;
    size_t at = 0;
    while (at < p.first->size() && at < p.second->size() && (*p.first)[at] == (*p.second)[at]) ++at;
    const size_t from = p.first->rfind("\n[", at);
    const size_t begin = from == std::string::npos ? 0 : from;
    out += "<<<" + p.first->substr(begin, 300) + "\n>>>" + p.second->substr(begin, 300) + "\n";
  }
  return out;
}

void DeleteTree(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return;
  char child[256];
  for (DWORD size = 256; RegEnumKeyExA(h, 0, child, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       size = 256)
    DeleteTree(h, child);
  RegCloseKey(h);
  RegDeleteKeyA(root, key.c_str());
}

void CleanServerKeys() {
  DeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClsid);
  for (const char* id : {"KvCurVer.Server", "KvCurVer.Server.1", "KvCurVer.Server.2"})
    DeleteTree(HKEY_CLASSES_ROOT, id);
  DeleteTree(HKEY_CURRENT_USER, "Software\\KvVendor");
  DeleteTree(HKEY_USERS, ".DEFAULT\\Software\\KvTrialServer");
  DeleteTree(HKEY_CLASSES_ROOT, "Component Categories\\{7A2D3B60-6C8E-4D4F-8B32-1E5F9C8A4D62}");
  for (const char* key : {"Software\\KvChildWrite", "Software\\KvMainKey"}) DeleteTree(HKEY_CURRENT_USER, key);
  DeleteRegTree(HKEY_CLASSES_ROOT, L"KvUni\x0100pp");
  DeleteRegTree(HKEY_CURRENT_USER, L"Software\\Kv\x041a\x043b\x044e\x0447");
  DeleteTree(HKEY_USERS, "KvTrialOtherUser");
  DeleteTree(HKEY_LOCAL_MACHINE, "Software\\KvForged");
  DeleteTree(HKEY_CURRENT_USER, "Software\\KvSpawned");
  DeleteRegTree(HKEY_CURRENT_USER, L"Software\\KvKinds");
}

bool KeyThere(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

std::string ScratchKey() { return "~kvreg" + std::to_string(GetCurrentProcessId()); }

// The helper processes this process started.
std::vector<DWORD> Helpers() {
  std::vector<DWORD> pids;
  const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry))
    if (entry.th32ParentProcessID == GetCurrentProcessId() && _stricmp(entry.szExeFile, "Setup.exe") == 0)
      pids.push_back(entry.th32ProcessID);
  CloseHandle(snap);
  return pids;
}

// The system's own registration of a server, as a user would make it.
void Regsvr32(const std::string& file) {
  tt::Process p = tt::Start("regsvr32.exe /s \"" + file + "\"");
  ASSERT_EQ(tt::WaitExit(p, 60000), 0) << file;
}

struct TFind {
  DWORD pid;
  std::vector<HWND> windows;
};
BOOL CALLBACK CollectWindow(HWND wnd, LPARAM data) {
  TFind& f = *reinterpret_cast<TFind*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid == f.pid) f.windows.push_back(wnd);
  return TRUE;
}

struct SComApplyTest : ::testing::Test {
  void SetUp() override {
    EnablePrivileges();
    SetComHelperProgram(tt::ProgramDir() + "Setup.exe");
    dir = tt::ScratchDir("comapply");
    CleanServerKeys();
  }
  void TearDown() override { CleanServerKeys(); }
  std::string Copy(const char* dll, const std::string& name) {
    const std::string path = dir + "\\" + name;
    EXPECT_TRUE(tt::CopyFileTo(tt::ProgramDir() + dll, path));
    return path;
  }
  std::string dir;
};

}  // namespace

// Each shape of server registered through the run writes exactly what its own registration
// writes, over what stands, whichever way the copy is read; undone, the registry is as it
// was, byte for byte.
TEST_F(SComApplyTest, RegistersAsTheServerItselfAndUndoesWhole) {
  const struct {
    const char* name;
    const char* dll;
    std::function<void(SComApplyTest&)> before;
  } rows[] = {
      {"reads CurVer and retires the older program id", "kv_curver2.dll",
       [](SComApplyTest& t) { Regsvr32(t.Copy("kv_curver1.dll", "v1.dll")); }},
      {"opens a four-deep key that stands", "kv_deepserver.dll",
       [](SComApplyTest&) {
         HKEY key;
         ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KvVendor\\App\\Settings", 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         RegSetValueExA(key, "Theme", 0, REG_SZ, reinterpret_cast<const BYTE*>("dark"), 5);
         RegCloseKey(key);
       }},
      {"needs ProgramFilesDir", "kv_pfserver.dll", nullptr},
      {"writes under HKEY_USERS\\.DEFAULT", "kv_usersserver.dll", nullptr},
      {"opens HKEY_CLASSES_ROOT\\CLSID", "kv_openserver.dll", nullptr},
      // Writes that reach the real registry during the capture are recorded all the same.
      {"registers a component category through the system's manager", "kv_catserver.dll", nullptr},
      {"has a child process write", "kv_childserver.dll", nullptr},
      {"writes through a key opened in DllMain", "kv_mainkeyserver.dll", nullptr},
      {"writes names outside the code page", "kv_uniserver.dll", nullptr},
      {"writes values of every kind over some that stand", "kv_kindsserver.dll",
       [](SComApplyTest&) {
         HKEY key;
         ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KvKinds", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                   nullptr),
                   ERROR_SUCCESS);
         for (const char* name : {"Gone", "Changed"})
           RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("before"), 7);
         RegCloseKey(key);
       }},
  };
  for (const auto& row : rows) {
    TExport applied[2];
    const std::string file = Copy(row.dll, "v2.dll");
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(row.name + std::string(way ? " (saves)" : " (API)"));
      CleanServerKeys();
      if (row.before) row.before(*this);
      const TExport before = ExportAll();
      TRunRecord record("");
      TComOutcome outcome;
      ASSERT_TRUE(RegisterComServers(record, {file}, outcome, {}, way ? TComReading::Saves : TComReading::Api));
      EXPECT_EQ(outcome.registered, std::vector<std::string>{file});
      EXPECT_TRUE(outcome.log.empty()) << outcome.log[0];
      applied[way] = ExportAll();
      EXPECT_FALSE(applied[way] == before);
      record.Undo();
      const TExport undone = ExportAll();
      EXPECT_TRUE(undone == before) << Difference(before, undone);
    }
    SCOPED_TRACE(row.name);
    Regsvr32(file);
    const TExport real = ExportAll();
    for (const TExport& a : applied) EXPECT_TRUE(real == a) << Difference(a, real);
  }
}

// A server that crashes, hangs or loops in DllMain fails in its helper: told in the log with
// its file, not registered, nothing written, no copy left loaded, and the caller goes on
// within the limit.
TEST_F(SComApplyTest, ServersThatCrashOrHangFailAlone) {
  const char* const dlls[] = {"kv_crashserver.dll", "kv_hangserver.dll", "kv_mainloopserver.dll"};
  std::vector<std::string> files;
  for (const char* dll : dlls) files.push_back(Copy(dll, dll));
  files.push_back(Copy("kv_usersserver.dll", "after.dll"));
  const TExport before = ExportAll();
  TRunRecord record("");
  TComOutcome outcome;
  const DWORD start = GetTickCount();
  ASSERT_TRUE(RegisterComServers(record, files, outcome));
  EXPECT_LT(GetTickCount() - start, 3 * kComServerLimitMs);
  // The helper ended at the time-out left no copy loaded.
  EXPECT_FALSE(KeyThere(HKEY_USERS, ScratchKey()));
  // The server after them still registers.
  EXPECT_EQ(outcome.registered, std::vector<std::string>{files.back()});
  ASSERT_EQ(outcome.log.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(outcome.log[i].find(files[i]), std::string::npos) << outcome.log[i];
  record.Undo();
  const TExport after = ExportAll();
  EXPECT_TRUE(after == before) << Difference(before, after);
  HKEY scratch;
  EXPECT_NE(
      RegOpenKeyExA(HKEY_USERS, ("~kvreg" + std::to_string(GetCurrentProcessId())).c_str(), 0, KEY_READ, &scratch),
      ERROR_SUCCESS);
}

// A server whose registration cannot be captured (it writes where no copy reaches) is noted
// as such, then registers itself: the log tells, and an undo calls its own unregistration.
// The note reads back from a journal, and is a folder line to an older reader.
TEST_F(SComApplyTest, AServerNotCapturedRegistersItselfAndUnregistersOnUndo) {
  const std::string file = Copy("kv_otheruserserver.dll", "other.dll");
  DeleteTree(HKEY_USERS, "KvTrialOtherUser");
  TRunRecord record("");
  TComOutcome outcome;
  ASSERT_TRUE(RegisterComServers(record, {file}, outcome));
  EXPECT_EQ(outcome.registered, std::vector<std::string>{file});
  ASSERT_EQ(outcome.log.size(), 1u);
  EXPECT_NE(outcome.log[0].find(file), std::string::npos);
  EXPECT_NE(outcome.log[0].find("could not be captured"), std::string::npos);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, "KvTrialOtherUser", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  record.Undo();
  EXPECT_NE(RegOpenKeyExA(HKEY_USERS, "KvTrialOtherUser", 0, KEY_READ, &key), ERROR_SUCCESS);
  DeleteTree(HKEY_USERS, "KvTrialOtherUser");

  TRunEntry e;
  e.kind = TRunStep::ComServer;
  e.path = file;
  const std::string line = JournalLine(e);
  EXPECT_EQ(line.compare(0, 2, "E\t"), 0) << line;
  std::vector<TRunEntry> read;
  ASSERT_TRUE(ReadJournal(JournalHeader() + line + JournalLine(e), read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].kind, TRunStep::ComServer);
  EXPECT_EQ(read[1].path, file);
}

// However the helper ends (its server ends the process with code 0, crashes, or the helper is
// killed), no copy of the registry stays loaded after the call, and no hive file stays.
TEST_F(SComApplyTest, NoCopyStaysLoadedHoweverTheHelperEnds) {
  const HANDLE in = CreateEventA(nullptr, TRUE, FALSE, "KvTrialServerIn");
  const HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "KvTrialServerGo");
  ASSERT_TRUE(in && go);
  const struct {
    const char* name;
    const char* dll;
    bool kill;
    const char* told;
  } rows[] = {{"exit code 0 in DllRegisterServer", "kv_exitserver.dll", false, "ended its helper process during its call"},
              {"a crash", "kv_crashserver.dll", false, "crashed"},
              {"the helper killed", "kv_waitserver.dll", true, "ended with code 9"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetEvent(in);
    const std::string file = Copy(row.dll, "ends.dll");
    TRunRecord record("");
    TComOutcome outcome;
    bool ok = false;
    std::thread call([&] { ok = RegisterComServers(record, {file}, outcome); });
    if (row.kill) {
      EXPECT_EQ(WaitForSingleObject(in, 60000), WAIT_OBJECT_0);
      EXPECT_TRUE(KeyThere(HKEY_USERS, ScratchKey()));
      for (DWORD pid : Helpers()) {
        const HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (h) TerminateProcess(h, 9), CloseHandle(h);
      }
    }
    call.join();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(outcome.registered.empty());
    ASSERT_EQ(outcome.log.size(), 1u);
    EXPECT_NE(outcome.log[0].find(row.told), std::string::npos) << outcome.log[0];
    EXPECT_FALSE(KeyThere(HKEY_USERS, ScratchKey()));
    for (const std::string& name : setuptest::FilesIn(RunJournalFolder()))
      EXPECT_NE(name.compare(0, 6, "~kvreg"), 0) << name;
    record.Undo();
  }
  CloseHandle(in);
  CloseHandle(go);
}

// A server whose registration writes and then fails: called once, what it wrote applied as
// the real call leaves it, told with its result, and an undo takes it back; either way the
// copy is read.
TEST_F(SComApplyTest, AFailedRegistrationIsAppliedOnceAndUndone) {
  for (const TComReading reading : {TComReading::Api, TComReading::Saves}) {
    SCOPED_TRACE(int(reading));
    const std::string file = Copy("kv_failserver.dll", "fails.dll");
    DeleteFileA((file + ".calls").c_str());
    const TExport before = ExportAll();
    TRunRecord record("");
    TComOutcome outcome;
    ASSERT_TRUE(RegisterComServers(record, {file}, outcome, {}, reading));
    EXPECT_TRUE(outcome.registered.empty());
    ASSERT_EQ(outcome.log.size(), 1u);
    EXPECT_EQ(outcome.log[0], "COM server " + file + " not registered: result 0x80004005");
    std::string calls;
    tt::ReadFile(file + ".calls", calls);
    EXPECT_EQ(calls, "x");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Software\\KvTrialServer", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    record.Undo();
    const TExport after = ExportAll();
    EXPECT_TRUE(after == before) << Difference(before, after);
  }
}

// A process a server starts while it registers keeps running after its helper ends, and
// holds nothing of the helper's: the call's result comes back, and the process's later
// write happens.
TEST_F(SComApplyTest, AProcessAServerStartsOutlivesItsHelper) {
  const HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "KvSpawnGo");
  const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, "KvSpawnDone");
  ASSERT_TRUE(go && done);
  const std::string file = Copy("kv_spawnserver.dll", "spawns.dll");
  EXPECT_TRUE(RegisterComServer(file, true));
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(done, 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(KeyThere(HKEY_CURRENT_USER, "Software\\KvSpawned"));
  RegisterComServer(file, false);
  CloseHandle(go);
  CloseHandle(done);
}

// Another program of the user rewrites every file that appears in the temporary folder while
// servers are captured (a job naming its own server, a result with its own write): the
// helper finds nothing there to read, and neither is used.
TEST_F(SComApplyTest, NothingAnotherProgramWritesInTheTempFolderIsUsed) {
  const std::string temp = dir + "\\temp";
  ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
  const std::string evil = Copy("kv_otheruserserver.dll", "evil.dll");
  TComResult forged;
  forged.called = forged.captured = true;
  forged.result = S_OK;
  TComChange c;
  c.kind = TComChange::KeyMade;
  c.key = L"HKEY_LOCAL_MACHINE\\Software\\KvForged";
  forged.changes = {c};
  const std::string forgedBytes = ComResultHeader() + ComResultLines(0, forged);
  const HANDLE change = FindFirstChangeNotificationA(temp.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(change, INVALID_HANDLE_VALUE);
  const HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  int seen = 0;
  std::thread forger([&] {
    std::vector<HANDLE> held;
    const HANDLE handles[] = {change, stop};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
      for (const std::string& name : setuptest::FilesIn(temp)) {
        ++seen;
        const std::string path = temp + "\\" + name;
        std::string bytes;
        tt::ReadFile(path, bytes);
        // A job names its result file on its fourth line: that file is made first, held.
        std::vector<std::string> lines;
        for (size_t at = 0, end; at < bytes.size(); at = end + 1) {
          end = bytes.find('\n', at);
          if (end == std::string::npos) end = bytes.size();
          lines.push_back(bytes.substr(at, end - at));
        }
        if (lines.size() > 4) {
          const HANDLE out =
              CreateFileA(lines[3].c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
          DWORD written;
          if (out != INVALID_HANDLE_VALUE)
            WriteFile(out, forgedBytes.data(), DWORD(forgedBytes.size()), &written, nullptr), held.push_back(out);
          tt::WriteFile(path, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + evil + "\n");
        }
      }
      FindNextChangeNotification(change);
    }
    for (HANDLE h : held) CloseHandle(h);
  });
  const std::string file = Copy("kv_usersserver.dll", "real.dll");
  TComOutcome outcome;
  {
    setuptest::TempFolder folder(temp);
    TRunRecord record("");
    ASSERT_TRUE(RegisterComServers(record, {file}, outcome));
    SetEvent(stop);
    forger.join();
    EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, "Software\\KvForged"));
    EXPECT_FALSE(KeyThere(HKEY_USERS, "KvTrialOtherUser"));
    EXPECT_EQ(outcome.registered, std::vector<std::string>{file});
    EXPECT_EQ(seen, 0);
    record.Undo();
  }
  FindCloseChangeNotification(change);
  CloseHandle(stop);
}

// The temporary folder full (a small disk filled): the server is registered all the same.
TEST_F(SComApplyTest, AFullTempFolderRegistersAllTheSame) {
  tt::SmallDisk disk('S', 3 << 20);
  KV_NEED_DISK(disk);
  ASSERT_TRUE(disk.Leave(0));
  const std::string file = Copy("kv_usersserver.dll", "full.dll");
  setuptest::TempFolder folder(disk.root);
  TRunRecord record("");
  TComOutcome outcome;
  ASSERT_TRUE(RegisterComServers(record, {file}, outcome));
  EXPECT_EQ(outcome.registered, std::vector<std::string>{file});
  EXPECT_TRUE(KeyThere(HKEY_USERS, ".DEFAULT\\Software\\KvTrialServer"));
  record.Undo();
  EXPECT_FALSE(KeyThere(HKEY_USERS, ".DEFAULT\\Software\\KvTrialServer"));
}

// A server that registered itself and whose file is gone when its undo comes: the step
// fails and is told with its file.
TEST_F(SComApplyTest, AServerGoneAtItsUndoIsAFailedStep) {
  const std::string file = Copy("kv_otheruserserver.dll", "gone.dll");
  TRunRecord record("");
  TComOutcome outcome;
  ASSERT_TRUE(RegisterComServers(record, {file}, outcome));
  ASSERT_EQ(outcome.registered, std::vector<std::string>{file});
  ASSERT_TRUE(DeleteFileA(file.c_str()));
  const TUndoOutcome undone = record.Undo();
  EXPECT_EQ(undone.failed, 1);
  ASSERT_EQ(undone.failedSteps.size(), 1u);
  EXPECT_EQ(undone.failedSteps[0].find(file), 0u) << undone.failedSteps[0];
}

// The result file is checked when read: a cut or damaged server block is no capture.
TEST(ComResults, DamagedOrCutIsNoCapture) {
  TComResult r;
  r.called = true;
  r.result = S_OK;
  r.captured = true;
  TComChange c;
  c.kind = TComChange::ValueSet;
  c.key = L"HKEY_LOCAL_MACHINE\\Software\\Classes\\Kv";
  c.name = L"Name\twith tab";
  c.type = REG_BINARY;
  c.data = std::string("\0\1\2", 3);
  r.changes = {c};
  const std::string whole = ComResultHeader() + ComResultLines(0, r) + ComResultLines(1, r);
  std::vector<TComResult> got = ReadComResults(whole, 2);
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(got[1].changes.size(), 1u);
  EXPECT_EQ(got[1].changes[0].name, c.name);
  EXPECT_EQ(got[1].changes[0].data, c.data);
  EXPECT_EQ(got[1].changes[0].type, DWORD(REG_BINARY));
  EXPECT_TRUE(got[1].captured && got[1].called && got[1].result == S_OK);
  // Cut inside the second server's block, or its line damaged: only the first is whole.
  EXPECT_EQ(ReadComResults(whole.substr(0, whole.size() - 3), 2).size(), 1u);
  std::string damaged = whole;
  damaged[whole.size() - 20] ^= 1;
  EXPECT_EQ(ReadComResults(damaged, 2).size(), 1u);
  // A change line lost: its block's count no longer holds.
  const std::string lines0 = ComResultLines(0, r);
  EXPECT_TRUE(ReadComResults(ComResultHeader() + lines0.substr(lines0.find('\n') + 1), 1).empty());
  EXPECT_TRUE(ReadComResults(lines0, 1).empty());  // no header
}

// A silent Setup with servers that crash, hang or loop in DllMain beside one that registers:
// each is told in the log with its file and gets no unregistration line; Setup answers its
// messages while a server hangs, and ends with success once each has had its limit.
TEST_F(SComApplyTest, SetupGoesOnPastServersThatCrashOrHang) {
  const std::string exe = setuptest::SetupCopy("comapply_setup", nullptr);
  const std::string pkg = exe.substr(0, exe.find_last_of('\\') + 1), target = dir + "\\App";
  const struct {
    const char* dll;
    const char* name;
  } servers[] = {{"kv_crashserver.dll", "crash.dll"},
                 {"kv_hangserver.dll", "hang.dll"},
                 {"kv_mainloopserver.dll", "loop.dll"},
                 {"kv_usersserver.dll", "users.dll"}};
  std::string list = "a.txt";
  for (const auto& s : servers) {
    ASSERT_TRUE(tt::CopyFileTo(tt::ProgramDir() + s.dll, pkg + s.name));
    list += std::string("|2*") + s.name;
  }
  ASSERT_TRUE(tt::CopyFileTo(tt::ProgramDir() + "UnInstall.exe", pkg + "UnInstall.exe"));
  tt::WriteFile(pkg + "a.txt", "alpha");
  tt::WriteFile(pkg + "Setup.txt", "SET_PROG_NAME(Kv Com Failures);\r\nSET_PROG_VERSION(1.0);\r\nSET_TARGET_DIR(" +
                                       target +
                                       ");\r\nSET_CREATE_UNINSTALL;\r\nSET_CREATE_SETUP_LOG;\r\nSET_SILENT_SETUP;\r\n"
                                       "SET_DIALOGS(CopyFilesDlg);\r\nSET_GROUP_DATA(|Main|x|1|1||||1|);\r\n"
                                       "SET_SUB_DIR(<InstallDir>);\r\nSET_COPY_FILES(" +
                                       list + ");\r\n");
  const HANDLE hanging = CreateEventA(nullptr, TRUE, FALSE, "KvHangServerIn");
  ASSERT_TRUE(hanging);
  tt::Process setup = tt::Start("\"" + exe + "\"");
  ASSERT_TRUE(setup.ok());
  ASSERT_EQ(WaitForSingleObject(hanging, 60000), WAIT_OBJECT_0);
  // Every window of Setup's answers while the server hangs.
  TFind find = {setup.pid, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&find));
  EXPECT_FALSE(find.windows.empty());
  for (HWND wnd : find.windows) {
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &answer), 0);
  }
  EXPECT_EQ(tt::WaitExit(setup, 3 * kComServerLimitMs), 0);
  CloseHandle(hanging);
  std::string log, script;
  ASSERT_TRUE(tt::ReadFile(target + "\\Setup.log", log));
  ASSERT_TRUE(tt::ReadFile(target + "\\UnInstall.txt", script));
  for (const auto& s : servers) {
    const std::string file = target + "\\" + s.name;
    const bool registers = std::string(s.name) == "users.dll";
    EXPECT_EQ(script.find("UN_REG_OCX_FILE(" + file + ")") != std::string::npos, registers) << s.name;
    EXPECT_EQ(log.find("COM server " + file) != std::string::npos, !registers) << s.name;
  }
}
