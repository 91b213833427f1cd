/*
 * Holds one folder's listing in a map keyed by lower-case name, so look-ups ignore case. Reset
 * starts over, Add fills the map from a listing, Note and Forget follow files made or removed
 * since, and KindOf and FactsOf answer from the map. Covers decides which paths the map may answer
 * for.
 */
#include "FolderNames.h"

#include <cstring>

#include "Utils.h"

namespace {
// Names ending in a dot or blank, or holding "~", bytes outside printable ASCII or characters
// barred from names, are left to the file system.
bool PlainName(const std::string& name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (c >= 0x80 || c < 0x20 || std::strchr("~\\/:*?\"<>|", c)) return false;
  return true;
}
}  // namespace

void TFolderNames::Reset(const std::string& folder) {
  folder_ = LowerCase(folder);
  entries_.clear();
}

void TFolderNames::Add(const std::string& name, bool folder, uint64_t size, uint64_t written) {
  if (!PlainName(name)) return;
  TEntry& e = entries_[LowerCase(name)];
  e.folder = folder;
  e.listed = true;
  e.size = size;
  e.written = written;
}

void TFolderNames::Note(const std::string& path) {
  std::string key;
  // A noted file is unlisted, so KindOf says File but FactsOf gives false.
  if (Covers(path, key)) entries_[key] = TEntry();
}

void TFolderNames::Forget(const std::string& path) {
  std::string key;
  if (Covers(path, key)) entries_.erase(key);
}

bool TFolderNames::Covers(const std::string& path, std::string& key) const {
  // Folder "c:\a" and path "C:\a\x" pass: the path is longer than 5 and has "\" at index 4, giving
  // key "x".
  if (folder_.empty() || path.size() <= folder_.size() + 1 || path[folder_.size()] != '\\') return false;
  key = LowerCase(path.substr(folder_.size() + 1));
  return PlainName(key) && LowerCase(path.substr(0, folder_.size())) == folder_;
}

TFolderNames::Kind TFolderNames::KindOf(const std::string& path) const {
  std::string key;
  if (!Covers(path, key)) return Unknown;
  const auto it = entries_.find(key);
  return it == entries_.end() ? Absent : it->second.folder ? Folder : File;
}

bool TFolderNames::FactsOf(const std::string& path, uint64_t& size, uint64_t& written) const {
  std::string key;
  if (!Covers(path, key)) return false;
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.folder || !it->second.listed) return false;
  size = it->second.size;
  written = it->second.written;
  return true;
}
