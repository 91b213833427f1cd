/*
 * Builds the setup wizard window and drives its pages. The page table gives one tab sheet per
 * listed page, and page order follows the script's dialog cursor (NextDialog, PreviousDialog,
 * SetDialogIndex). Texts come from the language file and the script. Execute items run at fixed
 * stages: before dialogs, on entering or leaving the destination, setup-type and custom pages, and
 * at setup end, each of stages 1 to 6 at most once. Module globals hold the cancel request, the
 * closed flag, an optional restart handler and the setup log, with start-up lines held until
 * InitFromScript opens the log. The script must be set before InitFromScript and the first show.
 */
#include "SDialog.h"

#include <algorithm>
#include <memory>

#include "AboutDlg.h"
#include "Common.h"
#include "CopyBar.h"
#include "Ctrls.h"
#include "ExecDll.h"
#include "ExecOp.h"
#include "ExitSetup.h"
#include "Files.h"
#include "KMsgBox.h"
#include "Links.h"
#include "RegOp.h"
#include "RegSvr.h"
#include "ReadMe.h"
#include "RichEd.h"
#include "RunTimeDir.h"
#include "SLang.h"
#include "SRecord.h"
#include "SScript.h"
#include "SelFolder.h"
#include "SInstall.h"
#include "SStartup.h"
#include "Slider.h"
#include "UtilPlus.h"
#include "Utils.h"
#include "VerInfo.h"
#include "ZLibOpen.h"

// Window class name that the constructor passes to TForm.
const char* const kWizardClassName = ".SDialog_Class_Name.";

namespace {

// Set through SetCancelRequested. DoCloseQuery stores the answer to the exit question here, so a
// refused exit clears an earlier request.
bool g_cancelRequested = false;
// Set only by DoClose and never cleared here. StopTimerTimer does nothing once it is set.
bool g_wizardClosed = false;
// When set, FinishActions calls it for a restart-now choice instead of RequestRestart.
std::function<void()> g_restartRequester;
}  // namespace

// Null until InitFromScript creates it. While null, AddSetupLogLine drops its text and
// AddStartLogLine holds it.
std::unique_ptr<TSetupLog> g_setupLog;

namespace {

// Declared ahead because EnterStage and LeaveStage use it before its definition below.
bool SamePage(const std::string& listed, const char* page);

// The index of each row is also its index in sheets_, since SheetFor takes the pointer difference
// from kPages. The row with null texts gets no tab sheet: FindPage still finds it, but ShowPage
// only runs its extras for it.
const TPageInfo kPages[] = {
    {"WelcomeDlg", "Welcome", "Welcome", "Welcome"},
    {"LicenseDlg", "License", "License", "License"},
    {"ReadmeDlg", "Readme", "Readme", "Readme"},
    {"UserInformationDlg", "User", "User Information", "UserInfo"},
    {"DestinationDlg", "Destination", "Destination", "Destination"},
    {"SetupTypeDlg", "Type", "Setup Type", "SetupType"},
    {"CustomDlg", "Custom", "Custom", "Components"},
    {"AssociateDlg", "Associate", "Associate", "Associate"},
    {"ShortcutsDlg", "Shortcut", "Shortcuts", "Shortcuts"},
    {"ConfirmSetupDlg", "Confirm", "Confirm Setup", "Confirm"},
    {"CopyFilesDlg", "Copy", "Copy Files", "CopyFiles"},
    {"CopyFilesDlgHide", nullptr, nullptr, nullptr},
    {"CompleteDlg", "Complete", "Complete", "Complete"},
};

// Sets the bounds and returns the same pointer with its own type, so a control can be created,
// placed and stored in one expression.
template <class C>
C* Placed(C* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

namespace {

// The execute items of one stage, in script order, until one asks to exit; each log goes
// into the setup log.
void RunStageItems(TScript& script, const TExecDll* plugins, int stage, bool& exitRequest) {
  // Cleared first so that only an item of this run can stop the loop.
  exitRequest = false;
  // Items run in script order. Once one sets exitRequest, the remaining items of the list are not
  // run.
  for (const std::string& item : script.ExecuteOps()) {
    if (exitRequest) break;
    std::string log;
    RunExecuteItem(plugins, item, stage, exitRequest, log);
    // Items that return no log text add nothing to the setup log.
    if (!log.empty()) AddSetupLogLine(log);
  }
}

// Stages run when a page is entered or left; 0 for the others.
int EnterStage(const std::string& page) {
  // Names match after trimming and ignoring case, so " customdlg" gives esBeforeCustom. The 0 for
  // other pages makes the callers skip PerformExecuteOps.
  return SamePage(page, "DestinationDlg") ? esBeforeDestination
         : SamePage(page, "CustomDlg")    ? esBeforeCustom
         : SamePage(page, "SetupTypeDlg") ? esBeforeSetupType
                                          : 0;
}
// Mirror of EnterStage for leaving a page; only NextButtonClick runs these stages, so going back
// never does.
int LeaveStage(const std::string& page) {
  return SamePage(page, "DestinationDlg") ? esAfterDestination
         : SamePage(page, "CustomDlg")    ? esAfterCustom
         : SamePage(page, "SetupTypeDlg") ? esAfterSetupType
                                          : 0;
}

}  // namespace

// Read by the copy run between files; see CloseWithoutAsking.
bool IsCancelRequested() { return g_cancelRequested; }
void SetCancelRequested(bool on) { g_cancelRequested = on; }
// True after the wizard has gone through DoClose with a real close.
bool IsWizardClosed() { return g_wizardClosed; }
// Replaces any earlier requester; an empty function makes FinishActions fall back to
// RequestRestart.
void SetRestartRequester(std::function<void()> requester) { g_restartRequester = std::move(requester); }

// Lines written before InitFromScript opens the log are lost here; AddStartLogLine keeps them
// instead.
void AddSetupLogLine(const std::string& text) {
  if (g_setupLog) g_setupLog->AddSetupLogLine(text);
}

namespace {
// Filled by AddStartLogLine while no log exists, then written after the log header and cleared by
// InitFromScript.
std::vector<std::string> g_heldLogLines;
}  // namespace

// Same as AddSetupLogLine once the log exists; before that the line waits in g_heldLogLines.
void AddStartLogLine(const std::string& text) {
  if (g_setupLog) g_setupLog->AddSetupLogLine(text);
  else g_heldLogLines.push_back(text);
}

namespace {
// Page names of the list match ignoring case and surrounding blanks.
bool SamePage(const std::string& listed, const char* page) { return EqualTextNoCase(Trim(listed), page); }
}  // namespace

// Linear search of the page table. A null result means the cursor is on a name with no page:
// NextButtonClick then finishes the wizard and BackButtonClick stays where it is.
const TPageInfo* FindPage(const std::string& name) {
  for (const auto& p : kPages)
    if (SamePage(name, p.name)) return &p;
  return nullptr;
}

// ---------------------------------------------------------------- form

TSDialogForm::TSDialogForm(TForm* owner) : TForm(kWizardClassName, owner, FormBorder::Dialog) {
  // Every bound below is in pixels against this fixed client size. In the classic layout the
  // picture panel is 515 - 374 - 12 = 129 wide, and the content panel starts at 515 - 374 = 141
  // with width 370.
  SetClientSize(515, 351);
  SetCentered(true);
  picturePanel = new TPanel(this);
  picturePanel->SetBounds(6, 6, ClientWidth() - 374 - 12, 275);
  picture = new TImage(picturePanel);
  picture->SetBounds(0, 0, picturePanel->ClientWidth(), picturePanel->ClientHeight());
  picture->SetCenter(true);
  contentPanel = new TPanel(this);
  contentPanel->SetBounds(ClientWidth() - 374, 6, 370, 275);
  pages = new TPageControl(contentPanel);
  // The page control overhangs the panel by 4 pixels on the left, top and right, and by 24 at the
  // bottom. A 370 by 275 panel gets a 378 by 303 control at -4, -4. ApplyLayout repeats this after
  // each resize of the panel.
  pages->SetBounds(-4, -4, contentPanel->Width() + 8, contentPanel->Height() + 28);
  // One entry per kPages row, nullptr for the row without a tab text, so SheetFor can index by
  // row.
  for (const auto& p : kPages) sheets_.push_back(p.tab ? new TTabSheet(pages, p.tab) : nullptr);
  headerLabel = new TLabel(this);
  headerLabel->SetBounds(12, 8, 400, 18);
  headerLabel->Font().SetStyle(kBold);
  // The header shows only in the modern layout on pages without the left-hand image (ApplyLayout).
  headerLabel->Hide();
  productLabel = new TLabel(this, " Kelvane ");
  productLabel->SetBounds(8, 292, 60, 14);
  productLabel->Font().SetStyle(kBold);
  // Shown greyed; ApplyLayout hides it on the modern welcome and complete pages.
  productLabel->SetEnabled(false);
  upperBevel_ = Placed(new TBevel(this, BevelShape::TopLine), 0, 58, ClientWidth(), 2);
  // Only the modern layout shows the upper bevel under the 58-pixel banner.
  upperBevel_->Hide();
  lowerBevel_ = Placed(new TBevel(this, BevelShape::TopLine), 0, 306, ClientWidth(), 2);
  statusLabel = Placed(new TLabel(this), 80, 292, 170, 14);
  // Hidden until DoShow gives it the script's CompanyUrl as caption and hint and shows it only for
  // a non-empty URL.
  companyLink = Placed(new TLabel(this), 8, 321, 240, 16);
  SetTahomaFont(companyLink->Font());
  companyLink->Font().SetColor(0xFF0000);
  companyLink->Font().SetStyle(kUnderline);
  companyLink->SetCursor(IDC_HAND);
  companyLink->Hide();
  // The caption decides the action: the fixed about text opens the about box, and any other
  // caption is handed to ShellExecuteFile as the target to open.
  companyLink->OnClick = [this](TControl*) {
    if (EqualTextNoCase(companyLink->Caption(), "About Kelvane")) {
      // Without a script the about box gets an empty program name.
      ShowAboutBox(this, script_ ? script_->ProgName() : std::string(), 0xFF0000, 0);
    } else {
      ShellExecuteFile(companyLink->Caption(), "", SW_SHOW);
    }
  };
  backButton = Placed(new TButton(this), 258, 318, 78, 23);
  backButton->OnClick = [this](TControl*) { BackButtonClick(); };
  nextButton = Placed(new TButton(this), 336, 318, 78, 23);
  nextButton->Font().SetStyle(kBold);
  // Default button, so Enter acts as Next.
  nextButton->SetDefault(true);
  nextButton->OnClick = [this](TControl*) { NextButtonClick(); };
  cancelButton = Placed(new TButton(this), 428, 318, 78, 23);
  // Cancel only asks the form to close; the confirmation and the deferral while busy happen in
  // DoCloseQuery.
  cancelButton->OnClick = [this](TControl*) { Close(); };

  // The copy page's labels and bars go on its sheet; DoShow shows the second bar only when the
  // script asks for it.
  TTabSheet* copy = SheetFor(FindPage("CopyFilesDlg"));
  fileLabel = Placed(new TLabel(copy), 12, 60, 340, 16);
  folderLabel = Placed(new TLabel(copy), 12, 80, 340, 16);
  progressBar1 = Placed(new TProgressBar(copy), 12, 110, 340, 18);
  progressBar2 = Placed(new TProgressBar(copy), 12, 140, 340, 18);
  progressBar2->Hide();

  // Needs the sheets created above, since every page control is placed on its sheet through
  // SheetFor.
  BuildPages();

  // A click on the form's background copies the running setup folder, in developer mode only.
  OnClick = [this](TControl*) {
    if (IsDeveloperMode()) CopySetupFolder();
  };
  AttachHoverUnderline(this);
  // Started by ShowPageExtras on either copy page; its handler CopyFilesTimerTimer is not in this
  // file.
  copyTimer_ = new TTimer(this, 10);
  copyTimer_->OnTimer = [this](TTimer*) { CopyFilesTimerTimer(); };
  // Polls every 100 ms while busy_ holds and closes the wizard once it clears; see StopTimerTimer.
  stopTimer_ = new TTimer(this, 100);
  stopTimer_->OnTimer = [this](TTimer*) { StopTimerTimer(); };
  // Debounce for the free-space labels: each folder edit restarts it, and the handler disables it
  // before refreshing, so it fires once, a second after the last change.
  spaceTimer_ = new TTimer(this, 1000);
  spaceTimer_->OnTimer = [this](TTimer*) {
    spaceTimer_->SetEnabled(false);
    RefreshSpaceLabels();
  };
}

namespace {

// A borderless, read-only rich edit used as a label. ShowPage later paints such unbordered edits
// with the content panel's colour.
TRichEdit* RichLabel(TWinControl* parent, int left, int top, int width, int height) {
  TRichEdit* edit = Placed(new TRichEdit(parent), left, top, width, height);
  edit->SetBorder(false);
  edit->SetReadOnly(true);
  edit->SetTabStop(false);
  return edit;
}

// A read-only document below a page's first line.
TRichEdit* DocumentView(TWinControl* parent, int height) {
  // Placed at top 28 under a page's first-line label, which sits at top 8 with height 18.
  TRichEdit* edit = Placed(new TRichEdit(parent), 10, 28, 354, height);
  edit->SetReadOnly(true);
  edit->SetScrollBars(ScrollBars::Vertical);
  edit->SetColor(SysColor(COLOR_WINDOW));
  return edit;
}

}  // namespace

// The controls of every page; their texts come with the script (SetPageTexts).
void TSDialogForm::BuildPages() {
  // Each control is stored in a member and keeps its caption empty until SetPageTexts fills it
  // from the language file.
  TTabSheet* welcome = SheetFor(FindPage("WelcomeDlg"));
  welcomeText = RichLabel(welcome, 10, 8, 354, 232);

  TTabSheet* license = SheetFor(FindPage("LicenseDlg"));
  licenseLabel = RichLabel(license, 10, 8, 354, 18);
  licenseEdit = DocumentView(license, 128);
  licenseHint = Placed(new TLabel(license), 10, 160, 354, 16);
  licenseYes = Placed(new TRadioButton(license), 10, 180, 354, 20);
  licenseNo = Placed(new TRadioButton(license), 10, 202, 354, 20);
  // Both choices rerun SetButtons, which keeps Next disabled on the license page until Yes is
  // checked.
  licenseYes->OnClick = licenseNo->OnClick = [this](TControl*) { SetButtons(); };

  TTabSheet* readme = SheetFor(FindPage("ReadmeDlg"));
  readmeLabel = RichLabel(readme, 10, 8, 354, 18);
  readmeEdit = DocumentView(readme, 208);

  TTabSheet* user = SheetFor(FindPage("UserInformationDlg"));
  userPrompt = RichLabel(user, 10, 8, 354, 40);
  nameLabel = Placed(new TLabel(user), 10, 62, 80, 16);
  nameEdit = Placed(new TEdit(user), 95, 58, 260, 21);
  companyLabel = Placed(new TLabel(user), 10, 94, 80, 16);
  companyEdit = Placed(new TEdit(user), 95, 90, 260, 21);

  TTabSheet* destination = SheetFor(FindPage("DestinationDlg"));
  destinationText = RichLabel(destination, 10, 8, 354, 110);
  folderGroup = Placed(new TGroupBox(destination), 10, 122, 354, 52);
  folderEdit = Placed(new TEdit(folderGroup), 10, 20, 250, 21);
  // Fills done by code set fillingFolder_ around SetText, so only real edits mark the folder as
  // edited and restart the space timer.
  folderEdit->OnChange = [this](TEdit*) {
    if (fillingFolder_) return;
    folderEdited_ = true;
    // A preset folder would win over the field: what the user types must be where it installs.
    if (!GetPresetAppFolder().empty()) SetPresetAppFolder(folderEdit->Text());
    // Turning the timer off and on restarts its one-second interval on every keystroke.
    spaceTimer_->SetEnabled(false);
    spaceTimer_->SetEnabled(true);
  };
  browseButton = Placed(new TButton(folderGroup), 266, 19, 80, 23);
  browseButton->OnClick = [this](TControl*) { BrowseButtonClick(); };
  requiredCaption = Placed(new TLabel(destination), 10, 186, 200, 16);
  requiredValue = Placed(new TLabel(destination), 214, 186, 140, 16);
  availableCaption = Placed(new TLabel(destination), 10, 206, 200, 16);
  availableValue = Placed(new TLabel(destination), 214, 206, 140, 16);

  TTabSheet* type = SheetFor(FindPage("SetupTypeDlg"));
  typeText = RichLabel(type, 10, 8, 354, 36);
  // Three choices stacked 60 pixels apart (tops 50, 110 and 170), with their descriptions 22
  // pixels lower. Index i is TSetupType(i): 0 Typical, 1 Compact, 2 Custom, as SelectSetupType and
  // SetPageTexts use them.
  for (int i = 0; i < 3; ++i) {
    typeButtons[i] = Placed(new TRadioButton(type), 10, 50 + 60 * i, 344, 20);
    typeButtons[i]->Font().SetStyle(kBold);
    typeDescriptions[i] = Placed(new TLabel(type), 30, 72 + 60 * i, 324, 34);
    typeDescriptions[i]->SetWordWrap(true);
    const TSetupType t = TSetupType(i);
    // A click sets only setupType_; the buttons' checks are set by SelectSetupType when code
    // chooses the type.
    typeButtons[i]->OnClick = [this, t](TControl*) { setupType_ = t; };
  }

  TTabSheet* custom = SheetFor(FindPage("CustomDlg"));
  componentsText = RichLabel(custom, 10, 8, 354, 30);
  componentsCaption = Placed(new TLabel(custom), 10, 42, 354, 16);
  componentList = Placed(new TCheckListBox(custom), 10, 60, 354, 100);
  componentList->SetColumns({2, -26});
  descriptionGroup = Placed(new TGroupBox(custom), 10, 166, 354, 70);
  descriptionLabel = Placed(new TLabel(descriptionGroup), 8, 18, 336, 46);
  descriptionLabel->SetWordWrap(true);
  // The item index is taken as the script group index, which holds because RebuildComponentList
  // adds one item per group in order. Field 1 of the group line, escapes expanded, is the
  // description; no selection clears it.
  componentList->OnSelect = [this](TCheckListBox* list) {
    const int i = list->ItemIndex();
    const auto& groups = script_->Groups();
    descriptionLabel->SetCaption(i >= 0 && i < int(groups.size())
                                     ? ExpandTextEscapes(ListField(groups[size_t(i)].line, 1))
                                     : std::string());
  };

  TTabSheet* associate = SheetFor(FindPage("AssociateDlg"));
  associateText = RichLabel(associate, 10, 8, 354, 50);
  associateCaption = Placed(new TLabel(associate), 10, 62, 354, 16);
  associateList = Placed(new TCheckListBox(associate), 10, 80, 354, 150);
  associateList->SetColumns({8, 72});

  TTabSheet* shortcuts = SheetFor(FindPage("ShortcutsDlg"));
  shortcutsText = RichLabel(shortcuts, 10, 8, 354, 50);
  programFolderCaption = Placed(new TLabel(shortcuts), 10, 62, 354, 16);
  programFolderEdit = Placed(new TEdit(shortcuts), 10, 80, 354, 21);
  // Five boxes 24 pixels apart, in the order of optionalLinks_: start menu, desktop, send-to,
  // start-up and quick launch.
  for (int i = 0; i < 5; ++i) shortcutBoxes[i] = Placed(new TCheckBox(shortcuts), 10, 110 + 24 * i, 354, 20);

  TTabSheet* confirm = SheetFor(FindPage("ConfirmSetupDlg"));
  confirmText = RichLabel(confirm, 10, 8, 354, 40);
  summaryMemo = Placed(new TMemo(confirm, ScrollBars::Vertical), 10, 52, 354, 184);
  summaryMemo->SetReadOnly(true);

  TTabSheet* complete = SheetFor(FindPage("CompleteDlg"));
  completeText = RichLabel(complete, 12, 12, 340, 130);
  // The restart group overlaps the readme box (both at top 150). ShowPageExtras moves and hides
  // controls when a restart is offered.
  readmeCheckBox = Placed(new TCheckBox(complete), 12, 150, 340, 20);
  launchCheckBox = Placed(new TCheckBox(complete), 12, 180, 340, 20);
  restartGroup = Placed(new TGroupBox(complete), 12, 150, 340, 70);
  restartNowButton = Placed(new TRadioButton(restartGroup), 10, 18, 320, 20);
  restartLaterButton = Placed(new TRadioButton(restartGroup), 10, 42, 320, 20);
  restartGroup->Hide();
}

TSDialogForm::~TSDialogForm() {
  // Removes the engine callbacks that capture this form, if RegisterHostCallbacks installed them.
  if (callbacksSet_) SetEngineCallbacks(nullptr, nullptr);
  if (g_setupLog) g_setupLog->Flush();
  // plugins_ is created in InitFromScript and owned by the form.
  delete plugins_;
}

TTabSheet* TSDialogForm::SheetFor(const TPageInfo* info) {
  // The argument must point into kPages, as FindPage's results do; the row without a sheet gives
  // nullptr.
  if (!info) return nullptr;
  return sheets_[size_t(info - kPages)];
}

// Order matters here: the log is opened before anything is logged, optionalLinks_ is filled before
// SetPageTexts reads it, and the components are listed after the setup type is chosen.
void TSDialogForm::InitFromScript() {
  TScript& s = *script_;
  SetRunTimeDirs(s.RunTimeDir1(), s.RunTimeDir2(), s.RunTimeDir3());
  // Replaces any earlier log; the held start-up lines follow the header below.
  g_setupLog.reset(new TSetupLog(s.CreateSetupLog()));
  // The buffers start empty, so a failed format call leaves an empty date or time in the header
  // instead of garbage.
  char date[64] = "", time[64] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  for (const std::string& line :
       {"Setup Log of: " + s.ProgName(), "Version: " + s.ProgVersion(), std::string(),
        "Date: " + std::string(date) + " " + time, "Operating System: " + GetWinVersionText(),
        "Composer Version: " + s.ComposerBuild(), std::string(), "WinTempDir: " + GetTempDir(false),
        "SourceDir:  " + GetExeDir(false), std::string()})
    AddSetupLogLine(line);
  // What start-up told before the log was opened (an earlier run's recovery).
  for (const std::string& line : g_heldLogLines) AddSetupLogLine(line);
  g_heldLogLines.clear();
  // The plugin host uses the form's window handle. The execution DLL is loaded by file name alone
  // from the setup's own folder.
  plugins_ = new TExecDll(Handle());
  if (!s.ExecutionDllName().empty())
    LoadExecDll(*plugins_, GetExeDir(true) + ExtractFileName(s.ExecutionDllName()), true, true);
  Font().SetCharset(GetLangCharset());
  SetCaption(GetLangText("Welcome", "Caption", "Welcome"));
  if (IsLangRightToLeft()) MirrorPagesRightToLeft();
  // The guard keeps this fill from counting as a user edit in folderEdit's OnChange.
  fillingFolder_ = true;
  // A preset application folder wins; otherwise the script's target folder with its tokens
  // expanded.
  folderEdit->SetText(GetPresetAppFolder().empty() ? ExpandFolderTokens(s.TargetDir(), "\\") : GetPresetAppFolder());
  fillingFolder_ = false;
  programFolderEdit->SetText(s.StartProgramLinkFolder());
  optionalLinks_.clear();
  int linkIndex = 0;
  for (const std::string& name : {s.StartMenuLinkName(), s.DesktopLinkName(), s.SendToLinkName(),
                                  s.StartUpLinkName(), s.QuickLaunchLinkName()}) {
    OptionalLink link;
    // A leading '^' marks a shortcut as checked by default and is stripped. "^App" gives a checked
    // box named "App", and an empty name gives an unchecked box that HideUnnamedShortcuts later
    // hides.
    link.checked = !name.empty() && name[0] == '^';
    link.name = link.checked ? name.substr(1) : name;
    shortcutBoxes[linkIndex++]->SetChecked(link.checked);
    optionalLinks_.push_back(link);
  }
  // The shortcut page's text depends on the names just read.
  SetPageTexts();
  // Without a setup-type page the components decide: the Custom type.
  SelectSetupType(s.ContainsDialog("SetupType") ? TSetupType::Typical : TSetupType::Custom);
  // Also switches to the Custom type when there is no setup-type page.
  RebuildComponentList();
  associateList->Clear();
  // Each association shows field 2, a tab and field 1, and starts checked.
  for (const auto& item : s.AssociationItems()) associateList->AddItem(ListField(item, 2) + "\t" + ListField(item, 1), true);
  // The fields start with the registered owner and organisation; a hidden one stays empty.
  nameEdit->SetText(s.RequestUserName() ? GetRegisteredOwner() : std::string());
  companyEdit->SetText(s.RequestCompanyName() ? GetRegisteredOrganization() : std::string());
  // Only the requested fields show, with their labels.
  for (TControl* c : {static_cast<TControl*>(nameLabel), static_cast<TControl*>(nameEdit)}) c->SetVisible(s.RequestUserName());
  for (TControl* c : {static_cast<TControl*>(companyLabel), static_cast<TControl*>(companyEdit)})
    c->SetVisible(s.RequestCompanyName());
  // With the name hidden, the company row moves up into the name row.
  if (!s.RequestUserName()) {
    companyLabel->SetTop(nameLabel->Top());
    companyEdit->SetTop(nameEdit->Top());
  }
  readmeCheckBox->SetVisible(s.ProposeReadme());
  readmeCheckBox->SetChecked(s.ProposeReadmeChecked());
  launchCheckBox->SetVisible(s.ProposeLaunch());
  launchCheckBox->SetChecked(s.ProposeLaunchChecked());
  restartOffered_ = s.ProposeRestart();
  // Exactly one of the two choices starts checked: Yes in developer auto-accept mode, No
  // otherwise.
  licenseYes->SetChecked(IsDeveloperAutoAccept());
  licenseNo->SetChecked(!IsDeveloperAutoAccept());
}

namespace {

// An empty default: a missing key gives an empty text.
std::string Lang(const char* section, const char* key) { return GetLangText(section, key, ""); }

// A rich label's text: escapes expanded, bold tags applied.
void SetRich(TRichEdit* edit, const std::string& text) { SetRichLabelText(edit, text); }

// Reflects the control inside its parent's client area: in a 354-wide parent, a control at left 10
// with width 80 moves to 354 - 10 - 80 = 264.
void Mirror(TControl* c) {
  const TWinControl* parent = c->Parent();
  if (parent) c->SetLeft(parent->ClientWidth() - c->Left() - c->Width());
  c->SetRightToLeft(true);
}

// Precision falls with size: 12.34 gives "12.3 MB", 5 gives "5.00 MB", 0.5 gives "0.500 MB".
// Exactly 10 is not over 10 and gives "10.00 MB"; a negative value shows as zero.
std::string SpaceText(double mb) {
  if (mb < 0) mb = 0;
  char buf[64];
  snprintf(buf, sizeof buf, mb > 10 ? "%.1f MB" : mb >= 1 ? "%.2f MB" : "%.3f MB", mb);
  return buf;
}

}  // namespace

void TSDialogForm::SetPageTexts() {
  const TScript& s = *script_;
  const std::string prog = s.ProgName();
  // Every occurrence of the token is replaced. Only the welcome, destination and associate texts
  // go through it.
  auto prog_ = [&](const std::string& text) { return ReplaceAll(text, "PROG_NAME", prog); };
  const std::string crlf = "\r\n";
  auto repeat = [](const std::string& t, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += t;
    return out;
  };
  // Each optional paragraph the script leaves out is replaced by empty lines: five for the close
  // recommendation, three each for the other two.
  SetRich(welcomeText, prog_(Lang("Welcome", "s1") +
                             (s.ShowCloseRecommendation() ? Lang("Welcome", "s2") : repeat(crlf, 5)) + crlf +
                             (s.ShowAdwareDisclaimer() ? Lang("Welcome", "s4") : repeat(crlf, 3)) +
                             (s.ShowCopyrightWarning() ? Lang("Welcome", "s3") : repeat(crlf, 3))));
  SetRich(licenseLabel, Lang("License", "s1"));
  licenseHint->SetCaption(Lang("License", "s2"));
  licenseYes->SetCaption(Lang("License", "s3"));
  licenseNo->SetCaption(Lang("License", "s4"));
  const std::string dir = GetExeDir(true);
  // Both documents load from the setup's folder by file name alone, in the language's charset; an
  // empty setting leaves the view empty.
  if (!s.LicenseFileName().empty()) LoadDocument(*licenseEdit, dir + ExtractFileName(s.LicenseFileName()), GetLangCharset());
  SetRich(readmeLabel, Lang("Readme", "s1"));
  if (!s.ReadmeFileName().empty()) LoadDocument(*readmeEdit, dir + ExtractFileName(s.ReadmeFileName()), GetLangCharset());

  // Both fields requested give key s3, the name only s1, and every other case s2.
  const char* prompt = s.RequestUserName() && s.RequestCompanyName() ? "s3" : s.RequestUserName() ? "s1" : "s2";
  SetRich(userPrompt, Lang("UserInfo", prompt));
  nameLabel->SetCaption(Lang("UserInfo", "s11"));
  companyLabel->SetCaption(Lang("UserInfo", "s12"));

  SetRich(destinationText, prog_(Lang("Destination", "s1")));
  folderGroup->SetCaption(" " + Lang("Destination", "s2") + " ");
  browseButton->SetCaption(GetLangText("Buttons", "Browse", "&Browse..."));
  requiredCaption->SetCaption(GetLangText("Destination", "s3", "Space required in drive:"));
  availableCaption->SetCaption(GetLangText("Destination", "s4", "Space available in drive:"));

  SetRich(typeText, Lang("SetupType", "s1"));
  const bool cd = s.CdSetup();
  // CD setups use other keys for the first two choices; the third always uses s13 and s23.
  const char* names[3] = {cd ? "s14" : "s11", cd ? "s15" : "s12", "s13"};
  const char* texts[3] = {cd ? "s24" : "s21", cd ? "s25" : "s22", "s23"};
  for (int i = 0; i < 3; ++i) {
    typeButtons[i]->SetCaption(Lang("SetupType", names[i]));
    typeDescriptions[i]->SetCaption(Lang("SetupType", texts[i]));
  }
  // With Compact hidden, Custom moves up into Compact's place. This applies only to non-CD setups,
  // so a CD setup keeps its second choice.
  if (!s.ShowCompactSetup() && !cd) {
    // Custom takes the place of the hidden Compact choice.
    typeButtons[2]->SetTop(typeButtons[1]->Top());
    typeDescriptions[2]->SetTop(typeDescriptions[1]->Top());
    typeButtons[1]->Hide();
    typeDescriptions[1]->Hide();
  }
  // Custom is not offered on CD setups or when the script lists no Custom page.
  if (cd || !s.ContainsDialog("Custom")) {
    typeButtons[2]->Hide();
    typeDescriptions[2]->Hide();
  }

  SetRich(componentsText, Lang("Components", "s1"));
  componentsCaption->SetCaption(Lang("Components", "s2"));
  descriptionGroup->SetCaption(" " + Lang("Components", "s3") + " ");
  SetRich(associateText, prog_(Lang("Associate", "s1")));
  associateCaption->SetCaption(Lang("Associate", "s2"));

  bool anyNamed = false;
  // The second paragraph is added only when at least one shortcut has a name.
  for (const auto& link : optionalLinks_) anyNamed = anyNamed || !link.name.empty();
  SetRich(shortcutsText, Lang("Shortcuts", "s1") + (anyNamed ? crlf + Lang("Shortcuts", "s2") : std::string()));
  programFolderCaption->SetCaption(Lang("Shortcuts", "s3"));
  const char* boxes[5] = {"s11", "s12", "s13", "s14", "s15"};
  for (int i = 0; i < 5; ++i) shortcutBoxes[i]->SetCaption(Lang("Shortcuts", boxes[i]));

  SetRich(confirmText, Lang("Confirm", "s1"));

  readmeCheckBox->SetCaption(GetLangText("Complete", "s8", "Display the Readme file."));
  launchCheckBox->SetCaption(GetLangText("Complete", "s3", "Yes, Launch the program file."));
  restartGroup->SetCaption(" " + GetLangText("Complete", "s4", "Restart") + " ");
  restartNowButton->SetCaption(GetLangText("Complete", "s5", "Yes, I want to restart my computer now."));
  restartLaterButton->SetCaption(GetLangText("Complete", "s6", "No, I will restart my computer later."));
}

// Hebrew and Arabic: rich labels read right to left, labels and choices sit on the right.
void TSDialogForm::MirrorPagesRightToLeft() {
  const int charset = GetLangCharset();
  for (TRichEdit** edit : {&welcomeText, &licenseLabel, &readmeLabel, &userPrompt, &destinationText, &typeText,
                           &componentsText, &associateText, &shortcutsText, &confirmText, &completeText})
    MakeRightToLeftRichEdit(*edit, charset);
  for (TControl* c : {static_cast<TControl*>(nameLabel), static_cast<TControl*>(nameEdit),
                      static_cast<TControl*>(companyLabel), static_cast<TControl*>(companyEdit)})
    Mirror(c);
  // Values and captions trade places; the captions are right-aligned.
  const int captionLeft = requiredCaption->Left(), valueLeft = requiredValue->Left();
  const int captionWidth = requiredCaption->Width(), valueWidth = requiredValue->Width();
  for (TLabel* caption : {requiredCaption, availableCaption}) {
    caption->SetBounds(valueLeft + valueWidth - captionWidth, caption->Top(), captionWidth, caption->Height());
    caption->SetAlignment(TextAlign::Right);
    caption->SetRightToLeft(true);
  }
  for (TLabel* value : {requiredValue, availableValue}) value->SetBounds(captionLeft, value->Top(), valueWidth, value->Height());
  for (int i = 0; i < 3; ++i) {
    Mirror(typeButtons[i]);
    Mirror(typeDescriptions[i]);
  }
}

// Keeps setupType_ and the three radio buttons in step; a user click sets only setupType_.
void TSDialogForm::SelectSetupType(TSetupType type) {
  setupType_ = type;
  for (int i = 0; i < 3; ++i) typeButtons[i]->SetChecked(int(type) == i);
}

// Fields of a group line used here: 0 name, 2 size in KB, 8 checked by default, 9 locked. A locked
// group is added checked with the last argument false.
void TSDialogForm::RebuildComponentList() {
  TScript& s = *script_;
  // With neither choice page, every group is listed checked.
  const bool noChoicePages = !s.ContainsDialog("SetupType") && !s.ContainsDialog("Custom");
  componentList->Clear();
  for (const auto& group : s.Groups()) {
    const std::string& line = group.line;
    const bool locked = ListField(line, 9) == "1";
    componentList->AddItem(ListField(line, 0) + "\t" + ListField(line, 2) + " KB",
                           ListField(line, 8) == "1" || locked || noChoicePages, !locked);
  }
  // Without a setup-type page the checks of this list decide (IsGroupSelected).
  if (!s.ContainsDialog("SetupType")) SelectSetupType(TSetupType::Custom);
}

// Checks only on the user page. The name is checked before the company, and the first visible
// field that is empty after trimming gets the message and the focus.
bool TSDialogForm::ValidateUserPage() {
  if (!SamePage(script_->CurrentDialog(), "UserInformationDlg")) return true;
  const char* key = nullptr;
  TEdit* field = nullptr;
  if (nameEdit->Visible() && Trim(nameEdit->Text()).empty()) {
    key = "s21";
    field = nameEdit;
  } else if (companyEdit->Visible() && Trim(companyEdit->Text()).empty()) {
    key = "s22";
    field = companyEdit;
  }
  if (!key) return true;
  // key[2] tells the two keys apart for the default text: "s21" has '1' and gives the name
  // message, "s22" the company one.
  ErrorBox(Handle(), GetLangText("UserInfo", key, key[2] == '1' ? "Please enter User Name!" : "Please enter Company Name!"),
           GetLangText("MsgBox", "Error", "Error"), GetLangBtnText(), GetLangCharset());
  field->SetFocus();
  return false;
}

// Sums field 2 of each selected group, or field 4 when the type name is Partial; a field that is
// not a number counts 0.
double TSDialogForm::ComputedSpaceKB() const {
  const bool partial = SetupTypeName() == "Partial";
  double kb = 0;
  for (size_t i = 0; i < script_->Groups().size(); ++i)
    if (IsGroupSelected(int(i))) kb += StrToIntDef(ListField(script_->Groups()[i].line, partial ? 4 : 2), 0);
  return kb;
}

void TSDialogForm::RefreshSpaceLabels() {
  // A script-given required space in slot 2 (set by DoShow) wins. Only 0 falls back to the
  // computed sum: groups of 2048 and 1024 KB give 3072 / 1024 = 3.00 MB.
  double required = GetRequiredSpace(2);
  if (required == 0) required = ComputedSpaceKB() / 1024.0;
  double available = 0;
  const std::string folder = Trim(folderEdit->Text());
  if (!folder.empty()) {
    // The drive root is built from the first character only: "D:\Apps" gives "D:\". If the query
    // fails, available stays 0.
    const std::string root = std::string(1, folder[0]) + ":\\";
    ULARGE_INTEGER free = {};
    if (GetDiskFreeSpaceExA(root.c_str(), &free, nullptr, nullptr)) available = double(free.QuadPart) / 1048576.0;
  }
  requiredValue->SetCaption(SpaceText(required));
  availableValue->SetCaption(SpaceText(available));
}

void TSDialogForm::BrowseButtonClick() {
  std::string folder = Trim(folderEdit->Text());
  // Walks up at most 10 levels to an existing folder to start the browser from. "C:\A\B" missing
  // becomes "C:\A", and the loop stops when ExtractFileDir no longer shortens the path.
  for (int i = 0; i < 10 && !folder.empty() && !DirectoryExists(folder); ++i) {
    const std::string up = ExtractFileDir(SetTrailingBackslash(folder, false));
    if (up == folder) break;
    folder = up;
  }
  // A cancelled browse changes nothing.
  if (BrowseForFolder(Caption(), Lang("Messages", "s3"), "My Computer", true, folder)) {
    folderEdit->SetText(folder);
    RefreshSpaceLabels();
  }
}

// Lists the application folder, the program folder and each checked shortcut with a name. The user
// block shows only non-empty values, with captions padded to 10 characters.
std::string TSDialogForm::SummaryText() const {
  const TScript& s = *script_;
  const std::string indent = "   ", crlf = "\r\n";
  std::string text = Lang("Confirm", "s11") + crlf + indent + GetAppFolder(false) + crlf + crlf +
                     Lang("Confirm", "s12") + crlf + indent + programFolderEdit->Text() + crlf;
  const char* captions[5] = {"s13", "s14", "s15", "s16", "s17"};
  // Stops at the five boxes even if more links were read.
  for (size_t i = 0; i < optionalLinks_.size() && i < 5; ++i)
    if (shortcutBoxes[i]->Checked() && !optionalLinks_[i].name.empty())
      text += crlf + Lang("Confirm", captions[i]) + crlf + indent + optionalLinks_[i].name + crlf;
  if (s.ContainsDialog("UserInformation") && (nameEdit->Visible() || companyEdit->Visible())) {
    text += crlf + Lang("Confirm", "s30") + crlf;
    auto line = [&](const char* key, const std::string& value) {
      std::string caption = Lang("Confirm", key);
      if (caption.size() < 10) caption.resize(10, ' ');
      if (!value.empty()) text += indent + caption + "\t" + value + crlf;
    };
    line("s31", UserName());
    line("s32", CompanyName());
  }
  return text;
}

std::string TSDialogForm::UserName() const { return nameEdit->Text(); }
std::string TSDialogForm::CompanyName() const { return companyEdit->Text(); }

// An index past the list counts as checked, so an association with no list row is kept.
bool TSDialogForm::AssociationChecked(size_t index) const {
  return int(index) >= associateList->Count() || associateList->Checked(int(index));
}

// First time on the Shortcuts page: boxes of unnamed shortcuts go, the rest move up.
void TSDialogForm::HideUnnamedShortcuts() {
  // Runs once; later visits keep the layout made on the first.
  if (!shortcutsFirstTime_) return;
  shortcutsFirstTime_ = false;
  // The remaining boxes are restacked 24 pixels apart from the first box's top. If only boxes 0
  // and 3 have names, box 3 moves to the second row.
  int top = shortcutBoxes[0]->Top();
  for (int i = 0; i < 5; ++i) {
    if (optionalLinks_[size_t(i)].name.empty()) {
      shortcutBoxes[i]->Hide();
      continue;
    }
    shortcutBoxes[i]->SetTop(top);
    top += 24;
  }
}

// Installs the callbacks once; DoClose and the destructor remove them and clear the flag.
void TSDialogForm::RegisterHostCallbacks() {
  if (callbacksSet_) return;
  callbacksSet_ = true;
  SetEngineCallbacks(
      [this](const std::string& command, const std::string& target, const std::string& value, const std::string&) {
        return HostAction(command, target, value);
      },
      [this](const std::string& name) { return HostValue(name); });
}

// SetFolderTo presets one of the three folders, then republishes all three through
// SyncInstallFolders; an unknown target gives false.
bool TSDialogForm::HostAction(const std::string& command, const std::string& target, const std::string& value) {
  if (EqualTextNoCase(command, "SetFolderTo")) {
    if (EqualTextNoCase(target, "Application Folder")) {
      SetPresetAppFolder(value);
    } else if (EqualTextNoCase(target, "Common Folder")) {
      SetPresetCommonFolder(value);
    } else if (EqualTextNoCase(target, "Auxiliary Folder")) {
      SetPresetAuxFolder(value);
    } else {
      return false;
    }
    SyncInstallFolders();
    return true;
  }
  // Names match ignoring case. The CD names map to the same types SetupTypeName shows them for:
  // Complete to Typical, Partial to Compact. Unknown names fall through to false.
  if (EqualTextNoCase(command, "SetStupType")) {
    const struct {
      const char* name;
      TSetupType type;
    } types[] = {{"Typical", TSetupType::Typical}, {"Compact", TSetupType::Compact}, {"Custom", TSetupType::Custom},
                 {"Complete", TSetupType::Typical}, {"Partial", TSetupType::Compact}};
    for (const auto& t : types)
      if (EqualTextNoCase(target, t.name)) {
        SelectSetupType(t.type);
        return true;
      }
  }
  return false;
}

// Unknown names give an empty string.
std::string TSDialogForm::HostValue(const std::string& name) const {
  if (EqualTextNoCase(name, "UserName")) return UserName();
  if (EqualTextNoCase(name, "CompanyName")) return CompanyName();
  if (EqualTextNoCase(name, "GroupNameString")) return GroupNameString();
  if (EqualTextNoCase(name, "SetupType")) return SetupTypeName();
  return std::string();
}

// Folders are published before the Setup Start items run, so their folder tokens resolve. Returns
// true when an item asked to exit.
bool TSDialogForm::BeforeDialogs() {
  SyncInstallFolders();
  // Setup Start items may already set folders and the setup type.
  RegisterHostCallbacks();
  AddSetupLogLine("Execute Before Dialogs");
  bool exitRequest = false;
  // Stage 1 is recorded in doneStages_, so it runs only once however often this is called.
  PerformExecuteOps(1, exitRequest);
  return exitRequest;
}

std::string TSDialogForm::GetAppFolder(bool backslash) const {
  // A preset folder wins over the field; the result is trimmed and given or stripped of its
  // trailing backslash as asked.
  const std::string f = GetPresetAppFolder().empty() ? folderEdit->Text() : GetPresetAppFolder();
  return SetTrailingBackslash(Trim(f), backslash);
}

// A folder setting expanded against the application folder as it stands now.
std::string TSDialogForm::ExpandFolderSetting(const std::string& setting) const {
  return ExpandFolderTokens(setting, "\\", GetAppFolder(false), GetSharedFolder(), GetAuxiliaryFolder());
}

std::string TSDialogForm::GetCommonFolder(bool backslash) const {
  // A preset common folder wins; otherwise the script setting is expanded against the current
  // application folder.
  const std::string f = GetPresetCommonFolder().empty() ? ExpandFolderSetting(script_->CommonDir()) : GetPresetCommonFolder();
  return SetTrailingBackslash(f, backslash);
}

std::string TSDialogForm::GetAuxFolder(bool backslash) const {
  const std::string f = GetPresetAuxFolder().empty() ? ExpandFolderSetting(script_->AuxDir()) : GetPresetAuxFolder();
  return SetTrailingBackslash(f, backslash);
}

// Common and auxiliary folders are computed first, from the values in effect before this call,
// then all three are set together.
void TSDialogForm::SyncInstallFolders() {
  const std::string common = GetCommonFolder(false), aux = GetAuxFolder(false);
  SetInstallFolders(GetAppFolder(false), common, aux);
}

// Syncs first so that tokens resolve against the folders the wizard holds at this moment.
std::string TSDialogForm::ExpandTokens(const std::string& text, const std::string& sep) {
  SyncInstallFolders();
  return ExpandFolderTokens(text, sep);
}

// ---------------------------------------------------------------- setup type and components

std::string TSDialogForm::SetupTypeName() const {
  // A forced partial setup overrides the chosen type; CD setups name Typical "Complete" and
  // Compact "Partial".
  if (script_->ForcePartialSetup()) return "Partial";
  switch (setupType_) {
    case TSetupType::Typical: return script_->CdSetup() ? "Complete" : "Typical";
    case TSetupType::Compact: return script_->CdSetup() ? "Partial" : "Compact";
    default: return "Custom";
  }
}

// CD setups select every group, and so does an index out of range. Typical reads field 6 and
// Compact field 7. Custom reads the list's check when the list has that row, and otherwise the
// defaults of fields 8 or 9, or all groups when there are no choice pages.
bool TSDialogForm::IsGroupSelected(int index) const {
  auto& groups = script_->Groups();
  if (script_->CdSetup() || index < 0 || index >= int(groups.size())) return true;
  const std::string& line = groups[size_t(index)].line;
  if (setupType_ == TSetupType::Typical) return ListField(line, 6) == "1";
  if (setupType_ == TSetupType::Compact) return ListField(line, 7) == "1";
  if (index < componentList->Count()) return componentList->Checked(index);
  return ListField(line, 8) == "1" || ListField(line, 9) == "1" ||
         (!script_->ContainsDialog("SetupType") && !script_->ContainsDialog("Custom"));
}

std::string TSDialogForm::GroupSelection() const {
  std::string sel;
  // One character per group in order: with three groups, the first and third selected, this gives
  // "101".
  for (size_t i = 0; i < script_->Groups().size(); ++i) sel += IsGroupSelected(int(i)) ? '1' : '0';
  return sel;
}

// Builds a delimited list as Utils.h describes: groups A and C selected give "|A|C|". With none
// selected it gives an empty string instead of "|".
std::string TSDialogForm::GroupNameString() const {
  std::string names;
  for (size_t i = 0; i < script_->Groups().size(); ++i)
    if (IsGroupSelected(int(i))) names += "|" + ListField(script_->Groups()[i].line, 0);
  return names.empty() ? names : names + "|";
}

// Field 3 of each selected group holds its file count; a field that is not a number adds 0.
int TSDialogForm::SelectedFileCount() const {
  int count = 0;
  for (size_t i = 0; i < script_->Groups().size(); ++i)
    if (IsGroupSelected(int(i))) count += StrToIntDef(ListField(script_->Groups()[i].line, 3), 0);
  return count;
}

// ---------------------------------------------------------------- page flow

void TSDialogForm::SetVisible(bool visible) {
  // A hidden wizard is never made visible, but it still runs DoShow once, so its first page and
  // the page flow start.
  if (visible && hide_) {
    // A hidden wizard still goes through its first show.
    if (!shown_) DoShow();
    return;
  }
  TForm::SetVisible(visible);
}

void TSDialogForm::DoShow() {
  shown_ = true;
  TForm::DoShow();
  // The first-show setup runs once and only with a script; later shows just show the form.
  if (!firstShow_ || !script_) return;
  firstShow_ = false;
  RegisterHostCallbacks();
  SetDialogLocation();
  // The link sits 3 pixels below the top of the buttons' row.
  companyLink->SetTop(backButton->Top() + 3);
  companyLink->SetCaption(script_->CompanyUrl());
  companyLink->SetHint(script_->CompanyUrl());
  companyLink->SetVisible(!script_->CompanyUrl().empty());
  picturePanel->SetSingleBorder(script_->DialogBitmap3dFrame());
  SetRequiredSpaceText(script_->SpaceReqOnDrive(), 2);
  progressBar2->SetVisible(script_->ShowProgBar2());
  // The cursor starts on the script's first dialog. A silent setup moves it straight to the copy
  // page.
  script_->SetDialogIndex(0);
  if (script_->SilentSetup()) {
    script_->SetDialogByName("CopyFilesDlg");
    // With a billboard, the form moves to left -30 with width 20.
    if (script_->AddBillboard()) SetBounds(-30, Top(), 20, Height());
    // A silent run always goes to the copy page, listed or not.
    if (!SamePage(script_->CurrentDialog(), "CopyFilesDlg")) {
      ShowPage("CopyFilesDlg");
      return;
    }
  }
  // A first dialog name without a page shows nothing.
  if (FindPage(script_->CurrentDialog())) ShowPage(script_->CurrentDialog());
}

// Places the form in the owner's client area in screen coordinates, or in the desktop work area
// when there is no owner window.
void TSDialogForm::SetDialogLocation() {
  RECT area = {};
  if (Owner() && Owner()->Handle()) {
    GetClientRect(Owner()->Handle(), &area);
    MapWindowPoints(Owner()->Handle(), nullptr, reinterpret_cast<POINT*>(&area), 2);
  } else {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  // Wrapped in delimiters to make a delimited list: "Center|10|-5" becomes "|Center|10|-5|",
  // giving the position, dx 10 and dy -5. Missing offsets read as 0, and a hidden wizard always
  // uses "Hide".
  const std::string list = "|" + script_->DialogLocation() + "|";
  const std::string position = hide_ ? "Hide" : GetListItem(list, 0);
  const int dx = StrToIntDef(GetListItem(list, 1), 0), dy = StrToIntDef(GetListItem(list, 2), 0);
  PlaceControl(this, position, (area.bottom - area.top) - Height(), 0, area.top + dy, area.left + dx,
               (area.right - area.left) - Width());
}

void TSDialogForm::LoadPagePicture(const TPageInfo* info) {
  const std::string dir = GetExeDir(true);
  // The welcome and complete pages take the wide picture in the modern style.
  const bool wide = EqualTextNoCase(info->name, "WelcomeDlg") || EqualTextNoCase(info->name, "CompleteDlg");
  std::string file = dir + (script_->DialogStyleModern() ? (wide ? "Modern_Setup.bmp" : "Modern_Icon.bmp")
                                                         : "Classic_Setup.bmp");
  // A name replaces the default only when that file exists in the setup folder. Later matches win:
  // the general bitmap first, then each "key = file" entry whose key matches this page's picture
  // key.
  auto prefer = [&](const std::string& name) {
    if (!name.empty() && FileExists(dir + ExtractFileName(name))) file = dir + ExtractFileName(name);
  };
  prefer(script_->DialogBitmapFileName());
  for (const auto& entry : script_->DialogImages())
    if (EqualTextNoCase(Trim(TextBefore(entry, "=")), info->picture)) prefer(Trim(TextAfter(entry, "=")));
  // The same file with a picture already loaded is not read again.
  if (EqualTextNoCase(file, lastPicture_) && !picture->Empty()) return;
  if (picture->LoadFromFile(file)) {
    lastPicture_ = file;
  } else {
    // On failure the old picture stays and lastPicture_ keeps its value, so the next show tries
    // the file again.
    fputs((file + " --- Image Load Error!\n").c_str(), stdout);
  }
}

// The classic layout restores the constructor's geometry. The modern one has a left image for the
// welcome and complete pages and a top banner for the others.
void TSDialogForm::ApplyLayout(const TPageInfo* info) {
  const int w = ClientWidth();
  if (!script_->DialogStyleModern()) {
    productLabel->Show();
    headerLabel->Hide();
    upperBevel_->Hide();
    picturePanel->SetBounds(6, 6, w - 374 - 12, 275);
    picture->SetBounds(0, 0, picturePanel->ClientWidth(), picturePanel->ClientHeight());
    contentPanel->SetBounds(w - 374, 6, 370, 275);
    return;
  }
  lowerBevel_->SetBounds(-1, lowerBevel_->Top(), w + 2, 2);
  upperBevel_->SetBounds(-1, 58, w + 2, 2);
  const bool imageLeft = EqualTextNoCase(info->name, "WelcomeDlg") || EqualTextNoCase(info->name, "CompleteDlg");
  const int pw = picture->PictureWidth(), ph = picture->PictureHeight();
  if (imageLeft) {
    productLabel->Hide();
    headerLabel->Hide();
    upperBevel_->Hide();
    // The image column is the picture width plus 1, kept between 120 and 160. A 164-wide picture
    // gives 160; a 100-wide one gives 120 and is centred at (120 - 100) / 2 = 10.
    const int width = IntMax(120, IntMin(160, pw + 1));
    picturePanel->SetColor(SysColor(COLOR_BTNFACE));
    picturePanel->SetBounds(0, 0, width, 307);
    picture->SetBounds(IntMax(0, (width - pw) / 2), IntMax(0, (307 - ph) / 2), pw, ph);
    contentPanel->SetBounds(width, 0, w - width, 307);
    contentPanel->SetColor(0xFFFFFF);
  } else {
    productLabel->Show();
    headerLabel->Show();
    headerLabel->BringToFront();
    upperBevel_->Show();
    picturePanel->SetColor(0xFFFFFF);
    picturePanel->SetBounds(0, 0, w, 58);
    // In the 58-pixel banner the picture is centred vertically and kept as far from the right edge
    // as from the top: a 48-high picture sits at top 5, right margin 5.
    const int top = IntMax(0, (58 - ph) / 2);
    picture->SetBounds(w - top - pw, top, pw, ph);
    // The content is inset 50 pixels on each side and runs from below the banner to 6 pixels above
    // the lower bevel.
    contentPanel->SetBounds(50, 60, w - 100, lowerBevel_->Top() - 6 - 60);
    contentPanel->SetColor(SysColor(COLOR_BTNFACE));
  }
  // The page control is fitted to the new panel with the same overhang as in the constructor.
  pages->SetBounds(-4, -4, contentPanel->Width() + 8, contentPanel->Height() + 28);
}

// Unknown names do nothing; the row without a sheet skips layout and caption and runs only its
// extras.
void TSDialogForm::ShowPage(const std::string& name) {
  const TPageInfo* info = FindPage(name);
  if (!info) return;
  if (info->tab) {
    LoadPagePicture(info);
    ApplyLayout(info);
    // The caption comes from the page's language section, defaulting to the tab text, and also
    // fills the banner header.
    const std::string caption = GetLangText(info->section, "Caption", info->tab);
    SetCaption(caption);
    headerLabel->SetCaption(caption);
    AddSetupLogLine("Show Screen: " + Caption());
    // Rich labels take the background of the layout.
    for (TControl* c : SheetFor(info)->Controls())
      if (TRichEdit* label = dynamic_cast<TRichEdit*>(c))
        if (!label->Border()) label->SetColor(contentPanel->Color());
    // Chosen after the layout and colours are set, so the page appears with them.
    pages->SetActivePage(SheetFor(info));
  }
  // Runs for every found page, including the one without a sheet.
  ShowPageExtras(info->name);
}

// What a page does each time it is shown.
void TSDialogForm::ShowPageExtras(const std::string& n) {
  // The user, custom and confirm branches return early, each after calling SetButtons itself.
  // Confirm also sets its status text after SetButtons, which would otherwise clear it.
  const TScript& s = *script_;
  if (n == "UserInformationDlg") {
    SetButtons();
    if (nameEdit->Visible() && nameEdit->Text().empty()) {
      nameEdit->SetFocus();
    } else if (companyEdit->Visible() && companyEdit->Text().empty()) {
      companyEdit->SetFocus();
    }
    return;
  }
  if (n == "DestinationDlg") {
    // The script's folder (tokens may have changed) until the user edits it; a preset one wins.
    fillingFolder_ = true;
    // A preset folder always wins. Without one, the script folder is expanded again, since tokens
    // may have changed, unless the user has edited the field.
    if (!GetPresetAppFolder().empty()) {
      folderEdit->SetText(GetPresetAppFolder());
    } else if (!folderEdited_) {
      folderEdit->SetText(ExpandFolderTokens(s.TargetDir(), "\\"));
    }
    fillingFolder_ = false;
    RefreshSpaceLabels();
  } else if (n == "CustomDlg") {
    SetButtons();
    // Selects the first component and calls OnSelect directly, so its description shows without a
    // click.
    if (componentList->Count() > 0) {
      componentList->SetItemIndex(0);
      if (componentList->OnSelect) componentList->OnSelect(componentList);
    }
    componentList->SetFocus();
    return;
  } else if (n == "ShortcutsDlg") {
    HideUnnamedShortcuts();
  } else if (n == "ConfirmSetupDlg") {
    summaryMemo->SetText(SummaryText());
    SetButtons();
    statusLabel->SetCaption(Lang("Confirm", "s2"));
    return;
  } else if (n == "CompleteDlg") {
    // Lets DoClose run the setup-end stage if the wizard is closed here without Finish.
    completeShown_ = true;
    std::string text = GetLangText("Complete", "s0", "Setup has finished copying files to your computer.");
    if (s.ProposeLaunch()) text += "<p><p>" + GetLangText("Complete", "s1", "");
    // With a restart offered, the restart group takes the launch box's place 10 pixels higher and
    // the readme box sits 30 pixels above it. The launch box is hidden, the text is rebuilt
    // without the launch paragraph, and "restart now" starts checked.
    if (restartOffered_) {
      restartGroup->SetTop(launchCheckBox->Top() - 10);
      restartGroup->Show();
      readmeCheckBox->SetTop(restartGroup->Top() - 30);
      launchCheckBox->Hide();
      restartNowButton->SetChecked(true);
      restartLaterButton->SetChecked(false);
      text = GetLangText("Complete", "s0", "Setup has finished copying files to your computer.") + "<p><p>" +
             GetLangText("Complete", "s2", "");
      if (GetLangCharset() == 177) text += '\xFE';
    }
    SetRich(completeText, text + "<p><p>" + GetLangText("Complete", "s7", ""));
    // Cancel goes, and the exit counts as confirmed, so closing from here does not ask.
    cancelButton->Hide();
    SetExitConfirmed(true);
  }
  SetButtons();
  // The 10 ms copy timer starts on either copy page.
  if (n == "CopyFilesDlg" || n == "CopyFilesDlgHide") copyTimer_->SetEnabled(true);
}

// Back works only past the first dialog and not on the copy or complete pages. Next is off on copy
// pages, while copying_ holds, and on the license page until Yes is checked. The status label is
// cleared on each call.
void TSDialogForm::SetButtons() {
  const std::string cur = script_->CurrentDialog();
  const bool copyPage = EqualTextNoCase(cur, "CopyFilesDlg") || EqualTextNoCase(cur, "CopyFilesDlgHide");
  backButton->SetEnabled(script_->DialogIndex() > 0 && !copyPage && !EqualTextNoCase(cur, "CompleteDlg"));
  const bool licenseOpen = !SamePage(cur, "LicenseDlg") || licenseYes->Checked();
  nextButton->SetEnabled(!copyPage && !copying_ && licenseOpen);
  backButton->SetCaption(GetLangText("Buttons", "Back", "< &Back"));
  nextButton->SetCaption(SamePage(cur, "CompleteDlg") ? GetLangText("Buttons", "Finish", "&Finish")
                                                      : GetLangText("Buttons", "Next", "&Next >"));
  cancelButton->SetCaption(GetLangText("Buttons", "Cancel", "&Cancel"));
  statusLabel->SetCaption(std::string());
}

// The Custom page is passed over unless the Custom type is chosen.
bool TSDialogForm::SkipCustom(const std::string& name) const {
  return SamePage(name, "CustomDlg") && setupType_ != TSetupType::Custom;
}

// Next runs in this order: validate, run the leave stage, move the cursor (skipping Custom), run
// the enter stage, then show the page, or finish when the cursor is on a name with no page. An
// exit request from either stage closes without asking.
void TSDialogForm::NextButtonClick() {
  if (!nextButton->Enabled()) return;
  // Leaving the user page refills the component list, resetting its checks to the script's
  // defaults.
  if (pages->ActivePage() == SheetFor(FindPage("UserInformationDlg"))) RebuildComponentList();
  if (!ValidateUserPage()) return;
  bool exitRequest = false;
  if (const int stage = LeaveStage(script_->CurrentDialog())) PerformExecuteOps(stage, exitRequest);
  if (exitRequest) return CloseWithoutAsking();
  script_->NextDialog();
  // At most one page is skipped, which is enough since only Custom is ever skipped.
  if (SkipCustom(script_->CurrentDialog())) script_->NextDialog();
  const std::string entering = script_->CurrentDialog();
  if (const int stage = EnterStage(entering)) PerformExecuteOps(stage, exitRequest);
  if (exitRequest) return CloseWithoutAsking();
  if (FindPage(entering)) {
    ShowPage(entering);
  } else {
    FinishActions();
  }
}

void TSDialogForm::BackButtonClick() {
  if (!backButton->Enabled()) return;
  // Kept so the cursor can be restored when going back leads nowhere.
  const int from = script_->DialogIndex();
  script_->PreviousDialog();
  if (SkipCustom(script_->CurrentDialog())) script_->PreviousDialog();
  const std::string entering = script_->CurrentDialog();
  // A cursor before the first dialog, or on a name with no page, counts as nothing to go back to.
  if (script_->DialogIndex() < 0 || !FindPage(entering)) {
    // Nothing to go back to: the cursor stays on the page shown.
    script_->SetDialogIndex(from);
    return;
  }
  bool exitRequest = false;
  // Only the enter stage runs going back. Stages 1 to 6 run at most once, so a page's stage that
  // already ran does not run again.
  if (const int stage = EnterStage(entering)) PerformExecuteOps(stage, exitRequest);
  if (exitRequest) return CloseWithoutAsking();
  ShowPage(entering);
}

void TSDialogForm::FinishActions() {
  // Next is disabled at once so Finish cannot start a second run.
  nextButton->SetEnabled(false);
  WaitProcessingMessages(10);
  // When a setup-end item asks to exit, the readme, restart and launch choices are skipped, but
  // the wizard still closes.
  if (FinishRun()) {
    const TScript& s = *script_;
    if (!s.ReadmeFileName2().empty() && readmeCheckBox->Checked()) {
      // The package's copy may have been moved into the target folder by the run.
      std::string file = GetExeDir(true) + ExtractFileName(s.ReadmeFileName2());
      // Falls back to the same file name in the application folder.
      if (!FileExists(file)) file = GetAppFolder(true) + ExtractFileName(s.ReadmeFileName2());
      if (s.UseNotepad()) {
        ShellExecuteFile(file, "", SW_SHOW);
      } else {
        ShowReadmeWindow(this, GetLangText("Readme", "Caption", "Readme"), file, 0xEEFFFF);
      }
    }
    // Restart now takes precedence; the launch choice counts only when no restart now is chosen.
    if (restartOffered_ && restartNowButton->Checked()) {
      if (g_restartRequester) {
        g_restartRequester();
      } else {
        RequestRestart();
      }
    } else if (launchCheckBox->Checked()) {
      // Tokens are expanded after syncing the folders (ExpandTokens), so they point into the
      // installed folders.
      SetLaunchProgram(ExpandTokens(s.ProgExeName()));
      SetLaunchWorkFolder(ExpandTokens(s.StartProgramLinkWorkDir()));
    }
  }
  SetExitConfirmed(true);
  Close();
}

// Stage Setup End once the wizard is through; false when it asks to end without the rest.
bool TSDialogForm::FinishRun() {
  // Set first so that DoClose does not run the stage a second time.
  finished_ = true;
  // Through to its end: whatever the items do now, the setup has done its work.
  SetSetupExitCode(kExitInstalled);
  AddSetupLogLine("Execute After Dialogs");
  bool exitRequest = false;
  PerformExecuteOps(esSetupEnd, exitRequest);
  return !exitRequest;
}

bool TSDialogForm::PerformExecuteOps(int stage, bool& exitRequest) {
  exitRequest = false;
  // Each stage is marked by one character, stage + 33: stage 1 gives '"', stage 6 gives '\''. Only
  // stages 1 to 6 are recorded, so any other stage runs on every call. The result is always true.
  const char mark = char(stage + 33);
  if (doneStages_.find(mark) != std::string::npos) return true;
  if (stage >= 1 && stage <= 6) doneStages_ += mark;
  // Slot 1 gets the current selection's size in KB before the items run.
  SetDefaultRequiredSpace(1, ComputedSpaceKB());
  // The items see the folders as the wizard holds them now.
  SyncInstallFolders();
  RunStageItems(*script_, plugins_, stage, exitRequest);
  // An abort from the run-time folders counts as a request to exit.
  if (IsRunTimeDirAbort()) exitRequest = true;
  return true;
}

// ---------------------------------------------------------------- closing

void TSDialogForm::CloseWithoutAsking() {
  // The exit is marked confirmed before anything else, so the close that follows does not ask.
  SetExitConfirmed(true);
  // busy_ is not changed in this file; while it holds, the close waits for the stop timer.
  if (busy_) {
    // The run stops at its next file and the stop timer closes the wizard after it.
    SetCancelRequested(true);
    stopTimer_->SetEnabled(true);
    return;
  }
  Close();
}

// The base class decides first. The answer to ConfirmExit becomes the cancel request, and while
// busy the close is refused now and retried by the stop timer.
bool TSDialogForm::DoCloseQuery() {
  if (!TForm::DoCloseQuery()) return false;
  const bool may = ConfirmExit(this);
  SetCancelRequested(may);
  if (may && busy_) {
    // Closed once the run has come to a stop.
    stopTimer_->SetEnabled(true);
    return false;
  }
  return may;
}

// Re-arms itself every 100 ms while busy. It stops without acting once the wizard has closed.
void TSDialogForm::StopTimerTimer() {
  stopTimer_->SetEnabled(false);
  if (g_wizardClosed) return;
  if (busy_) {
    stopTimer_->SetEnabled(true);
    return;
  }
  Close();
}

void TSDialogForm::DoClose(CloseAction& action) {
  TForm::DoClose(action);
  // A cancelled close leaves everything running.
  if (action == CloseAction::None) return;
  // Closed from the Complete page without Finish: the setup has still ended.
  if (completeShown_ && !finished_) FinishRun();
  copyTimer_->SetEnabled(false);
  stopTimer_->SetEnabled(false);
  spaceTimer_->SetEnabled(false);
  // From here on the engine no longer calls into the form, and the log is flushed.
  if (callbacksSet_) SetEngineCallbacks(nullptr, nullptr);
  callbacksSet_ = false;
  g_wizardClosed = true;
  if (g_setupLog) g_setupLog->Flush();
  if (IsDeveloperMode()) {
    // The developer copy is a one-shot: the value is deleted before the folder is copied.
    const std::string key = "HKEY_CURRENT_USER\\Software\\Drennick\\Kelvane";
    if (ReadRegValue(key, "CopyAllSetupFilesFromTempDir", "0") == "1") {
      DeleteRegValue(key, "CopyAllSetupFilesFromTempDir");
      CopySetupFolder();
    }
  }
  if (closeWith) {
    // closeWith is cleared before the other form's Close, so its closing cannot come back here and
    // close it again.
    TForm* other = closeWith;
    closeWith = nullptr;
    other->Close();
  }
}

// Developer aid: keeps the files of a setup that runs from a temporary SETUP_ folder.
void TSDialogForm::CopySetupFolder() {
  // Accepts any path containing "SETUP_", anywhere in the path.
  const std::string folder = GetExeDir(false);
  if (folder.find("SETUP_") == std::string::npos) {
    fputs(("\n" + folder + "\nNot a SETUP_NNNNN directory!\n").c_str(), stdout);
    return;
  }
  // Copies the top-level files, not subfolders, into a sibling folder named with "_XXX" appended.
  // Existing copies are overwritten, and each name is printed to stdout.
  const std::string dest = folder + "_XXX";
  ForceDirectories(dest);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      CopyFileA((folder + "\\" + fd.cFileName).c_str(), (dest + "\\" + fd.cFileName).c_str(), FALSE);
      fputs((std::string(fd.cFileName) + "\n").c_str(), stdout);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  fputs(("TargetDir = " + dest + "\n").c_str(), stdout);
}
