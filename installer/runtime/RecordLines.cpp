#include "RecordLines.h"

#include <algorithm>
#include <cstdio>

namespace {

const char kHeaderTag[] = "KVRUN";
const char kHeaderVersion[] = "1";

}  // namespace

static uint32_t Checksum(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

std::string HexText(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ReadHexText(const std::string& text, std::string& bytes) {
  if (text.size() % 2) return false;
  bytes.clear();
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(char(hi * 16 + lo));
  }
  return true;
}

std::string CheckedLine(const std::vector<std::string>& fields, const char* end) {
  std::string body;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) body.push_back('\t');
    body += fields[i];
  }
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X", unsigned(Checksum(body)));
  return body + "\t" + sum + end;
}

bool SplitCheckedLine(const std::string& line, std::vector<std::string>& fields) {
  const size_t tab = line.rfind('\t');
  if (tab == std::string::npos || line.size() - tab - 1 != 8) return false;
  const std::string body = line.substr(0, tab);
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X", unsigned(Checksum(body)));
  if (line.compare(tab + 1, 8, sum) != 0) return false;
  fields.clear();
  for (size_t at = 0;;) {
    const size_t next = body.find('\t', at);
    fields.push_back(body.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return true;
}

namespace {

// Paths carry no control characters on Windows; a "%" is escaped anyway so that a field
// never holds the separator or an end of line.
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '%' || c < 32) {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(char(hi * 16 + lo));
    i += 2;
  }
  return true;
}

bool KnownStep(char c) { return std::string("DENAUPKVFZ").find(c) != std::string::npos && c; }

// Lines that are no entries: the state an entry's change left (of a registry key, a registry
// value, a new file), and the end of what was given of the new files before. Each is written
// as a folder that was there, named "*" (no folder's name), the kind and the entry's number:
// a reader that does not know them passes over them and undoes the whole run as before.
const char kAfterMark = '*';
const char kKeyAfter = 'k', kValueAfter = 'v', kFileAfter = 'n', kFilesVoid = 'w';
// The count of failed undos of an entry kept for the next start.
const char kFailures = 'f';
// Entries that older readers do not know, written as a folder that was there named "?" (no
// folder's name either) and the kind, the data in the third field: an older reader takes each
// for a folder and leaves it, and numbers the entries as a new one does. The after-state of
// a replaced file, one value of an INI file the run edited, a server registered by its own
// call, one of what was there to register again after an undo, and whether the run made the
// file at a fresh name.
const char kHidden = '?';
const char kAsideAfter = 'a', kIniValue = 'I', kComServer = 'C', kComAgain = 'G', kFreshState = 'r';

bool IsAfterLine(const std::vector<std::string>& fields) {
  return fields.size() == 3 && fields[0].size() == 1 && fields[0][0] == char(TRunStep::FolderThere) &&
         !fields[1].empty() && fields[1][0] == kAfterMark;
}

bool IsHiddenLine(const std::vector<std::string>& fields) {
  return fields.size() == 3 && fields[0].size() == 1 && fields[0][0] == char(TRunStep::FolderThere) &&
         fields[1].size() == 2 && fields[1][0] == kHidden;
}

std::string AfterLine(char kind, const std::string& index, const std::string& state) {
  return CheckedLine({std::string(1, char(TRunStep::FolderThere)), std::string(1, kAfterMark) + kind + index, state});
}

std::string HiddenLine(char kind, const std::string& data) {
  return CheckedLine({std::string(1, char(TRunStep::FolderThere)), std::string(1, kHidden) + kind, HexText(data)});
}

std::string Bytes64(uint64_t a, uint64_t b) {
  std::string bytes;
  for (uint64_t v : {a, b})
    for (int i = 0; i < 8; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
  return bytes;
}

// A new file's after-state that no file has: the entry was taken back.
const uint64_t kDropped = ~uint64_t(0);
// Another: the run is about to make the file.
const uint64_t kMaking = ~uint64_t(0) - 1;

bool Dropped(const TRunEntry& e) {
  return e.kind == TRunStep::NewFile && e.fileAfter && e.fileSize == kDropped && e.fileWritten == kDropped;
}

uint64_t U64(const std::string& bytes, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// Texts as one string, each after its length (4 bytes), and back; false when cut.
std::string Pack(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    for (int i = 0; i < 4; ++i) out.push_back(char((t.size() >> (8 * i)) & 0xFF));
    out += t;
  }
  return out;
}

bool Unpack(const std::string& bytes, std::vector<std::string>& texts) {
  texts.clear();
  for (size_t at = 0; at < bytes.size();) {
    if (bytes.size() - at < 4) return false;
    size_t n = 0;
    for (int i = 0; i < 4; ++i) n |= size_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += 4;
    if (bytes.size() - at < n) return false;
    texts.push_back(bytes.substr(at, n));
    at += n;
  }
  return true;
}

// A new file's entry written ahead of it carries "+" in its third field (empty in any other),
// and after it what the run would make as hexadecimal text, where known. Older readers pass
// over it.
const char kAhead = '+';

std::string AheadField(const TRunEntry& e) {
  if (!e.ahead) return std::string();
  return std::string(1, kAhead) + (e.willKnown ? HexText(Bytes64(e.willSize, e.willWritten)) : std::string());
}

bool ReadAheadField(const std::string& field, TRunEntry& e) {
  if (field.empty()) return true;
  std::string blob;
  if (field[0] != kAhead || !ReadHexText(field.substr(1), blob) || (!blob.empty() && blob.size() != 16)) return false;
  e.ahead = true;
  e.willKnown = !blob.empty();
  e.willSize = e.willKnown ? U64(blob, 0) : 0;
  e.willWritten = e.willKnown ? U64(blob, 8) : 0;
  return true;
}

// A file's mark as 16 bytes, empty without one; false when it is neither.
std::string Mark(const TRunEntry& e) { return e.fileAfter ? Bytes64(e.fileSize, e.fileWritten) : std::string(); }

bool ReadMark(const std::string& blob, TRunEntry& e) {
  if (!blob.empty() && blob.size() != 16) return false;
  e.fileAfter = !blob.empty();
  e.fileSize = e.fileAfter ? U64(blob, 0) : 0;
  e.fileWritten = e.fileAfter ? U64(blob, 8) : 0;
  return true;
}

// An entry number as written: decimal digits only.
bool ReadIndex(const std::string& text, size_t& index) {
  if (text.empty() || text.size() > 9) return false;
  index = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + size_t(c - '0');
  }
  return true;
}

const size_t kNoEntry = size_t(-1);

// What a reader keeps: per journal entry number, its entry (or none), and the entries whose
// file state a line gave since the last line that voided such states.
struct TReading {
  std::vector<size_t> numbers;
  std::vector<size_t> marked;
};

// The entry that journal entry number `index` is, or null; a file state given to it is noted.
TRunEntry* Numbered(size_t index, TReading& r, std::vector<TRunEntry>& entries) {
  if (index >= r.numbers.size() || r.numbers[index] == kNoEntry) return nullptr;
  r.marked.push_back(r.numbers[index]);
  return &entries[r.numbers[index]];
}

// Gives the after-state of an after-line to its entry; false when the line is not whole.
bool ReadAfter(const std::vector<std::string>& fields, TReading& r, std::vector<TRunEntry>& entries) {
  const char kind = fields[1].size() > 1 ? fields[1][1] : 0;
  if (kind == kFilesVoid) {
    if (fields[1].size() != 2 || !fields[2].empty()) return false;
    // Only the entries a line gave a state since the last such line can have one.
    for (size_t i : r.marked) {
      TRunEntry& e = entries[i];
      if ((e.kind == TRunStep::NewFile || e.kind == TRunStep::Aside) && !Dropped(e)) {
        e.made = e.made || e.fileAfter;
        e.fileAfter = false;
      }
    }
    r.marked.clear();
    return true;
  }
  size_t index = 0;
  std::string blob;
  if (fields[1].size() < 2 || !ReadIndex(fields[1].substr(2), index) || !ReadHexText(fields[2], blob)) return false;
  TRunEntry* e = Numbered(index, r, entries);
  if (!e) return false;
  if (kind == kFailures && blob.size() == 1) {
    e->failures = static_cast<unsigned char>(blob[0]);
    return true;
  }
  if (kind == kKeyAfter && e->kind == TRunStep::RegKey) {
    std::shared_ptr<TRegKeySnapshot> after = ReadKeySnapshot(blob);
    if (!after) return false;
    e->keyAfter = after;
    return true;
  }
  if (kind == kValueAfter && e->kind == TRunStep::RegValue) {
    std::shared_ptr<TRegValueSnapshot> after = ReadValueSnapshot(blob);
    if (!after) return false;
    e->valueAfter = after;
    return true;
  }
  // A reservation taken back stays so: no later line gives it a state.
  // Any other line says that the run makes the file, or made it (its mark where it gives one).
  if (kind == kFileAfter && e->kind == TRunStep::NewFile) {
    if (Dropped(*e)) return true;
    if (blob == Bytes64(kMaking, kMaking)) {
      e->making = true;
      return true;
    }
    e->made = true;
    return ReadMark(blob, *e);
  }
  return false;
}

// A hidden line: an INI value becomes an entry; a replaced file's after-state goes to its
// entry. One of a kind not known here is passed over, as an older reader passes over all.
bool ReadHidden(const std::vector<std::string>& fields, TReading& r, std::vector<TRunEntry>& entries) {
  std::string blob;
  std::vector<std::string> texts;
  if (!ReadHexText(fields[2], blob)) return false;
  const char kind = fields[1][1];
  if (kind == kAsideAfter) {
    size_t index = 0;
    if (!Unpack(blob, texts) || texts.size() != 2 || !ReadIndex(texts[0], index)) return false;
    TRunEntry* e = Numbered(index, r, entries);
    if (!e || e->kind != TRunStep::Aside || !ReadMark(texts[1], *e)) return false;
    r.numbers.push_back(kNoEntry);
    return true;
  }
  if (kind == kFreshState) {
    size_t index = 0;
    if (!Unpack(blob, texts) || texts.size() != 2 || !ReadIndex(texts[0], index) ||
        (texts[1] != "m" && texts[1] != "x"))
      return false;
    TRunEntry* e = Numbered(index, r, entries);
    if (!e || e->kind != TRunStep::Fresh) return false;
    e->made = texts[1] == "m";
    e->making = false;
    r.numbers.push_back(kNoEntry);
    return true;
  }
  if (kind == kIniValue) {
    TRunEntry e;
    e.kind = TRunStep::IniValue;
    if (!Unpack(blob, texts) || texts.size() != 7 || texts[0].empty() || texts[5].size() != 2 ||
        !ReadMark(texts[6], e))
      return false;
    e.path = texts[0];
    e.section = texts[1];
    e.name = texts[2];
    e.before = texts[3];
    e.set = texts[4];
    e.had = texts[5][0] == '1';
    e.setHas = texts[5][1] == '1';
    r.numbers.push_back(entries.size());
    entries.push_back(std::move(e));
    return true;
  }
  if (kind == kComAgain) {
    if (!Unpack(blob, texts) || texts.size() != 2 || texts[0].empty()) return false;
    TRunEntry e;
    e.kind = TRunStep::ComAgain;
    e.path = texts[0];
    e.other = texts[1];
    r.numbers.push_back(entries.size());
    entries.push_back(std::move(e));
    return true;
  }
  if (kind == kComServer) {
    if (blob.empty()) return false;
    TRunEntry e;
    e.kind = TRunStep::ComServer;
    e.path = blob;
    r.numbers.push_back(entries.size());
    entries.push_back(std::move(e));
    return true;
  }
  r.numbers.push_back(kNoEntry);
  return true;
}


}  // namespace

std::string JournalHeader(unsigned long process) {
  return CheckedLine({kHeaderTag, kHeaderVersion, std::to_string(process)});
}

std::string JournalLine(const TRunEntry& entry) {
  if (entry.kind == TRunStep::ComServer) return HiddenLine(kComServer, entry.path);
  if (entry.kind == TRunStep::ComAgain) return HiddenLine(kComAgain, Pack({entry.path, entry.other}));
  if (entry.kind == TRunStep::IniValue) {
    const std::string flags = std::string(entry.had ? "1" : "0") + (entry.setHas ? "1" : "0");
    return HiddenLine(kIniValue,
                      Pack({entry.path, entry.section, entry.name, entry.before, entry.set, flags, Mark(entry)}));
  }
  std::string other;
  if (entry.kind == TRunStep::RegKey && entry.key) other = HexText(SnapshotBytes(*entry.key));
  else if (entry.kind == TRunStep::RegValue && entry.value) other = HexText(SnapshotBytes(*entry.value));
  else if (entry.kind == TRunStep::NewFile || entry.kind == TRunStep::Fresh) other = AheadField(entry);
  else other = Escape(entry.other);
  return CheckedLine({std::string(1, char(entry.kind)), Escape(entry.path), other});
}

std::string JournalAfterLine(size_t index, const TRunEntry& entry) {
  char kind = 0;
  std::string state;
  if (entry.kind == TRunStep::RegKey && entry.keyAfter) {
    kind = kKeyAfter;
    state = HexText(SnapshotBytes(*entry.keyAfter));
  } else if (entry.kind == TRunStep::RegValue && entry.valueAfter) {
    kind = kValueAfter;
    state = HexText(SnapshotBytes(*entry.valueAfter));
  } else if (entry.kind == TRunStep::NewFile) {
    kind = kFileAfter;
    if (entry.fileAfter) state = HexText(Bytes64(entry.fileSize, entry.fileWritten));
  } else if (entry.kind == TRunStep::Aside) {
    return HiddenLine(kAsideAfter, Pack({std::to_string(index), Mark(entry)}));
  } else {
    return std::string();
  }
  return AfterLine(kind, std::to_string(index), state);
}

std::string JournalFilesVoidLine() { return AfterLine(kFilesVoid, std::string(), std::string()); }

std::string JournalDroppedLine(size_t index) {
  return AfterLine(kFileAfter, std::to_string(index), HexText(Bytes64(kDropped, kDropped)));
}

std::string JournalMakingLine(size_t index) {
  return AfterLine(kFileAfter, std::to_string(index), HexText(Bytes64(kMaking, kMaking)));
}

std::string JournalFreshLine(size_t index, bool made) {
  return HiddenLine(kFreshState, Pack({std::to_string(index), made ? "m" : "x"}));
}

std::string JournalFailuresLine(size_t index, int failures) {
  return AfterLine(kFailures, std::to_string(index), HexText(std::string(1, char(std::min(failures, 255)))));
}

size_t JournalEntriesIn(const std::string& lines) {
  size_t entries = 0;
  for (size_t at = 0; at < lines.size();) {
    if (lines.compare(at, 3, std::string(1, char(TRunStep::FolderThere)) + "\t" + kAfterMark) != 0) ++entries;
    const size_t end = lines.find('\n', at);
    at = end == std::string::npos ? lines.size() : end + 1;
  }
  return entries;
}

namespace {

// One line after the header: false when it is damaged.
bool ReadLine(const std::vector<std::string>& fields, TReading& r, std::vector<TRunEntry>& entries) {
  if (IsAfterLine(fields)) return ReadAfter(fields, r, entries);
  if (IsHiddenLine(fields)) return ReadHidden(fields, r, entries);
  if (fields.size() != 3 || fields[0].size() != 1 || !KnownStep(fields[0][0])) return false;
  TRunEntry e;
  e.kind = TRunStep(fields[0][0]);
  if (!Unescape(fields[1], e.path)) return false;
  if (e.kind == TRunStep::RegKey || e.kind == TRunStep::RegValue) {
    std::string blob;
    if (!ReadHexText(fields[2], blob)) return false;
    if (e.kind == TRunStep::RegKey) e.key = ReadKeySnapshot(blob);
    else e.value = ReadValueSnapshot(blob);
    if (!e.key && !e.value) return false;
  } else if (e.kind == TRunStep::NewFile || e.kind == TRunStep::Fresh) {
    if (!ReadAheadField(fields[2], e)) return false;
    // A fresh name's entry goes right before the run makes its file.
    e.making = e.kind == TRunStep::Fresh && e.ahead;
  } else if (!Unescape(fields[2], e.other)) {
    return false;
  }
  // Every file step names its file; a rename back and a pending rename name both ends.
  if (e.kind != TRunStep::Completing && e.kind != TRunStep::RegKey && e.kind != TRunStep::RegValue && e.path.empty())
    return false;
  if ((e.kind == TRunStep::Aside || e.kind == TRunStep::PendingRename) && e.other.empty()) return false;
  r.numbers.push_back(entries.size());
  entries.push_back(std::move(e));
  return true;
}

}  // namespace

bool ReadJournal(const std::string& bytes, std::vector<TRunEntry>& entries, size_t* damaged) {
  entries.clear();
  if (damaged) *damaged = 0;
  TReading reading;
  std::vector<std::string> fields;
  bool header = false;
  size_t line = 0;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    if (end == std::string::npos) break;  // a cut last entry: its change never happened
    const size_t length = end - at - (end > at && bytes[end - 1] == '\r' ? 1 : 0);
    const bool checked = SplitCheckedLine(bytes.substr(at, length), fields);
    at = end + 1;
    ++line;
    if (!header && checked && fields.size() == 3 && fields[0] == kHeaderTag && fields[1] == kHeaderVersion) {
      header = true;
      continue;
    }
    if (header && checked && ReadLine(fields, reading, entries)) continue;
    // Whole lines after the damage may hold changes.
    if (damaged && bytes.find('\n', at) != std::string::npos) *damaged = line;
    break;
  }
  // Numbers are read by now: the entries taken back go.
  entries.erase(std::remove_if(entries.begin(), entries.end(), Dropped), entries.end());
  return header;
}


// ---- the COM helper's results ----

namespace {

const char kResultTag[] = "KVCOM1";

// A wide text as its UTF-16 units, each two bytes the low first, and back.
std::string Hex(const std::wstring& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (wchar_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char((c >> 8) & 0xFF));
  }
  return HexText(bytes);
}

bool UnhexWide(const std::string& text, std::wstring& out) {
  std::string bytes;
  if (!ReadHexText(text, bytes) || bytes.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < bytes.size(); i += 2)
    out.push_back(wchar_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return true;
}

}  // namespace

bool ReadNumber(const std::string& text, unsigned long& value, int base) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    const int digit = base == 16 ? HexDigit(c) : c >= '0' && c <= '9' ? c - '0' : -1;
    if (digit < 0) return false;
    v = v * unsigned(base) + unsigned(digit);
  }
  if (v > 0xFFFFFFFFu) return false;
  value = static_cast<unsigned long>(v);
  return true;
}

std::string ComResultHeader() { return CheckedLine({kResultTag}, "\n"); }

std::string ComResultLines(size_t index, const TComResult& result) {
  std::string lines;
  for (const TComChange& c : result.changes) {
    std::vector<std::string> f = {std::string(1, char(c.kind)), Hex(c.key)};
    if (c.kind == TComChange::ValueSet || c.kind == TComChange::ValueGone) f.push_back(Hex(c.name));
    if (c.kind == TComChange::ValueSet) {
      f.push_back(std::to_string(c.type));
      f.push_back(HexText(c.data));
    }
    lines += CheckedLine(f, "\n");
  }
  char code[16];
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(uint32_t(result.result)));
  return lines + CheckedLine({"E", std::to_string(index), result.called ? "1" : "0", code, result.captured ? "1" : "0",
                              std::to_string(result.changes.size()), HexText(result.failure),
                              result.noCopy ? "1" : "0"},
                             "\n");
}

std::vector<TComResult> ReadComResults(const std::string& bytes, size_t count) {
  std::vector<TComResult> results;
  std::vector<std::string> f;
  size_t at = bytes.find('\n');
  if (at == std::string::npos || !SplitCheckedLine(bytes.substr(0, at), f) || f.size() != 1 || f[0] != kResultTag)
    return results;
  ++at;
  TComResult current;
  while (at < bytes.size() && results.size() < count) {
    const size_t end = bytes.find('\n', at);
    if (end == std::string::npos || !SplitCheckedLine(bytes.substr(at, end - at), f) || f[0].size() != 1) break;
    at = end + 1;
    const char kind = f[0][0];
    if (kind == 'E') {
      unsigned long index = 0, changes = 0, code = 0;
      std::string failure;
      if (f.size() != 8 || !ReadNumber(f[1], index) || index != results.size() || (f[2] != "0" && f[2] != "1") ||
          !ReadNumber(f[3], code, 16) || (f[4] != "0" && f[4] != "1") || !ReadNumber(f[5], changes) ||
          changes != current.changes.size() || !ReadHexText(f[6], failure) || (f[7] != "0" && f[7] != "1"))
        break;
      current.called = f[2] == "1";
      current.result = long(int32_t(uint32_t(code)));
      current.captured = f[4] == "1";
      current.failure = failure;
      current.noCopy = f[7] == "1";
      results.push_back(std::move(current));
      current = TComResult();
      continue;
    }
    TComChange c;
    c.kind = TComChange::TKind(kind);
    const size_t fields = kind == 'V' ? 5 : kind == 'X' ? 3 : 2;
    unsigned long type = 0;
    if ((kind != 'K' && kind != 'R' && kind != 'V' && kind != 'X') || f.size() != fields || !UnhexWide(f[1], c.key) ||
        c.key.empty() || (fields >= 3 && !UnhexWide(f[2], c.name)) ||
        (kind == 'V' && (!ReadNumber(f[3], type) || !ReadHexText(f[4], c.data))))
      break;
    c.type = type;
    current.changes.push_back(std::move(c));
  }
  return results;
}

