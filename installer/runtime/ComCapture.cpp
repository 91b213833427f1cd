#include "ComCapture.h"

#include <ole2.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <set>

#include "Common.h"
#include "Files.h"
#include "RecordLines.h"
#include "RegRestore.h"
#include "Utils.h"

namespace {

const char kSwitch[] = "/kvcomhelper";

// ---- calling an export in this process ----

typedef HRESULT(STDAPICALLTYPE* TRegProc)();

// Loads the server and calls its export `name` between `before` and `after`. False when
// there was no export to call.
template <typename TBefore, typename TAfter>
bool CallExport(const std::string& path, const char* name, HRESULT& result, TBefore before, TAfter after) {
  // Only a successful initialisation (S_OK or S_FALSE) is paired with an uninitialisation.
  const HRESULT init = OleInitialize(nullptr);
  if (init != S_OK && init != S_FALSE) return false;
  bool called = false;
  if (HMODULE lib = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
    auto proc = reinterpret_cast<TRegProc>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
    if (proc && before()) {
      result = proc();
      after();
      called = true;
    }
    FreeLibrary(lib);
  }
  OleUninitialize();
  return called;
}

bool EnablePrivileges() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  bool all = true;
  for (const char* name : {SE_BACKUP_NAME, SE_RESTORE_NAME}) {
    TOKEN_PRIVILEGES tp = {};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    SetLastError(ERROR_SUCCESS);
    if (!LookupPrivilegeValueA(nullptr, name, &tp.Privileges[0].Luid) ||
        !AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr) || GetLastError() != ERROR_SUCCESS)
      all = false;
  }
  CloseHandle(token);
  return all;
}

std::wstring ScratchName(DWORD pid) { return L"~kvreg" + std::to_wstring(pid); }

// The hives of a copy, loaded below the scratch key: a name there, the real key it copies,
// and the root name its changes are given under.
struct THiveSpec {
  const wchar_t* name;
  HKEY root;
  const wchar_t* sub;
  const wchar_t* rootName;
};
const THiveSpec kHives[] = {{L"M", HKEY_LOCAL_MACHINE, nullptr, L"HKEY_LOCAL_MACHINE"},
                            {L"U", HKEY_CURRENT_USER, nullptr, L"HKEY_CURRENT_USER"},
                            {L"Users\\.DEFAULT", HKEY_USERS, L".DEFAULT", L"HKEY_USERS\\.DEFAULT"}};
const size_t kHiveCount = sizeof kHives / sizeof kHives[0];

// Where a copy's hive files go: the runs' own folder, which only administrators write (a
// user's temporary folder is open to the user's other programs).
std::string HiveFiles(DWORD pid) { return RunJournalFolder() + "\\~kvreg" + std::to_string(pid); }

void RemoveScratch(DWORD pid) {
  const std::wstring base = ScratchName(pid);
  HKEY h;
  if (RegOpenKeyExW(HKEY_USERS, base.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  RegCloseKey(h);
  for (const THiveSpec& hive : kHives) RegUnLoadKeyW(HKEY_USERS, (base + L"\\" + hive.name).c_str());
  DeleteRegTree(HKEY_USERS, base);
  // The hive files, free once unloaded, and the logs a load may have made beside them.
  const std::string files = HiveFiles(pid);
  for (const char* name : {"a", "b", "c", "now"})
    for (const char* more : {"", ".LOG", ".LOG1", ".LOG2"}) DeleteFileA((files + name + ".hiv" + more).c_str());
}

// ---- a saved hive as text (the registry's own save format here), by key ----

// The keys of a saved hive: lower-case path below its root -> (path, value lines). Keys that
// hold only subkeys have no section of their own.
struct TSection {
  std::wstring path;
  std::string body;
};
typedef std::map<std::wstring, TSection> THiveText;

// Decodes an escaped string of the save format from `at` up to the unescaped `end`.
bool Unescape(const std::string& text, size_t& at, char end, std::wstring& out) {
  out.clear();
  while (at < text.size()) {
    const char c = text[at++];
    if (c == end) return true;
    if (c != '\\') {
      out.push_back(wchar_t(static_cast<unsigned char>(c)));
      continue;
    }
    if (at >= text.size()) return false;
    const char e = text[at++];
    static const char kEscapes[] = "abtnvfre";
    static const wchar_t kCodes[] = {7, 8, 9, 10, 11, 12, 13, 27};
    const char* found = e ? std::strchr(kEscapes, e) : nullptr;
    if (found) {
      out.push_back(kCodes[found - kEscapes]);
    } else if (e == 'x') {
      unsigned v = 0;
      int n = 0;
      for (; n < 4 && at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++n, ++at)
        v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(text[at])) ? text[at] - '0'
                                                                                 : (text[at] | 0x20) - 'a' + 10);
      if (!n) return false;
      out.push_back(wchar_t(v));
    } else if (e >= '0' && e <= '7') {
      unsigned v = unsigned(e - '0');
      for (int n = 1; n < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7'; ++n, ++at)
        v = v * 8 + unsigned(text[at] - '0');
      out.push_back(wchar_t(v));
    } else {
      out.push_back(wchar_t(static_cast<unsigned char>(e)));
    }
  }
  return false;
}

bool ParseHive(const std::string& text, THiveText& hive) {
  hive.clear();
  if (text.compare(0, 23, "WINE REGISTRY Version 2") != 0) return false;
  TSection* section = nullptr;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text[at] == '[') {
      size_t p = at + 1;
      std::wstring path;
      if (!Unescape(text, p, ']', path)) return false;
      TSection& s = hive[LowerWide(path)];
      s.path = path;
      s.body.clear();
      section = &s;
    } else if (section && at < end && text[at] != '#') {
      section->body.append(text, at, end - at + 1);
    }
    at = end + 1;
  }
  return true;
}

bool ExistsIn(const THiveText& hive, const std::wstring& lower) {
  if (lower.empty() || hive.count(lower)) return true;
  const std::wstring below = lower + L"\\";
  const auto next = hive.lower_bound(below);
  return next != hive.end() && next->first.compare(0, below.size(), below) == 0;
}

// The values of a section's lines: lower-case name -> (name, its text).
std::map<std::wstring, std::pair<std::wstring, std::string>> ValuesOf(const std::string& body) {
  std::map<std::wstring, std::pair<std::wstring, std::string>> values;
  size_t at = 0;
  while (at < body.size()) {
    // A value's text runs on over lines that end in a backslash.
    size_t end = at;
    for (;;) {
      end = body.find('\n', end);
      if (end == std::string::npos) {
        end = body.size();
        break;
      }
      size_t last = end;
      while (last > at && body[last - 1] == '\r') --last;
      if (last > at && body[last - 1] == '\\') {
        ++end;
        continue;
      }
      break;
    }
    const std::string line = body.substr(at, end - at);
    at = end + 1;
    std::wstring name;
    size_t p = 0;
    if (line.empty()) continue;
    if (line[0] == '@') {
      p = 1;
    } else if (line[0] == '"') {
      p = 1;
      if (!Unescape(line, p, '"', name)) continue;
    } else {
      continue;
    }
    values[LowerWide(name)] = {name, line.substr(p)};
  }
  return values;
}

std::wstring Parent(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool ReadValue(HKEY key, const std::wstring& name, DWORD& type, std::string& data) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  data.assign(size, '\0');
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, size ? reinterpret_cast<BYTE*>(&data[0]) : nullptr, &size) !=
      ERROR_SUCCESS)
    return false;
  data.resize(size);
  return true;
}

// Adds the changes from `before` to `after` of the hive loaded at `copy`, given under
// `rootName`. False when one cannot be given (a value on the root itself, a value that
// cannot be read).
bool Diff(const THiveText& before, const THiveText& after, HKEY copy, const std::wstring& rootName,
          std::vector<TComChange>& changes) {
  auto full = [&rootName](const std::wstring& path) { return rootName + L"\\" + path; };
  bool whole = true;
  // Keys taken away, each at the highest key gone.
  std::set<std::wstring> gone;
  for (const auto& b : before) {
    if (after.count(b.first)) continue;
    if (b.first.empty()) return false;
    if (ExistsIn(after, b.first)) {
      for (const auto& v : ValuesOf(b.second.body)) {
        TComChange c;
        c.kind = TComChange::ValueGone;
        c.key = full(b.second.path);
        c.name = v.second.first;
        changes.push_back(c);
      }
      continue;
    }
    std::wstring top = b.second.path;
    while (!Parent(top).empty() && !ExistsIn(after, LowerWide(Parent(top)))) top = Parent(top);
    gone.insert(LowerWide(top) + L"\\");
  }
  std::wstring last;
  for (const std::wstring& g : gone) {
    if (!last.empty() && g.compare(0, last.size(), last) == 0) continue;
    last = g;
    TComChange c;
    c.kind = TComChange::KeyGone;
    // The key's own spelling: from a section at or below it.
    const auto at = before.lower_bound(g.substr(0, g.size() - 1));
    c.key = full(at->second.path.substr(0, g.size() - 1));
    changes.push_back(c);
  }
  for (const auto& a : after) {
    const auto b = before.find(a.first);
    if (b != before.end() && b->second.body == a.second.body) continue;
    if (a.first.empty()) return false;
    HKEY key;
    if (RegOpenKeyExW(copy, a.second.path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const auto now = ValuesOf(a.second.body);
    const auto was = b == before.end() ? decltype(now)() : ValuesOf(b->second.body);
    if (b == before.end() && !ExistsIn(before, a.first)) {
      TComChange c;
      c.kind = TComChange::KeyMade;
      c.key = full(a.second.path);
      changes.push_back(c);
    }
    for (const auto& v : now) {
      const auto w = was.find(v.first);
      if (w != was.end() && w->second.second == v.second.second) continue;
      TComChange c;
      c.kind = TComChange::ValueSet;
      c.key = full(a.second.path);
      c.name = v.second.first;
      if (!ReadValue(key, c.name, c.type, c.data)) whole = false;
      changes.push_back(c);
    }
    for (const auto& w : was) {
      if (now.count(w.first)) continue;
      TComChange c;
      c.kind = TComChange::ValueGone;
      c.key = full(a.second.path);
      c.name = w.second.first;
      changes.push_back(c);
    }
    RegCloseKey(key);
  }
  return whole;
}

bool SaveHive(HKEY key, const std::string& file, THiveText& text) {
  DeleteFileA(file.c_str());
  const bool saved = RegSaveKeyA(key, file.c_str(), nullptr) == ERROR_SUCCESS && ParseHive(LoadFileToString(file), text);
  DeleteFileA(file.c_str());
  return saved;
}

// ---- the helper's copy of the registry ----

struct TCopy {
  DWORD pid = 0;  // of the program the helper serves: the scratch key is named by it
  std::string tempBase;
  HKEY base = nullptr;
  HKEY hives[kHiveCount] = {};
  THiveText texts[kHiveCount];
  HANDLE changed[kHiveCount] = {};
  HKEY users = nullptr, classes = nullptr, config = nullptr, dyn = nullptr;
  bool overridden = false;
};
TCopy* g_copy = nullptr;  // for the crash filter

void Override(TCopy& copy, bool on) {
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, on ? copy.hives[0] : nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, on ? copy.hives[1] : nullptr);
  RegOverridePredefKey(HKEY_USERS, on ? copy.users : nullptr);
  RegOverridePredefKey(HKEY_CLASSES_ROOT, on ? copy.classes : nullptr);
  RegOverridePredefKey(HKEY_CURRENT_CONFIG, on ? copy.config : nullptr);
  RegOverridePredefKey(HKEY_DYN_DATA, on ? copy.dyn : nullptr);
  copy.overridden = on;
}

void CloseCopy(TCopy& copy) {
  if (copy.overridden) Override(copy, false);
  for (HKEY* k : {&copy.users, &copy.classes, &copy.config, &copy.dyn, &copy.base})
    if (*k) RegCloseKey(*k), *k = nullptr;
  for (size_t i = 0; i < kHiveCount; ++i) {
    if (copy.hives[i]) RegCloseKey(copy.hives[i]), copy.hives[i] = nullptr;
    if (copy.changed[i]) CloseHandle(copy.changed[i]), copy.changed[i] = nullptr;
  }
  RemoveScratch(copy.pid);
}

// Takes the symbolic links out of a saved hive: loaded, a link would point into the real
// registry (its target is a full path), and what went through it (a server's write, the
// copy's deletion) would land there.
bool WithoutLinks(const std::string& file) {
  const std::string text = LoadFileToString(file);
  std::string out;
  out.reserve(text.size());
  size_t section = std::string::npos;  // where the current key's section began in `out`
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text[at] == '[') section = out.size();
    if (text.compare(at, 5, "#link") == 0 && section != std::string::npos) {
      // The rest of the link's section goes with it.
      out.resize(section);
      size_t next = end;
      while (next < text.size() && text[next] != '[') {
        const size_t eol = text.find('\n', next);
        next = eol == std::string::npos ? text.size() : eol + 1;
      }
      at = next;
      section = std::string::npos;
      continue;
    }
    out.append(text, at, end - at);
    at = end;
  }
  if (out.size() == text.size()) return true;
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, out.data(), DWORD(out.size()), &written, nullptr) && written == out.size();
  CloseHandle(h);
  return ok;
}

// Whether the copy holds a key of the save with as many values.
bool Holds(HKEY copy, const TSection& section) {
  HKEY key;
  if (RegOpenKeyExW(copy, section.path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD values = 0;
  const bool same = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                     nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                    values == ValuesOf(section.body).size();
  RegCloseKey(key);
  return same;
}

// Copies the real registry below the scratch key: each hive saved whole and loaded there,
// then checked against the real key.
bool MakeCopy(TCopy& copy, std::string& why) {
  const std::wstring base = ScratchName(copy.pid);
  RemoveScratch(copy.pid);
  why = "no privilege to save and load keys";
  if (!EnablePrivileges()) return false;
  why = "no scratch key";
  if (RegCreateKeyExW(HKEY_USERS, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy.base, nullptr) !=
          ERROR_SUCCESS ||
      RegCreateKeyExW(copy.base, L"Users", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy.users, nullptr) !=
          ERROR_SUCCESS ||
      RegCreateKeyExW(copy.base, L"Dyn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy.dyn, nullptr) != ERROR_SUCCESS)
    return false;
  for (size_t i = 0; i < kHiveCount; ++i) {
    HKEY real = kHives[i].root;
    why = "no copy of " + NarrowText(kHives[i].rootName);
    if (kHives[i].sub && RegOpenKeyExW(kHives[i].root, kHives[i].sub, 0, KEY_READ, &real) != ERROR_SUCCESS)
      return false;
    const std::string file = copy.tempBase + char('a' + i) + ".hiv";
    DeleteFileA(file.c_str());
    bool made =
        RegSaveKeyA(real, file.c_str(), nullptr) == ERROR_SUCCESS && WithoutLinks(file) &&
        ParseHive(LoadFileToString(file), copy.texts[i]) &&
        RegLoadKeyW(HKEY_USERS, (base + L"\\" + kHives[i].name).c_str(), WideText(file).c_str()) == ERROR_SUCCESS &&
        RegOpenKeyExW(copy.base, kHives[i].name, 0, KEY_ALL_ACCESS, &copy.hives[i]) == ERROR_SUCCESS;
    // A load that did nothing: the copy must hold the keys and values saved, checked at
    // the first and the last key of the save.
    if (made)
      made = !copy.texts[i].empty() && Holds(copy.hives[i], copy.texts[i].begin()->second) &&
             Holds(copy.hives[i], copy.texts[i].rbegin()->second);
    DeleteFileA(file.c_str());
    if (real != kHives[i].root) RegCloseKey(real);
    if (!made) return false;
    copy.changed[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  why = "no classes key in the copy";
  if (RegOpenKeyExW(copy.hives[0], L"Software\\Classes", 0, KEY_ALL_ACCESS, &copy.classes) != ERROR_SUCCESS)
    return false;
  if (RegCreateKeyExW(copy.hives[0], L"System\\CurrentControlSet\\Hardware Profiles\\Current", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &copy.config, nullptr) != ERROR_SUCCESS)
    return false;
  return true;
}

// Whether a key of the copy that is no hive holds anything beyond `keys` subkeys.
bool HoldsMore(HKEY key, DWORD keys) {
  DWORD subkeys = 0, values = 0;
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                          nullptr, nullptr) != ERROR_SUCCESS ||
         subkeys != keys || values != 0;
}

// Captures one registration against the copy: what it changed in each hive since the last.
void Capture(TCopy& copy, const std::string& file, TComResult& result) {
  for (size_t i = 0; i < kHiveCount; ++i) {
    ResetEvent(copy.changed[i]);
    if (RegNotifyChangeKeyValue(copy.hives[i], TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                copy.changed[i], TRUE) != ERROR_SUCCESS)
      SetEvent(copy.changed[i]);
  }
  result.called = CallExport(
      file, "DllRegisterServer", result.result,
      [&copy] {
        Override(copy, true);
        return true;
      },
      [&copy] { Override(copy, false); });
  bool whole = !HoldsMore(copy.users, 1) && !HoldsMore(copy.dyn, 0);
  for (size_t i = 0; whole && i < kHiveCount; ++i) {
    if (WaitForSingleObject(copy.changed[i], 0) != WAIT_OBJECT_0) continue;
    THiveText now;
    whole = SaveHive(copy.hives[i], copy.tempBase + "now.hiv", now) &&
            Diff(copy.texts[i], now, copy.hives[i], kHives[i].rootName, result.changes);
    copy.texts[i].swap(now);
  }
  result.captured = result.called && whole;
  if (!result.captured) result.changes.clear();
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS*) {
  if (g_copy) CloseCopy(*g_copy);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Everything up to the writer's end.
std::string ReadToEnd(HANDLE pipe) {
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
  return out;
}

// The job, read from the pipe Setup gave: the call, the pid the scratch key is named by,
// then the servers. The results go to `out` as each server ends; `step` is released as each
// begins.
int RunHelper(HANDLE in, HANDLE out, HANDLE step) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // A server that crashes ends the helper at once, its copy of the registry taken away.
  SetUnhandledExceptionFilter(CrashFilter);
  std::vector<std::string> lines;
  {
    const std::string job = ReadToEnd(in);
    CloseHandle(in);
    size_t at = 0;
    while (at < job.size()) {
      size_t end = job.find('\n', at);
      if (end == std::string::npos) end = job.size();
      lines.push_back(job.substr(at, end - at));
      at = end + 1;
    }
  }
  unsigned long call = 0, pid = 0;
  if (lines.size() < 3 || !ReadNumber(lines[0], call) || call > 2 || !ReadNumber(lines[1], pid)) return 2;
  const std::string header = ComResultHeader();
  if (!WriteWhole(out, header.data(), uint32_t(header.size()))) return 2;
  TCopy copy;
  copy.pid = pid;
  copy.tempBase = HiveFiles(pid);
  CreateDirectoryA(RunJournalFolder().c_str(), nullptr);
  bool copied = false;
  std::string why;
  for (size_t i = 2; i < lines.size(); ++i) {
    ReleaseSemaphore(step, 1, nullptr);
    TComResult result;
    if (call == unsigned(TComCall::Capture)) {
      if (!g_copy) {
        g_copy = &copy;
        copied = MakeCopy(copy, why);
      }
      if (copied)
        Capture(copy, lines[i], result);
      else
        result.failure = "no copy of the registry could be made: " + why;
    } else {
      const char* name = call == unsigned(TComCall::Register) ? "DllRegisterServer" : "DllUnregisterServer";
      result.called = CallExport(
          lines[i], name, result.result, [] { return true; }, [] {});
    }
    const std::string text = ComResultLines(i - 2, result);
    if (!WriteWhole(out, text.data(), uint32_t(text.size()))) break;
  }
  if (g_copy) CloseCopy(copy);
  g_copy = nullptr;
  CloseHandle(out);
  return 0;
}

std::string g_helper;

std::string HelperProgram() {
  if (!g_helper.empty()) return g_helper;
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return n && n < MAX_PATH ? std::string(path, n) : std::string();
}

// One helper as Setup holds it: its process in a job of its own (ended with Setup), and the
// pipes of its job and results, which a thread of their own writes and reads.
struct TTalk {
  HANDLE jobWrite = nullptr, resultRead = nullptr;
  std::string job, result;
  LONG refs = 2;  // the thread and the caller: the last to let go frees it
};

void LetGo(TTalk* talk) {
  if (InterlockedDecrement(&talk->refs) != 0) return;
  if (talk->jobWrite) CloseHandle(talk->jobWrite);
  if (talk->resultRead) CloseHandle(talk->resultRead);
  delete talk;
}

DWORD WINAPI Talk(void* data) {
  TTalk* talk = static_cast<TTalk*>(data);
  WriteWhole(talk->jobWrite, talk->job.data(), uint32_t(talk->job.size()));
  CloseHandle(talk->jobWrite);
  talk->jobWrite = nullptr;
  // Ends when the helper's end goes: it ended, or was ended.
  talk->result = ReadToEnd(talk->resultRead);
  LetGo(talk);
  return 0;
}

struct THelper {
  HANDLE process = nullptr, job = nullptr, thread = nullptr;
  TTalk* talk = nullptr;
};

// Starts the helper on `job` with only what it inherits: the read end of its job's pipe,
// the write end of its results' and the semaphore. False with the system's reason.
bool StartHelper(const std::string& program, const std::string& job, HANDLE semaphore, THelper& h, DWORD& error) {
  HANDLE jobRead = nullptr, resultWrite = nullptr;
  TTalk* talk = new TTalk;
  talk->job = job;
  bool started = false;
  if (CreatePipe(&jobRead, &talk->jobWrite, nullptr, 0) && CreatePipe(&talk->resultRead, &resultWrite, nullptr, 0) &&
      SetHandleInformation(jobRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) &&
      SetHandleInformation(resultWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) &&
      SetHandleInformation(semaphore, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    std::string command = "\"" + program + "\" " + kSwitch + " " + std::to_string(uintptr_t(jobRead)) + " " +
                          std::to_string(uintptr_t(resultWrite)) + " " + std::to_string(uintptr_t(semaphore));
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    started = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                             &si, &pi);
    if (started) {
      h.process = pi.hProcess;
      // A helper left running when this process ends (killed) is ended with it.
      h.job = CreateJobObjectA(nullptr, nullptr);
      if (h.job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(h.job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
            !AssignProcessToJobObject(h.job, pi.hProcess))
          CloseHandle(h.job), h.job = nullptr;
      }
      h.thread = CreateThread(nullptr, 0, Talk, talk, 0, nullptr);
      if (h.thread) {
        h.talk = talk;
        ResumeThread(pi.hThread);
      } else {
        TerminateProcess(pi.hProcess, 4);
        started = false;
      }
      CloseHandle(pi.hThread);
    }
  }
  error = started ? 0 : GetLastError();
  if (semaphore) SetHandleInformation(semaphore, HANDLE_FLAG_INHERIT, 0);
  for (HANDLE end : {jobRead, resultWrite})
    if (end) CloseHandle(end);
  if (!started) {
    LetGo(talk);
    LetGo(talk);
    if (h.process) CloseHandle(h.process), h.process = nullptr;
    if (h.job) CloseHandle(h.job), h.job = nullptr;
  }
  return started;
}

// Ends a helper's job: a helper that outran its limit goes with every process it started;
// what a server started otherwise keeps running. The results it gave, as read.
std::string EndHelper(THelper& h, bool outran) {
  if (outran) {
    if (!h.job || !TerminateJobObject(h.job, 4)) TerminateProcess(h.process, 4);
    WaitForSingleObject(h.process, 5000);
  } else if (h.job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    SetInformationJobObject(h.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  std::string result;
  // The pipe ends with the helper; one a server's process still holds is no result.
  if (WaitForSingleObject(h.thread, 5000) == WAIT_OBJECT_0) result.swap(h.talk->result);
  LetGo(h.talk);
  for (HANDLE* handle : {&h.thread, &h.job, &h.process})
    if (*handle) CloseHandle(*handle), *handle = nullptr;
  return result;
}

// Waits for the helper with the thread's messages pumped: each server has its limit from
// when it begins; `begun` counts them. Returns false when a server outran it.
bool WaitForHelper(HANDLE process, HANDLE semaphore, size_t& begun) {
  DWORD began = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - began;
    if (spent >= kComServerLimitMs) return false;
    const HANDLE handles[] = {process, semaphore};
    const DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, kComServerLimitMs - spent, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    if (r == WAIT_OBJECT_0 + 1) {
      ++begun;
      began = GetTickCount();
    } else if (r == WAIT_OBJECT_0 + 2) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (r == WAIT_FAILED) {
      return false;
    }
  }
}

bool IsServerFile(const std::string& path) {
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : LowerCase(path.substr(dot));
  return ext == ".ocx" || ext == ".dll" || ext == ".ax";
}

}  // namespace

std::string ComScratchKey(DWORD pid) { return "HKEY_USERS\\" + NarrowText(ScratchName(pid)); }

void RemoveComScratch(DWORD pid) {
  EnablePrivileges();
  RemoveScratch(pid);
  // The folder of the hive files goes when nothing else is in it.
  RemoveDirectoryA(RunJournalFolder().c_str());
}

void RemoveLeftComScratch() {
  std::vector<DWORD> left;
  wchar_t name[256];
  for (DWORD i = 0, size = 256; RegEnumKeyExW(HKEY_USERS, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, size = 256) {
    wchar_t* end = nullptr;
    if (_wcsnicmp(name, L"~kvreg", 6) != 0 || !iswdigit(name[6])) continue;
    const unsigned long pid = wcstoul(name + 6, &end, 10);
    if (end && !*end) left.push_back(DWORD(pid));
  }
  for (DWORD pid : left) {
    // One of a process that runs is its own; this one has started no capture yet.
    if (pid != GetCurrentProcessId()) {
      const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
      const bool runs = process ? WaitForSingleObject(process, 0) == WAIT_TIMEOUT : GetLastError() == ERROR_ACCESS_DENIED;
      if (process) CloseHandle(process);
      if (runs) continue;
    }
    RemoveComScratch(pid);
  }
}

void SetComHelperProgram(const std::string& program) { g_helper = program; }

std::vector<TComResult> CallComServers(TComCall call, const std::vector<std::string>& files) {
  std::vector<TComResult> results(files.size());
  std::vector<size_t> todo;
  for (size_t i = 0; i < files.size(); ++i) {
    if (IsServerFile(files[i]))
      todo.push_back(i);
    else
      results[i].failure = "not a server file";
  }
  const std::string program = HelperProgram();
  const HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr);
  size_t next = 0;
  while (next < todo.size()) {
    std::string job = std::to_string(unsigned(call)) + "\n" + std::to_string(GetCurrentProcessId()) + "\n";
    for (size_t i = next; i < todo.size(); ++i) job += files[todo[i]] + "\n";
    THelper helper;
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (!semaphore || program.empty() || !StartHelper(program, job, semaphore, helper, error)) {
      const std::string why = "the helper process could not start: " + Trim(SystemErrorText(error));
      for (size_t i = next; i < todo.size(); ++i) {
        results[todo[i]].failure = why;
        results[todo[i]].helperFailed = true;
      }
      break;
    }
    size_t begun = 0;
    const bool ended = WaitForHelper(helper.process, semaphore, begun);
    DWORD code = 0;
    if (ended) GetExitCodeProcess(helper.process, &code);
    const std::string bytes = EndHelper(helper, !ended);
    while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) ++begun;
    // However it ended, no copy of the registry stays loaded after it.
    if (call == TComCall::Capture) RemoveComScratch(GetCurrentProcessId());
    const std::vector<TComResult> got = ReadComResults(bytes, todo.size() - next);
    for (const TComResult& r : got) results[todo[next++]] = r;
    const bool during = begun > got.size();  // the helper ended inside a server's call
    if (next < todo.size()) {
      char reason[96];
      if (!ended)
        std::snprintf(reason, sizeof reason, "did not end within %lu s",
                      static_cast<unsigned long>(kComServerLimitMs / 1000));
      else if (code != 0)
        std::snprintf(reason, sizeof reason, "crashed (its helper process ended with code %lu)",
                      static_cast<unsigned long>(code));
      else if (during)
        std::snprintf(reason, sizeof reason, "ended its helper process during its call");
      else
        std::snprintf(reason, sizeof reason, "its helper process gave no whole result");
      results[todo[next++]].failure = reason;
    }
  }
  if (semaphore) CloseHandle(semaphore);
  return results;
}

bool RunComHelperIfAsked(int& code) {
  // The switch right after the program's name.
  const char* at = GetCommandLineA();
  if (*at == '"') {
    at = std::strchr(at + 1, '"');
    if (!at) return false;
    ++at;
  } else {
    while (*at && *at != ' ') ++at;
  }
  while (*at == ' ') ++at;
  if (std::strncmp(at, kSwitch, sizeof kSwitch - 1) != 0 || (at[sizeof kSwitch - 1] != ' ' && at[sizeof kSwitch - 1]))
    return false;
  at += sizeof kSwitch - 1;
  // The handles it inherited: its job's pipe, its results' and the step semaphore. None goes
  // on to a process a server starts.
  HANDLE handles[3] = {};
  for (HANDLE& h : handles) {
    char* end = nullptr;
    h = reinterpret_cast<HANDLE>(uintptr_t(std::strtoul(at, &end, 10)));
    if (end == at || !h) {
      code = 2;
      return true;
    }
    at = end;
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  }
  code = RunHelper(handles[0], handles[1], handles[2]);
  return true;
}

std::string NarrowText(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring LowerWide(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(&text[0], DWORD(text.size()));
  return text;
}
