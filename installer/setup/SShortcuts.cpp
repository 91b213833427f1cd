// The run's shortcuts: the program's links, the optional ones the user chose, and the
// auto-update link at StartUp, each noted in the run's record before it is made.
#include <windows.h>

#include "Common.h"
#include "Links.h"
#include "SDialog.h"
#include "SInstall.h"
#include "SScript.h"
#include "SStartup.h"
#include "UtilPlus.h"
#include "Utils.h"

namespace {

// Continues the log line before it.
const char* const kJoin = "\\\\x";

}  // namespace

std::string TInstallRun::ResolveLinkFolder(const std::string& folderText, int& kind) const {
  const std::string t = LowerCase(Trim(folderText));
  const struct {
    const char* text;
    int kind;
  } special[] = {{"<desktop>", 0}, {"<start menu>", 1}, {"<startup>", 3}, {"<send to>", 5}, {"<quick launch>", 6}};
  for (const auto& s : special)
    if (t == s.text) {
      kind = s.kind;
      return std::string();
    }
  kind = 2;
  const std::string programFolder = form_.programFolderEdit->Text();
  if (folderText.empty() || EqualTextNoCase(folderText, script_->StartProgramLinkFolder())) return programFolder;
  if (folderText[0] == '\\') return folderText.substr(1);
  return programFolder.empty() ? folderText : programFolder + "\\" + folderText;
}

std::string TInstallRun::NoteLink(int kind, const std::string& folderText, bool allUsers, const std::string& target,
                                   const std::string& name) {
  std::string folder;
  const std::string path = LinkPathFor(kind, folderText, allUsers, target, name, folder);
  if (path.empty()) return path;
  record.NoteFolder(folder);
  KeepFromRestartDeletion(path);
  record.BeforeWrite(path);
  return RecordBroken() ? std::string() : path;
}

bool TInstallRun::CreateOneLink(int kind, const std::string& folderText, const std::vector<std::string>& f,
                                 const std::string& name, bool allUsers, std::string& linkPath) {
  const std::string target = ExpandTokens(f[1]);
  std::string workDir = SetTrailingBackslash(ExpandTokens(f[4]), false);
  const int show = f[5] == "Maximized" ? 3 : f[5] == "Minimized" ? 7 : 1;
  const std::string noted = NoteLink(kind, folderText, allUsers, target, name);
  if (RecordBroken()) return false;
  if (CreateLink(kind, folderText, allUsers, linkPath, show, StrToIntDef(f[7], 0), ExpandTokens(f[6]), workDir,
                 ExpandTokens(f[3]), target, name))
    return true;
  // A link that could not be made leaves the earlier one in its place.
  if (!noted.empty() && !record.PutBack(noted)) StopForPutBack(noted);
  return false;
}

void TInstallRun::CreateShortcuts() {
  const TScript& s = *script_;
  std::vector<std::vector<std::string>> items;
  const std::vector<std::string> main = {s.StartProgramLinkName(),   s.ProgExeName(),
                                         std::string(),              s.StartProgramLinkParam(),
                                         s.StartProgramLinkWorkDir(), s.StartProgramLinkRun(),
                                         s.StartProgramLinkIconFile(), s.StartProgramLinkIconNum()};
  items.push_back(main);
  for (const auto& item : script_->StartProgramLinkItems()) {
    std::vector<std::string> f;
    for (int i = 0; i < 8; ++i) f.push_back(ListField(item, i));
    items.push_back(f);
  }
  const bool allUsers = s.AllUsers() && IsWinNT() && IsUserAdmin();
  AddSetupLogLine("Create Start/Program Link(s):");
  for (const auto& f : items) {
    int kind = 2;
    const std::string folderText = ResolveLinkFolder(f[2], kind);
    const std::string target = ExpandTokens(f[1]);
    const bool acceptable = FileExists(target) || IsWebTarget(target) ||
                            (target.find('\\') == std::string::npos && PosNoCase(".exe", target) > 0);
    if (f[0].empty() || !acceptable) continue;
    AddSetupLogLine("  " + folderText + "\\" + f[0] + "  (" + target + ")");
    // A shortcut folder stays inside its special folder.
    if (folderText.find("..") != std::string::npos || folderText.find(':') != std::string::npos ||
        folderText.compare(0, 1, "\\") == 0) {
      AddSetupLogLine(std::string(kJoin) + " ... FAILED");
      continue;
    }
    std::string path;
    if (!CreateOneLink(kind, folderText, f, f[0], allUsers, path)) {
      AddSetupLogLine(std::string(kJoin) + " ... FAILED");
      if (RunStopped()) return;
      continue;
    }
    if (PosNoCase("Check for New Update.lnk", path) > 0) WriteInfoValue("UnInstall", "CheckforNewUpdateLink", path);
    const std::string ext = LowerCase(path.substr(path.size() >= 4 ? path.size() - 4 : 0));
    if (ext == ".lnk" || ext == ".url") AddUninstallLine("REMOVE_FILE(" + path + ")");
    if (!folderText.empty()) {
      std::string dir = ExtractFileDir(path);
      AddUninstallLine((s.ForceRemoveShortcutFolder() ? "FORCE_REMOVE_FOLDER(" : "REMOVE_FOLDER(") + dir + ")");
      const std::string levels = ReplaceAll(Trim(folderText), "/", "\\");
      for (size_t p = levels.find('\\'); p != std::string::npos; p = levels.find('\\', p + 1)) {
        dir = ExtractFileDir(dir);
        AddUninstallLine("REMOVE_FOLDER(" + dir + ")");
      }
    }
  }
  const struct {
    int kind;
    const char* log;
    bool reportResult;
  } optional[] = {{1, "Create Start Menu Link:", false},
                  {0, "Create Desktop Link:", false},
                  {5, "Create SendTo Link:", true},
                  {3, "Create StartUp Link:", true},
                  {6, "Create Quick Launch Link:", true}};
  for (size_t i = 0; i < form_.optionalLinks_.size() && i < 5; ++i) {
    if (!form_.shortcutBoxes[i]->Checked() || form_.optionalLinks_[i].name.empty()) continue;
    AddSetupLogLine(optional[i].log);
    std::string path;
    const bool made = CreateOneLink(optional[i].kind, std::string(), main, form_.optionalLinks_[i].name, allUsers, path);
    if (made) AddUninstallLine("REMOVE_FILE(" + path + ")");
    if (optional[i].reportResult) AddSetupLogLine(std::string(kJoin) + (made ? " ... OK" : " ... FAILED"));
    if (!made && RunStopped()) return;
  }
  if (s.RunAutoUpdateAtStartup() && !s.AutoUpdateExeFileName().empty()) {
    AddSetupLogLine("Create AutoUpdate link at StartUp:");
    const std::string program = GetAppFolder(true) + ExtractFileName(s.AutoUpdateExeFileName());
    std::string path;
    const std::string noted = NoteLink(3, std::string(), allUsers, program, s.ProgName() + " - Auto Update");
    if (RecordBroken()) return;
    if (CreateLink(3, std::string(), allUsers, path, 0, 0, std::string(), GetAppFolder(false), "/DELAY=120", program,
                   s.ProgName() + " - Auto Update")) {
      AddUninstallLine("REMOVE_FILE(" + path + ")");
      SetPostRunCommand(program, "/DELAY=120");
      WriteInfoValue("UnInstall", "StartUpLink", path);
    } else if (!noted.empty() && !record.PutBack(noted)) {
      StopForPutBack(noted);
    }
  }
}
