#include "SIniEdit.h"

#include <algorithm>

#include "Common.h"
#include "Files.h"
#include "Utils.h"

namespace {

// Whether the text holds the section's header line (names compared as the profile calls do).
bool HoldsSection(const std::string& text, const std::string& section) {
  const std::string wanted = "[" + Trim(section) + "]";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (EqualTextNoCase(Trim(text.substr(at, end - at)), wanted)) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool EditIniFile(TRunRecord& record, const std::string& file, const std::vector<TIniChange>& changes, DWORD& reason) {
  reason = 0;
  std::string original;
  const bool had = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (had && !ReadWholeFile(file, original)) {
    reason = GetLastError();
    return false;
  }
  if (!had && std::all_of(changes.begin(), changes.end(), [](const TIniChange& c) { return c.remove; })) return true;
  // The edit goes into a copy beside the file, which takes its place once it is checked whole.
  const std::string fresh = record.FreshName(file);
  if (fresh.empty()) {
    reason = record.Broken() ? record.JournalError() : GetLastError();
    return false;
  }
  bool ok = !had || CopyFileA(file.c_str(), fresh.c_str(), FALSE);
  for (size_t i = 0; ok && i < changes.size(); ++i) {
    const TIniChange& c = changes[i];
    ok = c.remove ? DeleteIniValue(fresh, c.section, c.key) : WriteIniValue(fresh, c.section, c.key, c.value);
  }
  reason = GetLastError();
  // What the profile calls hold goes to the file before it is read back.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, fresh.c_str());
  std::string edited;
  if (ok && (!ReadWholeFile(fresh, edited) || !IniHoldsChanges(original, edited, changes))) {
    ok = false;
    if (!IsDiskFull(reason)) reason = ERROR_WRITE_FAULT;
  }
  if (!ok) {
    if (!reason) reason = ERROR_WRITE_FAULT;
    SetFileAttributesA(fresh.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(fresh.c_str());
    return false;
  }
  // Each value as it was and as the edit set it, once a key: undone alone where another
  // program writes to the file later.
  static const char kNone[] = "\x01\x02";
  std::vector<TRunEntry> values;
  for (size_t i = changes.size(); i-- > 0;) {
    const TIniChange& c = changes[i];
    if (std::any_of(values.begin(), values.end(), [&c](const TRunEntry& v) {
          return EqualTextNoCase(Trim(v.section), Trim(c.section)) && EqualTextNoCase(Trim(v.name), Trim(c.key));
        }))
      continue;
    TRunEntry v;
    v.section = c.section;
    v.name = c.key;
    v.before = had ? ReadIniValue(file, c.section, c.key, kNone) : kNone;
    v.had = v.before != kNone;
    if (!v.had) v.before.clear();
    v.set = ReadIniValue(fresh, c.section, c.key, kNone);
    v.setHas = v.set != kNone;
    if (!v.setHas) v.set.clear();
    values.push_back(v);
  }
  // A section the edit made: an entry with no name, undone after its values (entries are
  // undone the last first), which takes the section away once nothing is left in it.
  std::vector<TRunEntry> sections;
  for (const TIniChange& c : changes) {
    if (c.remove || HoldsSection(original, c.section) ||
        std::any_of(sections.begin(), sections.end(),
                    [&c](const TRunEntry& v) { return EqualTextNoCase(Trim(v.section), Trim(c.section)); }))
      continue;
    TRunEntry v;
    v.section = c.section;
    v.setHas = true;
    sections.push_back(v);
  }
  values.insert(values.begin(), sections.begin(), sections.end());
  if (!record.ReplaceWith(file, fresh)) {
    reason = GetLastError() ? GetLastError() : DWORD(ERROR_WRITE_FAULT);
    return false;
  }
  if (!record.NoteIniValues(file, values)) {
    reason = record.JournalError() ? record.JournalError() : DWORD(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}
