#include "mainwindow/MainConfig.h"

#include "device/uiHIDEvent.h"
#include "dialogs/Dialogs.h"
#include "mainwindow/advanced_panel.h"
#include "mainwindow/button_panel.h"
#include "mainwindow/light_panel.h"
#include "mainwindow/profile_panel.h"
#include "mainwindow/sensitivity_panel.h"
#include "platform/shell_open.h"
#include "settings/DMUnit.h"
#include "settings/record_text.h"
#include "toolkit/busy_indicator.h"
#include "toolkit/caption_button.h"
#include "toolkit/language_box.h"
#include "toolkit/screen_cursors.h"
#include "toolkit/startup_probe.h"
#include "toolkit/theme.h"
#include "toolkit/translation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QtDebug>

#include <utility>

namespace bv::gui {

namespace {

constexpr const char* kApplicationTitle = "Brisvane Gaming Mouse Config";

QString fromPath(const std::filesystem::path& p)
{
    const auto u8 = p.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(u8.data()), qsizetype(u8.size()));
}

} // namespace

TBrisvaneCfgMain::TBrisvaneCfgMain(MainWindowEnvironment env, QWidget* parent)
    : FramelessWindow(QSize(801, 638), parent)
    , SystemMouseParams(env.Session->SystemMouseParams())
    , FEnv(std::move(env))
{
    if (!FEnv.StartProgram)
        FEnv.StartProgram = [](const std::filesystem::path& program, const std::filesystem::path& folder) {
            std::string error;
            if (platform::StartProgram(program, folder, &error))
                return true;
            qWarning("%s could not be started: %s", program.string().c_str(), error.c_str());
            return false;
        };
    if (!FEnv.OpenDocument)
        FEnv.OpenDocument = [](const std::string& target) { return platform::ShellOpen(target); };
    if (!FEnv.Terminate)
        FEnv.Terminate = [] { QCoreApplication::quit(); };

    setWindowTitle(QStringLiteral("Brisvane_CONFIG_EX"));
    // A click on the window's background ends an edit in a box; Tab never stops on it.
    setFocusPolicy(Qt::ClickFocus);

    uiLanguage1.OnTranslateWindows = [] { RetranslateWindows(); };
    uiLanguage1.OnLanguageChanged
        = [this](TuiLanguage&, const std::string& shortID, const std::string&) { uiLanguage1LanguageChanged(shortID); };
    // Without a language file the window shows its English source texts.
    if (!uiLanguage1.LoadFromFolder(FEnv.ProgramFolder))
        qWarning("No language file could be loaded from the program folder; the window is in English.");
    StartupPhase("language file");

    CreateControls();
    FRefusalTimer = new QTimer(this);
    FRefusalTimer->setSingleShot(true);
    FRefusalTimer->setInterval(300);
    connect(FRefusalTimer, &QTimer::timeout, this, &TBrisvaneCfgMain::ShowSystemRefusals);
    StartupPhase("controls");
    // The window shows its caption itself; the title bar text stays the fixed caption.
    SetSourceText(this, "Brisvane_CONFIG_EX");
    RegisterRefreshCommands();
    ConnectHandlers();
    Session().SetListener(this);
    if (FEnv.ReceiveMessages)
        OpenMessageEndpoint();
    CreateDeviceNotifier();
    StartupPhase("links");
    InitMainWindow();
    StartupPhase("refresh");
}

TBrisvaneCfgMain::~TBrisvaneCfgMain()
{
    // The language component goes with the window: later re-translations must not call into it.
    uiLanguage1.OnTranslateWindows = nullptr;
    uiLanguage1.OnLanguageChanged = nullptr;
    Session().SetListener(nullptr);
    // The watch ends before the descriptor it watches.
    delete FHIDEventNotifier;
}

void TBrisvaneCfgMain::RegisterRefreshCommands()
{
    auto add = [this](const char* name, std::function<void()> handler) {
        TuiCommand& command = uiCommandSetting1.Commands().Add(name);
        if (handler)
            command.OnExecute = [handler](TuiGetSet, void*, std::uint32_t) { handler(); };
    };
    add("SetButton", [this] { RefreshButtonCaptions(); });
    add("SetCPI", [this] {
        RefreshCPIPanel();
        SelectCPILevel(1);
    });
    add("SetMouseParam", [this] { RefreshMouseParams(); });
    add("SetProfileBtn", [this] { RefreshProfileButtons(); });
    add("SetReport", [this] { RefreshReportAndLight(); });
    add("SetLED", nullptr);
}

void TBrisvaneCfgMain::ConnectHandlers()
{
    connect(BtnClose, &QPushButton::clicked, this, &TBrisvaneCfgMain::BtnCloseClick);
    connect(BSBTNMIN, &QPushButton::clicked, this, &TBrisvaneCfgMain::BSBTNMINClick);
    connect(BSBTNCANCEL, &QPushButton::clicked, this, &TBrisvaneCfgMain::BSBTNCANCELClick);
    connect(BSBTNOK, &QPushButton::clicked, this, &TBrisvaneCfgMain::BSBTNOKClick);
    connect(BSBTNAPPLY, &QPushButton::clicked, this, &TBrisvaneCfgMain::BSBTNAPPLYClick);
    connect(BSBTNRESTOREDEFAULTS, &QPushButton::clicked, this, &TBrisvaneCfgMain::BSBTNRESTOREDEFAULTSClick);
    connect(BSBTNHELP, &QPushButton::clicked, this, &TBrisvaneCfgMain::BSBTNHELPClick);
    connect(Timer2, &QTimer::timeout, this, &TBrisvaneCfgMain::Timer2Timer);
    connect(PopBoxLanguage, &QComboBox::currentIndexChanged, this, &TBrisvaneCfgMain::PopBoxLanguageChange);

    connect(FProfiles, &ProfilePanel::ModeClicked, this, &TBrisvaneCfgMain::BSBTNMODE1Click);
    connect(FProfiles, &ProfilePanel::ProfileClicked, this, &TBrisvaneCfgMain::BtnProfile1Click);
    connect(FProfiles, &ProfilePanel::PresetChosen, this, &TBrisvaneCfgMain::uiMenuEx3ItemsClick);
    // The rate follows the levels back to its default.
    connect(FSensitivity, &SensitivityPanel::DefaultsRestored, this, [this] { RefreshReportAndLight(); });
    // The light's defaults include the sensitivity panel's options; its check boxes show them too.
    connect(FLight, &LightPanel::DefaultsRestored, this, [this] { RefreshCPIPanel(); });
}

void TBrisvaneCfgMain::OpenMessageEndpoint()
{
    FEndpoint = std::make_unique<platform::MessageEndpoint>(
        platform::kConfigWindowClass, [this](const platform::WindowMessage& m) { HandleWindowMessage(m); });
    if (!FEndpoint->IsOpen()) {
        qWarning("The monitor program cannot reach this window: %s", FEndpoint->Error().c_str());
        FEndpoint.reset();
        return;
    }
    if (FEndpoint->WaitHandle() >= 0) {
        FEndpointNotifier = new QSocketNotifier(FEndpoint->WaitHandle(), QSocketNotifier::Read, this);
        connect(FEndpointNotifier, &QSocketNotifier::activated, this, [this] { FEndpoint->Dispatch(); });
    }
}

void TBrisvaneCfgMain::CreateDeviceNotifier()
{
    FHIDEvent = std::make_unique<TuiHIDEvent>(std::string(), FEnv.DeviceNotices);
    FHIDEvent->OnDeviceArrival = [this](TuiHIDEvent&) { uiHIDEvent1DeviceArrival(); };
    FHIDEvent->OnHandlerFailed
        = [](const std::string& what) { qWarning("A device notice could not be handled: %s", what.c_str()); };
    if (!FHIDEvent->Error().empty())
        qWarning("Plugged-in devices go unnoticed: %s", FHIDEvent->Error().c_str());
    // Windows delivers through the thread's message loop; POSIX needs its descriptor watched.
    if (FHIDEvent->WaitHandle() >= 0) {
        FHIDEventNotifier = new QSocketNotifier(FHIDEvent->WaitHandle(), QSocketNotifier::Read, this);
        connect(FHIDEventNotifier, &QSocketNotifier::activated, this, [this] { FHIDEvent->Dispatch(); });
    }
}

bool TBrisvaneCfgMain::IsReceivingMessages() const
{
    return FEndpoint != nullptr;
}

void TBrisvaneCfgMain::InitMainWindow()
{
    FInitlizing = true;

    FillLanguageList();
    ApplyLanguage();
    StartupPhase("window language");

    if (!Session().MousePresent()) {
        // A mouse that is there but may not be opened needs another remedy than plugging it in.
        const auto denied = FEnv.WhyMouseDenied ? FEnv.WhyMouseDenied() : std::nullopt;
        if (FEnv.UserDialogs) {
            if (denied)
                FEnv.UserDialogs->ShowMessageDialog(
                    this, Tr("No permission for the mouse"), Tr(denied->first), Tr(denied->second));
            else
                FEnv.UserDialogs->ShowMessageDialog(
                    this, Tr("No Device Found!"), Tr("Please connect your mouse device!"), Tr(kMouseNotFoundHelp));
        }
        Terminate();
        return;
    }

    TabControlMain->setCurrentWidget(TabGeneral);
    const int profile = DM().ProfileIndex();
    if (TDM::IsProfileIndexInRange(profile)) {
        const TPROFILESETTING& where = DM().ProfileSettingGroup().ProfileSettingList[profile];
        FProfilePath = RecordText(where.FilePath);
        FButtons->SetMacroPath(RecordText(where.MacroPath));
    }
    StartupPhase("mouse found");
    BuildMacroSubMenu();
    FullRefresh();
    StartupPhase("panels shown");
    ReplaceScreenCursors(fromPath(FEnv.ProgramFolder / "images"));
    ApplyScreenCursors(this);
    SettingsChanged = false;
    FInitlizing = false;
}

void TBrisvaneCfgMain::showEvent(QShowEvent* event)
{
    CentreOnScreen();
    FramelessWindow::showEvent(event);
    // No number box should start with a blinking cursor.
    setFocus(Qt::OtherFocusReason);
}

void TBrisvaneCfgMain::paintEvent(QPaintEvent* event)
{
    FramelessWindow::paintEvent(event);
    // Starting the monitor, a second program, would compete with the first frame for the
    // processor; it waits until the frame is out.
    if (!FMonitorAsked) {
        FMonitorAsked = true;
        QTimer::singleShot(0, this, &TBrisvaneCfgMain::LaunchOrRaiseMonitor);
    }
}

void TBrisvaneCfgMain::Terminate()
{
    FTerminating = true;
    FEnv.Terminate();
}

// ---- language -----------------------------------------------------------------------------

void TBrisvaneCfgMain::FillLanguageList()
{
    const QSignalBlocker quiet(PopBoxLanguage);
    PopBoxLanguage->clear();
    for (int i = 0; i < uiLanguage1.LanguageCount(); ++i) {
        const std::string name = TuiLanguage::GetLanguageLongNameByShortID(uiLanguage1.GetLanguageShortIDByIndex(i));
        if (!name.empty())
            PopBoxLanguage->addItem(QString::fromStdString(name));
    }
    const int current = DM().AllProfileSettingInfo().CurrentLanguage;
    if (uiLanguage1.GetLanguageIndexByShortID(uiLanguage1.LanguageName()) != current)
        uiLanguage1.SetLang(uiLanguage1.GetLanguageShortIDByIndex(current));
    PopBoxLanguage->setCurrentIndex(current >= 0 && current < PopBoxLanguage->count() ? current : 0);
}

void TBrisvaneCfgMain::ApplyLanguage()
{
    const int current = DM().AllProfileSettingInfo().CurrentLanguage;
    if (uiLanguage1.GetLanguageIndexByShortID(uiLanguage1.LanguageName()) != current)
        uiLanguage1.SetLang(uiLanguage1.GetLanguageShortIDByIndex(current));
    FProfiles->SetCaptionPointSize(uiLanguage1.LanguageName() == "0409" ? 11 : 10);
    FAdvanced->ShowValues();
    FSensitivity->Refresh(); // its note of what the mouse uses is built text
    FLight->NameControls();
    SetApplicationTitle(Tr(kApplicationTitle));
    RefreshButtonCaptions();
}

void TBrisvaneCfgMain::uiLanguage1LanguageChanged(const std::string& shortID)
{
    uiMenuEx1ItemFont = FunctionMenuItemFont(shortID);
    // Chinese texts need the glyph forms of their own script.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplyLanguageFont(*app, shortID);
    // The standard dialogs (PRESET's files) speak the language too.
    if (!LoadToolkitTranslations(shortID, fromPath(FEnv.ProgramFolder / "translations")))
        qWarning("Qt's own translations for language %s are not installed; the file dialogs are in English.",
            shortID.c_str());
}

void TBrisvaneCfgMain::PopBoxLanguageChange(int index)
{
    if (index < 0)
        return;
    static const char* const kShortIDs[] = { "0409", "0804", "0404" };
    uiLanguage1.SetLang(index < 3 ? std::string(kShortIDs[index]) : uiLanguage1.GetLanguageShortIDByIndex(index));
    ReportStoreFailures(Session().SetLanguage(index).StoreFailures);
    ApplyLanguage();
    SendToMonitor(platform::MSG_LANGUAGE_CHANGED, index, 0);
    MarkChanged();
}

void TBrisvaneCfgMain::MarkChanged()
{
    SettingsChanged = true;
    ++FChanges;
}

void TBrisvaneCfgMain::ReportDeviceFailure(const session::SessionOutcome& outcome)
{
    if (outcome.DeviceTook()) {
        FDeviceFailureShown = false;
        return;
    }
    // A mouse that is not there hears everything on Apply, which says so. Once told, a run of
    // failures (one per colour step) says nothing more until a sequence goes through.
    if (outcome.NoMouse || FDeviceFailureShown || !FEnv.UserDialogs)
        return;
    FDeviceFailureShown = true;
    FEnv.UserDialogs->ShowMessageDialog(this, Tr("Warning"),
        Tr("The mouse did not accept all settings. Connect it and press Apply again."),
        QString::fromStdString(Session().DescribeError(outcome.DeviceError)));
}

void TBrisvaneCfgMain::SystemSettingsRefused(const std::vector<std::string>& lines)
{
    // A burst of edits (arrow steps on a slider, an Apply meanwhile) is told in one notice, and a
    // refusal already told is not told again while its notice is up.
    for (const auto& line : lines) {
        const QString text = QString::fromStdString(line);
        if (!FPendingRefusals.contains(text) && !FRefusalsOnShow.contains(text))
            FPendingRefusals << text;
    }
    if (!FPendingRefusals.isEmpty() && FRefusalsOnShow.isEmpty())
        FRefusalTimer->start();
}

void TBrisvaneCfgMain::ShowSystemRefusals()
{
    if (FPendingRefusals.isEmpty() || !FRefusalsOnShow.isEmpty() || !FEnv.UserDialogs) {
        FPendingRefusals.clear();
        return;
    }
    FRefusalsOnShow = std::exchange(FPendingRefusals, {});
    // The program's words name the settings as the Advanced tab does; the system's own words go
    // behind Details.
    static const std::pair<const char*, const char*> kNames[]
        = { { "pointer precision", "Enhance pointer precision" }, { "pointer speed", "Pointer Speed" },
              { "wheel scroll lines", "Scroll Speed" }, { "double-click time", "Double Click Speed" } };
    QStringList names;
    for (const QString& line : FRefusalsOnShow) {
        const QString setting = line.section(QStringLiteral(": "), 0, 0);
        QString name = setting;
        for (const auto& [key, caption] : kNames)
            if (setting == QLatin1String(key))
                name = Tr(caption);
        if (!names.contains(name))
            names << name;
    }
    FEnv.UserDialogs->ShowNotice(this, Tr("Warning"),
        Tr("The system did not accept these mouse settings:") + '\n' + names.join('\n') + QStringLiteral("\n\n")
            + Tr("They stay in the profile, and the next Apply hands them to the system again."),
        FRefusalsOnShow.join('\n'));
    FRefusalsOnShow.clear();
    // What arrived while the notice was up and was not on it comes as the next one.
    if (!FPendingRefusals.isEmpty())
        FRefusalTimer->start();
}

void TBrisvaneCfgMain::ReportStoreFailures(const std::vector<std::string>& failures)
{
    if (failures.empty() || !FEnv.UserDialogs)
        return;
    QStringList lines;
    for (const auto& f : failures)
        lines << QString::fromStdString(f);
    FEnv.UserDialogs->ShowMessageDialog(this, Tr("Warning"), Tr("The settings could not be stored."), lines.join('\n'));
}

// ---- refresh ------------------------------------------------------------------------------

void TBrisvaneCfgMain::FullRefresh()
{
    // The handlers show the profile as the session holds it; the record is only the broadcast's
    // payload, so they get a copy they cannot write back through.
    auto payload = std::make_unique<TALLGAMESINFO>(DM().AllProfileSettingInfo());
    uiCommandSetting1.SetData(payload.get(), sizeof(TALLGAMESINFO));
}

void TBrisvaneCfgMain::BuildMacroSubMenu()
{
    FButtons->BuildMacroSubMenu();
}

void TBrisvaneCfgMain::RefreshButtonCaptions()
{
    FButtons->Refresh();
}

void TBrisvaneCfgMain::RefreshCPIPanel()
{
    FSensitivity->Refresh();
}

void TBrisvaneCfgMain::SelectCPILevel(int level)
{
    FSensitivity->SelectCPILevel(level);
}

void TBrisvaneCfgMain::RefreshMouseParams()
{
    FAdvanced->Refresh();
}

void TBrisvaneCfgMain::RefreshProfileButtons()
{
    FProfiles->Refresh();
}

void TBrisvaneCfgMain::RefreshReportAndLight()
{
    FLight->Refresh();
    FButtons->ShowLight(DM().CurrentProfileInfo().ConfigInfo.LEDConfig);
}

void TBrisvaneCfgMain::PreviewLightOnDevice(int settleMs)
{
    FButtons->ShowLight(DM().CurrentProfileInfo().ConfigInfo.LEDConfig);
    Session().PreviewLight(
        Track(false, [this](const session::SessionOutcome& outcome) { ReportDeviceFailure(outcome); }), settleMs);
}

// ---- the monitor program ------------------------------------------------------------------

void TBrisvaneCfgMain::SendToMonitor(std::uint32_t msg, std::int64_t wParam, std::int64_t lParam)
{
    // No monitor running is the usual case: it reads the stored values when it starts.
    if (FEnv.Monitor)
        (void)FEnv.Monitor->Send(platform::kMonitorWindowClass, { msg, wParam, lParam });
}

void TBrisvaneCfgMain::LaunchOrRaiseMonitor()
{
    if (FEnv.Monitor && FEnv.Monitor->WindowExists(platform::kMonitorWindowClass)) {
        // Gone since it was found: the next start of the configurator starts it again.
        (void)FEnv.Monitor->BringToFront(platform::kMonitorWindowClass);
        return;
    }
    const std::filesystem::path program = FEnv.ExecutableFolder / kMonitorProgramName;
    std::error_code ec;
    if (!FEnv.ExecutableFolder.empty() && std::filesystem::is_regular_file(program, ec))
        (void)FEnv.StartProgram(program, FEnv.ExecutableFolder); // tells why itself; the window goes on
}

void TBrisvaneCfgMain::HandleWindowMessage(const platform::WindowMessage& message)
{
    switch (message.Msg) {
    case platform::MSG_CLOSE_CONFIG:
        Terminate();
        break;
    case platform::MSG_LANGUAGE_CHANGED:
        ApplyLanguage();
        break;
    case platform::MSG_RELOAD_PROFILE:
        if (const session::SessionOutcome reloaded = Session().ReloadCurrentProfile(); reloaded.Refused())
            qWarning("%s", reloaded.Refusal.English().c_str());
        break;
    default:
        break;
    }
}

// ---- close paths --------------------------------------------------------------------------

void TBrisvaneCfgMain::closeEvent(QCloseEvent* event)
{
    // The title bar's close, Alt+F4 and the desktop's close all ask as Cancel does. Qt ignores a
    // close() from inside this handler, so the answer is given here.
    if (FLeaving || FTerminating || AskSaveOnCancel()) {
        FLeaving = true;
        FramelessWindow::closeEvent(event);
        return;
    }
    event->ignore();
}

void TBrisvaneCfgMain::Leave()
{
    FLeaving = true;
    close();
}

void TBrisvaneCfgMain::BtnCloseClick()
{
    BSBTNCANCELClick();
}

void TBrisvaneCfgMain::BSBTNMINClick()
{
    showMinimized();
}

void TBrisvaneCfgMain::BSBTNCANCELClick()
{
    if (AskSaveOnCancel())
        Leave();
}

void TBrisvaneCfgMain::BSBTNOKClick()
{
    if (!SettingsChanged) {
        Leave();
        return;
    }
    ApplySettings([this](bool done) {
        if (done)
            Timer2->start();
        else if (FLastApplyOutcome == ApplyOutcome::NoMouse)
            Leave(); // the stores are done and the user was told to connect the mouse
        // Otherwise the window stays, so that what the message advises can be done.
    });
}

void TBrisvaneCfgMain::Timer2Timer()
{
    Timer2->stop();
    Leave();
}

void TBrisvaneCfgMain::uiHIDEvent1DeviceArrival()
{
    // While an Apply or a switch runs, its completion enables Apply.
    if (FButtonsHeld == 0)
        BSBTNAPPLY->setEnabled(true);
}

} // namespace bv::gui
