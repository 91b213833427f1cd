// The run's shortcuts: the program's links, the optional ones the user chose, and the
// auto-update link at StartUp, each noted in the run's record before it is made.
#pragma once
#include <string>
#include <vector>

class TScript;

// What the shortcuts ask of the install run.
class TShortcutRun {
 public:
  virtual ~TShortcutRun() = default;
  virtual std::string ExpandTokens(const std::string& text) = 0;
  virtual std::string AppFolder(bool backslash) = 0;
  // Notes a link's folder and whatever stands at `path` before a link is written there;
  // false when the run's record failed (the run stops).
  virtual bool NoteLinkPath(const std::string& folder, const std::string& path) = 0;
  // A link that could not be made: the earlier one goes back to `path`, or the run stops.
  virtual void PutBack(const std::string& path) = 0;
  virtual bool RecordBroken() = 0;
  // A confirmed Exit or a closed wizard: no further step.
  virtual bool Stopped() = 0;
  virtual void AddUninstallLine(const std::string& line) = 0;
  virtual void AddLogLine(const std::string& line) = 0;
  virtual void WriteInfoValue(const std::string& section, const std::string& key, const std::string& value) = 0;
};

// What the user chose on the wizard: the program folder, and the names of the optional links
// (Start menu, desktop, Send To, StartUp, Quick Launch), empty where not chosen.
struct TLinkChoices {
  std::string programFolder;
  std::vector<std::string> optional;
};

void CreateShortcuts(TShortcutRun& run, TScript& script, const TLinkChoices& choices);
