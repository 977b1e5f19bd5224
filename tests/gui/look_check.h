#pragma once
// Holds a picture of the window to its reference in tests/gui/looks/, so a change of the look is
// seen, not only saved. References keep each picture reduced to a fixed palette (ReducedLook), so
// they stay small and an unchanged picture reduces to its reference exactly; the tolerance only
// lets through a few pixels (0.01 %), less than one changed letter.
//
// BV_UPDATE_LOOKS=1 writes the pictures as the new references instead (`make update-looks`).
// On a failure the picture and a difference picture go to <build>/look-diffs/.

#include "gui_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bv::gui::test {

/// How far a picture may stray from its reference.
struct LookTolerance {
    int ChannelStep = 0; // a pixel has changed when a reduced colour channel moved further than this
    double ChangedShare = 0.0001; // the share of changed pixels allowed
};

inline bool UpdatingLooks()
{
    const char* v = std::getenv("BV_UPDATE_LOOKS");
    return v && std::strcmp(v, "1") == 0;
}

/// Pictures are compared where the references were made: the offscreen platform on Linux, whose
/// fonts the build machine has. Elsewhere (Wine, another platform) they are only saved.
inline bool ComparingLooks()
{
#ifdef _WIN32
    return false;
#else
    return QGuiApplication::platformName() == QLatin1String("offscreen");
#endif
}

/// The picture as references keep it: each colour channel to the nearest of six levels, in a
/// fixed palette of 216 colours. The same for every picture and every run, so a picture that has
/// not changed reduces to its reference exactly, and the files stay small.
inline QImage ReducedLook(const QImage& shot)
{
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    QImage reduced(rgb.size(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table << qRgb(r * 51, g * 51, b * 51);
    reduced.setColorTable(table);
    const auto level = [](int c) { return (c + 25) / 51; };
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = reduced.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = uchar(level(qRed(in[x])) * 36 + level(qGreen(in[x])) * 6 + level(qBlue(in[x])));
    }
    return reduced;
}

/// What differs between `actual` and the reference picture `name`, or an empty string when they
/// match within `tolerance`. A mismatch leaves the picture and a difference picture (the
/// reference dimmed, changed pixels in red) in <build>/look-diffs/.
inline QString LookDifference(
    const QImage& shot, const QString& name, bool keepPictures = true, LookTolerance tolerance = {})
{
    const QString reference = QStringLiteral(BV_LOOKS_DIR) + "/" + name + ".png";
    QImage expected;
    if (!expected.load(reference))
        return "no reference picture " + reference + " (make update-looks makes them)";
    expected = expected.convertToFormat(QImage::Format_RGB32);
    const QImage actual = ReducedLook(shot).convertToFormat(QImage::Format_RGB32);
    if (expected.size() != actual.size())
        return QString("%1 is %2x%3, its reference %4x%5")
            .arg(name)
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());

    QImage diff(actual.size(), QImage::Format_RGB32);
    qint64 changed = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int step = std::max({ std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                std::abs(qBlue(a[x]) - qBlue(e[x])) });
            const int grey = qGray(e[x]) / 3;
            d[x] = step > tolerance.ChannelStep ? qRgb(255, 0, 0) : qRgb(grey, grey, grey);
            changed += step > tolerance.ChannelStep ? 1 : 0;
        }
    }
    const qint64 allowed = qint64(tolerance.ChangedShare * double(actual.width()) * double(actual.height()));
    if (changed <= allowed)
        return {};
    const QString folder = QString::fromStdString((BuildFolder() / "look-diffs").string());
    if (keepPictures) {
        QDir().mkpath(folder);
        actual.save(folder + "/" + name + ".png");
        diff.save(folder + "/" + name + "-diff.png");
    }
    return QString("%1 differs from its reference in %2 pixels (%3 allowed); see %4/%1-diff.png")
        .arg(name)
        .arg(changed)
        .arg(allowed)
        .arg(folder);
}

/// Saves `shot` as <screenshots>/<name>.png and holds it to the reference of that name (or makes
/// it the reference under BV_UPDATE_LOOKS=1). Returns an empty string when all is well, else why.
inline QString KeepLook(const QPixmap& shot, const QString& name)
{
    const QImage actual = shot.toImage().convertToFormat(QImage::Format_RGB32);
    if (!actual.save(ScreenshotFolder() + "/" + name + ".png"))
        return "cannot save " + name;
    if (UpdatingLooks()) {
        QDir().mkpath(QStringLiteral(BV_LOOKS_DIR));
        const QString reference = QStringLiteral(BV_LOOKS_DIR) + "/" + name + ".png";
        return ReducedLook(actual).save(reference) ? QString() : "cannot write the reference " + reference;
    }
    return ComparingLooks() ? LookDifference(actual, name) : QString();
}

} // namespace bv::gui::test
