/*
 * Sends Qt's messages to a log file for the rest of the run. StartMonitorLog opens the file, notes
 * whether the error stream is a terminal and installs Handle. Handle then formats each message,
 * writes it to the file, echoes it to the error stream when needed and aborts on a fatal message.
 */
#include "monitor_log.h"

#include "platform/log_file.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace bv::monitor_app {

namespace {

// Qt's handler is a plain function: the log it writes to lives as long as the program.
std::unique_ptr<platform::LogFile> gLog;
bool gToTerminal = false;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    const bool logged = gLog && gLog->Write(std::string_view(line.constData(), std::size_t(line.size())));
    // Why the file cannot be used is printed only once per run; later failures just echo each
    // message.
    static bool toldWhy = false;
    if (!logged && !std::exchange(toldWhy, true))
        std::fprintf(stderr, "bvmon: messages go here: %s\n", gLog ? gLog->error().c_str() : "no log file");
    if (gToTerminal || !logged) {
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void StartMonitorLog(const std::filesystem::path& file)
{
    gLog = std::make_unique<platform::LogFile>(file);
    gToTerminal = platform::standardErrorIsTerminal();
    qInstallMessageHandler(Handle);
}

} // namespace bv::monitor_app
