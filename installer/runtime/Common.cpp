/*
 * Wraps the Windows calls the rest of the program uses: registry path texts split into a root and
 * a subkey, folder and module paths, the Windows version read against one table, command-line and
 * switch parsing, registry and INI values, reboot, once-computed yes/no answers, a worker thread
 * that deletes itself, a wait that keeps pumping messages, program starts, and rights and runtime
 * checks. Each registry function goes through SplitRegPath, so a text without a known "HKEY_" root
 * lands below HKEY_CURRENT_USER. Program starts pass their text through SplitProgramText before
 * anything runs. Failures come back as an empty string, false or the caller's default, never as an
 * exception.
 */
#include "Common.h"

#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files.h"
#include "Process.h"
#include "RegOp.h"
#include "Utils.h"

namespace {

// One root name as SplitRegPath compares it, in upper case, with the handle it stands for.
struct RootName {
  const char* name;
  HKEY root;
};
const RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// GetVersionExA needs a zeroed record whose size field is set before the call.
bool GetVersionRecord(OSVERSIONINFOA& info) {
  info = OSVERSIONINFOA();
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExA(&info) != FALSE;
}

// Major and minor as "major.minor", e.g. 5 and 1 give "5.1"; the version table and IsWinXP compare
// against this text.
std::string VersionNumbers(const OSVERSIONINFOA& info) {
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
}

// A 256-character folder query run through SetTrailingBackslash.
std::string FolderOf(UINT (WINAPI* query)(LPSTR, UINT), bool backslash) {
  // The query returns the length without the terminator, or the size it needs when the buffer is
  // too small; both 0 and a too-long answer give an empty string.
  char buf[256];
  UINT n = query(buf, sizeof(buf));
  if (n == 0 || n >= sizeof(buf)) return std::string();
  return SetTrailingBackslash(std::string(buf, n), backslash);
}

// Adapts GetTempPathA, whose size comes first, to the buffer-then-size shape FolderOf calls.
UINT WINAPI TempPathQuery(LPSTR buf, UINT size) { return GetTempPathA(size, buf); }

// One cached yes/no answer: 255 until first asked.
bool Cached(unsigned char& slot, bool (*ask)()) {
  // The slot is asked once and then holds 1 or 0, so later calls never ask again.
  if (slot == 255) slot = ask() ? 1 : 0;
  return slot == 1;
}

// The value must fit in 19 characters and match the fixed text ignoring case; an unset or longer
// variable counts as no.
bool EnvHoldsDeveloperValue(const char* name) {
  char buf[20];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
  if (n == 0 || n >= sizeof(buf)) return false;
  return EqualTextNoCase(std::string(buf, n), "846");
}

// Called for the first resource found; returning FALSE ends the enumeration, so the one hit is
// enough.
BOOL CALLBACK FoundResource(HMODULE, LPCSTR, LPSTR, LONG_PTR found) {
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// True when the running module holds any resource of type 24; the enumeration's own result is not
// used, only the flag the callback sets.
bool AskManifest() {
  bool found = false;
  EnumResourceNamesA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(24), FoundResource,
                     reinterpret_cast<LONG_PTR>(&found));
  return found;
}

bool AskTheme() {
  // Asked only when the module has that resource and the system is version 5.1 on NT.
  if (!HasManifestResource() || !IsWinXP()) return false;
  // The library is loaded at run time and IsAppThemed looked up by name, so a system without it
  // simply gives false.
  HMODULE lib = LoadLibraryA("Uxtheme.dll");
  if (!lib) return false;
  typedef BOOL(WINAPI * IsAppThemedFn)();
  auto fn = reinterpret_cast<IsAppThemedFn>(reinterpret_cast<void*>(GetProcAddress(lib, "IsAppThemed")));
  bool themed = fn && fn();
  FreeLibrary(lib);
  return themed;
}

bool AskDeveloperMode() { return EnvHoldsDeveloperValue("DVR"); }
bool AskDeveloperAutoAccept() { return EnvHoldsDeveloperValue("DVX"); }

// The slots Cached fills, all starting at 255, meaning not yet asked.
unsigned char g_manifest = 255, g_theme = 255, g_developer = 255, g_autoAccept = 255;

std::string CurrentDirectory() {
  // The first call gives the size with its terminator; the second gives the length without it,
  // which the resize keeps.
  DWORD n = GetCurrentDirectoryA(0, nullptr);
  if (n == 0) return std::string();
  std::string dir(n, '\0');
  n = GetCurrentDirectoryA(n, &dir[0]);
  dir.resize(n);
  return dir;
}

// The file a program text names: the text itself, or with ".exe" added as the system adds
// it; a bare name counts when the system finds it along its search path. Empty when none.
std::string ProgramFileOf(const std::string& text) {
  // Tries the text as it is, then with ".exe"; only a name without a folder, drive or slash is
  // looked for along the search path, and then the bare text, not the path found, is returned.
  if (text.empty()) return std::string();
  if (FileExists(text)) return text;
  if (FileExists(text + ".exe")) return text + ".exe";
  if (text.find_first_of("\\/:") != std::string::npos) return std::string();
  char found[MAX_PATH];
  const DWORD n = SearchPathA(nullptr, text.c_str(), ".exe", MAX_PATH, found, nullptr);
  return n > 0 && n < MAX_PATH ? text : std::string();
}

// The program of a command text and the parameters after it: a quoted path; else the
// longest part before a blank (or the whole text) that names a program file, so that a
// shorter name planted along a path with blanks is never taken; a blank within an existing
// folder's name is never a cut. False when the text holds blanks and no part of it names a
// file: cut anywhere, it could start another program.
bool SplitProgramText(const std::string& text, std::string& program, std::string& args) {
  // Blanks around the whole text never count as part of the program.
  const std::string t = Trim(text);
  program = t;
  args.clear();
  if (!t.empty() && t.front() == '"') {
    const size_t close = t.find('"', 1);
    // A quote never closed takes all the rest as the program, with no parameters.
    program = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos) args = Trim(t.substr(close + 1));
    return true;
  }
  // Tries cuts from the right: the whole text first, then each blank, so the longest naming text
  // wins. Example "C:\Program Files\App\app.exe /s": the whole text names no file; the cut before
  // "/s" gives app.exe with "/s"; the cut inside "Program Files" is never reached.
  for (size_t cut = t.size(); cut != std::string::npos && cut > 0; cut = t.rfind(' ', cut - 1)) {
    if (t[cut - 1] == ' ') continue;  // the blanks of one gap are one cut
    // A blank inside the name of an existing folder is no cut ("C:\Program Files\...").
    const size_t slash = t.find_first_of("\\/", cut);
    // With the example above, the cut after "Program" finds the backslash after "Files", and
    // "C:\Program Files" exists, so that cut is skipped.
    if (slash != std::string::npos && DirectoryExists(t.substr(0, slash))) continue;
    const std::string file = ProgramFileOf(t.substr(0, cut));
    if (file.empty()) continue;
    program = file;
    args = Trim(t.substr(cut));
    return true;
  }
  // A text with no blank is taken whole as the program even when no file was found for it.
  return t.find(' ') == std::string::npos;
}

}  // namespace

// ---- registry path text

void SplitRegPath(const std::string& path, HKEY& root, std::string& key) {
  // Falls back to HKEY_CURRENT_USER with the whole text as the key when the text has no backslash
  // or does not start with "HKEY_"; an "HKEY_" name not in the table keeps that root but still
  // loses its first part. Example: "hkey_local_machine\Software\X" gives HKEY_LOCAL_MACHINE and
  // "Software\X".
  const std::string t = Trim(path);
  root = HKEY_CURRENT_USER;
  key = t;
  const size_t slash = t.find('\\');
  if (slash == std::string::npos || UpperCase(t.substr(0, 5)) != "HKEY_") return;
  const std::string name = UpperCase(t.substr(0, slash));
  for (const RootName& r : kRoots)
    if (name == r.name) root = r.root;
  key = t.substr(slash + 1);
}

// Opens an existing key only; on failure the handle is null and the registry's code is the last
// error, as in CreateRegPath.
bool OpenRegPath(const std::string& path, REGSAM access, HKEY& key) {
  HKEY root;
  std::string sub;
  SplitRegPath(path, root, sub);
  key = nullptr;
  const LONG r = RegOpenKeyExA(root, sub.c_str(), 0, access, &key);
  if (r != ERROR_SUCCESS) SetLastError(DWORD(r));
  return r == ERROR_SUCCESS;
}

bool CreateRegPath(const std::string& path, REGSAM access, HKEY& key) {
  HKEY root;
  std::string sub;
  SplitRegPath(path, root, sub);
  key = nullptr;
  const LONG r = RegCreateKeyExA(root, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
  // The registry answers with its code: kept as the last error for whoever reports it.
  if (r != ERROR_SUCCESS) SetLastError(DWORD(r));
  return r == ERROR_SUCCESS;
}

// ---- folders

std::string SetTrailingBackslash(const std::string& path, bool backslash) {
  // Drops one trailing backslash except on a drive root, then adds one when asked: "C:\Temp\" with
  // false gives "C:\Temp", "C:" with true gives "C:\"; an empty path stays empty.
  std::string p = path;
  if (p.empty()) return p;
  // A drive root keeps its backslash: "C:\" stays "C:\".
  if (p.size() > 2 && p.back() == '\\' && p[p.size() - 2] != ':') p.pop_back();
  if (backslash && p.back() != '\\') p += '\\';
  return p;
}

std::string GetExeFileName() {
  char buf[1024];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
  // A path that fills the 1024-byte buffer is taken as cut short and gives an empty string.
  if (n == 0 || n >= sizeof(buf)) return std::string();
  return std::string(buf, n);
}

std::string GetExeDir(bool backslash) {
  const std::string exe = GetExeFileName();
  // The cut keeps the last backslash or colon, so "C:\A\setup.exe" gives "C:\A\" before the
  // backslash rule is applied.
  const size_t slash = exe.find_last_of("\\:");
  if (slash == std::string::npos) return std::string();
  return SetTrailingBackslash(exe.substr(0, slash + 1), backslash);
}

std::string GetWindowsDir(bool backslash) { return FolderOf(GetWindowsDirectoryA, backslash); }
std::string GetSystemDir(bool backslash) { return FolderOf(GetSystemDirectoryA, backslash); }
std::string GetTempDir(bool backslash) { return FolderOf(TempPathQuery, backslash); }
// A fixed folder directly below the Windows folder.
std::string RunJournalFolder() { return GetWindowsDir(true) + "Kelvane Runs"; }

// ---- Windows version

bool IsWin9x() {
  OSVERSIONINFOA info;
  return GetVersionRecord(info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsWinNT() {
  OSVERSIONINFOA info;
  return GetVersionRecord(info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsWinXP() {
  OSVERSIONINFOA info;
  // Only NT with version text exactly "5.1" counts.
  return GetVersionRecord(info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && VersionNumbers(info) == "5.1";
}

namespace {

// A row of the version table: platform, "major.minor" text and the name and flag bit reported for
// it.
struct VersionRow {
  DWORD platform;
  const char* version;  // nullptr: any
  const char* name;
  int bit;
};
// Rows are tried in order and the first fit wins; the Win32s row fits any version. Bits are single
// flags, with Win32s given 0.
const VersionRow kVersions[] = {
    {VER_PLATFORM_WIN32s, nullptr, "32S", 0}, {VER_PLATFORM_WIN32_WINDOWS, "4.0", "95", 1},
    {VER_PLATFORM_WIN32_WINDOWS, "4.10", "98", 2}, {VER_PLATFORM_WIN32_WINDOWS, "4.90", "ME", 4},
    {VER_PLATFORM_WIN32_NT, "4.0", "NT", 8},  {VER_PLATFORM_WIN32_NT, "5.0", "2000", 16},
    {VER_PLATFORM_WIN32_NT, "5.1", "XP", 32},
};

// The row of the running Windows; nullptr with the version text when none fits.
const VersionRow* VersionRowOf(std::string& versionText) {
  OSVERSIONINFOA info;
  if (!GetVersionRecord(info)) return nullptr;
  // The version text is filled even when no row fits, so callers can fall back to it.
  versionText = VersionNumbers(info);
  for (const VersionRow& r : kVersions)
    if (r.platform == info.dwPlatformId && (!r.version || versionText == r.version)) return &r;
  return nullptr;
}

}  // namespace

std::string GetWinVersionName() {
  std::string text;
  const VersionRow* row = VersionRowOf(text);
  // A version in no row is named by its numbers, e.g. NT 6.1 gives "6.1" and GetWinOSBit gives 0.
  return row ? row->name : text;
}

int GetWinOSBit() {
  std::string text;
  const VersionRow* row = VersionRowOf(text);
  return row ? row->bit : 0;
}

std::string GetWinVersionText() {
  OSVERSIONINFOA info;
  if (!GetVersionRecord(info)) return std::string();
  // Name, "major.minor" and build, each set off by two blanks, e.g. "WinXP  5.1  2600", with the
  // service text in parentheses when it is not blank.
  std::string text = "Win" + GetWinVersionName() + "  " + VersionNumbers(info) + "  " +
                     std::to_string(info.dwBuildNumber);
  const std::string pack = Trim(info.szCSDVersion);
  if (!pack.empty()) text += " (" + std::string(info.szCSDVersion) + ")";
  return text;
}

std::string GetLoginUserName() {
  char buf[256];
  DWORD size = sizeof(buf);
  // The 256-byte buffer limits the name; a longer one fails and gives an empty string.
  if (!GetUserNameA(buf, &size)) return std::string();
  return std::string(buf);
}

// ---- command line

std::string GetCommandLineArgs() {
  std::string line = GetCommandLineA();
  const std::string exe = GetExeFileName();
  // PosNoCase is read here as a 1-based position, 0 when absent; the program's path is found
  // ignoring case and erased from one character before it.
  const int at = exe.empty() ? 0 : PosNoCase(exe, line);
  if (at > 0) line.erase(at - 1, exe.size());
  // The quotes left around the erased path go from the front, and any quotes at the end too.
  // Example: "\"C:\A\setup.exe\" /s" becomes "\"\" /s" and then "/s".
  for (line = Trim(line); !line.empty() && line.front() == '"'; line = Trim(line)) line.erase(0, 1);
  for (line = Trim(line); !line.empty() && line.back() == '"'; line = Trim(line)) line.pop_back();
  return Trim(line);
}

std::string GetSwitchValue(const std::string& switchText) {
  const std::string args = GetCommandLineArgs();
  // The switch is found ignoring case anywhere in the arguments, also inside a longer word.
  const int at = switchText.empty() ? 0 : PosNoCase(switchText, args);
  if (at == 0) return std::string();
  // What follows the switch directly is its value: a switch at the very end gives "TRUE", and one
  // followed by a blank gives an empty value.
  std::string rest = args.substr(at - 1 + switchText.size());
  if (rest.empty()) return "TRUE";
  if (rest.front() == '"') {
    rest = rest.substr(1);
    rest = rest.substr(0, rest.find('"'));
  } else {
    // An unquoted value ends at the first blank or slash, e.g. "/dir=C:\x /s" with switch "/dir="
    // gives "C:\x".
    rest = rest.substr(0, rest.find(' '));
    rest = rest.substr(0, rest.find('/'));
  }
  return Trim(rest);
}

// ---- registry and INI values

std::string ReadRegValue(const std::string& path, const std::string& valueName, const std::string& def) {
  HKEY key;
  if (!OpenRegPath(path, KEY_READ, key)) return def;
  // Values over 2048 bytes fail the query and give the default.
  BYTE buf[2048];
  DWORD type = 0, size = sizeof(buf);
  LONG r = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buf, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return def;
  // A four-byte DWORD comes back as signed decimal, so 0xFFFFFFFF reads as "-1"; any other type is
  // read as text up to its first zero byte.
  if (type == REG_DWORD && size == 4) {
    int32_t v;
    memcpy(&v, buf, 4);
    return std::to_string(v);
  }
  DWORD n = 0;
  while (n < size && buf[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(buf), n);
}

bool WriteRegString(const std::string& path, const std::string& valueName, const std::string& text) {
  HKEY key;
  // The key is created when missing, so a write to a new path succeeds.
  if (!CreateRegPath(path, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, key)) return false;
  LONG r = RegSetValueExA(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD(text.size() + 1));
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) SetLastError(DWORD(r));
  return r == ERROR_SUCCESS;
}

bool DeleteRegValue(const std::string& path, const std::string& valueName) {
  HKEY key;
  if (!OpenRegPath(path, KEY_SET_VALUE, key)) return false;
  LONG r = RegDeleteValueA(key, valueName.c_str());
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool WriteIniValue(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

bool DeleteIniValue(const std::string& file, const std::string& section, const std::string& key) {
  // A null value makes the API remove the key from its section.
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str()) != FALSE;
}

std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& def) {
  // GetPrivateProfileStringA cuts a longer value to fit this buffer and returns the length it
  // copied, without the terminator.
  std::vector<char> buf(10241);
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buf.data(), DWORD(buf.size()),
                                     file.c_str());
  return std::string(buf.data(), n);
}

// ---- restart

void RebootWindows() {
  // Only NT needs the shutdown privilege enabled; on any failure along the way no restart is asked
  // for.
  if (IsWinNT()) {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES priv = {};
    priv.PrivilegeCount = 1;
    priv.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool granted = LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &priv.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &priv, 0, nullptr, nullptr) &&
                   GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    if (!granted) return;
  }
  ExitWindowsEx(EWX_REBOOT, 0);
}

// ---- cached answers

bool HasManifestResource() { return Cached(g_manifest, AskManifest); }
bool IsThemeActive() { return Cached(g_theme, AskTheme); }
bool IsDeveloperMode() { return Cached(g_developer, AskDeveloperMode); }
bool IsDeveloperAutoAccept() { return Cached(g_autoAccept, AskDeveloperAutoAccept); }

// ---- worker thread

TWorkerThread* TWorkerThread::Create(TThreadProc proc, TThreadMethod method, TThreadDataProc dataProc,
                                     TThreadDataMethod dataMethod, void* data) {
  TWorkerThread* t = new TWorkerThread();
  t->proc_ = proc;
  t->method_ = std::move(method);
  t->dataProc_ = dataProc;
  t->dataMethod_ = std::move(dataMethod);
  t->data_ = data;
  // Started suspended, so the handle and thread id are stored in the object before the thread can
  // run and delete it.
  t->handle_ = CreateThread(nullptr, 0, ThreadStart, t, CREATE_SUSPENDED, &t->threadId_);
  if (!t->handle_) {
    delete t;
    return nullptr;
  }
  // The thread deletes the object when it ends, so the returned pointer must not be used after
  // that.
  ResumeThread(t->handle_);  // from here on the thread owns the object
  return t;
}

TWorkerThread::~TWorkerThread() {
  if (handle_) CloseHandle(handle_);
}

void TWorkerThread::Execute() {
  // Each callable that is set runs, in this order; one set alone is the usual case, as RunInThread
  // shows.
  if (proc_) proc_();
  if (method_) method_();
  if (dataProc_) dataProc_(data_);
  if (dataMethod_) dataMethod_(data_);
}

DWORD WINAPI TWorkerThread::ThreadStart(void* self) {
  TWorkerThread* t = static_cast<TWorkerThread*>(self);
  t->Execute();
  // The destructor closes the thread handle, so nothing is left for the creator to free.
  delete t;
  return 0;
}

TWorkerThread* RunInThread(TThreadDataProc proc, void* data) {
  return TWorkerThread::Create(nullptr, nullptr, proc, nullptr, data);
}

void WaitProcessingMessages(DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Posting the quit again leaves it for the outer loop; the rest of the wait is then slept
        // without pumping.
        PostQuitMessage(int(msg.wParam));  // for the loop that owns it
        const DWORD spent = GetTickCount() - start;
        if (spent < ms) Sleep(ms - spent);
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
    const DWORD spent = GetTickCount() - start;
    if (spent > ms) return;
    // The added millisecond keeps the wait above zero; the loop ends only once more than ms have
    // passed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent + 1, QS_ALLINPUT);
  }
}

// ---- program start

bool ExecAndWait(const std::string& program, const std::string& params, bool wait, int showCmd) {
  std::string path, args;
  // A text SplitProgramText cannot cut safely is never started.
  if (!SplitProgramText(program, path, args) || path.empty()) return false;
  const std::string dir = CurrentDirectory();
  // Only the program's own path is quoted: parameters in the program text stay parameters.
  std::string line = path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
  if (!args.empty()) line += " " + args;
  if (!params.empty()) line += " " + params;
  // WinExec returns 32 or more when the start succeeded.
  const bool started = WinExec(line.c_str(), UINT(showCmd)) >= 32;
  if (started && wait) WaitForProcessEnd(path);
  // The current directory read before the start is set again afterwards.
  if (!dir.empty()) SetCurrentDirectoryA(dir.c_str());
  return started;
}

bool RunAppPathProgram(const std::string& exeName, const std::string& params, bool wait, int showCmd) {
  return ExecAndWait(ReadAppPath(exeName), params, wait, showCmd);
}

bool ShellExecuteFile(const std::string& file, const std::string& params, int showCmd) {
  HINSTANCE r = ShellExecuteA(GetDesktopWindow(), nullptr, file.c_str(), params.empty() ? nullptr : params.c_str(),
                              nullptr, showCmd);
  // ShellExecuteA returns a value over 32 on success.
  return reinterpret_cast<INT_PTR>(r) > 32;
}

// ---- rights and runtimes

bool GroupsListAdministrators(const TOKEN_GROUPS* groups) {
  if (!groups) return false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // Builds the well-known SID of the built-in Administrators group to compare against.
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return false;
  bool found = false;
  for (DWORD i = 0; i < groups->GroupCount && !found; ++i)
    found = groups->Groups[i].Sid && EqualSid(groups->Groups[i].Sid, admins);
  FreeSid(admins);
  return found;
}

bool IsUserAdmin() {
  HANDLE token = nullptr;
  // The thread's own token is used while it impersonates; ERROR_NO_TOKEN means it does not, and
  // the process token is taken instead.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    if (GetLastError() != ERROR_NO_TOKEN) return false;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  }
  // Ask the token how much room its group list needs.
  DWORD size = 0;
  // This call fails by design and only reports the size needed.
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  bool admin = false;
  if (size > 0) {
    std::vector<BYTE> buf(size);
    if (GetTokenInformation(token, TokenGroups, buf.data(), size, &size))
      admin = GroupsListAdministrators(reinterpret_cast<const TOKEN_GROUPS*>(buf.data()));
  }
  CloseHandle(token);
  return admin;
}

bool IsDotNetPresent() {
  const std::string dir = GetSystemDir(true);
  if (dir.empty()) return false;
  // Counts as present only when mscoree.dll exists in the system folder as a file, not a folder.
  DWORD attr = GetFileAttributesA((dir + "mscoree.dll").c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}
