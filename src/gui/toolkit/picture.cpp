/*
 * Draws the program's named pictures into controls: Picture fits one and can spin it, LitPicture
 * adds a coloured, breathing light over a base picture, and PictureBox stretches a given pixmap
 * and can ring it. Pictures load on demand for the current screen's pixel ratio and load again
 * only when that ratio grows. Animations drive repaints by changing a field and calling update(),
 * and paintEvent reads that field. A left press is kept and turned into clicked only while a slot
 * listens; otherwise it goes on to the base class.
 */
#include "toolkit/picture.h"

#include "toolkit/images.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bv::gui {

Picture::Picture(const QString& name, QWidget* parent)
    : QWidget(parent)
    , FName(name)
{
}

const QPixmap& Picture::Loaded()
{
    const qreal ratio = devicePixelRatioF();
    // Loads again only for a higher ratio: moving to a 2x screen reloads, while moving back keeps
    // the sharper pixmap.
    if (FPicture.isNull() || FPicture.devicePixelRatio() < ratio)
        FPicture = ProgramPicture(FName, ratio);
    return FPicture;
}

bool Picture::IsValid()
{
    return !Loaded().isNull();
}

void Picture::SetAngle(qreal degrees)
{
    FAngle = degrees;
    update();
}

void Picture::StartSpin()
{
    if (!FSpin) {
        FSpin = new QVariantAnimation(this);
        // Each animation step becomes an angle, and SetAngle repaints, so paintEvent sees every
        // frame.
        connect(FSpin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { SetAngle(v.toReal()); });
        FSpin->setDuration(2400);
        FSpin->setStartValue(0.0);
        FSpin->setEndValue(0.0);
        // Keys 0 → 360 → 0 over 2400 ms, so the easing output 0.5 means 360 degrees.
        FSpin->setKeyValueAt(0.5, 360.0);
        // Each half (there and back) bounces at its own end.
        QEasingCurve there_and_back;
        there_and_back.setCustomType([](qreal t) -> qreal {
            static const QEasingCurve half(QEasingCurve::OutBounce);
            // Squeezes one OutBounce into each half of the run. For t = 0.25 it gives half(0.5)/2,
            // and for t = 0.75 it gives 0.5 + half(0.5)/2, so each half ends with its own bounce.
            return t < 0.5 ? half.valueForProgress(t * 2) / 2 : 0.5 + half.valueForProgress(t * 2 - 1) / 2;
        });
        FSpin->setEasingCurve(there_and_back);
    }
    // Stopping first makes a second call restart the spin from 0 rather than do nothing while
    // running.
    FSpin->stop();
    FSpin->start();
}

bool Picture::IsSpinning() const
{
    return FSpin && FSpin->state() == QAbstractAnimation::Running;
}

void Picture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rotates about the control's centre by moving the origin there, turning, and moving back.
    if (FAngle != 0) {
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(FAngle);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    const QPixmap& picture = Loaded();
    // Uses the device-independent size so a 2x pixmap fits like its logical size. For example,
    // 64x32 in a 100x100 control gives 100x50, and the next line places it at (0, 25).
    const QSizeF fitted = picture.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QPointF at((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    p.drawPixmap(QRectF(at, fitted), picture, QRectF(picture.rect()));
}

bool Picture::Clickable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&Picture::clicked))
        || isSignalConnected(QMetaMethod::fromSignal(&Picture::doubleClicked));
}

void Picture::mousePressEvent(QMouseEvent* event)
{
    // A press left unaccepted goes on to the window, which starts moving on it: a picture that
    // acts on clicks keeps it, any other is background to drag the window by.
    if (event->button() == Qt::LeftButton && Clickable()) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Picture::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click sends doubleClicked and then, through mousePressEvent, clicked as well when
    // the picture is clickable.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    // The second press of a double click is a press as well.
    mousePressEvent(event);
}

LitPicture::LitPicture(const QString& name, QWidget* parent)
    : QWidget(parent)
    , FName(name)
{
    FBreath = new QVariantAnimation(this);
    FBreath->setStartValue(0.0);
    FBreath->setEndValue(1.0);
    // -1 loops forever; it runs only while visible, as SetLight, showEvent and hideEvent decide.
    FBreath->setLoopCount(-1);
    connect(FBreath, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // A breath starts lit and is never quite dark, so the light stays recognisable.
        FLevel = 0.2 + 0.8 * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * v.toReal()));
        update();
    });
}

void LitPicture::SetLight(QColor colour, int breathPeriodMs)
{
    FColour = colour;
    // An invalid colour or a negative period leaves FPeriod at 0, so the light stays steady.
    FPeriod = colour.isValid() ? std::max(0, breathPeriodMs) : 0;
    FBreath->stop();
    // A steady light shows at full strength, and a breath restarts from fully lit.
    FLevel = 1;
    if (FPeriod > 0) {
        FBreath->setDuration(FPeriod);
        if (isVisible())
            FBreath->start();
    }
    update();
}

void LitPicture::Load()
{
    const qreal ratio = devicePixelRatioF();
    if (!FBase.isNull() && FBase.devicePixelRatio() >= ratio)
        return;
    FBase = QPixmap::fromImage(ProgramImage(FName + "-base", ratio));
    FLight = ProgramImage(FName + "-light", ratio);
    // Clearing the tinted copy makes Draw tint the newly loaded light again.
    FTinted = QImage();
}

bool LitPicture::IsValid()
{
    Load();
    return !FBase.isNull() && !FLight.isNull();
}

bool LitPicture::IsBreathing() const
{
    return FBreath->state() == QAbstractAnimation::Running;
}

void LitPicture::Draw(QPainter& p)
{
    Load();
    // The light between its dark colour and its own, by the breath.
    static const QColor kDark(0x3A, 0x3F, 0x48);
    const QColor c = FColour.isValid() ? FColour : kDark;
    // With no colour, the tint comes out as kDark itself, since c is kDark and l is 1.
    const qreal l = FColour.isValid() ? FLevel : 1.0;
    const QColor tint = QColor::fromRgbF(kDark.redF() + (c.redF() - kDark.redF()) * l,
        kDark.greenF() + (c.greenF() - kDark.greenF()) * l, kDark.blueF() + (c.blueF() - kDark.blueF()) * l);
    // Re-tints only when the colour changes. While breathing, almost every frame has a new level
    // and so a new fill.
    if (tint != FTintColour || FTinted.isNull()) {
        FTinted = FLight.copy();
        QPainter tp(&FTinted);
        // SourceIn keeps the light's alpha and replaces its colour with the tint.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(FTinted.rect(), tint);
        tp.end();
        FTintColour = tint;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(QPointF(0, 0), QSizeF(size()));
    p.drawPixmap(target, FBase, QRectF(FBase.rect()));
    // Base + light x colour: the light's colour added where the light shows.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawImage(target, FTinted, QRectF(FTinted.rect()));
}

QImage LitPicture::Drawn()
{
    // The image is the control's logical size, with no device pixel ratio applied.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Draw(p);
    return image;
}

void LitPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Draw(p);
}

void LitPicture::showEvent(QShowEvent* event)
{
    // start() begins again from v = 0, so a shown light begins fully lit.
    if (FPeriod > 0)
        FBreath->start();
    QWidget::showEvent(event);
}

void LitPicture::hideEvent(QHideEvent* event)
{
    // Nothing to draw for while hidden.
    FBreath->stop();
    QWidget::hideEvent(event);
}

QPixmap MakeColourPicture(QColor colour, QSize size)
{
    constexpr qreal kScale = 2.0;
    // The pixmap holds twice the pixels, and the ratio of 2 keeps its logical size at `size`.
    QPixmap pixmap(size * kScale);
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5 inset keeps the 1-pixel border inside the pixmap. A 24x24 chip gets a 21x21 box, and
    // the next line gives it a radius of 21 × 0.22 ≈ 4.6.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = qMin(box.width(), box.height()) * 0.22;

    QLinearGradient body(box.topLeft(), box.bottomLeft());
    body.setColorAt(0.0, colour.lighter(135));
    body.setColorAt(0.55, colour);
    body.setColorAt(1.0, colour.darker(160));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    p.setBrush(body);
    p.drawRoundedRect(box, radius, radius);

    // A soft highlight across the upper half, like light on a lens.
    QPainterPath shine;
    // Shrinks the box by 2 on the top and sides and cuts off its lower half.
    const QRectF upper = box.adjusted(2, 2, -2, -box.height() * 0.5);
    shine.addRoundedRect(upper, radius * 0.8, radius * 0.8);
    QLinearGradient gloss(upper.topLeft(), upper.bottomLeft());
    gloss.setColorAt(0.0, QColor(255, 255, 255, 110));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillPath(shine, gloss);
    return pixmap;
}

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
}

void PictureBox::SetPicture(const QPixmap& picture)
{
    FPicture = picture;
    update();
}

void PictureBox::SetRinged(bool ringed)
{
    FRinged = ringed;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (!FPicture.isNull())
        p.drawPixmap(area, FPicture, QRectF(QPointF(0, 0), QSizeF(FPicture.size())));
    if (FRinged) {
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        p.setBrush(Qt::NoBrush);
        // The ring is drawn after the picture, so it lies on top of it in the 3-pixel margin.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        emit clicked();
        return;
    default:
        // Other keys go to QWidget, so they can reach the parent.
        QWidget::keyPressEvent(event);
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // As Picture: kept when someone acts on it, else left to the window to drag by.
    if (event->button() == Qt::LeftButton && isSignalConnected(QMetaMethod::fromSignal(&PictureBox::clicked))) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace bv::gui
