#pragma once
// What an open function menu shows checked, at every depth.

#include "toolkit/function_menu.h"

#include <QtTest>

#include <cstdint>
#include <vector>

namespace bv::gui::test {

/// Rests the pointer on a row of an open level, as a user does to open its sub-menu.
inline void HoverMenuRow(TuiMenuBox* box, int row)
{
    // The toolkit drops a move to where the pointer already is.
    const QPoint at = box->RowRect(row).center();
    QTest::mouseMove(box->windowHandle(), at - QPoint(3, 0));
    QTest::mouseMove(box->windowHandle(), at);
}

/// The IDs of the rows drawn checked in level `depth` of the open menu and in every sub-menu
/// below it, each opened by hovering its row.
inline std::vector<std::uint32_t> CheckedMenuItems(const FunctionMenu& menu, int depth = 0)
{
    std::vector<std::uint32_t> ids;
    TuiMenuBox* box = menu.OpenLevel(depth);
    if (!box)
        return ids;
    const int rows = int(box->Rows().size());
    for (int row = 0; row < rows; ++row)
        if (box->RowChecked(row))
            ids.push_back(box->Rows()[std::size_t(row)].ItemID);
    // From the bottom up: near the screen's edge a sub-menu opens over the rows below its own,
    // never over those above.
    for (int row = rows - 1; row >= 0; --row) {
        if (!box->Rows()[std::size_t(row)].IsExtender)
            continue;
        HoverMenuRow(box, row);
        if (menu.OpenLevelCount() != depth + 2)
            QTest::qFail("A sub-menu did not open on its row", __FILE__, __LINE__);
        for (std::uint32_t id : CheckedMenuItems(menu, depth + 1))
            ids.push_back(id);
    }
    return ids;
}

} // namespace bv::gui::test
