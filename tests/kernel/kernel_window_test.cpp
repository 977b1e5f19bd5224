// The window on the hidraw backend in the kernel checks' guest (run as root by guest-checks.sh):
// the uhid mouse leaves during an Apply and comes back, the kernel's netlink notice re-enables
// Apply, and the next Apply reaches the mouse.
//   BV_UHID_MOUSE  the bv-uhid-mouse program
//   BV_KERNEL_WORK a scratch folder for the mouse's state and ready files
//   BV_PROGRAM_DIR the program folder (ui.local, config.ini, images)

#include "gui_fixture.h"

#include "device/device_selection.h"
#include "device/uiHIDData.h"
#include "device/uiHIDEvent.h"
#include "platform/folders.h"
#include "toolkit/caption_button.h"

#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace bv;
using namespace bv::gui;
using namespace bv::gui::test;

namespace {

QString FromEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        qFatal("%s is not set", name);
    return value;
}

/// One bv-uhid-mouse process; stopping it unplugs its device.
class UhidMouse {
public:
    UhidMouse(const QString& state, const QString& ready, const QStringList& faults)
        : FReady(ready)
    {
        QFile::remove(ready);
        FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        FProcess.start(FromEnvironment("BV_UHID_MOUSE"), QStringList { "--state", state, "--ready", ready } + faults);
    }
    ~UhidMouse()
    {
        FProcess.terminate();
        FProcess.waitForFinished(10000);
    }
    /// The hidraw node once the kernel made it; empty when it did not within 20 s.
    QString WaitForNode()
    {
        (void)QTest::qWaitFor(
            [this] { return QFile::exists(FReady) || FProcess.state() == QProcess::NotRunning; }, 20000);
        QFile f(FReady);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString node = QString::fromUtf8(f.readAll()).trimmed();
        return node == "none" ? QString() : node;
    }

private:
    QString FReady;
    QProcess FProcess;
};

std::unique_ptr<TMOUSEPROFILEINFO> StoredProfile(const TDM& dm, int index)
{
    auto p = std::make_unique<TMOUSEPROFILEINFO>();
    dm.ReadProfileInfo(*p, index);
    return p;
}

/// Whether the mouse kept in `state` holds both modes' profiles as the window stored them.
bool MouseHoldsBothModes(const QString& state, const TDM& dm)
{
    const VirtualMouse mouse(state.toStdString());
    const VirtualMouseState s = mouse.state();
    const auto& group = dm.ProfileSettingGroup();
    return MouseHoldsProfile(s, *StoredProfile(dm, group.ProfileIndexOfProfileGroup[0]), 0)
        && MouseHoldsProfile(s, *StoredProfile(dm, group.ProfileIndexOfProfileGroup[1]), 1);
}

} // namespace

class KernelWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseProgramLook(); }
    void theMouseComingBackReEnablesApplyAndTakesTheNextApply();
};

void KernelWindowTest::theMouseComingBackReEnablesApplyAndTakesTheNextApply()
{
    const QString work = FromEnvironment("BV_KERNEL_WORK");
    const QString state = work + "/window.state", ready = work + "/window.ready";
    QFile::remove(state);
    // Leaves within the window's Apply (18 transfers for factory profiles).
    auto first = std::make_unique<UhidMouse>(state, ready, QStringList { "--unplug-after", "7" });
    const QString node = first->WaitForNode();
    QVERIFY2(!node.isEmpty(), "the uhid mouse did not come up");

    const DeviceLink link = OpenDeviceLink(DeviceSelectionFromEnvironment());
    QVERIFY2(!link.virtualMouse, "BV_VIRTUAL_MOUSE is set: the window would not use hidraw");
    bv::test::TempDir home;
    const auto registry = platform::openMemoryRegistry();
    DMEnvironment dmEnv;
    dmEnv.Registry = registry.get();
    dmEnv.DocumentsFolder = (home / "Documents").string();
    dmEnv.ProgramFolder = platform::programFolder().string();
    dmEnv.OSDefaultLang = "0409";
    auto records = std::make_unique<TDM>(dmEnv);
    records->DataModuleCreate();

    ScriptedDialogs dialogs;
    RecordingMonitorLink monitor;
    QObject deliveries;
    session::SessionLinks links;
    links.Backend = link.backend;
    links.HidDeviceList = TuiHIDData::LoadHidDeviceList(platform::programFolder());
    links.MouseSettings = std::make_shared<RecordingMouseSettings>();
    links.Deliver = DeliverTo(&deliveries);
    // Sleep stays the system's: real waits.
    session::ProfileSession profiles(std::move(records), std::move(links));
    const TDM& dm = *profiles.Records();
    MainWindowEnvironment env;
    env.Session = &profiles;
    env.UserDialogs = &dialogs;
    env.Monitor = &monitor;
    env.ProgramFolder = platform::programFolder();
    env.ExecutableFolder = home.path();
    env.ReceiveMessages = false;
    env.StartProgram = [](const std::filesystem::path&, const std::filesystem::path&) { return true; };
    env.Terminate = [] {};
    // DeviceNotices stay the system's: the kernel's notices.
    TBrisvaneCfgMain w(std::move(env));
    QVERIFY2(!w.IsTerminating(), "the window did not find the mouse on hidraw");
    QVERIFY2(w.uiHIDEvent1().Error().empty(), w.uiHIDEvent1().Error().c_str());
    int arrivals = 0;
    const THIDNotifyEvent shown = w.uiHIDEvent1().OnDeviceArrival;
    w.uiHIDEvent1().OnDeviceArrival = [&](TuiHIDEvent& sender) {
        ++arrivals;
        shown(sender);
    };
    auto* apply = Control<CaptionButton>(w, "BSBTNAPPLY");
    QTRY_COMPARE_WITH_TIMEOUT(arrivals, 1, 20000); // the start timer's
    QVERIFY(QFile::exists(node));

    // A change the factory memory does not hold, so the last check sees the last Apply.
    Control<QRadioButton>(w, "RD1000HZ")->click();
    QVERIFY(w.SettingsChanged);
    apply->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.DeviceBusy(), 20000);
    QCOMPARE(w.LastApplyOutcome(), TBrisvaneCfgMain::ApplyOutcome::NotTaken);
    QCOMPARE(int(dialogs.Calls.size()), 1);
    QCOMPARE(dialogs.Calls[0].Text,
        QStringLiteral("The mouse did not accept all settings. Connect it and press Apply again."));
    QVERIFY(apply->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(node), 20000);

    // The window leaves Apply enabled after a failed one; disabled here, only an arrival enables it.
    apply->setEnabled(false);
    QTest::qWait(500);
    QVERIFY2(!apply->isEnabled(), "the removal enabled Apply");
    QCOMPARE(arrivals, 1);
    first.reset();
    auto second = std::make_unique<UhidMouse>(state, ready, QStringList {});
    QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 20000);
    QCOMPARE(arrivals, 2);
    // The ready file is written once the mouse program answers, as a user's click comes later.
    QVERIFY2(!second->WaitForNode().isEmpty(), "the uhid mouse did not come back");

    apply->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.DeviceBusy(), 20000);
    QCOMPARE(w.LastApplyOutcome(), TBrisvaneCfgMain::ApplyOutcome::Done);
    QCOMPARE(int(dialogs.Calls.size()), 1);
    QVERIFY(!w.SettingsChanged);
    QVERIFY(MouseHoldsBothModes(state, dm));
}

QTEST_MAIN(KernelWindowTest)
#include "kernel_window_test.moc"
