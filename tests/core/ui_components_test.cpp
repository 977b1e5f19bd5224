/*
 * Tests small handler and item containers. TuiCommandSetting broadcasts one set or get, with one
 * buffer and size, to each command's handler in list order, skips commands without a handler, and
 * copes with a handler deleting its own command during the broadcast. TuiCommands and TuiFunctions
 * give unnamed entries the smallest free number, comparing names without regard to case.
 * TuiFunctionItem keeps its own copy of a byte buffer and passes its ID and that copy to its
 * handler.
 */
#include "ui/uiCommandSetting.h"
#include "ui/uiFunctionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace bv;

// ---- command settings ---------------------------------------------------------------------------

TEST(TuiCommandSetting, RunsEveryHandlerInListOrder)
{
    TuiCommandSetting setting;
    std::vector<std::string> calls;
    // Only the address and size matter: each handler must receive this very pointer and sizeof
    // record.
    std::uint64_t record = 0x1122334455667788;
    for (const char* name : { "SetButton", "SetCPI", "SetMouseParam", "SetProfileBtn", "SetReport", "SetLED" }) {
        TuiCommand& command = setting.Commands().Add(name);
        // SetLED is added without a handler, so a broadcast makes five calls, not six, and still
        // succeeds.
        if (std::string(name) == "SetLED")
            continue; // the main window's one command without a handler
        command.OnExecute = [&calls, &record, name](TuiGetSet type, void* buffer, std::uint32_t size) {
            EXPECT_EQ(buffer, &record);
            EXPECT_EQ(size, sizeof record);
            calls.push_back(std::string(type == TuiGetSet::uiSet ? "set " : "get ") + name);
        };
    }

    EXPECT_TRUE(setting.SetData(&record, sizeof record));
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "set SetButton", "set SetCPI", "set SetMouseParam", "set SetProfileBtn", "set SetReport" }));
    calls.clear();
    EXPECT_TRUE(setting.GetData(&record, sizeof record));
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.front(), "get SetButton");

    // A broadcast over no commands, even with a null buffer and size 0, still returns true.
    TuiCommandSetting empty;
    EXPECT_TRUE(empty.SetData(nullptr, 0));
}

TEST(TuiCommandSetting, AHandlerMayRemoveItsOwnCommand)
{
    TuiCommandSetting setting;
    int later = 0;
    // The handler deletes index 0, which is its own command, and then goes on running.
    setting.Commands().Add("Once").OnExecute = [&setting](TuiGetSet, void*, std::uint32_t) {
        const std::string keep = "captured state that must survive the removal";
        setting.Commands().Delete(0);
        EXPECT_EQ(keep.size(), 44u);
    };
    setting.Commands().Add("Later").OnExecute = [&later](TuiGetSet, void*, std::uint32_t) { ++later; };
    // During this broadcast, Once removes itself and Later moves into index 0, which the broadcast
    // has already passed, so Later does not run. The second broadcast runs it, making later == 1.
    EXPECT_TRUE(setting.SetData(nullptr, 0));
    EXPECT_EQ(setting.Commands().Count(), 1);
    EXPECT_TRUE(setting.SetData(nullptr, 0));
    EXPECT_EQ(later, 1) << "the command that moved into the removed place runs from the next broadcast on";
}

// "command2" blocks Command2 because names compare without case, so unnamed adds take Command1,
// then Command3. The list is then command2, Command1, Command3, Custom, and IndexOf("COMMAND3") is
// 2. Deleting index 1 frees Command1 for the next add. Out-of-range deletes do nothing and
// out-of-range lookups return null, leaving four commands.
TEST(TuiCommands, UnnamedCommandsTakeTheSmallestFreeNumber)
{
    TuiCommands commands;
    EXPECT_EQ(commands.Add().Name(), "Command1");
    EXPECT_EQ(commands.Add().Name(), "Command2");

    TuiCommands withCase;
    withCase.Add("command2");
    EXPECT_EQ(withCase.Add().Name(), "Command1");
    EXPECT_EQ(withCase.Add().Name(), "Command3");
    EXPECT_EQ(withCase.Add("Custom").Name(), "Custom");
    EXPECT_EQ(withCase.IndexOf("COMMAND3"), 2);
    EXPECT_EQ(withCase.IndexOf("Command4"), -1);

    withCase.Delete(1); // Command1 is free again
    EXPECT_EQ(withCase.Add().Name(), "Command1");
    for (int bad : { -1, 5 }) {
        withCase.Delete(bad);
        EXPECT_EQ(withCase.Items(bad), nullptr);
    }
    EXPECT_EQ(withCase.Count(), 4);
}

// ---- function manager ---------------------------------------------------------------------------

TEST(TuiFunctions, UnnamedItemsAreNumberedAndTakeTheNumberAsID)
{
    // "ITEM1" takes number 1 regardless of case, so the first unnamed item is Item2 with ID 2.
    // Named items keep ID 0. IndexOf is case-insensitive: "item3" is found at index 3.
    TuiFunctionManager manager;
    TuiFunctions& items = manager.Items();
    items.Add("ITEM1");
    const TuiFunctionItem& second = items.Add();
    EXPECT_EQ(second.Name, "Item2");
    EXPECT_EQ(second.ItemID, 2u);
    const TuiFunctionItem& named = items.Add("Volume");
    EXPECT_EQ(named.ItemID, 0u);
    EXPECT_EQ(items.Add().Name, "Item3");
    EXPECT_EQ(items.Items(0)->ItemID, 0u) << "a named item keeps ID 0";
    EXPECT_EQ(items.IndexOf("item3"), 3);
    EXPECT_EQ(items.Items(4), nullptr);
    EXPECT_EQ(items.Items(-1), nullptr);
}

// SetBuffer copies the bytes; a size of 0, a null pointer or an empty input leaves the earlier
// copy. GetBuffer copies the smaller of the item's size and the destination's and returns that
// count. For example, 2 bytes into a 3-byte array return 2 and leave the third byte as it was.
TEST(TuiFunctionItem, KeepsItsOwnCopyOfTheBuffer)
{
    TuiFunctionItem item;
    EXPECT_EQ(item.GetBufferSize(), 0u);
    EXPECT_EQ(item.Buffer(), nullptr);

    std::uint8_t data[4] = { 1, 2, 3, 4 };
    item.SetBuffer(data, sizeof data);
    data[0] = 99;
    ASSERT_EQ(item.GetBufferSize(), 4u);
    EXPECT_EQ(item.Buffer()[0], 1) << "the item copied the bytes";

    // Size 0 or no data changes nothing.
    item.SetBuffer(data, 0);
    item.SetBuffer(nullptr, 8);
    item.SetBuffer({});
    EXPECT_EQ(item.GetBufferSize(), 4u);

    const std::uint8_t two[2] = { 7, 8 };
    item.SetBuffer(two);
    ASSERT_EQ(item.GetBufferSize(), 2u);

    std::uint8_t out[3] = { 0, 0, 0xEE };
    EXPECT_EQ(item.GetBuffer(out), 2u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 0xEE) << "nothing written past the item's bytes";
    std::uint8_t small[1] = { 0 };
    EXPECT_EQ(item.GetBuffer(small), 1u) << "never more than the caller's buffer holds";
    EXPECT_EQ(small[0], 7);
}

TEST(TuiFunctionItem, RunItPassesIDAndBuffer)
{
    TuiFunctionItem item;
    item.RunIt(); // no handler: nothing happens

    // ItemID is unsigned while the handler takes a signed 32-bit ID, so 0xFFFFFFFE arrives as -2.
    // The buffer passed is the item's own copy, not data.
    item.ItemID = 0xFFFFFFFE;
    const std::uint8_t data[3] = { 5, 6, 7 };
    item.SetBuffer(data);
    int calls = 0;
    item.OnExecute = [&](std::int32_t id, const void* buffer, std::uint32_t size) {
        ++calls;
        EXPECT_EQ(id, -2);
        EXPECT_EQ(buffer, item.Buffer());
        ASSERT_EQ(size, 3u);
        EXPECT_EQ(std::memcmp(buffer, data, 3), 0);
    };
    item.RunIt();
    EXPECT_EQ(calls, 1);

    // With Name empty, DisplayName gives the class name; once set, it gives Name.
    EXPECT_EQ(item.DisplayName(), "TuiFunctionItem");
    item.Name = "Mute";
    EXPECT_EQ(item.DisplayName(), "Mute");
}
