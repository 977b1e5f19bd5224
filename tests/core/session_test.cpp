// The session's whole operations against the virtual mouse: what each sends, what each reports
// when any one transfer fails, and the device queue that keeps them apart.
#include "device/Function_Solmarchs.h"
#include "device/apply_sequence.h"
#include "device/virtual_hid_backend.h"
#include "device/virtual_mouse.h"
#include "platform/registry.h"
#include "session/device_queue.h"
#include "session/profile_session.h"
#include "settings/DMUnit.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace bv;
using namespace bv::session;
using namespace std::chrono_literals;

namespace {

// Each rig has its own temporary home, an in-memory registry and one virtual mouse behind a
// virtual backend. Its session gets Sleep and TellMonitor hooks that only record their arguments.
// Tests then compare the exact pauses and monitor messages without waiting in real time.
struct SessionRig {
    test::TempDir home;
    std::unique_ptr<platform::Registry> registry = platform::openMemoryRegistry();
    std::shared_ptr<VirtualMouse> mouse = std::make_shared<VirtualMouse>();
    std::shared_ptr<VirtualHidBackend> backend
        = std::make_shared<VirtualHidBackend>(std::vector<std::shared_ptr<VirtualHidDevice>> { mouse });
    // The hooks lock this because the session may call them from its device thread while the test
    // thread later reads the vectors.
    std::mutex mutex;
    std::vector<int> pauses;
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    std::unique_ptr<ProfileSession> session;

    // Each call loads a new record set from the same registry and home. Reading it after an
    // operation shows what was stored, as opposed to dm(), which is the session's own copy.
    std::unique_ptr<TDM> Records()
    {
        DMEnvironment env { registry.get(), test::utf8(home / "Documents"), "", "0409" };
        auto dm = std::make_unique<TDM>(env);
        dm->DataModuleCreate();
        return dm;
    }

    SessionRig()
    {
        SessionLinks links;
        links.Backend = backend;
        // Replaces real waiting: each requested pause in milliseconds is appended to pauses and
        // returns at once.
        links.Sleep = [this](int ms) {
            std::lock_guard lock(mutex);
            pauses.push_back(ms);
        };
        links.TellMonitor = [this](std::int64_t w, std::int64_t l) {
            std::lock_guard lock(mutex);
            told.emplace_back(w, l);
        };
        session = std::make_unique<ProfileSession>(Records(), std::move(links));
    }
    // The session's records, which include edits not yet stored, unlike a fresh Records() load.
    const TDM& dm() const { return *session->Records(); }
};

using Operation = std::function<SessionOutcome(ProfileSession&)>;

struct NamedOperation {
    const char* name;
    Operation run;
};

// Each entry wraps one asynchronous session call in Wait, which hands it a completion callback and
// returns the SessionOutcome it receives. The tests loop over this table so every rule is checked
// for every operation that reaches the mouse.
const NamedOperation kDeviceOperations[] = {
    { "profile switch", [](ProfileSession& s) { return Wait([&](auto done) { s.SwitchProfile(2, done); }); } },
    { "mode switch", [](ProfileSession& s) { return Wait([&](auto done) { s.SwitchMode(1, done); }); } },
    { "apply", [](ProfileSession& s) { return Wait([&](auto done) {
                                           s.Apply({ true, false }, done);
                                       }); } },
    { "light preview", [](ProfileSession& s) { return Wait([&](auto done) { s.PreviewLight(done); }); } },
};

} // namespace

// Runs each operation once on a clean rig to count its transfers, then once more per transfer with
// only that transfer failing. For example, 3 clean transfers give faulted runs for k = 1, 2 and 3.
// No faulted run may be refused, and each must still store the records. A run either names a
// failed step, with a non-zero DeviceError and NoMouse false, or names none, and then the failure
// must show as a note or a Verify mismatch.
TEST(ProfileSession, EachOperationReportsTheFirstFailedTransferWhicheverItIs)
{
    for (const auto& op : kDeviceOperations) {
        SCOPED_TRACE(op.name);
        std::uint64_t transfers = 0;
        {
            // The counting rig lives in its own scope so that every faulted run below starts from
            // a fresh mouse and fresh records, not from what the clean run left.
            SessionRig rig;
            const SessionOutcome clean = op.run(*rig.session);
            EXPECT_TRUE(clean.Ok()) << clean.FailedStep;
            transfers = rig.mouse->transferCount();
        }
        // Guards the loop below: with zero transfers it would run no case and pass without
        // checking anything.
        ASSERT_GT(transfers, 0u);
        for (std::uint64_t k = 1; k <= transfers; ++k) {
            SCOPED_TRACE("failing transfer " + std::to_string(k));
            SessionRig rig;
            rig.mouse->setFaults({ k });
            const SessionOutcome outcome = op.run(*rig.session);
            EXPECT_FALSE(outcome.Refused());
            EXPECT_TRUE(outcome.Stored());
            // A failed read-back is no failed write: Apply with --verify says so in Verify.
            if (outcome.FailedStep.empty()) {
                // If Notes is empty, this assert guarantees Verify holds a value. The
                // short-circuit on the next line therefore only dereferences Verify when it
                // exists.
                ASSERT_TRUE(outcome.Verify.has_value() || !outcome.Notes.empty());
                EXPECT_TRUE(!outcome.Notes.empty() || !outcome.Verify->Matches());
                continue;
            }
            EXPECT_FALSE(outcome.DeviceTook());
            EXPECT_NE(outcome.DeviceError, 0u);
            EXPECT_FALSE(outcome.NoMouse) << "the mouse is still there";
        }
    }
}

// For every operation, an unplugged mouse gives NoMouse and not Ok, yet the records are still
// stored. The last part checks that a switch to index 3 shows in the session's copy and also in a
// freshly loaded record set.
TEST(ProfileSession, AnUnpluggedMouseIsNamedAsGoneAndTheRecordsStillChange)
{
    for (const auto& op : kDeviceOperations) {
        SCOPED_TRACE(op.name);
        SessionRig rig;
        rig.mouse->unplug();
        const SessionOutcome outcome = op.run(*rig.session);
        EXPECT_TRUE(outcome.NoMouse);
        EXPECT_FALSE(outcome.Ok());
        EXPECT_TRUE(outcome.Stored());
    }
    SessionRig rig;
    rig.mouse->unplug();
    (void)Wait([&](auto done) { rig.session->SwitchProfile(3, done); });
    EXPECT_EQ(rig.dm().ProfileIndex(), 3);
    EXPECT_EQ(rig.Records()->ProfileIndex(), 3) << "the switch is stored";
}

// Two identical rigs get the same edit. One applies it through the session; the other runs
// ApplyDeviceSequence directly over a fresh record set. The two mice must end in the same state
// after the same number of writes.
TEST(ProfileSession, ApplyWritesWhatTheSequenceOverTheRecordsWrites)
{
    // The same records through the old path (the records themselves) and through the session's copy.
    SessionRig viaSession;
    SessionRig direct;
    for (SessionRig* rig : { &viaSession, &direct })
        rig->session->EditCurrentProfile([](TMOUSECONFIGINFO& c) {
            c.LEDConfig.R = 7;
            c.ReportRate = 500;
        });
    const SessionOutcome outcome = Wait([&](auto done) { viaSession.session->Apply({}, done); });
    ASSERT_TRUE(outcome.Ok());

    TuiHIDData hid(direct.backend);
    auto records = direct.Records();
    // Copies the session's current profile, edit included, into the freshly loaded records so the
    // direct sequence starts from the same profile as the session.
    records->CurrentProfileInfo() = direct.dm().CurrentProfileInfo();
    DMApplyProfiles profiles(*records);
    ApplyHooks hooks;
    const ApplyResult result = ApplyDeviceSequence(hid, profiles, 0, hooks);
    ASSERT_TRUE(result.Written);
    EXPECT_EQ(viaSession.mouse->state(), direct.mouse->state());
    EXPECT_EQ(outcome.Writes.size(), result.Writes.size());
    // Pins the session's exact pauses in order. Adding, removing or reordering any wait in Apply
    // changes this list.
    EXPECT_EQ(viaSession.pauses, (std::vector<int> { 100, 0, 0, 0, 100, 0, 0, 0, 0, 0, 50 }));
    EXPECT_EQ(viaSession.told, (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 0 } }));
}

// The mouse is put at CPI level 2 by direct byte writes. A blocked job then holds the device queue
// while Apply is queued behind it and the current profile changes to index 3 with its own level
// set to 0. Once released, the level read at Apply must go to index 0, the profile current when
// Apply was called, and not to index 3.
TEST(ProfileSession, TheCPILevelReadAtApplyGoesToTheProfileCurrentAtApply)
{
    SessionRig rig;
    {
        // The mouse is at level 3 of its first set.
        TuiHIDData hid(rig.backend);
        ASSERT_EQ(WriteDeviceByte(hid, 0, kAddrSetSelector), 0u);
        ASSERT_EQ(WriteDeviceByte(hid, 2, kAddrCPIBlock + 1), 0u);
    }
    // Apply from profile 1; profile 4 becomes current before Apply reaches the mouse.
    std::promise<void> gate;
    // A shared_future is needed because the callback is stored in a std::function, which needs a
    // copyable capture; a plain std::future is move-only.
    auto opened = gate.get_future().share();
    // This job blocks the queue until gate.set_value(), so Apply cannot reach the mouse before the
    // switch and edit below have happened.
    rig.session->ReadCPILevel([opened](std::optional<int>) { opened.wait(); });
    std::optional<SessionOutcome> applied;
    rig.session->Apply({}, [&](SessionOutcome o) { applied = std::move(o); });
    rig.session->SwitchProfile(3, {});
    rig.session->EditCurrentProfile([](TMOUSECONFIGINFO& c) { c.CurrentCPIIndex = 0; });
    gate.set_value();
    rig.session->WaitIdle();

    ASSERT_TRUE(applied && applied->Ok());
    EXPECT_EQ(applied->CurrentCPIIndex, 2);
    TMOUSEPROFILEINFO stored {};
    ASSERT_TRUE(rig.dm().ReadProfileInfo(stored, 0));
    EXPECT_EQ(stored.ConfigInfo.CurrentCPIIndex, 2);
    EXPECT_EQ(rig.dm().CurrentProfileInfo().ConfigInfo.CurrentCPIIndex, 0) << "profile 4 keeps its own";
}

// Indices are zero-based and messages count from one: index 5 reads "profile 6" and mode index 2
// reads "mode 3". A refusal makes no transfer and leaves the current profile at 0. A failed file
// load leaves the first entry's file name as it was.
TEST(ProfileSession, RefusesWhatDoesNotExistWithoutTouchingRecordsOrMouse)
{
    SessionRig rig;
    const SessionOutcome profile = Wait([&](auto done) { rig.session->SwitchProfile(5, done); });
    const SessionOutcome mode = Wait([&](auto done) { rig.session->SwitchMode(2, done); });
    EXPECT_EQ(profile.Refusal.English(), "There is no profile 6.");
    EXPECT_EQ(mode.Refusal.English(), "There is no mode 3.");
    EXPECT_EQ(rig.mouse->transferCount(), 0u);
    EXPECT_EQ(rig.dm().ProfileIndex(), 0);

    const SessionOutcome load = rig.session->LoadProfileFile(test::utf8(rig.home / "missing.pfd"), true);
    EXPECT_TRUE(load.Refused());
    EXPECT_EQ(rig.dm().ProfileSettingGroup().ProfileSettingList[0].FileName[0], u'B') << "the home is unchanged";
}

// EditStoredProfile(0) stores at once, as the reload shows. Because index 0 is also the current
// profile, the later Apply, which stores the working copy, must not undo it. Index 5 is refused.
TEST(ProfileSession, AStoredEditOfTheCurrentProfileSurvivesTheNextApply)
{
    SessionRig rig;
    const SessionOutcome edited
        = rig.session->EditStoredProfile(0, [](TMOUSECONFIGINFO& c) { c.UseCPIOnScreenFlyShow = 1; });
    ASSERT_TRUE(edited.Ok());
    EXPECT_EQ(rig.Records()->CurrentProfileInfo().ConfigInfo.UseCPIOnScreenFlyShow, 1) << "stored at once";
    ASSERT_TRUE(Wait([&](auto done) { rig.session->Apply({}, done); }).Stored());
    EXPECT_EQ(rig.Records()->CurrentProfileInfo().ConfigInfo.UseCPIOnScreenFlyShow, 1)
        << "Apply stores the working copy, which has it too";
    EXPECT_TRUE(rig.session->EditStoredProfile(5, [](TMOUSECONFIGINFO&) {}).Refused());
}

// Posts 21 jobs: 20 numbered ones and a throwing job before number 5. running and most track how
// many numbered jobs run at once, so most == 1 means none overlapped. The order vector must match
// posting order. The throwing job must not stop the jobs after it.
TEST(DeviceQueue, RunsJobsOneAtATimeInOrderAndSurvivesAJobThatThrows)
{
    DeviceQueue queue;
    std::atomic<int> running { 0 };
    std::atomic<int> most { 0 };
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) {
        if (i == 5)
            queue.Post([] { throw std::runtime_error("a job that fails"); });
        queue.Post([&, i] {
            most = std::max(most.load(), ++running);
            std::this_thread::sleep_for(1ms);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    // With twenty 1 ms jobs just posted, work must still be pending right after the loop.
    EXPECT_TRUE(queue.Busy());
    queue.WaitIdle();
    EXPECT_FALSE(queue.Busy());
    EXPECT_EQ(most.load(), 1);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
}
