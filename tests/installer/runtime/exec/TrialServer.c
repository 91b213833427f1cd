/* COM servers of the shapes a captured registration must see through. Built with
   OPENS_CLASSES, registering opens HKEY_CLASSES_ROOT\CLSID (and fails when it is missing)
   and writes its class below it; by default it writes a value under HKEY_USERS\.DEFAULT;
   with WAITS as well, it first sets the event KvTrialServerIn and waits for KvTrialServerGo.
   CURVER=n registers program id KvCurVer.Server.n, reads the version-independent id's CurVer
   and retires the older program id it names; OPENS_DEEP opens the existing key
   HKCU\Software\KvVendor\App\Settings and writes there; NEEDS_PF fails unless it reads
   ProgramFilesDir, and writes its class with a value made of it; OTHER_USER writes a key of
   its own right below HKEY_USERS, which no copy holds. CRASHES, HANGS and
   LOOPS_MAIN crash or hang in DllRegisterServer (setting the event KvHangServerIn first),
   or loop in DllMain. HOLDS_REAL: a call that finds the volatile key
   HKCU\Software\KvHoldRegistration (which no saved copy of the registry holds) first sets
   the event KvHoldServerIn and waits for KvHoldServerGo. EXITS ends its process with code 0
   after its write; FAILS adds a byte to the file <its file>.calls at each registration and
   returns E_FAIL after its write; SPAWNS starts a process (rundll32 on its KvLater, handles
   inherited) that waits for KvSpawnGo, then writes HKCU\Software\KvSpawned and sets
   KvSpawnDone. Writes that do not go through the predefined keys: CATEGORIES registers its
   class (as OPENS_CLASSES) and a component category it implements through the system's
   category manager; CHILD_WRITES has reg.exe write HKCU\Software\KvChildWrite and waits for
   it; MAIN_KEY opens HKCU\Software\KvMainKey in DllMain and writes its value through that
   handle. UNI_NAMES writes keys and a value named outside the code page:
   HKCR\KvUni<A with macron>pp and HKCU\Software\Kv<Cyrillic>\<Chinese>. VALUE_KINDS writes
   values of every kind and oddly named below HKCU\Software\KvKinds, sets its value Changed
   and deletes its value Gone. Each names its own file; unregistering takes its keys away. */
#include <windows.h>
#include <ole2.h>
#ifdef CATEGORIES
#include <comcat.h>
#endif

#define KV_CLSID "{7A2D3B5F-6C8E-4D4F-8B32-1E5F9C8A4D62}"
#define KV_USERS_KEY ".DEFAULT\\Software\\KvTrialServer"
#define KV_PROGID "KvCurVer.Server"
#define KV_OTHER_KEY "KvTrialOtherUser"
#define KV_DEEP_KEY "Software\\KvVendor\\App\\Settings"
#define KV_CHILD_KEY "Software\\KvChildWrite"
#define KV_MAIN_KEY "Software\\KvMainKey"
#define KV_UNI_CLASS L"KvUni\x0100pp"
#define KV_UNI_TOP L"Software\\Kv\x041a\x043b\x044e\x0447"
#define KV_UNI_KEY KV_UNI_TOP L"\\\x94a5\x5319"
#define KV_STR2(x) #x
#define KV_STR(x) KV_STR2(x)

static HINSTANCE g_self;
#ifdef MAIN_KEY
static HKEY g_mainKey;
#endif
#ifdef CATEGORIES
/* {7A2D3B60-6C8E-4D4F-8B32-1E5F9C8A4D62} */
static const GUID kCategory = {0x7a2d3b60, 0x6c8e, 0x4d4f, {0x8b, 0x32, 0x1e, 0x5f, 0x9c, 0x8a, 0x4d, 0x62}};
static const GUID kClass = {0x7a2d3b5f, 0x6c8e, 0x4d4f, {0x8b, 0x32, 0x1e, 0x5f, 0x9c, 0x8a, 0x4d, 0x62}};

static ICatRegister* CategoryManager(void) {
  ICatRegister* cats = NULL;
  if (FAILED(CoCreateInstance(&CLSID_StdComponentCategoriesMgr, NULL, CLSCTX_INPROC_SERVER, &IID_ICatRegister,
                              (void**)&cats)))
    return NULL;
  return cats;
}
#endif

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) g_self = self;
#ifdef MAIN_KEY
  if (reason == DLL_PROCESS_ATTACH)
    RegCreateKeyExA(HKEY_CURRENT_USER, KV_MAIN_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL, &g_mainKey, NULL);
  if (reason == DLL_PROCESS_DETACH && g_mainKey) RegCloseKey(g_mainKey);
#endif
#ifdef LOOPS_MAIN
  if (reason == DLL_PROCESS_ATTACH)
    for (;;) Sleep(50);
#endif
  return TRUE;
}

static BOOL SetText(HKEY parent, const char* key, const char* name, const char* value) {
  HKEY h;
  LONG r;
  if (RegCreateKeyExA(parent, key, 0, NULL, 0, KEY_SET_VALUE, NULL, &h, NULL) != ERROR_SUCCESS) return FALSE;
  r = RegSetValueExA(h, name, 0, REG_SZ, (const BYTE*)value, (DWORD)lstrlenA(value) + 1);
  RegCloseKey(h);
  return r == ERROR_SUCCESS;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer(void) {
  char path[MAX_PATH];
  BOOL ok;
  if (!GetModuleFileNameA(g_self, path, sizeof path)) return E_FAIL;
#ifdef HOLDS_REAL
  {
    HKEY mark;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KvHoldRegistration", 0, KEY_READ, &mark) == ERROR_SUCCESS) {
      HANDLE in = OpenEventA(EVENT_MODIFY_STATE, FALSE, "KvHoldServerIn");
      HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "KvHoldServerGo");
      RegCloseKey(mark);
      if (in) SetEvent(in);
      if (go) WaitForSingleObject(go, 60000);
      if (in) CloseHandle(in);
      if (go) CloseHandle(go);
    }
  }
#endif
#ifdef FAILS
  {
    char calls[MAX_PATH + 8];
    HANDLE f;
    DWORD written;
    lstrcpyA(calls, path);
    lstrcatA(calls, ".calls");
    f = CreateFileA(calls, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
    if (f != INVALID_HANDLE_VALUE) {
      WriteFile(f, "x", 1, &written, NULL);
      CloseHandle(f);
    }
  }
#endif
#ifdef SPAWNS
  {
    char command[2 * MAX_PATH];
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    wsprintfA(command, "rundll32.exe \"%s\",KvLater", path);
    if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return E_FAIL;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
#endif
#if defined(CRASHES)
  (void)ok;
  (void)SetText;
  *(volatile int*)0 = 1;
  return E_FAIL;
#elif defined(HANGS)
  (void)ok;
  (void)SetText;
  {
    HANDLE in = OpenEventA(EVENT_MODIFY_STATE, FALSE, "KvHangServerIn");
    if (in) SetEvent(in);
  }
  Sleep(INFINITE);
  return E_FAIL;
#elif defined(CURVER)
  {
    char older[64] = "";
    LONG size = sizeof older;
    HKEY key;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, KV_PROGID "\\CurVer", older, &size) == ERROR_SUCCESS &&
        lstrcmpA(older, KV_PROGID "." KV_STR(CURVER)) != 0 &&
        RegOpenKeyExA(HKEY_CLASSES_ROOT, older, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteKeyA(key, "CLSID");
      RegCloseKey(key);
      RegDeleteKeyA(HKEY_CLASSES_ROOT, older);
    }
    ok = SetText(HKEY_CLASSES_ROOT, KV_PROGID "." KV_STR(CURVER), NULL, "Kelvane CurVer server") &&
         SetText(HKEY_CLASSES_ROOT, KV_PROGID "." KV_STR(CURVER) "\\CLSID", NULL, KV_CLSID) &&
         SetText(HKEY_CLASSES_ROOT, KV_PROGID "\\CurVer", NULL, KV_PROGID "." KV_STR(CURVER)) &&
         SetText(HKEY_CLASSES_ROOT, "CLSID\\" KV_CLSID "\\InprocServer32", NULL, path);
  }
#elif defined(OTHER_USER)
  ok = SetText(HKEY_USERS, KV_OTHER_KEY, "Server", path);
#elif defined(OPENS_DEEP)
  (void)SetText;
  {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KV_DEEP_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return E_FAIL;
    ok = RegSetValueExA(key, "Server", 0, REG_SZ, (const BYTE*)path, (DWORD)lstrlenA(path) + 1) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
#elif defined(NEEDS_PF)
  {
    char home[MAX_PATH];
    DWORD size = sizeof home - 8, type = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
      return E_FAIL;
    ok = RegQueryValueExA(key, "ProgramFilesDir", NULL, &type, (BYTE*)home, &size) == ERROR_SUCCESS && type == REG_SZ;
    RegCloseKey(key);
    if (!ok) return E_FAIL;
    home[size] = 0;
    lstrcatA(home, "\\Kv");
    ok = SetText(HKEY_CLASSES_ROOT, "CLSID\\" KV_CLSID "\\InprocServer32", NULL, path) &&
         SetText(HKEY_CLASSES_ROOT, "CLSID\\" KV_CLSID, "Home", home);
  }
#elif defined(CATEGORIES)
  {
    ICatRegister* cats = CategoryManager();
    CATEGORYINFO info;
    CATID implemented = kCategory;
    if (!cats) return E_FAIL;
    info.catid = kCategory;
    info.lcid = 0x409;
    lstrcpyW(info.szDescription, L"Kelvane trial category");
    ok = SetText(HKEY_CLASSES_ROOT, "CLSID\\" KV_CLSID, NULL, "Kelvane trial server") &&
         SetText(HKEY_CLASSES_ROOT, "CLSID\\" KV_CLSID "\\InprocServer32", NULL, path) &&
         SUCCEEDED(cats->lpVtbl->RegisterCategories(cats, 1, &info)) &&
         SUCCEEDED(cats->lpVtbl->RegisterClassImplCategories(cats, &kClass, 1, &implemented));
    cats->lpVtbl->Release(cats);
  }
#elif defined(CHILD_WRITES)
  {
    char command[2 * MAX_PATH];
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    DWORD code = 1;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    wsprintfA(command, "reg.exe add \"HKCU\\%s\" /v Server /d \"%s\" /f", KV_CHILD_KEY, path);
    ok = CreateProcessA(NULL, command, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL, &si, &pi);
    if (ok) {
      WaitForSingleObject(pi.hProcess, 30000);
      GetExitCodeProcess(pi.hProcess, &code);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
    ok = ok && code == 0 && SetText(HKEY_USERS, KV_USERS_KEY, "Server", path);
  }
#elif defined(UNI_NAMES)
  (void)SetText;
  {
    static const wchar_t name[] = L"\x0418\x043c\x044f";
    wchar_t wide[MAX_PATH];
    HKEY key;
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    ok = RegCreateKeyExW(HKEY_CLASSES_ROOT, KV_UNI_CLASS, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) == ERROR_SUCCESS;
    if (ok) {
      ok = RegSetValueExW(key, NULL, 0, REG_SZ, (const BYTE*)wide, (DWORD)(lstrlenW(wide) + 1) * 2) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
    ok = ok && RegCreateKeyExW(HKEY_CURRENT_USER, KV_UNI_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) == ERROR_SUCCESS;
    if (ok) {
      ok = RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)wide, (DWORD)(lstrlenW(wide) + 1) * 2) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
#elif defined(VALUE_KINDS)
  (void)SetText;
  {
    static const BYTE dword3[] = {1, 2, 3};
    static const wchar_t unended[] = {L'a', L'b'}, inner[] = L"one\0two", multi[] = L"x\0y z\0";
    static const wchar_t expand[] =
        L"%SystemRoot%\\kv\"q\"\t\x0100"
        L"a";
    static const char ansi[] = "ansi";
    const ULONGLONG qword = 0x0123456789ABCDEFull;
    BYTE big[300];
    const struct {
      const wchar_t* name;
      DWORD type;
      const void* data;
      DWORD size;
    } values[] = {
        {L"", REG_SZ, L"default", sizeof L"default"},
        {L"Unended", REG_SZ, unended, sizeof unended},
        {L"Inner", REG_SZ, inner, sizeof inner},
        {L"Expand \"quoted\" [b] \\ =@", REG_EXPAND_SZ, expand, sizeof expand},
        {L"Multi\nline\t\x01"
         L"7",
         REG_MULTI_SZ, multi, sizeof multi},
        {L"Empty", REG_SZ, L"", 0},
        {L"Dword", REG_DWORD, &qword, 4},
        {L"Dword3", REG_DWORD, dword3, sizeof dword3},
        {L"Big", REG_DWORD_BIG_ENDIAN, &qword, 4},
        {L"Qword", REG_QWORD, &qword, sizeof qword},
        {L"Binary", REG_BINARY, big, sizeof big},
        {L"Odd length", REG_BINARY, ansi, 3},
        {L"None", REG_NONE, NULL, 0},
        {L"Strange type", 0x12345, ansi, sizeof ansi},
        {L"\x0418\x043c\x044f", REG_SZ, L"\x94a5", sizeof L"\x94a5"},
        {L"Changed", REG_SZ, L"after", sizeof L"after"},
    };
    static const wchar_t* const keys[] = {L"Software\\KvKinds",
                                          L"Software\\KvKinds\\Odd] [key \"@\x0100"
                                          L"f",
                                          L"Software\\KvKinds\\Empty"};
    size_t i, k;
    HKEY key;
    for (i = 0; i < sizeof big; ++i) big[i] = (BYTE)(i * 7);
    ok = TRUE;
    for (k = 0; ok && k < sizeof keys / sizeof keys[0]; ++k) {
      ok = RegCreateKeyExW(HKEY_CURRENT_USER, keys[k], 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) == ERROR_SUCCESS;
      if (!ok) break;
      for (i = 0; ok && k < 2 && i < sizeof values / sizeof values[0]; ++i)
        ok = RegSetValueExW(key, values[i].name, 0, values[i].type, (const BYTE*)values[i].data, values[i].size) ==
             ERROR_SUCCESS;
      if (k == 0) RegDeleteValueW(key, L"Gone");
      RegCloseKey(key);
    }
  }
#elif defined(MAIN_KEY)
  (void)SetText;
  ok = g_mainKey &&
       RegSetValueExA(g_mainKey, "Server", 0, REG_SZ, (const BYTE*)path, (DWORD)lstrlenA(path) + 1) == ERROR_SUCCESS;
#elif defined(OPENS_CLASSES)
  {
    HKEY classes;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_CREATE_SUB_KEY, &classes) != ERROR_SUCCESS) return E_FAIL;
    ok = SetText(classes, KV_CLSID, NULL, "Kelvane trial server") &&
         SetText(classes, KV_CLSID "\\InprocServer32", NULL, path) &&
         SetText(classes, KV_CLSID "\\InprocServer32", "ThreadingModel", "Apartment");
    RegCloseKey(classes);
  }
#else
#ifdef WAITS
  {
    HANDLE in = OpenEventA(EVENT_MODIFY_STATE, FALSE, "KvTrialServerIn");
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "KvTrialServerGo");
    if (in) SetEvent(in);
    if (go) WaitForSingleObject(go, 60000);
    if (in) CloseHandle(in);
    if (go) CloseHandle(go);
  }
#endif
  ok = SetText(HKEY_USERS, KV_USERS_KEY, "Server", path);
#endif
#ifdef EXITS
  ExitProcess(0);
#endif
#ifdef FAILS
  return E_FAIL;
#endif
  return ok ? S_OK : E_FAIL;
}

#ifdef SPAWNS
__declspec(dllexport) void CALLBACK KvLater(HWND wnd, HINSTANCE self, LPSTR line, int show) {
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "KvSpawnGo"), done = OpenEventA(EVENT_MODIFY_STATE, FALSE, "KvSpawnDone");
  (void)wnd;
  (void)self;
  (void)line;
  (void)show;
  if (go) WaitForSingleObject(go, 60000);
  SetText(HKEY_CURRENT_USER, "Software\\KvSpawned", "Later", "1");
  if (done) SetEvent(done);
}
#endif

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer(void) {
#if defined(CURVER)
  static const char* const keys[] = {KV_PROGID "." KV_STR(CURVER) "\\CLSID", KV_PROGID "." KV_STR(CURVER),
                                     KV_PROGID "\\CurVer", KV_PROGID, "CLSID\\" KV_CLSID "\\InprocServer32",
                                     "CLSID\\" KV_CLSID};
  const HKEY root = HKEY_CLASSES_ROOT;
#elif defined(OTHER_USER)
  static const char* const keys[] = {KV_OTHER_KEY};
  const HKEY root = HKEY_USERS;
#elif defined(OPENS_DEEP)
  static const char* const keys[] = {KV_DEEP_KEY "\\NoSuchKey"};
  const HKEY root = HKEY_CURRENT_USER;
  HKEY key;
  if (RegOpenKeyExA(root, KV_DEEP_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "Server");
    RegCloseKey(key);
  }
#elif defined(NEEDS_PF) || defined(CRASHES) || defined(HANGS) || defined(LOOPS_MAIN)
  static const char* const keys[] = {"CLSID\\" KV_CLSID "\\InprocServer32", "CLSID\\" KV_CLSID};
  const HKEY root = HKEY_CLASSES_ROOT;
#elif defined(CHILD_WRITES)
  static const char* const keys[] = {KV_USERS_KEY};
  const HKEY root = HKEY_USERS;
  RegDeleteKeyA(HKEY_CURRENT_USER, KV_CHILD_KEY);
#elif defined(UNI_NAMES)
  static const char* const keys[] = {"KvNoSuchKey"};
  const HKEY root = HKEY_CURRENT_USER;
  RegDeleteKeyW(HKEY_CLASSES_ROOT, KV_UNI_CLASS);
  RegDeleteKeyW(HKEY_CURRENT_USER, KV_UNI_KEY);
  RegDeleteKeyW(HKEY_CURRENT_USER, KV_UNI_TOP);
#elif defined(MAIN_KEY)
  static const char* const keys[] = {KV_MAIN_KEY};
  const HKEY root = HKEY_CURRENT_USER;
#elif defined(VALUE_KINDS)
  static const char* const keys[] = {"Software\\KvKinds\\Empty"};
  const HKEY root = HKEY_CURRENT_USER;
  RegDeleteKeyW(HKEY_CURRENT_USER,
                L"Software\\KvKinds\\Odd] [key \"@\x0100"
                L"f");
#elif defined(CATEGORIES)
  static const char* const keys[] = {"CLSID\\" KV_CLSID "\\InprocServer32", "CLSID\\" KV_CLSID};
  const HKEY root = HKEY_CLASSES_ROOT;
  {
    ICatRegister* cats = CategoryManager();
    CATID implemented = kCategory, category = kCategory;
    if (cats) {
      cats->lpVtbl->UnRegisterClassImplCategories(cats, &kClass, 1, &implemented);
      cats->lpVtbl->UnRegisterCategories(cats, 1, &category);
      cats->lpVtbl->Release(cats);
    }
  }
#elif defined(OPENS_CLASSES)
  static const char* const keys[] = {"CLSID\\" KV_CLSID "\\InprocServer32", "CLSID\\" KV_CLSID};
  const HKEY root = HKEY_CLASSES_ROOT;
#else
  static const char* const keys[] = {KV_USERS_KEY};
  const HKEY root = HKEY_USERS;
#endif
  size_t i;
  for (i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
    const LONG r = RegDeleteKeyA(root, keys[i]);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return E_FAIL;
  }
  return S_OK;
}
