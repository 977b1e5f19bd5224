// The window toolkit: change-event rules, limits, cursor files and re-translation.

#include "gui_fixture.h"

#include "toolkit/caption_button.h"
#include "toolkit/cursor_file.h"
#include "toolkit/frameless_window.h"
#include "toolkit/glow.h"
#include "toolkit/images.h"
#include "toolkit/language_box.h"
#include "toolkit/number_box.h"
#include "toolkit/picture.h"
#include "toolkit/screen_cursors.h"
#include "toolkit/track_bar.h"
#include "toolkit/translation.h"
#include "ui/uiLanguage.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <optional>
#include <utility>

using namespace bv;
using namespace bv::gui;

// Each private slot is a separate test case that QTEST_MAIN runs in declaration order. The slots
// share no state, except that the language and screen cursors set by one stay active for the ones
// after it.
class ToolkitTest : public QObject {
    Q_OBJECT

private slots:
    void controlsSetFromCodeFireExceptNumberBoxes();
    void numberBoxClampsAndReportsOnlyTheUsersEdits();
    void trackBarKeepsItsStepsAndLimits();
    void captionButtonStyleAndGlow();
    void cursorFilesAreReadWithTheirHotSpots();
    void damagedCursorFilesAreRefused();
    void everyOpenWindowIsRetranslated();
    void everyPictureIsThereAtOnceAndTwiceItsSize();
    void rawPicturesAreReadExactlyAndDamagedOnesRefused();
    void windowBackgroundIsTheSameWhenRepaintedInPart();
    void pressesOnControlsNeverMoveTheirWindow();
};

void ToolkitTest::controlsSetFromCodeFireExceptNumberBoxes()
{
    QWidget parent;
    QCheckBox check(&parent);
    QRadioButton a(&parent), b(&parent);
    a.setAutoExclusive(true);
    b.setAutoExclusive(true);
    TrackBar bar(&parent);
    bar.SetLimits(1, 10, 1);
    NumberBox box(&parent);
    box.SetLimits(100, 3500, 100);

    QSignalSpy checkSpy(&check, &QCheckBox::toggled);
    QSignalSpy aSpy(&a, &QRadioButton::toggled), bSpy(&b, &QRadioButton::toggled);
    QSignalSpy barSpy(&bar, &TrackBar::ValueChanged);
    QSignalSpy boxSpy(&box, &QSpinBox::valueChanged);

    check.setChecked(true);
    a.setChecked(true);
    b.setChecked(true); // unchecks a
    bar.SetValue(7);
    box.SetValue(1200);

    QCOMPARE(checkSpy.count(), 1);
    // The radios share a parent and are auto-exclusive, so a toggles twice: on when it is checked,
    // then off when b is checked.
    QCOMPARE(aSpy.count(), 2);
    QCOMPARE(bSpy.count(), 1);
    QCOMPARE(barSpy.count(), 1);
    QCOMPARE(barSpy.at(0).at(0).toInt(), 7);
    // NumberBox::SetValue is expected to change the value without emitting valueChanged, unlike
    // TrackBar::SetValue, which emitted once above.
    QCOMPARE(boxSpy.count(), 0);
    QCOMPARE(box.value(), 1200);

    // Setting what is already there is no change.
    check.setChecked(true);
    // Repeating 7 must not emit again, so barSpy stays at one.
    bar.SetValue(7);
    QCOMPARE(checkSpy.count(), 1);
    QCOMPARE(barSpy.count(), 1);
}

void ToolkitTest::numberBoxClampsAndReportsOnlyTheUsersEdits()
{
    NumberBox box;
    box.SetLimits(100, 3500, 100);
    QSignalSpy changed(&box, &QSpinBox::valueChanged);
    QSignalSpy clicked(&box, &NumberBox::clicked);

    // SetValue is expected to clamp into [100, 3500] silently: 9000 becomes 3500 and -5 becomes
    // 100, with no valueChanged.
    box.SetValue(9000);
    QCOMPARE(box.value(), 3500);
    box.SetValue(-5);
    QCOMPARE(box.value(), 100);
    QCOMPARE(changed.count(), 0);

    // The box is shown so that its inner QLineEdit is exposed and receives the key and mouse
    // events below.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* edit = box.findChild<QLineEdit*>();
    QVERIFY(edit);
    // stepBy counts as a user edit: from 100 by the step of 100 it gives 200 and emits once.
    box.stepBy(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.value(), 200);

    // Typing reports once, when the entry is finished, and clamps.
    edit->selectAll();
    QTest::keyClicks(edit, "9999");
    // The typed digits alone must not emit yet; only Return, on the next line, finishes the entry.
    QCOMPARE(changed.count(), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(changed.count(), 2);
    // 9999 is above the 3500 maximum, so the committed value has to have been clamped.
    QVERIFY(box.value() <= 3500);

    // A click on the inner line edit is expected to surface as NumberBox::clicked.
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void ToolkitTest::trackBarKeepsItsStepsAndLimits()
{
    TrackBar bar;
    bar.SetLimits(200, 900, 10);
    struct Case {
        int In, Out;
    } cases[] = { { 550, 550 }, { 555, 560 }, { 554, 550 }, { 100, 200 }, { 1000, 900 }, { 900, 900 }, { 200, 200 } };
    for (const Case& c : cases) {
        bar.SetValue(c.In);
        QCOMPARE(bar.Value(), c.Out);
    }
    // 200 + 900 = 1100 checks that both limits were kept in one comparison.
    QCOMPARE(bar.Minimum() + bar.Maximum(), 1100);
}

void ToolkitTest::captionButtonStyleAndGlow()
{
    CaptionButton b(nullptr, "MyMODEBtn");
    b.SetStyleName("MyMODEBtnA");
    QCOMPARE(b.StyleName(), QString("MyMODEBtnA"));
    // The style name must also be readable as the Qt property "styleName", not only through
    // StyleName().
    QCOMPARE(b.property("styleName").toString(), QString("MyMODEBtnA"));
    // With SetStaysPressed the button becomes checkable, so each click flips its checked state.
    b.SetStaysPressed(true);
    b.click();
    QVERIFY(b.isChecked());
    b.click();
    QVERIFY(!b.isChecked());

    // A new button does not glow; SetGlow turns the glow on and off again, and IsGlowing reports
    // it.
    QVERIFY(!IsGlowing(&b));
    SetGlow(&b, true);
    QVERIFY(IsGlowing(&b));
    SetGlow(&b, false);
    QVERIFY(!IsGlowing(&b));
}

void ToolkitTest::cursorFilesAreReadWithTheirHotSpots()
{
    const QString images = QString::fromStdString((gui::test::BuildFolder() / "images").string());
    for (const char* name : { "hand.cur", "attack.cur" }) {
        QFile f(images + "/" + name);
        QVERIFY2(f.open(QIODevice::ReadOnly), name);
        const auto entries = ReadCursorDirectory(f.readAll());
        // Each cursor file must hold exactly two directory entries: 32 x 32 first, then 64 x 64
        // with a hot spot twice as far in.
        QVERIFY(entries && entries->size() == 2);
        QCOMPARE((*entries)[0].Size, QSize(32, 32));
        QCOMPARE((*entries)[1].Size, QSize(64, 64));
        QCOMPARE((*entries)[1].HotSpot, (*entries)[0].HotSpot * 2);

        // At both ratios the pixmap carries the ratio, and the hot spot is the 32 x 32 entry's, in
        // logical pixels.
        for (qreal ratio : { 1.0, 2.0 }) {
            const auto cursor = LoadCursorFile(f.fileName(), ratio);
            QVERIFY(cursor);
            QCOMPARE(cursor->pixmap().devicePixelRatio(), ratio);
            QCOMPARE(cursor->hotSpot(), (*entries)[0].HotSpot);
        }
    }
    // The return value counts the cursors replaced, here the hand and the arrow.
    QCOMPARE(ReplaceScreenCursors(images), 2);
    QVERIFY(IsHandReplaced() && IsArrowReplaced());
    QCOMPARE(HandCursor().shape(), Qt::BitmapCursor);

    // Controls that ask for the hand get it; the window gets the arrow.
    QWidget window;
    QCheckBox clickable(&window);
    clickable.setCursor(Qt::PointingHandCursor);
    QLabel plain(&window);
    // ApplyScreenCursors is expected to give the hand bitmap to controls that asked for
    // PointingHandCursor and the arrow to the window. The label, which set no cursor, keeps
    // WA_SetCursor unset and so inherits the window's arrow.
    ApplyScreenCursors(&window);
    QCOMPARE(clickable.cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(clickable.cursor().hotSpot(), HandCursor().hotSpot());
    QCOMPARE(window.cursor().hotSpot(), ArrowCursor().hotSpot());
    QVERIFY(!plain.testAttribute(Qt::WA_SetCursor));
}

void ToolkitTest::damagedCursorFilesAreRefused()
{
    QFile f(QString::fromStdString((gui::test::BuildFolder() / "images" / "hand.cur").string()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();

    // Cursor files start with a 6-byte header: the type at offset 2 (1 for icon, 2 for cursor) and
    // the entry count at offset 4. The 16-byte entries follow from offset 6, each with the hot
    // spot x at +4 and the picture offset at +12.
    QByteArray icon = good;
    icon[2] = 1; // an icon, not a cursor
    QByteArray outside = good;
    outside[6 + 12] = char(0xFF); // picture offset beyond the file
    outside[6 + 13] = char(0xFF);
    QByteArray hotSpot = good;
    hotSpot[6 + 4] = 40; // hot spot outside the 32 x 32 picture
    // The header alone, with its entry count set to zero.
    QByteArray noEntries = good.left(6);
    noEntries[4] = 0;
    // Besides the damaged copies: empty input, 5 bytes (the header cut short) and 20 bytes (the
    // first entry ends at 6 + 16 = 22, so it is cut short).
    const QByteArray cases[] = { QByteArray(), good.left(5), good.left(20), icon, outside, hotSpot, noEntries };
    for (const QByteArray& bytes : cases)
        QVERIFY(!ReadCursorDirectory(bytes));

    gui::test::WindowRig rig; // a folder to write into
    const QString broken = QString::fromStdString((rig.home / "broken.cur").string());
    QFile out(broken);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // ReadCursorDirectory could accept this file, so LoadCursorFile itself has to notice that the
    // picture data is missing.
    out.write(good.left(good.size() / 2)); // directory intact, pictures cut off
    out.close();
    QVERIFY(!LoadCursorFile(broken, 1.0));
    // A path that does not exist is refused the same way.
    QVERIFY(!LoadCursorFile(broken + ".missing", 1.0));
}

void ToolkitTest::everyOpenWindowIsRetranslated()
{
    TuiLanguage language;
    QVERIFY(language.LoadFromFolder(gui::test::BuildFolder()));
    // SetLang calls this hook, which is how one language switch reaches every open window.
    language.OnTranslateWindows = [] { RetranslateWindows(); };

    QWidget first, second;
    QLabel title(&first);
    // SetSourceText and SetSourceHint keep the English source on the widget. Retranslation then
    // replaces the text and the tool tip, so the "x" set before is overwritten.
    SetSourceText(&title, "Apply");
    title.setToolTip("x");
    SetSourceHint(&title, "Cancel");
    QCheckBox option(&second);
    SetSourceText(&option, "Accelaration");
    QLabel built(&second);
    // SetPlainText marks text built at run time, which retranslation must leave untouched.
    SetPlainText(&built, "Macro #3");
    first.show();
    second.show();

    language.SetLang("0804");
    QCOMPARE(title.text(), QString::fromUtf8("应用"));
    QCOMPARE(title.toolTip(), QString::fromUtf8("取消"));
    // Only a change is checked for this source text, not a particular translation.
    QVERIFY(option.text() != QString("Accelaration"));
    QCOMPARE(built.text(), QString("Macro #3"));

    language.SetLang("0409");
    QCOMPARE(title.text(), QString("Apply"));
    QCOMPARE(option.text(), QString("Accelaration"));

    // A window opened later shows the active language from the start.
    language.SetLang("0404");
    // This label is created after the switch and never shown, so SetSourceText has to translate it
    // at once.
    QLabel later;
    SetSourceText(&later, "Apply");
    QCOMPARE(later.text(), QString::fromUtf8("套用"));
    // English is restored so that later tests see the source texts.
    language.SetLang("0409");
}

void ToolkitTest::everyPictureIsThereAtOnceAndTwiceItsSize()
{
    // Every name the program loads, and the style sheet's.
    for (const char* name : { "logo", "help", "minimize", "close", "test_target", "warning", "arrow_up", "arrow_down",
             "check", "chevron_down" }) {
        const QPixmap once = ProgramPicture(name, 1.0);
        const QPixmap twice = ProgramPicture(name, 2.0);
        QVERIFY2(!once.isNull() && !twice.isNull(), name);
        // Twice the ratio gives twice the device pixels but the same logical size.
        QCOMPARE(twice.size(), once.size() * 2);
        QCOMPARE(twice.deviceIndependentSize(), once.deviceIndependentSize());
    }
    // The mouse's light is kept as raw pixels.
    for (const char* name : { "mouse-base", "mouse-light" }) {
        const QImage once = ProgramImage(name, 1.0);
        const QImage twice = ProgramImage(name, 2.0);
        QVERIFY2(!once.isNull() && !twice.isNull(), name);
        QCOMPARE(twice.size(), once.size() * 2);
        QCOMPARE(twice.deviceIndependentSize(), once.deviceIndependentSize());
    }
    // The style sheet is read from the resources; if it cannot be opened the text is empty and no
    // url is checked.
    for (const QString& line : QString::fromUtf8([] {
             QFile sheet(":/theme/theme.qss");
             return sheet.open(QIODevice::ReadOnly) ? sheet.readAll() : QByteArray();
         }())
                                   .split('\n')) {
        const int at = line.indexOf("url(");
        if (at >= 0) {
            // For "url(:/a.png)" the text starts at the "url(" plus 4 and runs up to the ")",
            // giving ":/a.png".
            const QString file = line.mid(at + 4, line.indexOf(')', at) - at - 4);
            QVERIFY2(QFile::exists(file), qPrintable(file));
        }
    }
}

void ToolkitTest::rawPicturesAreReadExactlyAndDamagedOnesRefused()
{
    // The raw format is "BVPX", then the width, the height and each pixel as 32-bit little-endian
    // words, lowest byte first.
    auto raw = [](quint32 width, quint32 height, QList<quint32> pixels) {
        QByteArray bytes("BVPX");
        for (quint32 v : QList<quint32> { width, height } + pixels)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.append(char((v >> shift) & 0xFF));
        return bytes;
    };
    // 4 + 2 * 4 + 2 * 4 = 20 bytes for a 2 x 1 picture.
    const QImage good = ReadRawPicture(raw(2, 1, { 0x80402010, 0xFF00FF00 }));
    QCOMPARE(good.size(), QSize(2, 1));
    // The pixels must come back as stored, already premultiplied, with nothing converted.
    QCOMPARE(good.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(good.pixel(0, 0), 0x80402010u);
    QCOMPARE(good.pixel(1, 0), 0xFF00FF00u);

    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and so would match the empty pixel
    // list; it must still be refused. The last case is a good body with the wrong magic.
    const QByteArray damaged[] = {
        {},
        "BVPX",
        raw(2, 1, { 0x80402010 }), // a pixel short
        raw(2, 1, { 0x80402010, 0xFF00FF00, 0 }), // a pixel over
        raw(0, 0, {}),
        raw(0x10000, 0x10000, {}), // a size that overflows 32 bits
        QByteArray("XVPX") + raw(1, 1, { 0 }).mid(4),
    };
    for (const QByteArray& bytes : damaged)
        QVERIFY2(ReadRawPicture(bytes).isNull(), bytes.toHex().constData());
}

void ToolkitTest::windowBackgroundIsTheSameWhenRepaintedInPart()
{
    QWidget window;
    // Odd sizes make the scaled sizes fall on half pixels.
    window.resize(203, 117);
    for (const qreal ratio : { 1.0, 1.5, 2.0 }) {
        auto paint = [&](std::optional<QRect> clip) {
            // The image is in device pixels: at 1.5, 203 x 117 gives 304.5 x 175.5, which round to
            // 305 x 176.
            QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            // Black marks every pixel the painter did not touch.
            image.fill(Qt::black);
            QPainter p(&image);
            // The clip is in logical pixels, since the image's device pixel ratio scales the
            // painter.
            if (clip)
                p.setClipRect(*clip);
            PaintWindowBackground(&window, p);
            return image;
        };
        const QImage whole = paint(std::nullopt);
        // A child's repaint: the background behind it only, starting at odd coordinates.
        const QRect part(37, 21, 61, 45);
        const QImage partial = paint(part);
        // Device pixels wholly inside the part (at 1.5 its edges cut pixels in half).
        const QRect inDevice
            = QRect((QPointF(part.topLeft()) * ratio).toPoint(), (QSizeF(part.size()) * ratio).toSize())
                  .adjusted(1, 1, -1, -1);
        QVERIFY2(partial.copy(inDevice) == whole.copy(inDevice), qPrintable(QString::number(ratio)));
        // Column 0 lies left of the clip, so it must still be black.
        QCOMPARE(partial.pixel(0, inDevice.top()), QColor(Qt::black).rgb());
        // The texture: a faint line through (13, 0), (12, 1), (11, 2)..., brighter than its
        // neighbour in the same block of the shade.
        const QColor line = whole.pixelColor((QPointF(11, 2) * ratio).toPoint());
        const QColor beside = whole.pixelColor((QPointF(10, 2) * ratio).toPoint());
        // The line has to be more than 3 levels of red brighter than the pixel beside it.
        QVERIFY2(line.red() > beside.red() + 3, qPrintable(QString::number(ratio)));
    }
}

// Windows' own move loop runs until the button is really released, which a synthetic click never
// does: there the presses on the background, which start a move, are left out.
#ifdef Q_OS_WIN
constexpr bool kBackgroundPressesReturn = false;
#else
// On other systems a synthetic press on the background returns normally and can be counted.
constexpr bool kBackgroundPressesReturn = true;
#endif

void ToolkitTest::pressesOnControlsNeverMoveTheirWindow()
{
    // Pressed through the window system, as a user presses: a press that a control leaves
    // unaccepted goes on to the window, which starts moving and takes the pointer away.
    FramelessWindow window(QSize(460, 120));
    FramelessDialog dialog(QSize(460, 120));
    // Each host is paired with a reader of its own count of moves started.
    const std::pair<QWidget*, std::function<int()>> hosts[] = {
        { &window, [&] { return window.MovesStarted(); } },
        { &dialog, [&] { return dialog.MovesStarted(); } },
    };
    for (const auto& [host, movesStarted] : hosts) {
        int clicks = 0;
        auto* swatch = new PictureBox(host);
        swatch->SetPicture(MakeColourPicture(Qt::red, QSize(40, 40)));
        QObject::connect(swatch, &PictureBox::clicked, [&] { ++clicks; });
        auto* clickable = new Picture("logo", host);
        QObject::connect(clickable, &Picture::clicked, [&] { ++clicks; });
        auto* target = new Picture("test_target", host);
        QObject::connect(target, &Picture::doubleClicked, [&] { ++clicks; });
        auto* language = new LanguageBox(host);
        language->addItems({ "English", "Chinese" });

        struct Case {
            QWidget* control;
            bool doubleClick;
            int clicks; // what the press raised
            bool moves;
        };
        // Each case gives the clicks a press should raise and whether it should start a move.
        // Controls with listeners, and the interactive ones, keep the press.
        const Case cases[] = {
            { swatch, false, 1, false },
            { clickable, false, 1, false },
            { target, true, 1, false },
            { new CaptionButton(host, "MyBottomBtn"), false, 0, false },
            { new NumberBox(host), false, 0, false },
            { new TrackBar(host), false, 0, false },
            { language, false, 0, false },
            // Nobody listens to these: they are background, where a press moves the window.
            { new Picture("logo", host), false, 0, true },
            { new PictureBox(host), false, 0, true },
        };
        // The controls are 46 wide and 50 apart, so they never overlap: the ninth spans 404 to
        // 450, inside the 460-wide host.
        for (int i = 0; i < int(std::size(cases)); ++i)
            cases[i].control->setGeometry(4 + i * 50, 40, 46, 40);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        // The presses go to the QWindow, so they reach the controls by the same route as a user's.
        QWindow* system = host->windowHandle();

        for (const Case& c : cases) {
            if (c.moves && !kBackgroundPressesReturn)
                continue;
            const QByteArray name = c.control->metaObject()->className();
            const int before = movesStarted();
            clicks = 0;
            // The controls are direct children of the host, so their geometry is already in window
            // coordinates.
            const QPoint at = c.control->geometry().center();
            if (c.doubleClick)
                QTest::mouseDClick(system, Qt::LeftButton, {}, at);
            else
                QTest::mouseClick(system, Qt::LeftButton, {}, at);
            QVERIFY2(movesStarted() == before + (c.moves ? 1 : 0), name.constData());
            QVERIFY2(clicks == c.clicks, name.constData());
            // A press on the LanguageBox can open its popup; closing it lets the next press reach
            // the host.
            language->hidePopup();
        }
        if (kBackgroundPressesReturn) {
            const int before = movesStarted();
            // (452, 112) lies right of the last control (which ends at 450) and below the row
            // (which ends at 80), so it is bare background.
            QTest::mouseClick(system, Qt::LeftButton, {}, QPoint(host->width() - 8, host->height() - 8));
            QCOMPARE(movesStarted(), before + 1);
        }
        // Hidden before the next host is shown and pressed.
        host->hide();
    }
}

// QTEST_MAIN provides main(): it creates the application and runs every private slot.
QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
