#include "ComCapture.h"

#include <ole2.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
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

// Loads the server and calls its export `name`, with `before` run before it is loaded and
// `after` once it is freed (its DllMain sees what the export sees). False when there was no
// export to call.
template <typename TBefore, typename TAfter>
bool CallExport(const std::string& path, const char* name, HRESULT& result, TBefore before, TAfter after) {
  // Only a successful initialisation (S_OK or S_FALSE) is paired with an uninitialisation.
  const HRESULT init = OleInitialize(nullptr);
  if (init != S_OK && init != S_FALSE) return false;
  bool called = false;
  if (before()) {
    if (HMODULE lib = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
      auto proc = reinterpret_cast<TRegProc>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
      if (proc) {
        result = proc();
        called = true;
      }
      FreeLibrary(lib);
    }
    after();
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

// The most hives a copy loads (the local machine's on Windows are a few).
const size_t kMaxParts = 32;

void RemoveScratch(DWORD pid) {
  const std::wstring base = ScratchName(pid);
  HKEY h;
  if (RegOpenKeyExW(HKEY_USERS, base.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  RegCloseKey(h);
  // The local machine's copy may be hives below a key of its own.
  const std::wstring machine = base + L"\\" + kHives[0].name;
  std::vector<std::wstring> below;
  if (RegOpenKeyExW(HKEY_USERS, machine.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
    wchar_t name[256];
    for (DWORD i = 0, size = 256; RegEnumKeyExW(h, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = 256)
      below.emplace_back(name, size);
    RegCloseKey(h);
  }
  if (RegUnLoadKeyW(HKEY_USERS, machine.c_str()) != ERROR_SUCCESS)
    for (const std::wstring& b : below) RegUnLoadKeyW(HKEY_USERS, (machine + L"\\" + b).c_str());
  for (const THiveSpec& hive : kHives) RegUnLoadKeyW(HKEY_USERS, (base + L"\\" + hive.name).c_str());
  DeleteRegTree(HKEY_USERS, base);
  // The hive files, free once unloaded, and the logs a load may have made beside them.
  const std::string files = HiveFiles(pid);
  for (size_t n = 0; n <= kMaxParts; ++n)
    for (const char* more : {"", ".LOG", ".LOG1", ".LOG2"})
      DeleteFileA((files + (n < kMaxParts ? std::to_string(n) : std::string("now")) + ".hiv" + more).c_str());
}

// ---- the registry read through its API, key by key ----

struct TValueRead {
  std::wstring name;
  DWORD type = 0;
  std::string data;
};
struct TKeyRead {
  std::wstring path;                          // below the part's key, as spelled
  std::map<std::wstring, TValueRead> values;  // by lower-case name
};
// A part of the registry as read: each key by its lower-case path below the part's key (the
// key itself is ""), and when the reading began.
struct TRead {
  std::map<std::wstring, TKeyRead> keys;
  std::set<std::wstring> unread;  // keys left out: no access, or served by the system itself
  FILETIME began = {};
};

// What a reading does with a symbolic link: the copy's are taken out when it is made, the
// real registry's are passed over, and one a server made in the copy spoils the reading.
enum class TLinks { TakeOut, PassOver, Refuse };

typedef LONG(NTAPI* TNtDeleteKey)(HANDLE);

// A key of the copy kept open with a watch on all below it: after a server only the keys
// whose watch fired are read again.
struct TWatch {
  HKEY key = nullptr;  // the part's own key for the part's top
  HANDLE event = nullptr;
};
typedef std::map<std::wstring, TWatch> TWatches;  // by lower-case path, as in TRead

struct TReader {
  TLinks links;
  TRead& out;
  TNtDeleteKey deleteKey;
  TWatches* watches;  // each key read is kept open and watched
};

void Watch(HKEY key, HANDLE event) {
  ResetEvent(event);
  if (RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event, TRUE) !=
      ERROR_SUCCESS)
    SetEvent(event);
}

bool Fired(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

void Unwatch(TWatches& watches, TWatches::iterator it) {
  if (!it->first.empty() && it->second.key) RegCloseKey(it->second.key);
  if (it->second.event) CloseHandle(it->second.event);
  watches.erase(it);
}

const DWORD kMaxKeyName = 256;

LONG ReadValues(HKEY key, std::map<std::wstring, TValueRead>& values) {
  const DWORD kLongestName = 16383;
  DWORD maxName = 0, maxData = 0;
  // Sizes a key does not tell (some keys of the system's) are found value by value.
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData, nullptr,
                       nullptr) != ERROR_SUCCESS)
    maxName = kLongestName, maxData = 4096;
  std::vector<wchar_t> name(maxName + 2);
  std::string data(maxData + 2, '\0');
  for (DWORD i = 0, tries = 0;;) {
    DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
    const LONG r = RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                                 &dataSize);
    if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (r == ERROR_MORE_DATA && ++tries < 4) {
      // Grown since the sizes were taken: this value's own.
      DWORD need = 0;
      name.assign(kLongestName + 2, L'\0');
      nameSize = DWORD(name.size());
      if (RegEnumValueW(key, i, name.data(), &nameSize, nullptr, nullptr, nullptr, &need) == ERROR_SUCCESS &&
          need >= data.size())
        data.assign(need + 2, '\0');
      continue;
    }
    if (r != ERROR_SUCCESS) return r;
    TValueRead v;
    v.name.assign(name.data(), nameSize);
    v.type = type;
    v.data.assign(data, 0, dataSize);
    values[LowerWide(v.name)] = std::move(v);
    ++i;
    tries = 0;
  }
}

bool IsLink(const TKeyRead& key) {
  const auto v = key.values.find(L"symboliclinkvalue");
  return v != key.values.end() && v->second.type == REG_LINK;
}

enum class TKeyKind { Read, Link, Failed };

// Reads `key` and all below it into the reading; a link is left out (and taken out of the
// copy when asked).
TKeyKind ReadKey(TReader& r, HKEY key, const std::wstring& path) {
  const std::wstring lower = LowerWide(path);
  if (r.watches) {
    // Watched before it is read: a write while it is read fires it.
    TWatch& w = (*r.watches)[lower];
    w.key = key;
    if (!w.event) w.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!w.event) return TKeyKind::Failed;
    Watch(key, w.event);
  }
  TKeyRead& k = r.out.keys[lower];
  k.path = path;
  const LONG read = ReadValues(key, k.values);
  if (read == ERROR_ACCESS_DENIED || read == ERROR_INVALID_HANDLE) {
    // Left out in every reading (the performance texts are no key to enumerate).
    r.out.keys.erase(lower);
    r.out.unread.insert(lower);
    if (r.watches) r.watches->at(lower).key = nullptr;
    return TKeyKind::Read;
  }
  if (read != ERROR_SUCCESS) return TKeyKind::Failed;
  if (IsLink(k)) {
    r.out.keys.erase(lower);
    if (r.watches) {
      r.watches->at(lower).key = nullptr;  // the caller's to take out and close
      Unwatch(*r.watches, r.watches->find(lower));
    }
    return TKeyKind::Link;
  }
  wchar_t name[kMaxKeyName + 1];
  for (DWORD i = 0;; ++i) {
    DWORD size = kMaxKeyName + 1;
    const LONG e = RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) return TKeyKind::Read;
    if (e != ERROR_SUCCESS) return TKeyKind::Failed;
    const std::wstring child(name, size);
    HKEY sub;
    const LONG opened = RegOpenKeyExW(key, child.c_str(), REG_OPTION_OPEN_LINK,
                                      KEY_READ | (r.links == TLinks::TakeOut ? DELETE : 0), &sub);
    // One this process may not read is left out (the same in each reading).
    if (opened == ERROR_ACCESS_DENIED) {
      r.out.unread.insert(LowerWide(path.empty() ? child : path + L"\\" + child));
      continue;
    }
    if (opened != ERROR_SUCCESS) return TKeyKind::Failed;
    const std::wstring childPath = path.empty() ? child : path + L"\\" + child;
    const TKeyKind got = ReadKey(r, sub, childPath);
    bool ok = got != TKeyKind::Failed;
    if (got == TKeyKind::Link && r.links != TLinks::PassOver) {
      // Taken out through its own handle: deleting it by name would delete its target.
      ok = r.links == TLinks::TakeOut && r.deleteKey && r.deleteKey(sub) >= 0;
      --i;
    }
    // A watched key stays open.
    const bool kept = r.watches && got == TKeyKind::Read && r.watches->count(LowerWide(childPath)) &&
                      r.watches->at(LowerWide(childPath)).key == sub;
    if (!kept) RegCloseKey(sub);
    if (!ok) return TKeyKind::Failed;
  }
}

bool ReadPart(HKEY key, TLinks links, TRead& out, TWatches* watches = nullptr) {
  out.keys.clear();
  out.unread.clear();
  GetSystemTimeAsFileTime(&out.began);
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return false;
  TReader r = {links, out,
               reinterpret_cast<TNtDeleteKey>(
                   reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey"))),
               watches};
  return ReadKey(r, key, std::wstring()) == TKeyKind::Read;
}

// Takes `lower` and all below it out of a reading and its watches.
void Forget(TRead& read, TWatches& watches, const std::wstring& lower) {
  const std::wstring below = lower + L"\\";
  read.keys.erase(lower);
  read.unread.erase(lower);
  read.keys.erase(read.keys.lower_bound(below), read.keys.lower_bound(lower + L"]"));
  read.unread.erase(read.unread.lower_bound(below), read.unread.lower_bound(lower + L"]"));
  const auto it = watches.find(lower);
  if (it != watches.end()) Unwatch(watches, it);
  for (auto b = watches.lower_bound(below); b != watches.end() && b->first < lower + L"]";) Unwatch(watches, b++);
}

// Brings a watched reading up to date at a key whose watch fired: its values and subkeys
// are read again, a subkey made (or made again) is read whole, one gone is taken out, and
// the subkeys whose own watch fired are brought up to date in turn.
bool Refresh(TReader& r, HKEY key, const std::wstring& path) {
  const std::wstring lower = LowerWide(path);
  TWatch& w = r.watches->at(lower);
  Watch(key, w.event);
  TKeyRead& k = r.out.keys[lower];
  k.path = path;
  k.values.clear();
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS ||
      ReadValues(key, k.values) != ERROR_SUCCESS || IsLink(k))
    return false;
  const std::wstring prefix = path.empty() ? path : path + L"\\";
  std::set<std::wstring> seen;
  wchar_t name[kMaxKeyName + 1];
  for (DWORD i = 0;; ++i) {
    DWORD size = kMaxKeyName + 1;
    FILETIME time = {};
    const LONG e = RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, &time);
    if (e == ERROR_NO_MORE_ITEMS) break;
    if (e != ERROR_SUCCESS) return false;
    const std::wstring childPath = prefix + std::wstring(name, size);
    const std::wstring cl = LowerWide(childPath);
    seen.insert(cl);
    if (r.out.unread.count(cl)) continue;
    const auto was = r.out.keys.find(cl);
    const auto watched = r.watches->find(cl);
    if (was != r.out.keys.end() && watched != r.watches->end() && watched->second.key) {
      // The key held is the one of this name unless it was taken away (and made again).
      FILETIME held = {};
      const bool there = RegQueryInfoKeyW(watched->second.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, &held) == ERROR_SUCCESS &&
                         CompareFileTime(&held, &time) == 0;
      if (there && !Fired(watched->second.event)) continue;
      if (there) {
        if (!Refresh(r, watched->second.key, childPath)) return false;
        continue;
      }
    }
    Forget(r.out, *r.watches, cl);
    HKEY sub;
    const LONG opened = RegOpenKeyExW(key, childPath.c_str() + prefix.size(), REG_OPTION_OPEN_LINK, KEY_READ, &sub);
    if (opened == ERROR_ACCESS_DENIED) {
      r.out.unread.insert(cl);
      continue;
    }
    if (opened != ERROR_SUCCESS) return false;
    const TKeyKind got = ReadKey(r, sub, childPath);
    const auto kept = r.watches->find(cl);
    if (got != TKeyKind::Read || kept == r.watches->end() || kept->second.key != sub) RegCloseKey(sub);
    if (got != TKeyKind::Read) return false;
  }
  // The subkeys gone.
  std::vector<std::wstring> gone;
  const std::wstring below = LowerWide(prefix);
  for (auto it = below.empty() ? r.out.keys.upper_bound(lower) : r.out.keys.lower_bound(below);
       it != r.out.keys.end() && !it->first.compare(0, below.size(), below); ++it)
    if (it->first.find(L'\\', below.size()) == std::wstring::npos && !seen.count(it->first)) gone.push_back(it->first);
  for (const std::wstring& g : gone) Forget(r.out, *r.watches, g);
  return true;
}

// A part's watched reading brought up to date where its watches fired, into `now`.
bool RefreshPart(HKEY key, const TRead& last, TWatches& watches, TRead& now) {
  now = last;
  GetSystemTimeAsFileTime(&now.began);
  TReader r = {TLinks::Refuse, now, nullptr, &watches};
  return !Fired(watches.at(std::wstring()).event) || Refresh(r, key, std::wstring());
}

std::wstring Parent(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Whether `path` is one of `keys` or below one.
bool Below(const std::set<std::wstring>& keys, std::wstring path) {
  for (; !path.empty(); path = Parent(path))
    if (keys.count(path)) return true;
  return false;
}

bool SameValues(const TKeyRead& a, const TKeyRead& b) {
  if (a.values.size() != b.values.size()) return false;
  for (const auto& v : a.values) {
    const auto w = b.values.find(v.first);
    if (w == b.values.end() || w->second.name != v.second.name || w->second.type != v.second.type ||
        w->second.data != v.second.data)
      return false;
  }
  return true;
}


// Adds the changes from `before` to `after` of one part, given under `prefix` (a root's
// name, with the part's key below it). False when one cannot be given: a value on a root,
// a symbolic link made.
bool Diff(const TRead& before, const TRead& after, const std::wstring& prefix, std::vector<TComChange>& changes) {
  auto full = [&prefix](const std::wstring& path) { return path.empty() ? prefix : prefix + L"\\" + path; };
  const bool onRoot = prefix.find(L'\\') == std::wstring::npos;
  // Keys taken away, each at the highest key gone.
  std::set<std::wstring> gone;
  for (const auto& b : before.keys) {
    if (after.keys.count(b.first)) continue;
    if (b.first.empty()) return false;
    std::wstring top = b.first;
    while (!Parent(top).empty() && !after.keys.count(Parent(top))) top = Parent(top);
    gone.insert(top);
  }
  for (const std::wstring& g : gone) {
    TComChange c;
    c.kind = TComChange::KeyGone;
    c.key = full(before.keys.at(g).path);
    changes.push_back(c);
  }
  static const std::map<std::wstring, TValueRead> kNone;
  for (const auto& a : after.keys) {
    const auto b = before.keys.find(a.first);
    if (b == before.keys.end()) {
      TComChange c;
      c.kind = TComChange::KeyMade;
      c.key = full(a.second.path);
      changes.push_back(c);
    }
    const auto& was = b == before.keys.end() ? kNone : b->second.values;
    for (const auto& v : a.second.values) {
      const auto w = was.find(v.first);
      if (w != was.end() && w->second.name == v.second.name && w->second.type == v.second.type &&
          w->second.data == v.second.data)
        continue;
      if (v.second.type == REG_LINK || (onRoot && a.first.empty())) return false;
      TComChange c;
      c.kind = TComChange::ValueSet;
      c.key = full(a.second.path);
      c.name = v.second.name;
      c.type = v.second.type;
      c.data = v.second.data;
      changes.push_back(c);
    }
    for (const auto& w : was) {
      if (a.second.values.count(w.first)) continue;
      if (onRoot && a.first.empty()) return false;
      TComChange c;
      c.kind = TComChange::ValueGone;
      c.key = full(a.second.path);
      c.name = w.second.name;
      changes.push_back(c);
    }
  }
  return true;
}

// ---- the registry read from its own saves, where the system saves as text ----

// The system's saves as text: a header line, then a section for each key that holds values,
// no subkeys or a mark ("[path] time", "#" lines, then its values); keys that hold only
// subkeys are there by their paths.
const char kSaveHeader[] = "WINE REGISTRY Version 2";

// A number the save gives in hexadecimal digits of either case, from `at` to `end`.
bool SavedHex(const std::string& text, size_t at, size_t end, unsigned long& value) {
  if (end <= at || end - at > 8 || end > text.size()) return false;
  value = 0;
  for (; at < end; ++at) {
    const char c = text[at];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return true;
}

// Decodes an escaped string of a save from `at` up to the unescaped `end`.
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
      size_t n = 0;
      while (n < 4 && at + n < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + n]))) ++n;
      unsigned long v = 0;
      if (!SavedHex(text, at, at + n, v)) return false;
      at += n;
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

// A value's data as a save gives it: a string (its type's, ended by a null), a double word,
// or hexadecimal bytes over lines that end in a backslash.
bool ReadSavedData(const std::string& text, size_t& at, TValueRead& v) {
  unsigned long type = REG_SZ;
  auto typed = [&](const char* tag) {
    const size_t n = std::strlen(tag);
    if (text.compare(at, n, tag) != 0) return false;
    const size_t close = text.find("):", at + n);
    if (close == std::string::npos || !SavedHex(text, at + n, close, type)) return false;
    at = close + 2;
    return true;
  };
  if (text.compare(at, 1, "\"") == 0 || typed("str(")) {
    if (text.compare(at, 1, "\"") != 0) return false;
    std::wstring s;
    ++at;
    if (!Unescape(text, at, '"', s)) return false;
    s.push_back(L'\0');
    v.type = type;
    v.data.assign(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(wchar_t));
    return true;
  }
  if (text.compare(at, 6, "dword:") == 0) {
    unsigned long d = 0;
    if (!SavedHex(text, at + 6, at + 14, d)) return false;
    at += 14;
    v.type = REG_DWORD;
    v.data.assign(reinterpret_cast<const char*>(&d), 4);
    return true;
  }
  if (text.compare(at, 4, "hex:") == 0) {
    type = REG_BINARY;
    at += 4;
  } else if (!typed("hex(")) {
    return false;
  }
  v.type = type;
  v.data.clear();
  for (;;) {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
    if (at + 1 < text.size() && text[at] == '\\' && (text[at + 1] == '\n' || text[at + 1] == '\r')) {
      at = text.find('\n', at);
      if (at == std::string::npos) return false;
      ++at;
      continue;
    }
    if (at + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at]))) return true;
    unsigned long b = 0;
    if (!SavedHex(text, at, at + 2, b)) return false;
    v.data.push_back(char(b));
    at += 2;
  }
}

// Adds a save of the key at `under` (a path below the part) to a reading: every key by its
// lower-case path, those that hold only subkeys as well. A symbolic link is no key of the
// reading: it is left unread, and its path goes to `links`. False when the text is no save,
// or damaged.
bool ParseSave(const std::string& text, const std::wstring& under, TRead& out, std::vector<std::wstring>& links) {
  if (text.compare(0, sizeof kSaveHeader - 1, kSaveHeader) != 0) return false;
  TKeyRead* key = nullptr;
  std::wstring lower;
  auto keyAt = [&out, &under](const std::wstring& below) {
    // The key and each key above it, spelled as its path spells them.
    const std::wstring path = under.empty() ? below : below.empty() ? under : under + L"\\" + below;
    const std::wstring l = LowerWide(path);
    TKeyRead& k = out.keys[l];
    k.path = path;
    for (size_t slash = path.rfind(L'\\'); slash != std::wstring::npos; slash = path.rfind(L'\\', slash - 1)) {
      const auto above = out.keys.emplace(l.substr(0, slash), TKeyRead());
      if (!above.second) break;
      above.first->second.path = path.substr(0, slash);
      if (!slash) break;
    }
    return &k;
  };
  // The part's own key is always there; a key saved on its own only as a whole save would
  // give it (not when it holds nothing but volatile keys).
  if (under.empty()) keyAt(std::wstring());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text[at] == '[') {
      size_t p = at + 1;
      std::wstring path;
      if (!Unescape(text, p, ']', path)) return false;
      key = keyAt(path);
      lower = LowerWide(key->path);
    } else if (key && text.compare(at, 5, "#link") == 0) {
      links.push_back(key->path);
      out.keys.erase(lower);
      out.unread.insert(lower);
      key = nullptr;
    } else if (key && (text[at] == '@' || text[at] == '"')) {
      TValueRead v;
      size_t p = at + 1;
      if (text[at] == '"' && !Unescape(text, p, '"', v.name)) return false;
      if (text.compare(p, 1, "=") != 0) return false;
      ++p;
      if (!ReadSavedData(text, p, v)) return false;
      key->values[LowerWide(v.name)] = std::move(v);
      end = std::min(text.find('\n', p), text.size());
    }
    at = end + 1;
  }
  return true;
}

// ---- the helper's copy of the registry ----

// One hive of the real registry, saved and loaded in the copy. A root that is a hive is one
// part; the local machine's root on Windows holds one part for each hive below it.
struct TPart {
  size_t hive = 0;      // in kHives
  std::wstring sub;     // below the root, empty for the whole root
  std::wstring where;   // below HKEY_USERS, where it is loaded
  std::string file;     // the save it is loaded from
  HKEY real = nullptr, copy = nullptr;
  HANDLE realChanged = nullptr;
  TRead copyRead, realRead;  // the copy and the real key as they stood after the last server
  TWatches copyWatches;
  std::wstring Prefix() const {
    return sub.empty() ? std::wstring(kHives[hive].rootName) : kHives[hive].rootName + (L"\\" + sub);
  }
};

struct TCopy {
  DWORD pid = 0;  // of the program the helper serves: the scratch key is named by it
  std::string tempBase;
  TComReading reading = TComReading::Fastest;  // the way asked, then the way taken
  HKEY base = nullptr;
  HKEY hives[kHiveCount] = {};
  std::vector<TPart> parts;
  HKEY users = nullptr, classes = nullptr, config = nullptr, dyn = nullptr;
  bool overridden = false;
  bool spoiled = false;  // a reading of it failed: it no longer tells what a server changed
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

void DeleteSave(const std::string& file) {
  for (const char* end : {"", ".LOG", ".LOG1", ".LOG2"}) DeleteFileA((file + end).c_str());
}

// Adds `key` (at `path` below the part) to a reading from a save of it made in `file`, which
// goes at once. A key the system will not save (64-bit Wine refuses some) is
// read through the API, and each key below it saved on its own.
bool AddSaves(HKEY key, const std::wstring& path, const std::string& file, TRead& out,
              std::vector<std::wstring>& links) {
  DeleteSave(file);
  const bool saved = RegSaveKeyA(key, file.c_str(), nullptr) == ERROR_SUCCESS;
  const std::string bytes = saved ? ReadFileContents(file) : std::string();
  DeleteSave(file);
  if (saved) return ParseSave(bytes, path, out, links);
  TKeyRead& k = out.keys[LowerWide(path)];
  k.path = path;
  if (ReadValues(key, k.values) != ERROR_SUCCESS || IsLink(k)) return false;
  wchar_t name[kMaxKeyName + 1];
  for (DWORD i = 0;; ++i) {
    DWORD size = kMaxKeyName + 1;
    const LONG e = RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) return true;
    HKEY sub;
    if (e != ERROR_SUCCESS || RegOpenKeyExW(key, name, REG_OPTION_OPEN_LINK, KEY_READ, &sub) != ERROR_SUCCESS)
      return false;
    const std::wstring below = path.empty() ? std::wstring(name, size) : path + L"\\" + std::wstring(name, size);
    TKeyRead link;
    const bool isLink = ReadValues(sub, link.values) == ERROR_SUCCESS && IsLink(link);
    if (isLink) {
      links.push_back(below);
      out.unread.insert(LowerWide(below));
    }
    const bool added = isLink || AddSaves(sub, below, file, out, links);
    RegCloseKey(sub);
    if (!added) return false;
  }
}

// Reads `key` whole from its saves.
bool ReadSave(HKEY key, const std::string& file, TRead& out, std::vector<std::wstring>& links) {
  out.keys.clear();
  out.unread.clear();
  links.clear();
  GetSystemTimeAsFileTime(&out.began);
  return AddSaves(key, std::wstring(), file, out, links);
}

void CloseCopy(TCopy& copy) {
  if (copy.overridden) Override(copy, false);
  for (HKEY* k : {&copy.users, &copy.classes, &copy.config, &copy.dyn, &copy.base})
    if (*k) RegCloseKey(*k), *k = nullptr;
  for (HKEY& k : copy.hives)
    if (k) RegCloseKey(k), k = nullptr;
  for (TPart& p : copy.parts) {
    for (HKEY k : {p.real, p.copy})
      if (k) RegCloseKey(k);
    while (!p.copyWatches.empty()) Unwatch(p.copyWatches, p.copyWatches.begin());
    if (p.realChanged) CloseHandle(p.realChanged);
  }
  RemoveScratch(copy.pid);
  for (const TPart& p : copy.parts) DeleteSave(p.file);
  copy.parts.clear();
}

// Reads a part as it stands now: the copy (re-armed for the next server) or the real key.
bool ReadNow(const TCopy& copy, TPart& p, bool real, TRead& now) {
  if (copy.reading == TComReading::Saves) {
    std::vector<std::wstring> links;
    if (!real) Watch(p.copy, p.copyWatches.at(std::wstring()).event);
    // A symbolic link a server made in the copy spoils its reading; the real key's are passed over.
    return ReadSave(real ? p.real : p.copy, copy.tempBase + "now.hiv", now, links) && (real || links.empty());
  }
  return real ? ReadPart(p.real, TLinks::PassOver, now) : RefreshPart(p.copy, p.copyRead, p.copyWatches, now);
}

// Takes a part's symbolic links (paths below it) out of the copy, each through its own handle:
// deleting it by name would delete its target.
bool TakeOutLinks(HKEY copy, const std::vector<std::wstring>& links) {
  const auto deleteKey = reinterpret_cast<TNtDeleteKey>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
  for (const std::wstring& link : links) {
    HKEY key;
    if (!deleteKey || RegOpenKeyExW(copy, link.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key) != ERROR_SUCCESS)
      return false;
    const bool gone = deleteKey(key) >= 0;
    RegCloseKey(key);
    if (!gone) return false;
  }
  return true;
}

// Whether a reading of the copy holds what the real key held (no other program's file in
// between): each key the same as the real one, but for those the real reading left unread
// (volatile keys are in no save); with `whole`, every key of the real reading as well.
bool Holds(const TRead& copy, const TRead& real, bool whole) {
  if (copy.keys.empty() || (whole && copy.keys.size() < real.keys.size())) return false;
  size_t same = 0;
  for (const auto& k : copy.keys) {
    const auto it = real.keys.find(k.first);
    if (it != real.keys.end() ? !SameValues(k.second, it->second) : !Below(real.unread, k.first)) return false;
    same += it != real.keys.end();
  }
  return !whole || same == real.keys.size();
}

// Saves the real key of a part and loads it in the copy, its links taken out; reads both.
// The copy is read from its saves where the system saves as text, else through the API with
// a watch on each key. `real` is the part's from then on.
bool CopyPart(TCopy& copy, size_t hive, const std::wstring& sub, HKEY real, const std::wstring& where) {
  if (copy.parts.size() >= kMaxParts) {
    RegCloseKey(real);
    return false;
  }
  TPart p;
  p.hive = hive;
  p.sub = sub;
  p.where = where;
  p.real = real;
  p.file = copy.tempBase + std::to_string(copy.parts.size()) + ".hiv";
  DeleteSave(p.file);
  bool made = RegSaveKeyA(real, p.file.c_str(), nullptr) == ERROR_SUCCESS;
  std::vector<std::wstring> links;
  if (made && copy.reading != TComReading::Api) {
    // The real key as saved, where the save is text.
    const std::string bytes = ReadFileContents(p.file);
    if (ParseSave(bytes, std::wstring(), p.realRead, links))
      copy.reading = TComReading::Saves;
    else if (copy.reading == TComReading::Saves || bytes.compare(0, sizeof kSaveHeader - 1, kSaveHeader) == 0)
      made = false;
    else
      copy.reading = TComReading::Api;
  }
  made = made && RegLoadKeyW(HKEY_USERS, where.c_str(), WideText(p.file).c_str()) == ERROR_SUCCESS;
  if (made) {
    copy.parts.push_back(std::move(p));  // unloaded with the copy from here on
    TPart& part = copy.parts.back();
    part.realChanged = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    made = part.realChanged && RegOpenKeyExW(HKEY_USERS, where.c_str(), 0, KEY_ALL_ACCESS, &part.copy) == ERROR_SUCCESS;
    if (made && copy.reading == TComReading::Saves) {
      // One watch on the whole copy; it is read from a save of it once the copy is whole.
      TWatch& w = part.copyWatches[std::wstring()];
      w.key = part.copy;
      w.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      return w.event && TakeOutLinks(part.copy, links);
    }
    // The real key read as well: the copy's reading is checked against it, and the real
    // registry's writes during a capture are found against it.
    return made && ReadPart(part.copy, TLinks::TakeOut, part.copyRead, &part.copyWatches) &&
           ReadPart(real, TLinks::PassOver, part.realRead) && Holds(part.copyRead, part.realRead, false);
  }
  RegCloseKey(real);
  DeleteSave(p.file);
  return false;
}

// A handle of a root's real key of its own. The predefined handle of a root is the
// process's; redirecting the roots closes it, which fires a watch on it and ends the watch.
bool OpenReal(const THiveSpec& hive, HKEY& real) {
  if (hive.root == HKEY_LOCAL_MACHINE) {
    typedef LONG(NTAPI * TNtOpenKey)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);
    const auto open = reinterpret_cast<TNtOpenKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtOpenKey")));
    wchar_t path[] = L"\\Registry\\Machine";
    UNICODE_STRING name = {USHORT(sizeof path - sizeof(wchar_t)), USHORT(sizeof path), path};
    OBJECT_ATTRIBUTES attributes = {};
    attributes.Length = sizeof attributes;
    attributes.ObjectName = &name;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;
    HANDLE h = nullptr;
    if (!open || open(&h, KEY_READ, &attributes) < 0) return false;
    real = static_cast<HKEY>(h);
    return true;
  }
  if (hive.root == HKEY_CURRENT_USER) {
    // The user's hive by the name of the user this process runs as.
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    union {
      TOKEN_USER user;
      BYTE bytes[256];
    } info;
    DWORD size = 0;
    wchar_t* sid = nullptr;
    const bool named = GetTokenInformation(token, TokenUser, &info, sizeof info, &size) &&
                       ConvertSidToStringSidW(info.user.User.Sid, &sid);
    CloseHandle(token);
    if (!named) return false;
    const bool opened = RegOpenKeyExW(HKEY_USERS, sid, 0, KEY_READ, &real) == ERROR_SUCCESS;
    LocalFree(sid);
    return opened;
  }
  return RegOpenKeyExW(hive.root, hive.sub, 0, KEY_READ, &real) == ERROR_SUCCESS;
}

// Copies the real registry below the scratch key: each hive saved whole and loaded there,
// its symbolic links taken out, and checked against the real key.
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
    HKEY real;
    why = "no copy of " + NarrowText(kHives[i].rootName);
    if (!OpenReal(kHives[i], real)) return false;
    const std::wstring where = base + L"\\" + kHives[i].name;
    const size_t had = copy.parts.size();
    if (!CopyPart(copy, i, std::wstring(), real, where)) {
      // A root that is no hive itself (the local machine's on Windows): each hive below it
      // that can be saved; the others stay empty in the copy.
      if (copy.parts.size() != had || kHives[i].root != HKEY_LOCAL_MACHINE ||
          RegCreateKeyExW(copy.base, kHives[i].name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy.hives[i],
                          nullptr) != ERROR_SUCCESS)
        return false;
      std::vector<std::wstring> subs;
      wchar_t name[kMaxKeyName + 1];
      for (DWORD n = 0, size = kMaxKeyName + 1;
           RegEnumKeyExW(kHives[i].root, n, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
           ++n, size = kMaxKeyName + 1)
        subs.emplace_back(name, size);
      for (const std::wstring& sub : subs) {
        HKEY key, empty;
        const size_t before = copy.parts.size();
        if (RegOpenKeyExW(kHives[i].root, sub.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS &&
            CopyPart(copy, i, sub, key, where + L"\\" + sub))
          continue;
        if (copy.parts.size() != before) return false;
        if (RegCreateKeyExW(copy.hives[i], sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &empty, nullptr) !=
            ERROR_SUCCESS)
          return false;
        RegCloseKey(empty);
      }
      if (copy.parts.size() == had) return false;
    } else if (RegOpenKeyExW(copy.base, kHives[i].name, 0, KEY_ALL_ACCESS, &copy.hives[i]) != ERROR_SUCCESS) {
      return false;
    }
  }
  why = "no classes key in the copy";
  if (RegOpenKeyExW(copy.hives[0], L"Software\\Classes", 0, KEY_ALL_ACCESS, &copy.classes) != ERROR_SUCCESS)
    return false;
  if (RegCreateKeyExW(copy.hives[0], L"System\\CurrentControlSet\\Hardware Profiles\\Current", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &copy.config, nullptr) != ERROR_SUCCESS)
    return false;
  // The key just made and the links taken out are no server's. Read from its saves, the copy
  // is read here first, and checked.
  why = "the copy does not hold what the registry holds";
  const bool saves = copy.reading == TComReading::Saves;
  for (TPart& p : copy.parts) {
    TRead now;
    if (!saves && !Fired(p.copyWatches.at(std::wstring()).event)) continue;
    if (!ReadNow(copy, p, false, now) || (saves && !Holds(now, p.realRead, true))) return false;
    p.copyRead.keys.swap(now.keys);
    p.copyRead.unread.swap(now.unread);
    p.copyRead.began = now.began;
  }
  return true;
}

// Whether a key of the copy that is no hive holds anything beyond `keys` subkeys.
bool HoldsMore(HKEY key, DWORD keys) {
  DWORD subkeys = 0, values = 0;
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                          nullptr, nullptr) != ERROR_SUCCESS ||
         subkeys != keys || values != 0;
}

// Captures one registration against the copy: what it changed in each part since the last.
// What reached the real registry all the same (a child process, a system COM object writing
// through keys of its own) is found against the real key's last reading, taken back at once
// and given with the changes, for the run to make again through its record.
void Capture(TCopy& copy, const std::string& file, TComResult& result) {
  // The copy's watches stay set from its last reading.
  for (TPart& p : copy.parts) Watch(p.real, p.realChanged);
  result.called = CallExport(
      file, "DllRegisterServer", result.result,
      [&copy] {
        Override(copy, true);
        return true;
      },
      [&copy] { Override(copy, false); });
  bool whole = !copy.spoiled && !HoldsMore(copy.users, 1) && !HoldsMore(copy.dyn, 0);
  std::vector<TComChange> escaped, back;
  bool recorded = true;
  for (TPart& p : copy.parts) {
    if (!copy.spoiled && Fired(p.copyWatches.at(std::wstring()).event)) {
      TRead now;
      if (!ReadNow(copy, p, false, now)) copy.spoiled = true;
      whole = !copy.spoiled && Diff(p.copyRead, now, p.Prefix(), result.changes) && whole;
      p.copyRead.keys.swap(now.keys);
      p.copyRead.unread.swap(now.unread);
      p.copyRead.began = now.began;
    }
    if (Fired(p.realChanged)) {
      TRead now;
      if (!ReadNow(copy, p, true, now) || !Diff(p.realRead, now, p.Prefix(), escaped) ||
          !Diff(now, p.realRead, p.Prefix(), back)) {
        recorded = false;
        // Whatever it was, it is not found again as the next server's.
        if (!now.keys.empty()) p.realRead.keys.swap(now.keys);
      }
    }
  }
  for (const TComChange& c : back) {
    if (!MakeComChange(c)) recorded = false;
  }
  result.captured = result.called && whole && recorded;
  result.changes.insert(result.changes.end(), escaped.begin(), escaped.end());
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

// The job, read from the pipe Setup gave: the call, the pid the scratch key is named by, the
// way the copy is read, then the servers. The results go to `out` as each server ends;
// `step` is released as each begins.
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
  unsigned long call = 0, pid = 0, reading = 0;
  if (lines.size() < 4 || !ReadNumber(lines[0], call) || call > 2 || !ReadNumber(lines[1], pid) ||
      !ReadNumber(lines[2], reading) || reading > unsigned(TComReading::Saves))
    return 2;
  const std::string header = ComResultHeader();
  if (!WriteWhole(out, header.data(), uint32_t(header.size()))) return 2;
  TCopy copy;
  copy.pid = pid;
  copy.tempBase = HiveFiles(pid);
  copy.reading = TComReading(reading);
  CreateDirectoryA(RunJournalFolder().c_str(), nullptr);
  bool copied = false;
  std::string why;
  for (size_t i = 3; i < lines.size(); ++i) {
    TComResult result;
    if (call == unsigned(TComCall::Capture) && !g_copy) {
      // The copy has its own time, from the helper's start: the first server's begins after it.
      g_copy = &copy;
      copied = MakeCopy(copy, why);
    }
    ReleaseSemaphore(step, 1, nullptr);
    if (call == unsigned(TComCall::Capture)) {
      if (copied)
        Capture(copy, lines[i], result);
      else {
        result.failure = "no copy of the registry could be made: " + why;
        result.noCopy = true;
      }
    } else {
      const char* name = call == unsigned(TComCall::Register) ? "DllRegisterServer" : "DllUnregisterServer";
      result.called = CallExport(
          lines[i], name, result.result, [] { return true; }, [] {});
    }
    const std::string text = ComResultLines(i - 3, result);
    if (!WriteWhole(out, text.data(), uint32_t(text.size()))) break;
  }
  if (g_copy) CloseCopy(copy);
  g_copy = nullptr;
  CloseHandle(out);
  return 0;
}

// The root and the key below it of a path as captures give it.
bool Split(const std::wstring& path, HKEY& root, std::wstring& key) {
  static const struct {
    const wchar_t* name;
    HKEY root;
  } kRoots[] = {{L"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
                {L"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
                {L"HKEY_USERS\\", HKEY_USERS}};
  for (const auto& r : kRoots) {
    const size_t n = wcslen(r.name);
    if (path.size() > n && _wcsnicmp(path.c_str(), r.name, n) == 0) {
      root = r.root;
      key = path.substr(n);
      return true;
    }
  }
  return false;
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

bool MakeComChange(const TComChange& c) {
  HKEY root, key;
  std::wstring sub;
  if (!Split(c.key, root, sub)) return false;
  if (c.kind == TComChange::KeyGone) return DeleteRegTree(root, sub);
  if (c.kind == TComChange::ValueGone) {
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    const LONG r = RegDeleteValueW(key, c.name.c_str());
    RegCloseKey(key);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  if (RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = ERROR_SUCCESS;
  if (c.kind == TComChange::ValueSet)
    r = RegSetValueExW(key, c.name.c_str(), 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                       DWORD(c.data.size()));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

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

std::vector<TComResult> CallComServers(TComCall call, const std::vector<std::string>& files, TComReading reading) {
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
    std::string job = std::to_string(unsigned(call)) + "\n" + std::to_string(GetCurrentProcessId()) + "\n" +
                      std::to_string(unsigned(reading)) + "\n";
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
