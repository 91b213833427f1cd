// Fuzz targets: the readers of the run's journal (KV_FUZZ_JOURNAL) and of the COM helper's
// results. Every line of the input gets its checksum afresh (its last field, the old one,
// gives way to the sum of the others), so that the reader goes past the first line; a line
// without a tab stays as it is (damaged), and so does a last line without its end (cut).
// What a reader gives back is written again and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RecordLines.h"

namespace {

std::string Checked(const std::string& input) {
  std::string out;
  for (size_t at = 0; at < input.size();) {
    const size_t end = input.find('\n', at);
    if (end == std::string::npos) {
      out += input.substr(at);
      break;
    }
    std::string line = input.substr(at, end - at);
    at = end + 1;
    const char* eol = !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
    if (*eol == '\r') line.pop_back();
    const size_t tab = line.rfind('\t');
    out += tab == std::string::npos ? line + eol : CheckedLine({line.substr(0, tab)}, eol);
  }
  return out;
}

void Same(bool same) {
  if (!same) std::abort();
}

#ifdef KV_FUZZ_JOURNAL

// An entry of a folder that was there named "*..." or "?.." is written as a line that is no
// entry: paths never start so, and such an entry does not come back as one.
bool WritesBack(const TRunEntry& e) {
  return e.kind != TRunStep::FolderThere || e.path.empty() || (e.path[0] != '*' && e.path[0] != '?');
}

void ReadsBack(const std::vector<TRunEntry>& entries) {
  std::string again = JournalHeader(1);
  for (const TRunEntry& e : entries) {
    if (!WritesBack(e)) return;
    const size_t index = JournalEntriesIn(again) - 1;
    again += JournalLine(e);
    if (e.keyAfter || e.valueAfter || e.fileAfter) again += JournalAfterLine(index, e);
    if (e.failures) again += JournalFailuresLine(index, e.failures);
  }
  std::vector<TRunEntry> read;
  Same(ReadJournal(again, read) && read.size() == entries.size());
  for (size_t i = 0; i < read.size(); ++i) {
    const TRunEntry &a = entries[i], &b = read[i];
    Same(a.kind == b.kind && a.path == b.path && a.other == b.other && !a.key == !b.key && !a.value == !b.value &&
         !a.keyAfter == !b.keyAfter && !a.valueAfter == !b.valueAfter && a.fileAfter == b.fileAfter &&
         (!a.fileAfter || (a.fileSize == b.fileSize && a.fileWritten == b.fileWritten)) && a.failures == b.failures &&
         a.section == b.section && a.name == b.name && a.before == b.before && a.set == b.set && a.had == b.had &&
         a.setHas == b.setHas);
  }
}

#else

void ReadsBack(const std::vector<TComResult>& results) {
  std::string again = ComResultHeader();
  for (size_t i = 0; i < results.size(); ++i) again += ComResultLines(i, results[i]);
  const std::vector<TComResult> read = ReadComResults(again, results.size());
  Same(read.size() == results.size());
  for (size_t i = 0; i < read.size(); ++i) {
    const TComResult &a = results[i], &b = read[i];
    Same(a.called == b.called && a.result == b.result && a.captured == b.captured && a.noCopy == b.noCopy &&
         a.failure == b.failure &&
         a.changes.size() == b.changes.size());
    for (size_t c = 0; c < a.changes.size(); ++c)
      Same(a.changes[c].kind == b.changes[c].kind && a.changes[c].key == b.changes[c].key &&
           a.changes[c].name == b.changes[c].name && a.changes[c].type == b.changes[c].type &&
           a.changes[c].data == b.changes[c].data);
  }
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = Checked(std::string(reinterpret_cast<const char*>(data), size));
#ifdef KV_FUZZ_JOURNAL
  std::vector<TRunEntry> entries;
  if (ReadJournal(bytes, entries)) ReadsBack(entries);
#else
  // The count asked for: as many as the input has lines, or fewer.
  size_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  ReadsBack(ReadComResults(bytes, size ? data[0] % (lines + 1) : 0));
#endif
  return 0;
}
