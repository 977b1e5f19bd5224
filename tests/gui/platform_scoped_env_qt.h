#pragma once
// Sets one environment variable for a test and restores it afterwards; the environment of a
// program a test starts.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QtGlobal>

#include <string>

namespace bv::gui::test {

class ScopedEnvQt {
public:
    ScopedEnvQt(const char* name, const std::string& value)
        : FName(name)
        , FHad(qEnvironmentVariableIsSet(name))
    {
        FOld = qgetenv(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnvQt()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    ScopedEnvQt(const ScopedEnvQt&) = delete;
    ScopedEnvQt& operator=(const ScopedEnvQt&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

/// The environment of a program a test starts: home, settings and runtime folder of its own under
/// `root` (the runtime folder private, as a login's is), on the virtual mouse, offscreen off Windows.
inline QProcessEnvironment SandboxedProgramEnvironment(const QString& root)
{
    const QString runtime = root + "/run";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root);
    env.insert("XDG_CONFIG_HOME", root + "/.config");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("BV_VIRTUAL_MOUSE", "1");
#ifndef _WIN32
    env.insert("QT_QPA_PLATFORM", "offscreen");
#endif
    return env;
}

} // namespace bv::gui::test
