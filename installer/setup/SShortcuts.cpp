/*
 * Makes the program's shortcuts in three passes: the script's own link plus each extra link item,
 * then the optional links the user chose on the wizard, then an auto-update link in StartUp. Each
 * link is described by eight fields: name, target, folder, parameters, work folder, run mode, icon
 * file and icon number. Before a link is written, NoteLink records its folder and whatever stood
 * at its path with the run, so a failed link can be put back and a broken record ends the pass.
 * Every link made adds lines to the log and remove lines to the uninstall script.
 */
#include "SShortcuts.h"

#include <windows.h>

#include "Common.h"
#include "Files.h"
#include "Links.h"
#include "SScript.h"
#include "SStartup.h"
#include "UtilPlus.h"
#include "Utils.h"

namespace {

// Continues the log line before it.
const char* const kJoin = "\\\\x";

// Maps folder text to a link kind and a folder under it. The special tokens are matched after
// trimming and lower-casing; they give kinds 0, 1, 3, 5 and 6 with no folder. Anything else is
// kind 2 under the user's program folder. With program folder "App\Tool": empty text or the
// script's StartProgramLinkFolder gives "App\Tool", "Docs" gives "App\Tool\Docs", and "\Docs"
// gives "Docs", outside the program folder.
std::string ResolveLinkFolder(const TScript& script, const TLinkChoices& choices, const std::string& folderText,
                              int& kind) {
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
  const std::string& programFolder = choices.programFolder;
  // This test uses the untrimmed text, unlike the token match above.
  if (folderText.empty() || EqualTextNoCase(folderText, script.StartProgramLinkFolder())) return programFolder;
  if (folderText[0] == '\\') return folderText.substr(1);
  return programFolder.empty() ? folderText : programFolder + "\\" + folderText;
}

// Notes a link's folder and an earlier link of its name before the link is made. Returns the
// link's path, empty when it has none.
std::string NoteLink(TShortcutRun& run, int kind, const std::string& folderText, bool allUsers,
                     const std::string& target, const std::string& name) {
  std::string folder;
  const std::string path = LinkPathFor(kind, folderText, allUsers, target, name, folder);
  if (path.empty()) return path;
  return run.NoteLinkPath(folder, path) ? path : std::string();
}

bool CreateOneLink(TShortcutRun& run, int kind, const std::string& folderText, const std::vector<std::string>& f,
                   const std::string& name, bool allUsers, std::string& linkPath) {
  const std::string target = run.ExpandTokens(f[1]);
  std::string workDir = SetTrailingBackslash(run.ExpandTokens(f[4]), false);
  // Shows are the ShowWindow values: 3 for maximised, 7 for minimised, and 1 for any other text,
  // including empty.
  const int show = f[5] == "Maximized" ? 3 : f[5] == "Minimized" ? 7 : 1;
  const std::string noted = NoteLink(run, kind, folderText, allUsers, target, name);
  // The record failed while noting, so no link is written.
  if (run.RecordBroken()) return false;
  if (CreateLink(kind, folderText, allUsers, linkPath, show, StrToIntDef(f[7], 0), run.ExpandTokens(f[6]), workDir,
                 run.ExpandTokens(f[3]), target, name))
    return true;
  // A link that could not be made leaves the earlier one in its place.
  if (!noted.empty()) run.PutBack(noted);
  return false;
}

}  // namespace

void CreateShortcuts(TShortcutRun& run, TScript& s, const TLinkChoices& choices) {
  std::vector<std::vector<std::string>> items;
  const std::vector<std::string> main = {s.StartProgramLinkName(),   s.ProgExeName(),
                                         std::string(),              s.StartProgramLinkParam(),
                                         s.StartProgramLinkWorkDir(), s.StartProgramLinkRun(),
                                         s.StartProgramLinkIconFile(), s.StartProgramLinkIconNum()};
  items.push_back(main);
  for (const auto& item : s.StartProgramLinkItems()) {
    std::vector<std::string> f;
    for (int i = 0; i < 8; ++i) f.push_back(ListField(item, i));
    items.push_back(f);
  }
  // The all-users folders are used only when the script asks for them and the user is an
  // administrator on NT.
  const bool allUsers = s.AllUsers() && IsWinNT() && IsUserAdmin();
  run.AddLogLine("Create Start/Program Link(s):");
  for (const auto& f : items) {
    int kind = 2;
    const std::string folderText = ResolveLinkFolder(s, choices, f[2], kind);
    const std::string target = run.ExpandTokens(f[1]);
    // A target is accepted when it exists, is a web target, or is a bare program name with no
    // folder such as "tool.exe". Pos-style results are 0 when not found.
    const bool acceptable = FileExists(target) || IsWebTarget(target) ||
                            (target.find('\\') == std::string::npos && PosNoCase(".exe", target) > 0);
    // A nameless or unacceptable item is skipped without a log line.
    if (f[0].empty() || !acceptable) continue;
    run.AddLogLine("  " + folderText + "\\" + f[0] + "  (" + target + ")");
    // A shortcut folder stays inside its special folder.
    if (folderText.find("..") != std::string::npos || folderText.find(':') != std::string::npos ||
        folderText.compare(0, 1, "\\") == 0) {
      run.AddLogLine(std::string(kJoin) + " ... FAILED");
      continue;
    }
    std::string path;
    if (!CreateOneLink(run, kind, folderText, f, f[0], allUsers, path)) {
      run.AddLogLine(std::string(kJoin) + " ... FAILED");
      // A stopped run ends all shortcut work; otherwise the next item is tried.
      if (run.Stopped()) return;
      continue;
    }
    if (PosNoCase("Check for New Update.lnk", path) > 0) run.WriteInfoValue("UnInstall", "CheckforNewUpdateLink", path);
    // The last four characters, lower-cased; a path shorter than four is taken whole.
    const std::string ext = LowerCase(path.substr(path.size() >= 4 ? path.size() - 4 : 0));
    if (ext == ".lnk" || ext == ".url") run.AddUninstallLine("REMOVE_FILE(" + path + ")");
    // Removes the link's own folder, then walks up one REMOVE_FOLDER per separator in the folder
    // text. For "App\Tool", "...\App\Tool" and then "...\App" are removed, never the special
    // folder above them.
    if (!folderText.empty()) {
      std::string dir = ExtractFileDir(path);
      run.AddUninstallLine((s.ForceRemoveShortcutFolder() ? "FORCE_REMOVE_FOLDER(" : "REMOVE_FOLDER(") + dir + ")");
      const std::string levels = ReplaceAll(Trim(folderText), "/", "\\");
      for (size_t p = levels.find('\\'); p != std::string::npos; p = levels.find('\\', p + 1)) {
        dir = ExtractFileDir(dir);
        run.AddUninstallLine("REMOVE_FOLDER(" + dir + ")");
      }
    }
  }
  // Rows follow the order of TLinkChoices::optional. Only the last three log their outcome.
  const struct {
    int kind;
    const char* log;
    bool reportResult;
  } optional[] = {{1, "Create Start Menu Link:", false},
                  {0, "Create Desktop Link:", false},
                  {5, "Create SendTo Link:", true},
                  {3, "Create StartUp Link:", true},
                  {6, "Create Quick Launch Link:", true}};
  // Entries past the fifth are ignored.
  for (size_t i = 0; i < choices.optional.size() && i < 5; ++i) {
    if (choices.optional[i].empty()) continue;
    run.AddLogLine(optional[i].log);
    std::string path;
    // Each optional link reuses the main link's fields, with no folder and the name the user
    // chose.
    const bool made = CreateOneLink(run, optional[i].kind, std::string(), main, choices.optional[i], allUsers, path);
    if (made) run.AddUninstallLine("REMOVE_FILE(" + path + ")");
    if (optional[i].reportResult) run.AddLogLine(std::string(kJoin) + (made ? " ... OK" : " ... FAILED"));
    if (!made && run.Stopped()) return;
  }
  // The StartUp link starts the updater with "/DELAY=120". The same command is set as the post-run
  // command, so the updater also runs once when setup ends.
  if (s.RunAutoUpdateAtStartup() && !s.AutoUpdateExeFileName().empty()) {
    run.AddLogLine("Create AutoUpdate link at StartUp:");
    const std::string program = run.AppFolder(true) + ExtractFileName(s.AutoUpdateExeFileName());
    std::string path;
    const std::string noted = NoteLink(run, 3, std::string(), allUsers, program, s.ProgName() + " - Auto Update");
    if (run.RecordBroken()) return;
    if (CreateLink(3, std::string(), allUsers, path, 0, 0, std::string(), run.AppFolder(false), "/DELAY=120", program,
                   s.ProgName() + " - Auto Update")) {
      run.AddUninstallLine("REMOVE_FILE(" + path + ")");
      SetPostRunCommand(program, "/DELAY=120");
      run.WriteInfoValue("UnInstall", "StartUpLink", path);
    } else if (!noted.empty()) {
      run.PutBack(noted);
    }
  }
}
