#include "SComApply.h"

#include <windows.h>

#include <cstdio>
#include <set>

#include "RegRestore.h"
#include "SRunRecord.h"

namespace {

std::string Code(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

}  // namespace

bool ApplyComChanges(TRunRecord& record, const std::vector<TComChange>& changes, int& failed) {
  // Keys noted whole by this apply: the values set in them are in their notes.
  std::set<std::wstring> noted;
  auto inNoted = [&noted](const std::wstring& key) {
    const std::wstring k = LowerWide(key);
    for (const std::wstring& n : noted)
      if (k == n || (k.size() > n.size() && k.compare(0, n.size(), n) == 0 && k[n.size()] == L'\\')) return true;
    return false;
  };
  for (const TComChange& c : changes) {
    bool ok = true;
    if (c.kind == TComChange::KeyMade || c.kind == TComChange::KeyGone) {
      if (!inNoted(c.key)) {
        ok = record.NoteRegKey(c.key);
        noted.insert(LowerWide(c.key));
      }
    } else if (!inNoted(c.key)) {
      ok = record.NoteRegValue(c.key, c.name);
    }
    if (!ok) return false;
    if (!MakeComChange(c)) ++failed;
  }
  return true;
}

bool RegisterComServers(TRunRecord& record, const std::vector<std::string>& files, TComOutcome& outcome,
                        const std::vector<std::string>& earlier, TComReading reading) {
  if (files.empty()) return true;
  // Noted missing: a run killed during a capture leaves no copy of the registry behind.
  if (!record.NoteRegKey(ComScratchKey(GetCurrentProcessId()))) return false;
  const std::vector<TComResult> captures = CallComServers(TComCall::Capture, files, reading);
  std::vector<std::string> own;  // registered by their own call
  // Before a server's own registration: what its unregistration may take from what was there
  // is registered again after an undo.
  bool earlierNoted = false;
  auto noteOwn = [&](const std::string& file) {
    if (!earlierNoted) {
      for (const std::string& e : earlier)
        if (!record.NoteComAgain(e, false)) return false;
      earlierNoted = true;
    }
    return record.NoteComAgain(file, true) && record.NoteComServer(file);
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const TComResult& r = captures[i];
    const std::string& file = files[i];
    if (r.captured) {
      // A call that failed leaves what it wrote, as the real call would: applied, and no
      // unregistration line.
      int failed = 0;
      if (!ApplyComChanges(record, r.changes, failed)) return false;
      if (failed) {
        outcome.log.push_back("COM server " + file + ": " + std::to_string(failed) +
                              " of its registry changes could not be made");
        continue;
      }
      if (r.result == S_OK)
        outcome.registered.push_back(file);
      else
        outcome.log.push_back("COM server " + file + " not registered: result " + Code(r.result));
    } else if (r.called) {
      outcome.log.push_back("COM server " + file + ": its registration could not be captured (result " +
                            Code(r.result) + "); it registers itself");
      if (!noteOwn(file)) return false;
      own.push_back(file);
    } else if (r.helperFailed || r.noCopy) {
      outcome.log.push_back("COM server " + file + ": its registration could not be captured (" + r.failure +
                            "); it registers itself");
      if (!noteOwn(file)) return false;
      own.push_back(file);
    } else {
      outcome.log.push_back("COM server " + file + " not registered: " +
                            (r.failure.empty() ? std::string("no DllRegisterServer to call") : r.failure));
    }
  }
  if (own.empty()) return true;
  const std::vector<TComResult> calls = CallComServers(TComCall::Register, own);
  for (size_t i = 0; i < own.size(); ++i) {
    if (calls[i].Succeeded()) {
      outcome.registered.push_back(own[i]);
    } else {
      outcome.log.push_back("COM server " + own[i] + " not registered: " +
                            (calls[i].called ? "result " + Code(calls[i].result) : calls[i].failure));
    }
  }
  return true;
}
