// The monitor runs without a terminal: what it says lands in its log in the state folder, not on
// an error stream that nobody reads.

#include "gui/platform_scoped_env_qt.h"
#include "platform/monitor_link.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

using namespace bv;

class MonitorLogTest : public QObject {
    Q_OBJECT

private slots:
    void messagesLandInTheLogFile();
};

void MonitorLogTest::messagesLandInTheLogFile()
{
    bv::test::TempDir home;
    const QString root = QString::fromStdString(home.str());
    const QString runtime = root + "/run";
    QProcessEnvironment env = bv::gui::test::SandboxedProgramEnvironment(root);
    env.insert("XDG_STATE_HOME", root + "/state");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    // Offscreen there is no tray, which the monitor says as soon as it runs. Its error stream is a
    // pipe here, not a terminal.
    QProcess monitor;
    monitor.setProcessEnvironment(env);
    monitor.start(QStringLiteral(BVMON_PATH), {});
    QVERIFY(monitor.waitForStarted());
    const QString log = root + "/state/bvconfig/bvmon.log";
    const auto logText = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("There is no system tray on this desktop"), 20000);

    bv::gui::test::ScopedEnvQt here("XDG_RUNTIME_DIR", runtime.toStdString());
    const auto link = platform::OpenSystemMonitorLink();
    QTRY_VERIFY_WITH_TIMEOUT(link->WindowExists(platform::kMonitorWindowClass), 20000);
    QVERIFY(link->Send(platform::kMonitorWindowClass, { platform::MSG_CLOSE_CONFIG, 0, 0 }));
    QVERIFY(monitor.waitForFinished(10000));
    QVERIFY(!monitor.readAllStandardError().contains("There is no system tray"));
}

QTEST_MAIN(MonitorLogTest)
#include "monitor_log_test.moc"
