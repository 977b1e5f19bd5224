#include "toolkit/startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

// Under callgrind each phase ends a part of the count, so the benchmark can tell the phases'
// instructions apart; elsewhere the request costs a few instructions.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BV_COUNT_PHASE(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define BV_COUNT_PHASE(name) ((void)(name))
#endif

namespace bv::gui {

namespace {

long long nowNs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long long>(std::chrono::nanoseconds(now).count());
}

bool probed()
{
    static const bool on = !qEnvironmentVariableIsEmpty("BV_STARTUP_PROBE");
    return on;
}

class FirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            std::printf("phase painted %lld\n", nowNs());
            BV_COUNT_PHASE("painted");
            // The painted frame reaches the screen when the event loop next runs.
            QTimer::singleShot(0, [] {
                std::printf("shown %lld\n", nowNs());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool FSeen = false;
};

} // namespace

void ReportFirstPaint(QWidget* window)
{
    window->installEventFilter(new FirstPaint(window));
}

void ReportFirstPaintWhenProbed(QWidget* window)
{
    if (probed())
        ReportFirstPaint(window);
}

void StartupPhase(const char* name)
{
    if (probed()) {
        std::printf("phase %s %lld\n", name, nowNs());
        BV_COUNT_PHASE(name);
    }
}

} // namespace bv::gui
