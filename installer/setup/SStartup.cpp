/*
 * Runs a whole setup: it loads Setup.txt from the program's folder, selects the language and
 * refuses a disallowed system, then takes the machine-wide run lock and undoes unfinished earlier
 * runs. Only then does it show the wizard or the background form, and it releases the lock before
 * the after-actions. File-scope values are set during the run and read at its end: the preset
 * folders from an auto-update, the program to launch, the post-run command, the restart request
 * and the exit code. The first failure becomes the message, and each later step runs only while
 * there is none.
 */
#include "SStartup.h"

#include <new>

#include "ExitSetup.h"
#include "Files.h"
#include "KMsgBox.h"
#include "Process.h"
#include "RegOp.h"
#include "RunJournal.h"
#include "RunLock.h"
#include "SInstall.h"
#include "SRunRecord.h"
#include "SDialog.h"
#include "SLang.h"
#include "SMain.h"
#include "SScript.h"
#include "U_DEBUG0.h"
#include "Utils.h"

namespace {

// Preset folders, filled by AutoUpdateFrom from the ".original" file beside the info file.
std::string g_presetApp, g_presetCommon, g_presetAux;
std::string g_launchProgram, g_launchWorkFolder;
std::string g_postRunCommand, g_postRunFolder;
bool g_restart = false;
// SetupMain turns a value still below zero into the user-exit or run-failed code.
int g_exitCode = -1;  // not decided yet
bool g_backgroundUpdate = false;

// Steps 9 to 11: the first window and the message loop.
void RunForms(TScript& script) {
  TApplication& app = Application();
  // A background update always uses the wizard, hidden, even when the script asks for the
  // background form.
  if (!script.SetupBackground() || g_backgroundUpdate) {
    TSDialogForm* wizard = TForm::Create<TSDialogForm>();
    app.SetMainForm(wizard);
    wizard->SetScript(&script);
    wizard->InitFromScript();
    if (g_backgroundUpdate) wizard->SetHideWizard(true);
    // When BeforeDialogs returns true, no message loop runs.
    if (!wizard->BeforeDialogs()) app.Run();
    // The main form is cleared before the delete, so the application never refers to a freed form.
    app.SetMainForm(nullptr);
    delete wizard;
  } else {
    TSMainForm* background = TForm::Create<TSMainForm>(&script);
    app.SetMainForm(background);
    app.Run();
    app.SetMainForm(nullptr);
    delete background;
  }
}

}  // namespace

void SetPresetAppFolder(const std::string& folder) { g_presetApp = folder; }
const std::string& GetPresetAppFolder() { return g_presetApp; }
void SetPresetCommonFolder(const std::string& folder) { g_presetCommon = folder; }
const std::string& GetPresetCommonFolder() { return g_presetCommon; }
void SetPresetAuxFolder(const std::string& folder) { g_presetAux = folder; }
const std::string& GetPresetAuxFolder() { return g_presetAux; }
void SetLaunchProgram(const std::string& path) { g_launchProgram = path; }
const std::string& GetLaunchProgram() { return g_launchProgram; }
void SetLaunchWorkFolder(const std::string& folder) { g_launchWorkFolder = folder; }
const std::string& GetLaunchWorkFolder() { return g_launchWorkFolder; }

void SetPostRunCommand(const std::string& program, const std::string& params) {
  if (program.empty()) {
    g_postRunCommand.clear();
    g_postRunFolder.clear();
    return;
  }
  g_postRunCommand = "\"" + program + "\"" + (params.empty() ? "" : " " + params);
  g_postRunFolder = ExtractFileDir(program);
}
const std::string& GetPostRunCommand() { return g_postRunCommand; }
const std::string& GetPostRunFolder() { return g_postRunFolder; }

void SetSetupExitCode(int code) { g_exitCode = code; }
void RequestRestart() { g_restart = true; }
bool RestartRequested() { return g_restart; }
void SetBackgroundUpdate(bool on) { g_backgroundUpdate = on; }
bool IsBackgroundUpdate() { return g_backgroundUpdate; }

std::string GetSetupScriptFileName() { return "Setup.txt"; }

// False when either the resource read or the file write fails.
bool WriteProgramResource(const char* name, const char* type, const std::string& path) {
  std::string bytes;
  return ReadProgramResource(name, type, bytes) && WriteFileContents(path, bytes, 0);
}

// Always false before NT. The library is loaded only to test that it is there and is freed at
// once; otherwise the copy stored in the program is written to the system folder.
bool EnsurePsapi() {
  if (!IsWinNT()) return false;
  if (HMODULE lib = LoadLibraryA("psapi.dll")) {
    FreeLibrary(lib);
    return true;
  }
  // No library and nothing of our own to put in its place: the process search does without.
  return WriteProgramResource("_psapi", "BINARY", GetSystemDir(true) + "psapi.dll");
}

// StartupRefusal takes these facts as a parameter, so other facts can be passed in place of the
// system's.
TStartupFacts SystemStartupFacts() {
  return TStartupFacts{GetWinVersionName, IsWinNT, IsUserAdmin, IsDotNetPresent};
}

// The checks run in order: system, administrator rights, .NET. The first failure gives the text,
// and an empty result lets setup go on.
std::string StartupRefusal(const TScript& script, const TStartupFacts& facts) {
  const std::string& allowed = script.AllowedOs();
  if (!allowed.empty()) {
    const std::string name = facts.winVersionName();
    // Both sides are wrapped in commas, so only whole entries match. With the list "A,BC", the
    // name "BC" is found but "B" is not.
    if (Pos("," + name + ",", "," + allowed + ",") == 0)
      return "\"" + script.ProgName() + "\" is not allowed to run on Win" + name + ". --- Setup Aborted!";
  }
  if (script.TestAdminRights() && facts.isWinNT() && !facts.isUserAdmin())
    return "Unable to install the program\\\\nMake sure you have ADMINISTRATOR Rights on this PC!";
  if (script.TestForDotNetFramework() && !facts.isDotNetPresent())
    return "\"" + script.ProgName() +
           "\" requires .NET Framework<P><P>Please install .NET Framework and run this setup program again";
  return std::string();
}

// Only warns; setup goes on after the box.
void WarnIfProgramRunning(const TScript& script) {
  if (!script.TestExeBeforeInstall()) return;
  const std::string exe = ExtractFileName(script.ProgExeName());
  if (exe.empty()) return;
  const std::string path = ReadAppPath(exe);
  if (path.empty() || !FileExists(path) || !IsProcessRunning(path)) return;
  ErrorBox(KMSG_OWNER_TITLED,
           ReplaceAll(GetLangText("BeforeInstall", "IsRunningText", ""), "PROG_NAME", script.ProgName()),
           GetLangText("BeforeInstall", "IsRunningCaption", ""), GetLangBtnText(), GetLangCharset());
}

namespace {
// Lines for the setup log, and the debug channel.
void TellSetupLog(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    WriteDebugLine(line);
    AddStartLogLine(line);
  }
}

// What a box would say in a silent run: whole to the debug channel, each line to the log.
void TellSilently(const std::string& text) {
  WriteDebugLine(text);
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) AddStartLogLine(line);
    at = end + 1;
  }
}

// Needs a ".info" file beside the info file whose NewSetup/BackgroundUpdate value is exactly "1".
// An empty name gives false before any file is tested.
bool BackgroundUpdateAsked(const std::string& infoFile) {
  const std::string info = ChangeFileExt(infoFile, ".info");
  return !infoFile.empty() && FileExists(info) && ReadIniValue(info, "NewSetup", "BackgroundUpdate", "0") == "1";
}
}  // namespace

namespace {
std::string BoxCaption(const TScript& script) { return script.ProgName().empty() ? "Setup" : script.ProgName(); }
}  // namespace

// If any unfinished run could not be taken up, the exit code becomes run-failed, the box is shown
// and setup stops. Otherwise the undo lines go to the log and a notice is shown only when there is
// text.
bool RecoverEarlierRuns(const TScript& script) {
  const TRecovery recovery = RecoverUnfinishedRuns(RunJournalFolder());
  if (!recovery.untaken.empty()) {
    g_exitCode = kExitRunFailed;
    ErrorBox(KMSG_OWNER_TITLED, UntakenJournalsText(recovery, "Setup"), BoxCaption(script), GetLangBtnText(),
             GetLangCharset());
    return false;
  }
  TellSetupLog(UndoLogLines(recovery.outcome));
  const std::string text = RecoveryBoxText(recovery, SetupUndoTexts());
  if (text.empty()) return true;
  RunNoticeBox(KMSG_OWNER_TITLED, text, BoxCaption(script), GetLangBtnText(), GetLangCharset(), 48);
  return true;
}

void AutoUpdateFrom(TScript& script, const std::string& infoFile) {
  if (infoFile.empty()) return;
  const std::string original = ChangeFileExt(infoFile, ".original");
  if (FileExists(original)) {
    g_presetApp = ReadIniValue(original, "Directories", "TargetDir", "");
    g_presetCommon = ReadIniValue(original, "Directories", "SharedDir", "");
    g_presetAux = ReadIniValue(original, "Directories", "AuxiliaryDir", "");
  }
  if (BackgroundUpdateAsked(infoFile)) {
    g_backgroundUpdate = true;
    // SetupMain has already computed silence from the switch itself, since this runs after the box
    // teller is chosen.
    script.SetSilentSetup();
  }
}

void AutoUpdateEntry(TScript& script) { AutoUpdateFrom(script, GetSwitchValue("/OriginalInfoFile=")); }

// Changes the process's current folder before each start. The launch uses its own work folder, or
// else the program's folder; the post-run command then runs hidden. A restart hides the main form
// and pumps messages before calling the callback, if one is given.
void RunAfterActions(const std::function<void()>& restart) {
  if (!g_launchProgram.empty()) {
    const std::string folder = g_launchWorkFolder.empty() ? ExtractFileDir(g_launchProgram) : g_launchWorkFolder;
    SetCurrentDirectoryA(folder.c_str());
    ShellExecuteFile(g_launchProgram, "", SW_SHOW);
  }
  if (!g_postRunCommand.empty()) {
    if (!g_postRunFolder.empty()) SetCurrentDirectoryA(g_postRunFolder.c_str());
    WinExec(g_postRunCommand.c_str(), SW_HIDE);
  }
  if (g_restart) {
    if (TForm* main = Application().MainForm()) main->Hide();
    PumpMessagesFor(100);
    if (restart) restart();
  }
}

int SetupMain() {
  std::string message;
  // A background update is silent before any script says so.
  const bool background = BackgroundUpdateAsked(GetSwitchValue("/OriginalInfoFile="));
  const std::string path = GetExeDir(true) + GetSetupScriptFileName();
  if (!FileExists(path)) message = path + "\\\\nScript file not found.\\\\n\\\\nSetup Aborted!";
  const std::string unreadable = path + "\\\\nError reading script file.\\\\n\\\\nSetup Aborted!";
  TScript* script = nullptr;
  if (message.empty()) {
    // With nothrow, a failed allocation becomes the unreadable-script message rather than an
    // exception.
    script = new (std::nothrow) TScript();
    if (!script) message = unreadable;
  }
  // A script that is there but cannot be read (locked, no access) must not run as an empty one.
  if (message.empty() && !script->Load(path)) message = unreadable;
  if (message.empty() && script->HoldsBinary())
    message = path + "\\\\nScript file holds binary data.\\\\n\\\\nSetup Aborted!";
  // A silent run keeps the boxes of the undo and the record to the log and the debug
  // channel; every other box shows.
  const bool silent = background || (message.empty() && script->SilentSetup());
  if (silent) SetSilentBoxTeller(TellSilently);
  if (message.empty()) {
    SelectLanguage(*script);
    message = StartupRefusal(*script, SystemStartupFacts());
  }
  if (message.empty()) {
    // One run at a time on the machine, from before the recovery to the end of the run.
    TRunLock lock;
    // The retry callback asks the user while another run holds the lock. A refused lock sets
    // run-failed without a message, so no error box follows.
    if (!TakeRunLock(lock, [&] { return AskRetryWhileAnotherRuns(BoxCaption(*script)); })) {
      g_exitCode = kExitRunFailed;
    } else if (RecoverEarlierRuns(*script)) {
      // A run that did not end is undone before anything reads what it changed.
      WarnIfProgramRunning(*script);
      AutoUpdateEntry(*script);
      RunForms(*script);
      // What starts now may be another setup.
      lock.Release();
      RunAfterActions();
    }
  }
  // The error box uses fixed texts, so it needs nothing from the script.
  delete script;
  if (!message.empty()) ErrorBox(KMSG_OWNER_TITLED, message, "Error", kDefaultBtnText, 0);
  SetSilentBoxTeller(nullptr);
  // Not set by a completed run: the user's Exit, or whatever else ended it first.
  if (!message.empty() || g_exitCode < 0) g_exitCode = UserChoseExit() && message.empty() ? kExitUserExit : kExitRunFailed;
  return g_exitCode;
}
