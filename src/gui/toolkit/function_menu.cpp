/*
 * Shows a TuiMenuEx item tree as a stack of cascading pop-ups, one TuiMenuBox per open depth,
 * which FunctionMenu owns and reuses. Each box only draws its rows and forwards every mouse,
 * wheel, key and close event, in global coordinates, to its FunctionMenu. FunctionMenu keeps the
 * open levels in FOpen, where index equals depth, and writes each level's current row back into
 * the items' ItemIndex, so a later showing finds it again. Every way of closing ends in Finish,
 * which hides all levels and then emits Closed, runs the item's click, emits ItemChosen and calls
 * a stored handler, in that order.
 */
#include "toolkit/function_menu.h"

#include "toolkit/caption_button.h"
#include "toolkit/translation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace bv::gui {

namespace {

// Rows start this many pixels below the top margin; ScrollTo and WheelTurned count the other 3 as
// space below the last row.
constexpr int kTopPadding = 2; // of the 5 extra pixels of a level; the rest lies below the rows
// Width kept free at each row's left for the check mark; the text starts after it.
constexpr int kCheckColumn = 26;
constexpr int kExtenderColumn = 22;

// Walks the whole tree depth first and clears ItemIndex in every collection except `keep`; with
// nullptr every collection is cleared.
void resetOtherLevels(TuiMenuItemsEx& items, const TuiMenuItemsEx* keep)
{
    if (&items != keep)
        items.ItemIndex = -1;
    for (int i = 0; i < items.Count(); ++i)
        resetOtherLevels(items.Items(i)->SubItems(), keep);
}

// Geometry of the screen under the target's centre, else the primary screen, else a fixed
// rectangle, so placement always has bounds to clamp to.
QRect screenFor(const QRect& target)
{
    QScreen* screen = QGuiApplication::screenAt(target.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Example: target (100,200,80,30), popup 150x120, screen 1920x1080, RightCenter gives (180,
// 200+(30-120)/2 = 155); 100+80+150 stays below 1920, so there is no shift and both clamps keep
// it. A target at x 1800 would give x 1880, then 1800 after the shift, then 1770 after the clamp.
QPoint PlaceMenuPopup(const QRect& target, const QSize& popup, const QRect& screen, MenuPlacement placement)
{
    QPoint at;
    switch (placement) {
    case MenuPlacement::Right:
        at = QPoint(target.x() + target.width(), target.y());
        break;
    case MenuPlacement::RightCenter:
        at = QPoint(target.x() + target.width(), target.y() + (target.height() - popup.height()) / 2);
        break;
    case MenuPlacement::Bottom:
        at = QPoint(target.x(), target.y() + target.height());
        break;
    }
    if (target.x() + target.width() + popup.width() >= screen.x() + screen.width())
        at += QPoint(-target.width(), 20);
    // The shift alone can leave a wide pop-up (or one beside a low control) partly off the
    // screen, where its rows could not be reached.
    at.setX(std::max(screen.x(), std::min(at.x(), screen.x() + screen.width() - popup.width())));
    at.setY(std::max(screen.y(), std::min(at.y(), screen.y() + screen.height() - popup.height())));
    return at;
}

// ---- TuiMenuBox -------------------------------------------------------------------------------

TuiMenuBox::TuiMenuBox(FunctionMenu& menu)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , FMenu(menu)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    resize(100, 0);
}

// Rows are laid out in content pixels and FScroll is subtracted, so a scrolled row can have a
// negative top.
QRect TuiMenuBox::RowRect(int row) const
{
    return QRect(FMargins.Left, FMargins.Top + kTopPadding + row * FRowHeight - FScroll,
        width() - FMargins.Left - FMargins.Right, FRowHeight);
}

// Example: top margin 4, row height 40, FScroll 40, local y 90 gives 90-4-2+40 = 124, row 3; a
// point beside the rows, above them or past the last one gives -1.
int TuiMenuBox::RowAt(const QPoint& local) const
{
    if (!rect().contains(local))
        return -1;
    const int y = local.y() - FMargins.Top - kTopPadding + FScroll;
    if (y < 0 || local.x() < FMargins.Left || local.x() >= width() - FMargins.Right)
        return -1;
    const int row = y / FRowHeight;
    return row < int(FRows.size()) ? row : -1;
}

bool TuiMenuBox::RowChecked(int row) const
{
    if (row < 0 || row >= int(FRows.size()))
        return false;
    const TuiMenuBoxItem& r = FRows[std::size_t(row)];
    // In a menu of actions the selection is only where the keys are, never a state to show.
    return (r.IsSelected && FParams.MenuShowSelectedCheckMark && FMenu.FShowsChoice)
        || (r.IsChecked && FParams.ItemShowCheck);
}

// Scrolls just far enough to show the whole row. Example: row height 40, view 200, FScroll 0, row
// 6 has top 240 and bottom 280 > 200, so FScroll becomes 80.
void TuiMenuBox::ScrollTo(int row)
{
    if (row < 0 || row >= int(FRows.size()))
        return;
    const int viewTop = FMargins.Top + kTopPadding;
    const int viewHeight = std::max(FRowHeight, height() - viewTop - FMargins.Bottom - (5 - kTopPadding));
    const int rowTop = row * FRowHeight;
    if (rowTop < FScroll)
        FScroll = rowTop;
    else if (rowTop + FRowHeight > FScroll + viewHeight)
        FScroll = rowTop + FRowHeight - viewHeight;
}

// Rows are drawn in list order, and any row whose inset rectangle misses the widget is skipped.
void TuiMenuBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), FBGFill);
    p.setPen(QPen(FBorderFill, 1));
    // A half-pixel inset keeps the 1-pixel antialiased border on whole pixels.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The clip keeps scrolled rows from painting over the border.
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    p.setFont(FMenu.RowFont());

    for (int i = 0; i < int(FRows.size()); ++i) {
        const TuiMenuBoxItem& row = FRows[std::size_t(i)];
        const QRect r = RowRect(i).adjusted(2, 1, -2, -1);
        if (!r.intersects(rect()))
            continue;
        // The pressed fill applies only when the level's parameters show the selected state;
        // otherwise the hovered row gets the hover fill.
        const bool selected = row.IsSelected && FParams.MenuShowSelectedState;
        if (selected)
            p.fillRect(r, FItemDownFill);
        else if (i == FHoverRow)
            p.fillRect(r, FItemOverFill);
        // The bar in the border colour marks the hovered row, and under keyboard choosing also the
        // keys' row, since SelectRow copies it into FHoverRow.
        if (i == FHoverRow) {
            p.fillRect(QRect(r.left(), r.top(), 3, r.height()), FBorderFill);
        }

        if (RowChecked(i)) {
            const QPointF c(r.left() + kCheckColumn / 2.0 + 1, r.center().y() + 0.5);
            QPainterPath mark;
            mark.moveTo(c + QPointF(-5, 0));
            mark.lineTo(c + QPointF(-1.5, 3.5));
            mark.lineTo(c + QPointF(5, -4));
            p.setPen(QPen(FItemCheckFill, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(mark);
        }
        if (row.IsExtender) {
            const QPointF c(r.right() - kExtenderColumn / 2.0, r.center().y() + 0.5);
            QPainterPath chevron;
            chevron.moveTo(c + QPointF(-2.5, -5));
            chevron.lineTo(c + QPointF(2.5, 0));
            chevron.lineTo(c + QPointF(-2.5, 5));
            p.setPen(QPen(
                i == FHoverRow ? FItemFontFill : FItemExtenderFill, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(chevron);
        }
        // The text lies between the check column and the extender column and is elided on the
        // right to fit.
        const QRect textRect = r.adjusted(kCheckColumn + 2, 0, -kExtenderColumn, 0);
        p.setPen(FItemFontFill);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            p.fontMetrics().elidedText(row.Text, Qt::ElideRight, textRect.width()));
    }
}

void TuiMenuBox::mouseMoveEvent(QMouseEvent* e)
{
    FMenu.PointerMoved(e->globalPosition().toPoint());
}

void TuiMenuBox::mousePressEvent(QMouseEvent* e)
{
    // Not the base class: its pop-up handling would close only this level.
    e->accept();
    // ShowLevel clears this attribute again on every showing, so it affects only the click that
    // closes this showing.
    if (FMenu.FTargetRect.contains(e->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay); // a click on the menu's own control only closes it
    FMenu.ButtonPressed(e->globalPosition().toPoint(), e->button());
}

void TuiMenuBox::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    FMenu.ButtonReleased(e->globalPosition().toPoint(), e->button());
}

void TuiMenuBox::wheelEvent(QWheelEvent* e)
{
    e->accept();
    FMenu.WheelTurned(e->globalPosition().toPoint(), e->angleDelta().y() > 0 ? -1 : 1);
}

void TuiMenuBox::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    FMenu.KeyPressed(e);
}

void TuiMenuBox::closeEvent(QCloseEvent* e)
{
    e->accept();
    // FHiding is set while the menu hides its own levels; any other close of a box closes the
    // whole menu, so no level stays open alone.
    if (!FMenu.FHiding)
        FMenu.BoxClosedByToolkit();
}

// ---- FunctionMenu -----------------------------------------------------------------------------

FunctionMenu::FunctionMenu(QObject* parent)
    : QObject(parent)
{
}

// The pending close handler is dropped without being called.
FunctionMenu::~FunctionMenu()
{
    FClosed = nullptr;
    HideAll();
    // A click handler may delete the menu while one of its pop-ups is still in its event handler.
    for (auto& box : FBoxes)
        box.release()->deleteLater();
}

QFont FunctionMenu::RowFont() const
{
    if (FMenu.UseCustomMenuParams)
        return FItemFont;
    // The window's font and size, so that a menu without its own parameters looks like the rest.
    QFont font = QApplication::font();
    // The named family comes first, and QFont falls back to the application font's families where
    // it is not installed.
    QStringList families { QStringLiteral("楷体_GB2312") };
    families << font.families();
    font.setFamilies(families);
    font.setBold(true);
    return font;
}

TuiMenuBox* FunctionMenu::OpenLevel(int depth) const
{
    return depth >= 0 && depth < int(FOpen.size()) ? FOpen[std::size_t(depth)].Box : nullptr;
}

void FunctionMenu::ShowMainMenu(std::int64_t selectedMenuID, QWidget* target, MenuPlacement placement)
{
    Show(selectedMenuID, target, placement);
}

void FunctionMenu::ShowMainMenu(QWidget* target, MenuPlacement placement)
{
    Show(std::nullopt, target, placement);
}

// An ID that is missing, zero, negative or beyond the 32-bit range leaves every level without a
// current row. Otherwise the loop climbs from the item through each collection's ParentItem and
// makes each ancestor the current row of its own collection.
void FunctionMenu::MarkChoice(std::optional<std::int64_t> selectedMenuID)
{
    // One menu serves several controls: what was chosen or shown last belongs to another one.
    resetOtherLevels(FMenu.Items(), nullptr);
    FShowsChoice = selectedMenuID.has_value();
    if (!selectedMenuID || *selectedMenuID <= 0 || *selectedMenuID > std::numeric_limits<std::uint32_t>::max())
        return;
    for (TuiMenuItemEx* item = FMenu.FindItem(std::uint32_t(*selectedMenuID)); item != nullptr;
         item = item->Collection().ParentItem())
        item->Collection().ItemIndex = item->Collection().IndexOfID(item->ItemID);
}

// A showing that is still open is closed first, which reports a dismissal to its handler before
// any new handler is stored.
void FunctionMenu::Show(std::optional<std::int64_t> selectedMenuID, QWidget* target, MenuPlacement placement)
{
    if (IsShown())
        CloseMenu();
    if (target == nullptr)
        return;
    MarkChoice(selectedMenuID);
    const auto* button = qobject_cast<const CaptionButton*>(target);
    // Only a CaptionButton clicked by a key turns on keyboard choosing; any other target leaves
    // the mouse to choose.
    FKeysChoose = button != nullptr && button->ClickedByKey();
    // The control's rectangle in screen coordinates, used for placement and to recognise a click
    // on the control itself.
    FTargetRect = QRect(target->mapToGlobal(QPoint(0, 0)), target->size());
    FKeyDepth = 0;
    FPressedLevel = nullptr;
    FPressedRow = -1;
    ShowLevel(0, FMenu.Items(), FTargetRect, placement);
}

// If nothing could be shown, as with a null target, the handler is called at once with no choice
// instead of being stored.
void FunctionMenu::Popup(QWidget* target, std::optional<std::int64_t> selectedMenuID, ClosedHandler closed)
{
    Show(selectedMenuID, target, MenuPlacement::RightCenter);
    if (IsShown())
        FClosed = std::move(closed);
    else if (closed)
        closed(std::nullopt);
}

void FunctionMenu::ShowLevel(int depth, TuiMenuItemsEx& items, const QRect& target, MenuPlacement placement)
{
    // Boxes are created on first use of a depth and kept, so each depth reuses the same widget.
    while (int(FBoxes.size()) <= depth)
        FBoxes.push_back(std::make_unique<TuiMenuBox>(*this));
    TuiMenuBox& box = *FBoxes[std::size_t(depth)];

    const TMenuParams* params = MenuLevelParams(items);
    box.FParams = params ? *params : TMenuParams {};
    box.FMargins = params ? params->BGMargins : TMenuMargins {};
    box.FRowHeight = MenuRowHeight(items);
    box.FRows.resize(std::size_t(items.Count()));
    box.FScroll = 0;
    box.FHoverRow = -1;

    const QFontMetrics metrics(RowFont());
    int widest = 0;
    for (int i = 0; i < items.Count(); ++i) {
        const TuiMenuItemEx& item = *items.Items(i);
        TuiMenuBoxItem& row = box.FRows[std::size_t(i)];
        row.Text = Tr(item.Caption);
        row.ItemID = item.ItemID;
        row.IsExtender = item.HasSubItems();
        row.IsChecked = item.Checked;
        // Selection is rebuilt by SelectRow below from the level's ItemIndex; a level with
        // ItemIndex -1 shows no selected row.
        row.IsSelected = false;
        // Every caption is measured: the one with most characters is not always the widest.
        widest = std::max(widest, metrics.horizontalAdvance(row.Text));
    }

    const QRect screen = screenFor(target);
    const QSize size(
        MenuLevelWidth(items, widest), MenuLevelHeight(items, box.FRowHeight * items.Count(), screen.height()));
    box.resize(size);

    // Cuts the open list to this depth and appends this level, so FOpen[depth] is always this box.
    FOpen.resize(std::size_t(depth));
    FOpen.push_back({ &items, &box });
    SelectRow(depth, items.ItemIndex);

    box.move(PlaceMenuPopup(target, size, screen, placement));
    box.setAttribute(Qt::WA_NoMouseReplay, false);
    box.show();
    box.raise();
}

void FunctionMenu::CloseLevelsBelow(int depth)
{
    FHiding = true;
    // Hides deeper levels from the bottom up and pulls the keys back to `depth` if they were below
    // it.
    while (int(FOpen.size()) > depth + 1) {
        FOpen.back().Box->hide();
        FOpen.pop_back();
    }
    FHiding = false;
    FKeyDepth = std::min(FKeyDepth, depth);
}

// Out-of-range rows, including -1, are ignored.
void FunctionMenu::SelectRow(int depth, int row)
{
    const Level& level = FOpen[std::size_t(depth)];
    TuiMenuBox& box = *level.Box;
    if (row < 0 || row >= int(box.FRows.size()))
        return;
    for (TuiMenuBoxItem& r : box.FRows)
        r.IsSelected = false;
    box.ScrollTo(row);
    // A row with sub-items becomes current but is never drawn as selected or checked; only leaf
    // rows are.
    box.FRows[std::size_t(row)].IsSelected = !box.FRows[std::size_t(row)].IsExtender;
    // Writing ItemIndex back into the items lets the next showing reopen at this row.
    level.Items->ItemIndex = row;
    if (FKeysChoose)
        box.FHoverRow = row; // the keyboard's place, rows with sub-items included
    box.update();
}

// Opens the sub-level beside the row's rectangle in screen coordinates, gives it the keys, and
// makes its current row, or its first row, selected.
void FunctionMenu::OpenSubLevel(int depth, int row)
{
    TuiMenuBox& box = *FOpen[std::size_t(depth)].Box;
    TuiMenuItemEx* item = FOpen[std::size_t(depth)].Items->Items(row);
    if (item == nullptr || !item->HasSubItems())
        return;
    CloseLevelsBelow(depth);
    const QRect rowRect(box.mapToGlobal(box.RowRect(row).topLeft()), box.RowRect(row).size());
    ShowLevel(depth + 1, item->SubItems(), rowRect, MenuPlacement::Right);
    FKeyDepth = depth + 1;
    if (item->SubItems().ItemIndex < 0)
        SelectRow(depth + 1, 0);
    else
        SelectRow(depth + 1, item->SubItems().ItemIndex);
}

// Returns true when the key was used; false lets KeyPressed treat it as navigation, so Right on a
// leaf moves down and Left on the root moves up.
bool FunctionMenu::ChooseByKey(int key, int depth)
{
    TuiMenuItemsEx* level = FOpen[std::size_t(depth)].Items;
    const int row = level->ItemIndex;
    const TuiMenuItemEx* item = row >= 0 ? level->Items(row) : nullptr;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter with no current row is swallowed without closing.
        if (item == nullptr)
            return true;
        if (item->HasSubItems())
            OpenSubLevel(depth, row);
        else
            Finish(level, row);
        return true;
    case Qt::Key_Right:
        if (item == nullptr || !item->HasSubItems())
            return false;
        OpenSubLevel(depth, row);
        return true;
    case Qt::Key_Left:
        if (depth == 0)
            return false;
        CloseLevelsBelow(depth - 1);
        FKeyDepth = depth - 1;
        return true;
    default:
        return false;
    }
}

// Searches the deepest level first, because a shifted sub-menu can overlap its parent and the
// point must go to the one on top.
std::pair<int, int> FunctionMenu::HitTest(const QPoint& global) const
{
    for (int d = int(FOpen.size()) - 1; d >= 0; --d) {
        const TuiMenuBox* box = FOpen[std::size_t(d)].Box;
        if (box->geometry().contains(global))
            return { d, box->RowAt(box->mapFromGlobal(global)) };
    }
    return { -1, -1 };
}

void FunctionMenu::PointerMoved(const QPoint& global)
{
    const auto [depth, row] = HitTest(global);
    if (depth < 0)
        return;
    TuiMenuBox& box = *FOpen[std::size_t(depth)].Box;
    // Nothing happens until the pointer reaches a different row; moving onto a gap (-1) only
    // clears the hover and leaves sub-levels open.
    if (row == box.FHoverRow)
        return;
    box.FHoverRow = row;
    box.update();
    if (row < 0)
        return;
    // Hovering any row closes deeper levels. A row with sub-items opens its level without moving
    // the keys; a leaf row takes the keys to this level.
    CloseLevelsBelow(depth);
    TuiMenuItemEx* item = FOpen[std::size_t(depth)].Items->Items(row);
    if (item != nullptr && item->HasSubItems()) {
        const QRect rowRect(box.mapToGlobal(box.RowRect(row).topLeft()), box.RowRect(row).size());
        ShowLevel(depth + 1, item->SubItems(), rowRect, MenuPlacement::Right);
    } else {
        FKeyDepth = depth;
    }
}

void FunctionMenu::ButtonPressed(const QPoint& global, Qt::MouseButton button)
{
    const auto [depth, row] = HitTest(global);
    if (depth < 0) {
        // The pop-ups receive presses outside themselves while open, so a hit on no level means a
        // click elsewhere.
        CloseMenu(); // a click outside the pop-ups
        return;
    }
    if (button != Qt::LeftButton || row < 0)
        return;
    FPressedLevel = FOpen[std::size_t(depth)].Items;
    FPressedRow = row;
    SelectRow(depth, row);
}

// A release chooses only the row that was pressed. Example: press row 2, drag to row 4, release:
// the menu closes with no item event. A release on no row leaves the menu open.
void FunctionMenu::ButtonReleased(const QPoint& global, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    const auto [depth, row] = HitTest(global);
    if (depth < 0 || row < 0)
        return;
    TuiMenuItemsEx* level = FOpen[std::size_t(depth)].Items;
    const TuiMenuItemEx* item = level->Items(row);
    if (item == nullptr || item->HasSubItems())
        return; // its sub-menu is open from hovering
    const bool sameRow = level == FPressedLevel && row == FPressedRow;
    Finish(level, sameRow ? row : -1);
}

void FunctionMenu::KeyPressed(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        CloseMenu();
        return;
    }
    if (FOpen.empty())
        return;
    // Clamped because the key level can point past the open levels once they have been closed.
    const int depth = std::clamp(FKeyDepth, 0, int(FOpen.size()) - 1);
    const TuiMenuBox& box = *FOpen[std::size_t(depth)].Box;
    const int count = int(box.FRows.size());
    if (count == 0)
        return;
    if (FKeysChoose && ChooseByKey(event->key(), depth))
        return;
    const int current = FOpen[std::size_t(depth)].Items->ItemIndex;
    int next = -1;
    switch (event->key()) {
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        // From no current row (-1), Up and Down both land on row 0; the ends stop at the first and
        // last rows.
        next = std::max(current - 1, 0);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        next = std::min(current + 1, count - 1);
        break;
    default: {
        const QString text = event->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return;
        // Jumps to the first row whose text starts with the typed character, ignoring case; with
        // no match, next stays -1 and SelectRow ignores it.
        for (int i = 0; i < count && next < 0; ++i)
            if (box.FRows[std::size_t(i)].Text.startsWith(text.at(0), Qt::CaseInsensitive))
                next = i;
    }
    }
    SelectRow(depth, next);
}

void FunctionMenu::WheelTurned(const QPoint& global, int rows)
{
    const auto [depth, row] = HitTest(global);
    Q_UNUSED(row);
    if (depth < 0)
        return;
    TuiMenuBox& box = *FOpen[std::size_t(depth)].Box;
    const int content = box.FRowHeight * int(box.FRows.size());
    // The same view as in ScrollTo: the margins and the 5 padding pixels are taken off.
    const int view = box.height() - box.FMargins.Top - box.FMargins.Bottom - 5;
    // Scrolls one row per wheel event. Example: 10 rows of 40, box height 250, margins 4 and 4:
    // view 237, so FScroll stays between 0 and 163.
    box.FScroll = std::clamp(box.FScroll + rows * box.FRowHeight, 0, std::max(0, content - view));
    box.update();
}

void FunctionMenu::BoxClosedByToolkit()
{
    CloseMenu();
}

void FunctionMenu::HideAll()
{
    FHiding = true;
    while (!FOpen.empty()) {
        FOpen.back().Box->hide();
        FOpen.pop_back();
    }
    FHiding = false;
    FPressedLevel = nullptr;
    FPressedRow = -1;
}

// Does nothing when closed, so no Closed signal or handler call comes from an already closed menu.
void FunctionMenu::CloseMenu()
{
    if (!IsShown())
        return;
    Finish(nullptr, -1);
}

void FunctionMenu::Finish(TuiMenuItemsEx* chosenLevel, int chosenRow)
{
    // With a chosen level, every other level loses its current row, so only the path to the chosen
    // level keeps its rows; a dismissal keeps them all.
    HideAll();
    if (chosenLevel != nullptr)
        resetOtherLevels(FMenu.Items(), chosenLevel);

    // The handler is taken out before any signal, so a handler stored by a slot that reopens the
    // menu survives this call.
    ClosedHandler closed = std::move(FClosed);
    FClosed = nullptr;
    // Slots of Closed or the item's click may delete the menu; after that no member is touched,
    // but the local handler still runs.
    QPointer<FunctionMenu> alive(this);
    emit Closed();
    std::optional<std::uint32_t> chosen;
    if (alive && chosenLevel != nullptr && chosenRow >= 0) {
        if (TuiMenuItemEx* item = chosenLevel->Items(chosenRow)) {
            chosen = item->ItemID;
            FMenu.ItemClick(*item); // may rebuild the collection: the item is not used afterwards
            if (alive)
                emit ItemChosen(*chosen);
        }
    }
    if (closed)
        closed(chosen);
}

// When the menu is closed, the item's click runs and ItemChosen is emitted without a Closed signal
// or a handler call; when it is open, it closes as a click on the row would.
bool FunctionMenu::ChooseItem(std::uint32_t itemID)
{
    TuiMenuItemEx* item = FMenu.FindItem(itemID);
    if (item == nullptr)
        return false;
    TuiMenuItemsEx& level = item->Collection();
    const int row = level.IndexOfID(itemID);
    level.ItemIndex = row;
    if (!IsShown()) {
        resetOtherLevels(FMenu.Items(), &level);
        QPointer<FunctionMenu> alive(this);
        FMenu.ItemClick(*item);
        if (alive)
            emit ItemChosen(itemID);
        return true;
    }
    Finish(&level, row);
    return true;
}

} // namespace bv::gui
