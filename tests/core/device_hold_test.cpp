// Holding the mouse: answers that belong to someone else, programs that read at once, a mouse kept
// busy by another program, and a mouse that stops answering in the middle of a sequence.
#include "device/Function_Solmarchs.h"
#include "device/apply_sequence.h"
#include "device/device_selection.h"
#include "device/virtual_mouse.h"
#include "settings/DMUnit.h"

#include "device_fakes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace bv;
using namespace std::chrono_literals;

namespace {

/// Answers every fetch with a fixed report after the ID, and counts the transfers that reach it.
class ScriptedMouse : public VirtualMouse {
public:
    std::uint32_t getFeature(std::span<std::uint8_t> report) override
    {
        ++transfers;
        std::fill(report.begin() + 1, report.end(), 0);
        std::copy(answer.begin(), answer.end(), report.begin() + 1);
        return 0;
    }
    std::uint32_t setFeature(std::span<const std::uint8_t> report) override
    {
        ++transfers;
        if (slowFailure != 0ms) {
            std::this_thread::sleep_for(slowFailure);
            return kHidErrorIo;
        }
        return VirtualMouse::setFeature(report);
    }

    std::vector<std::uint8_t> answer;
    std::chrono::milliseconds slowFailure { 0 };
    std::atomic<int> transfers { 0 };
};

std::unique_ptr<TuiHIDData> hidFor(std::shared_ptr<VirtualHidDevice> mouse)
{
    MouseUsageAndPage = kMouseVendorCollection;
    return std::make_unique<TuiHIDData>(
        std::make_shared<VirtualHidBackend>(std::vector<std::shared_ptr<VirtualHidDevice>> { std::move(mouse) }));
}

/// Two mode profiles from the factory, as Apply reads them.
class FactoryProfiles : public ApplyProfiles {
public:
    FactoryProfiles()
    {
        std::vector<std::uint8_t> image(sizeof(TMOUSEPROFILEINFO), 0);
        uiProfileGame1RestoreToDefault(image);
        std::memcpy(static_cast<void*>(current_.get()), image.data(), image.size());
    }
    TMOUSEPROFILEINFO& CurrentProfile() override { return *current_; }
    void StoreBackCurrentProfile() override { }
    void ReadModeProfile(int, TMOUSEPROFILEINFO& out) override { out = *current_; }
    int ActiveMode() const override { return 0; }

private:
    std::unique_ptr<TMOUSEPROFILEINFO> current_ = std::make_unique<TMOUSEPROFILEINFO>();
};

} // namespace

TEST(DeviceHold, AnAnswerThatDoesNotEchoTheRequestIsNoData)
{
    // Reading 4 bytes at 0x0090: the request echoed is 3, 0x90, 0x00, 4, 0.
    const struct {
        const char* what;
        std::vector<std::uint8_t> header;
    } cases[] = {
        { "another address", { 3, 0x48, 0x00, 4, 0, 0xFA, 0xFA } },
        { "another length", { 3, 0x90, 0x00, 1, 0, 0xFA, 0xFA } },
        { "another command", { 2, 0x90, 0x00, 4, 0, 0xFA, 0xFA } },
        { "no request at all", { 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        auto mouse = std::make_shared<ScriptedMouse>();
        mouse->answer = c.header;
        mouse->answer.insert(mouse->answer.end(), { 9, 9, 9, 9 });
        auto hid = hidFor(mouse);
        std::uint8_t data[4] = { 1, 2, 3, 4 };
        EXPECT_EQ(ReadDeviceMemory(*hid, data, 4, 0x90), kHidErrorWrongAnswer) << c.what;
        EXPECT_EQ(data[0], 1) << c.what << ": the destination is left alone";
    }
    auto mouse = std::make_shared<ScriptedMouse>();
    mouse->answer = { 3, 0x90, 0x00, 4, 0, 0xFA, 0xFA, 5, 6, 7, 8 };
    auto hid = hidFor(mouse);
    std::uint8_t data[4] {};
    ASSERT_EQ(ReadDeviceMemory(*hid, data, 4, 0x90), 0u);
    EXPECT_EQ(data[3], 8);
}

TEST(DeviceHold, ProgramsReadingAtOnceEachGetTheirOwnAnswers)
{
    // Two programs on one mouse: each has its own state-file mouse and its own lock file handle,
    // as two processes would.
    test::TempDir dir;
    const auto state = dir.path() / "mouse.state";
    auto open = [&] {
        DeviceLink link = OpenDeviceLink({ true, state });
        MouseUsageAndPage = kMouseVendorCollection;
        return std::make_pair(link, std::make_unique<TuiHIDData>(link.backend));
    };
    auto [linkA, a] = open();
    auto [linkB, b] = open();
    const std::uint8_t atA[2] = { 0xAA, 0xA1 }, atB[2] = { 0xBB, 0xB1 };
    ASSERT_EQ(WriteDeviceMemory(*a, atA, 2, 0x100), 0u);
    ASSERT_EQ(WriteDeviceMemory(*a, atB, 2, 0x200), 0u);

    std::atomic<int> wrong { 0 }, failed { 0 };
    auto loop = [&](TuiHIDData& hid, std::uint16_t address, const std::uint8_t* expected) {
        for (int i = 0; i < 150; ++i) {
            std::uint8_t got[2] {};
            if (ReadDeviceMemory(hid, got, 2, address) != 0)
                ++failed;
            else if (got[0] != expected[0] || got[1] != expected[1])
                ++wrong;
        }
    };
    std::thread first(loop, std::ref(*a), 0x100, atA);
    std::thread second(loop, std::ref(*b), 0x200, atB);
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(failed, 0);
}

TEST(DeviceHold, AMouseKeptBusyByAnotherProgramGetsNothingSentAndSaysSo)
{
    test::TempDir dir;
    const auto state = dir.path() / "mouse.state";
    DeviceLink link = OpenDeviceLink({ true, state });
    auto hid = std::make_unique<TuiHIDData>(link.backend);
    MouseUsageAndPage = kMouseVendorCollection;
    hid->SetDeviceWait(50ms);
    const auto locks = link.backend->sharedLocks();
    ASSERT_EQ(locks.size(), 1u);
    platform::FileLock other(locks.front().path);
    ASSERT_TRUE(other.locked());

    FactoryProfiles profiles;
    const ApplyResult result = ApplyDeviceSequence(*hid, profiles, 0, {});
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(result.FirstError, kHidErrorBusy);
    ASSERT_EQ(result.FailedSteps.size(), 1u);
    std::uint8_t byte = 0;
    EXPECT_EQ(ReadDeviceByte(*hid, byte, kAddrSetSelector), kHidErrorBusy);
    EXPECT_EQ(link.virtualMouse->transferCount(), 0u) << "nothing reached the mouse";
    EXPECT_NE(link.backend->describeError(kHidErrorBusy).find("another program"), std::string::npos);
}

TEST(DeviceHold, ASequenceEndsAtTheFirstTransferTheMouseDoesNotAnswer)
{
    auto mouse = std::make_shared<VirtualMouse>();
    VirtualMouseFaults faults;
    faults.freezeAfter = 3; // the opening bracket and the selector read go through; the CPI block's does not
    faults.freezeMs = 20;
    mouse->setFaults(faults);
    auto hid = hidFor(mouse);

    FactoryProfiles profiles;
    const ApplyResult frozen = ApplyDeviceSequence(*hid, profiles, 0, {});
    EXPECT_FALSE(frozen.Written);
    EXPECT_EQ(frozen.FirstError, kHidErrorTimeout);
    ASSERT_FALSE(frozen.FailedSteps.empty());
    EXPECT_EQ(frozen.FailedSteps.front(), "Mode 1 button block") << "the first step after the unanswered read";
    EXPECT_EQ(mouse->transferCount(), 4u) << "nothing is sent after the unanswered transfer";

    // The next sequence tries again, and a mouse that answers again takes it all.
    mouse->setFaults({});
    const ApplyResult again = ApplyDeviceSequence(*hid, profiles, 0, {});
    EXPECT_TRUE(again.Written);
}

TEST(DeviceHold, AFailureThatTookTooLongCountsAsNoAnswer)
{
    // uhid, for one, fails an unanswered transfer with EIO after its own time-out.
    auto mouse = std::make_shared<ScriptedMouse>();
    mouse->slowFailure = 30ms;
    auto hid = hidFor(mouse);
    hid->SetSilenceThreshold(10ms);
    TLightBlock light {};
    EXPECT_EQ(LightPreviewSequence(*hid, light, 0, 0), kHidErrorIo);
    EXPECT_EQ(mouse->transfers, 1);

    // Alone, each transfer is tried: the silence ends with the sequence.
    mouse->slowFailure = 0ms;
    EXPECT_EQ(LightPreviewSequence(*hid, light, 0, 0), 0u);
}

#ifndef _WIN32
TEST(DeviceHold, OnLinuxTheMouseNodeItselfIsLockedSoEveryUserWaits)
{
    // A lock of the user's own would let another user's program (root's, say) in between.
    test::TempDir dir;
    test::FakeHidrawTree fake(dir.path());
    fake.addNode(0, std::make_shared<test::PlainHidDevice>(test::keyboardDescriptor(), HidAttributes { 1, 2, 0 }));
    fake.addNode(4, std::make_shared<VirtualMouse>());
    std::shared_ptr<HidBackend> backend = platform::openHidrawBackend(fake.options());
    const auto locks = backend->sharedLocks();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].path, fake.devRoot() / "hidraw4");
    EXPECT_TRUE(locks[0].deviceNode);

    MouseUsageAndPage = kMouseVendorCollection;
    TuiHIDData hid(backend);
    hid.SetDeviceWait(50ms);
    std::uint8_t byte = 0;
    {
        platform::FileLock otherUser(locks[0].path, 0ms, platform::FileLock::Open::ExistingReadOnly);
        ASSERT_TRUE(otherUser.locked());
        EXPECT_EQ(ReadDeviceByte(hid, byte, kAddrSetSelector), kHidErrorBusy);
    }
    EXPECT_EQ(ReadDeviceByte(hid, byte, kAddrSetSelector), 0u);
}
#endif
