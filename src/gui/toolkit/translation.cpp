/*
 * Shows window texts through Translate and remembers each English source in dynamic properties on
 * the control, so a later switch can translate it again. A single property holds the source for
 * text, window title or group title, and separate ones hold the tool tip and accessible name. Tab
 * texts are kept as a list indexed by tab. SetPlainText clears the text source so retranslation
 * leaves that control alone. RetranslateWidgetTree walks a widget and all its descendants, and
 * LoadToolkitTranslations swaps Qt's own translator for the language.
 */
#include "toolkit/translation.h"

#include "ui/uiLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QStringList>
#include <QTabWidget>
#include <QTranslator>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace bv::gui {

namespace {

constexpr const char* kSourceText = "bvSourceText";
constexpr const char* kSourceHint = "bvSourceHint";
constexpr const char* kSourceTabs = "bvSourceTabs";
constexpr const char* kSourceName = "bvSourceName";

void showText(QWidget* control, const QString& text)
{
    // Controls of any other type that aren't windows show nothing.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (control->isWindow())
        control->setWindowTitle(text);
}

void retranslateOne(QWidget* w)
{
    const QVariant text = w->property(kSourceText);
    // An absent property (never set, or cleared by SetPlainText) is invalid and skipped.
    if (text.isValid())
        showText(w, Tr(text.toString()));
    const QVariant hint = w->property(kSourceHint);
    if (hint.isValid())
        w->setToolTip(Tr(hint.toString()));
    const QVariant name = w->property(kSourceName);
    if (name.isValid())
        w->setAccessibleName(Tr(name.toString()));
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        const QStringList sources = tabs->property(kSourceTabs).toStringList();
        // Stops at the smaller of the list and the tab count. Empty entries are tabs that never
        // got a source, so their text is left as it is.
        for (int i = 0; i < sources.size() && i < tabs->count(); ++i)
            if (!sources[i].isEmpty())
                tabs->setTabText(i, Tr(sources[i]));
    }
}

} // namespace

QString Tr(std::string_view source)
{
    return QString::fromStdString(Translate(source));
}

QString Tr(const char* source)
{
    return Tr(std::string_view(source));
}

QString Tr(const QString& source)
{
    const QByteArray utf8 = source.toUtf8();
    // Translate takes UTF-8, so a QString source is converted first.
    return Tr(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString Tr(const util::UserText& text)
{
    // The source is translated first and the values filled in after, so the values themselves are
    // never translated.
    return QString::fromStdString(text.Fill(Translate(text.Source)));
}

QString TrLines(const std::vector<util::UserText>& texts)
{
    QStringList lines;
    for (const auto& t : texts)
        lines << Tr(t);
    return lines.join('\n');
}

void SetSourceText(QWidget* control, const QString& source)
{
    control->setProperty(kSourceText, source);
    showText(control, Tr(source));
}

void SetSourceHint(QWidget* control, const QString& source)
{
    control->setProperty(kSourceHint, source);
    control->setToolTip(Tr(source));
}

void SetSourceAccessibleName(QWidget* control, const QString& source)
{
    control->setProperty(kSourceName, source);
    control->setAccessibleName(Tr(source));
}

QString NameAndValue(const QString& name, const QString& value)
{
    return Tr(util::UserText { "%1: %2", { name.toStdString(), value.toStdString() } });
}

void SetSourceTabText(QTabWidget* tabs, int index, const QString& source)
{
    QStringList sources = tabs->property(kSourceTabs).toStringList();
    // Pads the list with empty entries so any index can be set. Setting index 3 on an empty list
    // gives four entries, of which only the last is filled.
    while (sources.size() <= index)
        sources.append(QString());
    sources[index] = source;
    tabs->setProperty(kSourceTabs, sources);
    tabs->setTabText(index, Tr(source));
}

void SetPlainText(QWidget* control, const QString& text)
{
    control->setProperty(kSourceText, QVariant());
    showText(control, text);
}

QString SourceText(const QWidget* control)
{
    return control->property(kSourceText).toString();
}

void RetranslateWidgetTree(QWidget* root)
{
    retranslateOne(root);
    // findChildren searches all descendants, so nested controls are reached from one root.
    for (QWidget* child : root->findChildren<QWidget*>())
        retranslateOne(child);
}

void RetranslateWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        RetranslateWidgetTree(window);
}

void SetApplicationTitle(const QString& title)
{
    QGuiApplication::setApplicationDisplayName(title);
    for (QWindow* window : QGuiApplication::topLevelWindows())
        window->setTitle(window->title());
}

bool LoadToolkitTranslations(const std::string& shortID, const QString& extraFolder)
{
    // Only one Qt translator is installed at a time, and every call first removes and deletes the
    // previous one.
    static QTranslator* loaded = nullptr;
    if (loaded) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
        loaded = nullptr;
    }
    QString locale;
    if (shortID == "0804")
        locale = QStringLiteral("zh_CN");
    else if (shortID == "0404")
        locale = QStringLiteral("zh_TW");
    else
        return true;
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qtbase_") + locale;
    for (const QString& folder : { extraFolder, QLibraryInfo::path(QLibraryInfo::TranslationsPath) })
        if (!folder.isEmpty() && translator->load(name, folder)) {
            loaded = translator.release();
            QCoreApplication::installTranslator(loaded);
            return true;
        }
    // When neither folder has the file, the unique_ptr deletes the unused translator and no Qt
    // translation stays loaded.
    return false;
}

} // namespace bv::gui
