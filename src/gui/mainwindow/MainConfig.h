#pragma once
// TBrisvaneCfgMain: the main configuration window. It shows the session's current profile in its
// panels, keeps the language, and talks with the monitor program. Every change of profile and
// every word to the mouse is a session operation; the window shows its outcome when it arrives.

#include "mainwindow/button_menus.h"
#include "mainwindow/panel_context.h"
#include "platform/device_notification.h"
#include "platform/monitor_link.h"
#include "session/profile_session.h"
#include "settings/pubunit_solmarch.h"
#include "settings/system_mouse_params.h"
#include "toolkit/frameless_window.h"
#include "ui/uiCommandSetting.h"
#include "ui/uiLanguage.h"
#include "util/user_text.h"

#include <QFont>
#include <QStringList>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QSocketNotifier;
class QTabWidget;
class QTimer;

namespace bv {
class TDM;
class TuiHIDEvent;
} // namespace bv

namespace bv::gui {

class AdvancedPanel;
class BusyIndicator;
class ButtonPanel;
class CaptionButton;
class Dialogs;
class LanguageBox;
class LightPanel;
class ProfilePanel;
class SensitivityPanel;

/// What the main window needs from the program; tests pass their own.
struct MainWindowEnvironment {
    /// The profiles, the mouse and the system's mouse settings; its records are loaded, and its
    /// Deliver runs completions on the window's thread.
    session::ProfileSession* Session = nullptr;
    gui::Dialogs* UserDialogs = nullptr;
    platform::MonitorLink* Monitor = nullptr; // none: nothing is sent
    std::filesystem::path ProgramFolder; // ui.local and the images folder
    std::filesystem::path ExecutableFolder; // where the monitor program lies
    /// Receive the monitor's messages for the window class "TBrisvaneCfgMain".
    bool ReceiveMessages = true;
    /// Opens uiHIDEvent1's notification window; default: the system's device notices.
    platform::DeviceNotificationFactory DeviceNotices;
    /// Starts a program detached (program, working folder); default: the platform's.
    std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> StartProgram;
    /// Opens a document or a web address (UTF-8) with the desktop's application; default: the
    /// platform's.
    std::function<bool(const std::string&)> OpenDocument;
    /// Ends the application; default: leave the event loop.
    std::function<void()> Terminate;
    /// Why a plugged-in mouse cannot be opened by this user (its node, with the rule's state), when
    /// it cannot; none: not asked (the virtual mouse, tests).
    std::function<std::optional<std::pair<util::UserText, util::UserText>>()> WhyMouseDenied;
};

/// The monitor program, started from the program's own folder.
// Under the fixed "not found" words: the program ends whichever button is pressed, and where to look.
#ifdef _WIN32
inline constexpr const char* kMouseNotFoundHelp
    = "The program closes now. The manual's chapter \"When something goes wrong\" says what to check.";
#else
inline constexpr const char* kMouseNotFoundHelp = "The program closes now. \"bvctl doctor\" says what is missing; the "
                                                  "manual's chapter \"When something goes wrong\" says more.";
#endif

#ifdef _WIN32
inline constexpr const char* kMonitorProgramName = "bvmon.exe";
#else
inline constexpr const char* kMonitorProgramName = "bvmon";
#endif

class TBrisvaneCfgMain : public FramelessWindow, private session::SessionListener {
    Q_OBJECT

public:
    /// Builds the window and runs InitMainWindow. Without the mouse the window tells the user and
    /// ends the application: check IsTerminating() before showing it.
    explicit TBrisvaneCfgMain(MainWindowEnvironment env, QWidget* parent = nullptr);
    ~TBrisvaneCfgMain() override;

    /// True once the window has asked the application to end.
    bool IsTerminating() const { return FTerminating; }

    /// How the last ApplySettings ended, once its outcome arrived.
    enum class ApplyOutcome { Done, StoreFailed, NoMouse, Refused, NotTaken };
    ApplyOutcome LastApplyOutcome() const { return FLastApplyOutcome; }
    /// True from the start of a device operation until its outcome has been shown.
    bool DeviceBusy() const { return FPendingWork > 0; }

    // Program-wide state of the window's unit.
    bool SettingsChanged = false;
    /// The session's: what Apply hands to the system, as the advanced panel shows it.
    TSystemMouseParams& SystemMouseParams;

    // Components.
    session::ProfileSession& Session() { return *FEnv.Session; }
    TuiHIDEvent& uiHIDEvent1() { return *FHIDEvent; }
    TuiLanguage uiLanguage1;
    TuiCommandSetting uiCommandSetting1;
    MenuTree uiMenuEx1 { ButtonMenuCaptions() };
    MenuTree uiMenuExLRBUTTON { PrimaryButtonMenuCaptions() };
    MenuTree uiMenuEx2 { WheelMenuCaptions() };
    MenuTree uiMenuEx3 { PresetMenuCaptions() };
    /// The item font of the function menus, which follows the language.
    QFont uiMenuEx1ItemFont;

    // The panels the window is made of.
    ButtonPanel& Buttons() const { return *FButtons; }
    SensitivityPanel& Sensitivity() const { return *FSensitivity; }
    LightPanel& Light() const { return *FLight; }
    AdvancedPanel& Advanced() const { return *FAdvanced; }
    ProfilePanel& Profiles() const { return *FProfiles; }

    // Start-up and language.
    void FillLanguageList();
    void ApplyLanguage();
    void LaunchOrRaiseMonitor();

    // Refreshing the panels from the current profile; a refresh shows what is stored and never
    // writes into the profile.
    /// Runs every refresh command of uiCommandSetting1.
    void FullRefresh();
    void RefreshButtonCaptions();
    void RefreshCPIPanel();
    void SelectCPILevel(int level);
    void RefreshMouseParams();
    void RefreshProfileButtons();
    void RefreshReportAndLight();
    void BuildMacroSubMenu();
    /// Shows the current profile's light on the mouse (no presence test); the next device work
    /// waits `settleMs` after it.
    void PreviewLightOnDevice(int settleMs = 0);

    // The monitor program.
    /// What the window does with a message sent to its class.
    void HandleWindowMessage(const platform::WindowMessage& message);
    /// Tells the monitor program; nothing happens when it is not running.
    void SendToMonitor(std::uint32_t msg, std::int64_t wParam, std::int64_t lParam);
    /// Whether messages sent to the window class reach this window.
    bool IsReceivingMessages() const;

    // The window's state.
    bool Initialising() const { return FInitlizing; }
    std::uint8_t LastChosenProfile() const { return FEnv.Session->LastChosenProfile(); }
    const std::string& ProfilePath() const { return FProfilePath; }

public slots:
    // Close paths.
    void BtnCloseClick();
    void BSBTNMINClick();
    void BSBTNCANCELClick();
    void BSBTNOKClick();
    void Timer2Timer();
    /// A HID device arrived: Apply may be tried again.
    void uiHIDEvent1DeviceArrival();
    void PopBoxLanguageChange(int index);

    // What the profile panel's choices do to the records and the mouse.
    void BtnProfile1Click(int tag);
    void BSBTNMODE1Click(int tag);
    void uiMenuEx3ItemsClick(std::uint32_t id);

    void BSBTNAPPLYClick();
    void BSBTNRESTOREDEFAULTSClick();
    void BSBTNHELPClick();
    /// Offers to store the profiles when something changed; declining puts the stored light back on
    /// the mouse. False when the user asked to store and a store failed,
    /// so the window stays open with the changes.
    bool AskSaveOnCancel();
    /// Stores everything and has both modes written into the mouse; once the outcome arrived and
    /// was shown, `then` hears whether every store succeeded and the mouse took every write.
    void ApplySettings(std::function<void(bool done)> then = {});

    /// What Reset All and Default Profile replace, for their questions.
    QString ResetScopeText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    /// Every way out asks as Cancel does while there are unapplied changes.
    void closeEvent(QCloseEvent* event) override;

private:
    void InitMainWindow();
    void CreateControls();
    void CreateTopBar();
    void CreateBottomBar();
    void CreatePanels();
    void ConnectHandlers();
    PanelContext MakePanelContext();
    // PRESET: the factory preset and profile files.
    void LoadPresetProfile(const std::filesystem::path& file);
    void LoadProfileFromFile(const std::string& folder);
    void SaveProfileToFile(const std::string& folder);
    void LoadProfile(const std::string& file, bool becomesHome);
    void RegisterRefreshCommands();
    void OpenMessageEndpoint();
    void CreateDeviceNotifier();
    void uiLanguage1LanguageChanged(const std::string& shortID);
    void Terminate();
    /// Closes the window once its way out has asked or applied what it had to.
    void Leave();
    /// A switch or light preview the mouse did not accept; one that went through ends a run of
    /// failures.
    void ReportDeviceFailure(const session::SessionOutcome& outcome);
    void ReportStoreFailures(const std::vector<std::string>& failures);
    /// Shows Apply's outcome; true when it was done and nothing changed since it was asked for.
    bool TakeApplyOutcome(const session::SessionOutcome& outcome, std::uint64_t changesAtApply);
    /// Counts a device operation until `handle` has shown its outcome. A `holdsButtons` one (Apply,
    /// a switch) runs the busy indicator and keeps Apply and OK disabled meanwhile.
    session::ProfileSession::Completion Track(
        bool holdsButtons, std::function<void(const session::SessionOutcome&)> handle);
    void ShowBusy(bool busy);
    /// A change of the user's that OK must apply and Cancel must ask about.
    void MarkChanged();
    // SessionListener
    void RecordsChanged() override;
    /// A panel changed the profile: OK must apply it and Cancel must ask.
    void ProfileEdited() override { MarkChanged(); }
    void SystemSettingsRefused(const std::vector<std::string>& lines) override;
    /// One notice for the refusals of a burst of edits.
    void ShowSystemRefusals();
    const TDM& DM() const { return *FEnv.Session->Records(); }

    MainWindowEnvironment FEnv;
    std::unique_ptr<TuiHIDEvent> FHIDEvent;
    QSocketNotifier* FHIDEventNotifier = nullptr;
    std::unique_ptr<platform::MessageEndpoint> FEndpoint;
    QSocketNotifier* FEndpointNotifier = nullptr;
    bool FTerminating = false;
    bool FMonitorAsked = false; // once the first frame is drawn
    bool FLeaving = false; // a way out has asked or applied: the close goes through

    // Top bar.
    QLabel* FAppTitle = nullptr;
    LanguageBox* PopBoxLanguage = nullptr;
    CaptionButton* BSBTNHELP = nullptr;
    CaptionButton* BSBTNMIN = nullptr;
    CaptionButton* BtnClose = nullptr;
    // The panels: the left area, and the tabs on the right.
    ProfilePanel* FProfiles = nullptr;
    ButtonPanel* FButtons = nullptr;
    QTabWidget* TabControlMain = nullptr;
    QWidget* TabGeneral = nullptr;
    QWidget* TabLight = nullptr;
    QWidget* TabAdvanced = nullptr;
    SensitivityPanel* FSensitivity = nullptr;
    LightPanel* FLight = nullptr;
    AdvancedPanel* FAdvanced = nullptr;
    // Bottom bar.
    CaptionButton* BSBTNRESTOREDEFAULTS = nullptr;
    BusyIndicator* APPLYAniIndicator = nullptr;
    CaptionButton* BSBTNOK = nullptr;
    CaptionButton* BSBTNCANCEL = nullptr;
    CaptionButton* BSBTNAPPLY = nullptr;
    QTimer* Timer2 = nullptr;

    bool FInitlizing = false;
    ApplyOutcome FLastApplyOutcome = ApplyOutcome::Done;
    std::uint64_t FChanges = 0; // the user's changes so far, so Apply knows of those made meanwhile
    int FPendingWork = 0; // device operations whose outcome has not been shown
    int FButtonsHeld = 0; // the Applies and switches among them
    bool FDeviceFailureShown = false; // until a sequence goes through again
    std::string FProfilePath;
    QTimer* FRefusalTimer = nullptr; // a burst's refusals gather before they are told
    QStringList FPendingRefusals;
    QStringList FRefusalsOnShow;
};

} // namespace bv::gui
