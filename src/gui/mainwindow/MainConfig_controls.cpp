// The window's own controls (the top and bottom bars and the tabs) and the panels it is made of.

#include "mainwindow/MainConfig.h"

#include "mainwindow/advanced_panel.h"
#include "mainwindow/button_panel.h"
#include "mainwindow/light_panel.h"
#include "mainwindow/profile_panel.h"
#include "mainwindow/sensitivity_panel.h"
#include "toolkit/busy_indicator.h"
#include "toolkit/caption_button.h"
#include "toolkit/images.h"
#include "toolkit/language_box.h"
#include "toolkit/picture.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"

#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace bv::gui {

namespace {

// The window's fixed size; the two rules span its width less one pixel on each side, so 801 - 2 =
// 799 pixels starting at x = 1.
constexpr QSize kWindowSize(801, 638);

} // namespace

// Builds the controls top to bottom: top bar, panels, then bottom bar. Qt's default focus chain
// follows creation order, so Tab moves the same way, and CreatePanels only moves the profile
// buttons.
void TBrisvaneCfgMain::CreateControls()
{
    setObjectName("BrisvaneCfgMain");
    CreateTopBar();
    CreatePanels();
    CreateBottomBar();
    // Created stopped with a half-second interval; nothing here starts it or connects its timeout.
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(500);
}

void TBrisvaneCfgMain::CreateTopBar()
{
    auto* logo = new Picture("logo", this);
    logo->setObjectName("ImageLogo");
    logo->setGeometry(18, 11, 30, 30);

    FAppTitle = MakeLabel(this, "LabelAppTitle", "Brisvane Gaming Mouse Config", QRect(58, 10, 420, 32), "title");

    PopBoxLanguage = new LanguageBox(this);
    PopBoxLanguage->setObjectName("PopBoxLanguage");
    PopBoxLanguage->setCursor(Qt::PointingHandCursor);
    PopBoxLanguage->setFocusPolicy(Qt::TabFocus);
    SetSourceAccessibleName(PopBoxLanguage, QStringLiteral("Language"));
    PopBoxLanguage->setGeometry(548, 13, 132, 26);

    BSBTNHELP = MakeButton(this, "BSBTNHELP", {}, "MyTitleBtn", QRect(690, 12, 28, 28));
    BSBTNHELP->setIcon(ProgramIcon("help"));
    BSBTNMIN = MakeButton(this, "BSBTNMIN", {}, "MyTitleBtn", QRect(722, 12, 28, 28));
    BSBTNMIN->setIcon(ProgramIcon("minimize"));
    BtnClose = MakeButton(this, "BtnClose", {}, "MyCloseBtn", QRect(754, 12, 28, 28));
    BtnClose->setIcon(ProgramIcon("close"));
    for (auto* b : { BSBTNHELP, BSBTNMIN, BtnClose })
        b->setIconSize(QSize(14, 14));
    SetSourceAccessibleName(BSBTNHELP, QStringLiteral("Help"));
    SetSourceAccessibleName(BSBTNMIN, QStringLiteral("Minimize"));
    SetSourceAccessibleName(BtnClose, QStringLiteral("Close"));

    MakeRule(this, QRect(1, 52, kWindowSize.width() - 2, 1));
}

// Each call makes a fresh context for one panel. DM dereferences the session's records, so the
// session must hold them before any panel is built. The callbacks capture the window: Starting
// reads FInitlizing when a panel asks, and Changed routes a panel's edit through MarkChanged.
PanelContext TBrisvaneCfgMain::MakePanelContext()
{
    PanelContext c;
    c.DM = &DM();
    c.Session = FEnv.Session;
    c.UserDialogs = FEnv.UserDialogs;
    c.Window = this;
    c.Starting = [this] { return FInitlizing; };
    c.Changed = [this] { MarkChanged(); };
    return c;
}

void TBrisvaneCfgMain::CreatePanels()
{
    FProfiles = new ProfilePanel(MakePanelContext(), this, uiMenuEx3);
    FButtons = new ButtonPanel(MakePanelContext(), this, uiMenuEx1, uiMenuExLRBUTTON, uiMenuEx2, uiMenuEx1ItemFont);
    // Tab goes down the left side as it is seen: modes and PRESET, the slots, then the profiles.
    QWidget* previous = findChild<QWidget*>("BtnSet7");
    // Chains BtnSet7 to BtnProfile1..5 in turn. Without BtnSet7 the loop never runs and creation
    // order stands. A missing profile button is skipped and the chain goes on from the last one
    // found; without BtnProfile3 the order is 1, 2, 4, 5.
    for (int i = 1; i <= 5 && previous; ++i)
        if (QWidget* profile = findChild<QWidget*>("BtnProfile" + QString::number(i))) {
            setTabOrder(previous, profile);
            previous = profile;
        }

    TabControlMain = new QTabWidget(this);
    TabControlMain->setObjectName("TabControlMain");
    TabControlMain->setGeometry(458, 64, 326, 510);
    TabControlMain->setFocusPolicy(Qt::TabFocus);
    TabControlMain->tabBar()->setExpanding(true);
    TabGeneral = new QWidget;
    TabGeneral->setObjectName("TabGeneral");
    TabLight = new QWidget;
    TabLight->setObjectName("TabLight");
    TabAdvanced = new QWidget;
    TabAdvanced->setObjectName("TabAdvanced");
    // The tabs get their text afterwards from SetSourceTabText by index, so indexes 0 to 2 must
    // follow this order of adding.
    TabControlMain->addTab(TabGeneral, QString());
    TabControlMain->addTab(TabLight, QString());
    TabControlMain->addTab(TabAdvanced, QString());
    SetSourceTabText(TabControlMain, 0, "General");
    SetSourceTabText(TabControlMain, 1, "Light");
    SetSourceTabText(TabControlMain, 2, "Advanced");

    FSensitivity = new SensitivityPanel(MakePanelContext(), TabGeneral);
    // The light panel puts controls on both the General and the Light tab. Its previews go through
    // the window, so PreviewLightOnDevice sets how long the next device work waits.
    FLight = new LightPanel(
        MakePanelContext(), TabGeneral, TabLight, [this](int settleMs) { PreviewLightOnDevice(settleMs); });
    // The system's answer may come after the window is gone.
    QPointer<TBrisvaneCfgMain> self(this);
    // The callback holds a QPointer instead of this, so a refusal that arrives after the window is
    // destroyed finds it null and is dropped.
    FAdvanced = new AdvancedPanel(MakePanelContext(), TabAdvanced, [self](const std::vector<std::string>& lines) {
        if (self)
            self->SystemSettingsRefused(lines);
    });
}

void TBrisvaneCfgMain::CreateBottomBar()
{
    MakeRule(this, QRect(1, 582, kWindowSize.width() - 2, 1));
    BSBTNRESTOREDEFAULTS
        = MakeButton(this, "BSBTNRESTOREDEFAULTS", "Reset All", "MyBottomBtn", QRect(24, 594, 120, 32));
    SetSourceHint(BSBTNRESTOREDEFAULTS, QStringLiteral("Resets the current profile to its factory settings."));
    APPLYAniIndicator = new BusyIndicator(this);
    APPLYAniIndicator->setObjectName("APPLYAniIndicator");
    APPLYAniIndicator->setGeometry(470, 596, 28, 28);
    BSBTNOK = MakeButton(this, "BSBTNOK", "OK", "MyPrimaryBtn", QRect(508, 594, 88, 32));
    BSBTNCANCEL = MakeButton(this, "BSBTNCANCEL", "Cancel", "MyBottomBtn", QRect(602, 594, 88, 32));
    BSBTNAPPLY = MakeButton(this, "BSBTNAPPLY", "Apply", "MyBottomBtn", QRect(696, 594, 88, 32));

    // The ways out have keys of their own (their captions are fixed words, so no mnemonics); the
    // hints name them.
    const std::pair<CaptionButton*, QKeySequence> keys[] = {
        { BSBTNOK, QKeySequence(Qt::ALT | Qt::Key_O) },
        { BSBTNCANCEL, QKeySequence(Qt::Key_Escape) },
        { BSBTNAPPLY, QKeySequence(Qt::ALT | Qt::Key_A) },
    };
    // Each key gets a QShortcut on the window, named after its button plus Key, e.g. BSBTNOKKey.
    for (const auto& [button, key] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setObjectName(button->objectName() + "Key");
        connect(shortcut, &QShortcut::activated, button, [button = button] {
            // A key clicks only an enabled, visible button. While ShowBusy keeps Apply and OK
            // disabled, Alt+A and Alt+O do nothing, and Escape reaches Cancel through the same
            // click handler as the mouse.
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
        // The tooltip names the key in the platform's own notation.
        button->setToolTip(key.toString(QKeySequence::NativeText));
    }
}

} // namespace bv::gui
