/*
 * Finds the mouse's HID interfaces through a HidBackend and exchanges reports with them, searching
 * afresh for every request. search enumerates the interfaces, filters them by the hardware-ID
 * list, opens each one, reads its attributes and capabilities, and hands it to a callback before
 * the next is opened. Feature transfers run under a DeviceHold: a counted, re-entrant hold
 * serialises threads, file locks serialise other programs, and a device that stopped answering is
 * remembered for the rest of the hold. Reading starts one thread per matching interface. A
 * generation counter tells those threads to stop, and their reports become events.
 */
#include "device/uiHIDData.h"

#include "platform/hid_devices.h"
#include "platform/ini_file.h"
#include "util/ascii.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace bv {

namespace {

// The loop also stops at the first gap: when id2 is empty, id3 is never read.
constexpr int kMaxHidDeviceListEntries = 101;
// Most usages that one report is asked for when the parsed-data event is computed.
constexpr std::size_t kMaxUsagesPerReport = 100;
// How long one reader poll waits for an input report before it looks at the stop signal again.
constexpr int kReaderPollMs = 1;

// Both usage and page must be equal, so the same usage on another page does not match.
bool matches(const HidCaps& caps, USAGE_AND_PAGE up)
{
    return caps.Usage == up.Usage && caps.UsagePage == up.UsagePage;
}

} // namespace

// Holds what one reader thread uses: its own read handle, its input length, and the generation it
// started under. A unique_ptr owns it, so the address the thread captured stays fixed while
// FReaders grows.
struct TuiHIDData::Reader {
    std::string deviceId;
    std::string path;
    std::unique_ptr<HidDevice> device;
    std::size_t inputLength = 0;
    std::uint64_t generation = 0;
    std::thread thread;
};

TuiHIDData::TuiHIDData(std::shared_ptr<HidBackend> backend, std::vector<std::string> hidDeviceList)
    : FBackend(std::move(backend))
    , FHidDeviceList(std::move(hidDeviceList))
{
    FDebugOutput = [](const std::string& text) { platform::hidDebugString(text); };
}

// HidStopRead has already joined every other reader. The swap takes the remaining ones out under
// the lock, and they are joined outside it, so a reader still ending is never kept waiting on
// FReadersMutex.
TuiHIDData::~TuiHIDData()
{
    HidStopRead();
    // A reader that called HidStopRead from its own event is still listed; it has ended by now or
    // ends at its next poll.
    std::vector<std::unique_ptr<Reader>> rest;
    {
        std::lock_guard lock(FReadersMutex);
        rest.swap(FReaders);
    }
    for (auto& r : rest)
        if (r->thread.joinable())
            r->thread.join();
}

std::vector<std::string> TuiHIDData::ReadHidDeviceList(const platform::IniFile& ini)
{
    std::vector<std::string> list;
    for (int n = 1; n <= kMaxHidDeviceListEntries; ++n) {
        const auto value = ini.value("IncludeHIDDeviceList", "id" + std::to_string(n));
        if (!value || value->empty())
            break;
        list.push_back(*value);
    }
    return list;
}

std::vector<std::string> TuiHIDData::LoadHidDeviceList(const std::filesystem::path& programFolder)
{
    return ReadHidDeviceList(platform::IniFile::load(programFolder / "config.ini"));
}

// IDs are compared whole, ignoring only ASCII case. One equal pair, across every wanted ID and
// every ID of the interface, is enough to accept.
bool TuiHIDData::IsAcceptedHardwareId(const std::vector<std::string>& hardwareIds) const
{
    if (FHidDeviceList.empty())
        return true;
    for (const auto& wanted : FHidDeviceList)
        for (const auto& id : hardwareIds)
            if (util::SameIgnoringAsciiCase(wanted, id))
                return true;
    return false;
}

// A failed enumeration calls act for nothing, so each caller keeps its initial result. Interfaces
// whose attributes or capabilities cannot be read are skipped silently. act runs for every
// remaining interface, so the collection is checked inside act.
template <class Act> void TuiHIDData::search(Act&& act)
{
    const auto interfaces = FBackend->enumerate();
    if (!interfaces)
        return;
    for (const auto& itf : *interfaces) {
        if (!IsAcceptedHardwareId(itf.hardwareIds))
            continue;
        auto opened = FBackend->open(itf, HidOpenMode::Transfer);
        if (!opened.device)
            continue;
        HidAttributes attributes;
        if (!opened.device->attributes(attributes))
            continue;
        const auto caps = opened.device->capabilities();
        if (!caps)
            continue;
        act(itf, *opened.device, *caps);
        // The device closes here, before the next interface is opened.
    }
}

// search has already required that the interface opens and answers, so a mouse that is present but
// cannot be opened gives false.
bool TuiHIDData::IsDeviceExist(const THIDDataParam& ReportData)
{
    bool found = false;
    search([&](const HidInterface&, HidDevice&, const HidCaps& caps) {
        if (matches(caps, ReportData.UsageAndPage))
            found = true;
    });
    return found;
}

// Moving takes the hold level with it: other's FOwner becomes null, so its destructor releases
// nothing.
DeviceHold::DeviceHold(DeviceHold&& other) noexcept
    : FOwner(std::exchange(other.FOwner, nullptr))
    , FError(other.FError)
{
}

DeviceHold& DeviceHold::operator=(DeviceHold&& other) noexcept
{
    if (this != &other) {
        // A level this object already holds is released before it takes the other's, so assigning
        // over a held DeviceHold never leaves FHoldDepth too high.
        if (FOwner)
            FOwner->releaseHold();
        FOwner = std::exchange(other.FOwner, nullptr);
        FError = other.FError;
    }
    return *this;
}

DeviceHold::~DeviceHold()
{
    if (FOwner)
        FOwner->releaseHold();
}

DeviceHold TuiHIDData::HoldDevice(std::optional<std::chrono::milliseconds> wait)
{
    // A second hold on the same thread only deepens the count and takes no locks; the outermost
    // hold keeps the file locks. Another thread waits until the depth is 0. The deadline is fixed
    // once, so the thread wait and all file locks share one budget: with a 10000 ms wait and 4000
    // ms spent on the thread, the file locks share the 6000 ms that are left.
    DeviceHold hold;
    const auto deadline = std::chrono::steady_clock::now() + wait.value_or(FWait);
    const auto self = std::this_thread::get_id();
    {
        std::unique_lock lock(FHoldMutex);
        if (FHoldDepth > 0 && FHoldOwner == self) {
            ++FHoldDepth;
            hold.FOwner = this;
            return hold;
        }
        if (!FHoldFree.wait_until(lock, deadline, [this] { return FHoldDepth == 0; })) {
            hold.FError = kHidErrorBusy;
            return hold;
        }
        FHoldOwner = self;
        FHoldDepth = 1;
    }
    hold.FOwner = this;
    FSilentError = 0;
    // The other programs, in one order for all, so that two never wait for each other.
    for (const HidSharedLock& shared : FBackend->sharedLocks()) {
        // The remaining time is clamped at zero, so a spent budget passes 0 ms rather than a
        // negative duration.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
        // A device node must already exist and is opened read-only; any other lock file is created
        // if it is missing.
        auto lock = std::make_unique<platform::FileLock>(shared.path, left,
            shared.deviceNode ? platform::FileLock::Open::ExistingReadOnly : platform::FileLock::Open::CreateReadWrite);
        if (lock->timedOut()) {
            // `hold` lets go of what was taken as it goes.
            DeviceHold busy;
            busy.FError = kHidErrorBusy;
            return busy;
        }
        // A lock that cannot be had at all (a node this user may not open, a read-only folder)
        // must not keep the user from the mouse: what cannot be opened cannot be talked to either.
        if (lock->locked())
            FSharedLocks.push_back(std::move(lock));
    }
    return hold;
}

// Only the last release, the one that brings the depth to 0, clears the silence record, the file
// locks and the owner. The mutex is unlocked before notify_one, so the woken waiter can take it at
// once.
void TuiHIDData::releaseHold()
{
    std::unique_lock lock(FHoldMutex);
    if (--FHoldDepth > 0)
        return;
    FSilentError = 0;
    FSharedLocks.clear();
    FHoldOwner = {};
    lock.unlock();
    FHoldFree.notify_one();
}

template <class Transfer> std::uint32_t TuiHIDData::transfer(USAGE_AND_PAGE up, Transfer&& run)
{
    // The hold is either taken for this one transfer or nested inside a caller's sequence hold. A
    // busy hold's error is returned as it is.
    const DeviceHold hold = HoldDevice();
    if (!hold.held())
        return hold.error();
    // The mouse stopped answering earlier in this sequence: sending more only waits again. One that
    // has gone since says so.
    if (FSilentError != 0) {
        // THIDDataParam is about 64 KiB, so the probe is allocated on the heap; only its
        // UsageAndPage is read.
        auto probe = std::make_unique<THIDDataParam>();
        probe->UsageAndPage = up;
        return IsDeviceExist(*probe) ? FSilentError : kHidErrorNoDevice;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::uint32_t result = run();
    // A failure counts as silence when the backend calls it a timeout, or when it took at least
    // FSilence. With the 1000 ms default, an error after 5 s is recorded and a quick refusal is
    // not. Success never clears FSilentError; only releasing the outermost hold does.
    if (result != 0 && (IsHidTimeoutError(result) || std::chrono::steady_clock::now() - started >= FSilence))
        FSilentError = result;
    return result;
}

std::uint32_t TuiHIDData::noteTransfer(std::uint32_t result)
{
    // Every non-zero result counts, including invalid-request and busy results, so FailedTransfers
    // moves on any failed set or get.
    if (result != 0) {
        ++FFailedTransfers;
        FLastTransferError = result;
    }
    return result;
}

std::uint32_t TuiHIDData::HidFindAndSetFeatureReport(THIDDataParam& ReportData)
{
    // DATASIZE includes the report ID, so it must be at least 1 and at most the 65536 bytes of
    // ReportID plus DATAReally.
    const std::uint32_t size = ReportData.Data.DATASIZE;
    if (size == 0 || size > kHidMaxReportSize)
        return noteTransfer(kHidErrorInvalidRequest);
    return noteTransfer(transfer(ReportData.UsageAndPage, [&] {
        std::uint32_t result = kHidErrorNoDevice;
        search([&](const HidInterface&, HidDevice& device, const HidCaps& caps) {
            // An interface whose feature report is shorter than DATASIZE is skipped. When several
            // pass, each one gets the report, and result keeps the status of the last.
            if (!matches(caps, ReportData.UsageAndPage) || caps.FeatureReportByteLength < size)
                return;
            result = device.setFeature({ ReportData.Data.bytes(), size });
        });
        return result;
    }));
}

std::uint32_t TuiHIDData::HidFindAndGetFeatureReport(THIDDataParam& ReportData)
{
    const std::uint32_t size = ReportData.Data.DATASIZE;
    if (size == 0 || size > kHidMaxReportSize)
        return noteTransfer(kHidErrorInvalidRequest);
    return noteTransfer(transfer(ReportData.UsageAndPage, [&] {
        std::uint32_t result = kHidErrorNoDevice;
        std::vector<std::uint8_t> buffer;
        search([&](const HidInterface&, HidDevice& device, const HidCaps& caps) {
            if (!matches(caps, ReportData.UsageAndPage) || caps.FeatureReportByteLength < size)
                return;
            // A fresh buffer each time, so a device that answers short leaves zeros, not a previous report.
            buffer.assign(kHidMaxReportSize, 0);
            // The first byte carries the requested report ID. Only `size` bytes of the full-length
            // buffer are passed.
            buffer[0] = ReportData.Data.ReportID;
            result = device.getFeature({ buffer.data(), size });
            // Data is overwritten only on success, so a later failing interface leaves an earlier
            // answer in Data while result reports the failure.
            if (result == 0)
                std::memcpy(ReportData.Data.bytes(), buffer.data(), size);
        });
        return result;
    }));
}

std::uint32_t TuiHIDData::HidFindAndWriteDevice(THIDDataParam& ReportData)
{
    const std::uint32_t size = ReportData.Data.DATASIZE;
    // DATASIZE + 1 bytes must still lie inside ReportID and DATAReally.
    if (size >= kHidMaxReportSize)
        return 0;
    // Writes take no hold and are not counted in FailedTransfers.
    std::uint32_t written = 0;
    search([&](const HidInterface&, HidDevice& device, const HidCaps& caps) {
        if (!matches(caps, ReportData.UsageAndPage) || caps.OutputReportByteLength < size)
            return;
        if (device.writeOutput({ ReportData.Data.bytes(), size + 1 }) == 0)
            written = 1;
    });
    return written;
}

std::vector<std::string> TuiHIDData::RefusedHardwareIds(USAGE_AND_PAGE up)
{
    // DescribeInterfaces is used so that interfaces which fail to open still match through their
    // enumerated caps. One accepted match anywhere means the list is not the cause, and the result
    // is empty. Otherwise the IDs of the first refused match are returned.
    const auto reports = DescribeInterfaces();
    if (!reports)
        return {};
    std::vector<std::string> refused;
    for (const auto& r : *reports) {
        if (!r.caps || !matches(*r.caps, up))
            continue;
        if (r.accepted)
            return {};
        if (refused.empty())
            refused = r.itf.hardwareIds;
    }
    return refused;
}

std::optional<std::vector<HidInterfaceReport>> TuiHIDData::DescribeInterfaces()
{
    const auto interfaces = FBackend->enumerate();
    if (!interfaces)
        return std::nullopt;
    std::vector<HidInterfaceReport> reports;
    // Unlike search, this reports every interface, accepted or not, opened or not. Capabilities
    // read from the opened interface replace the enumerated ones only when they can be read. The
    // backend's own explanation is preferred over describeError.
    for (const auto& itf : *interfaces) {
        HidInterfaceReport r;
        r.itf = itf;
        r.caps = itf.knownCaps;
        r.accepted = IsAcceptedHardwareId(itf.hardwareIds);
        auto opened = FBackend->open(itf, HidOpenMode::Transfer);
        HidAttributes attributes;
        if (!opened.device) {
            r.openError = opened.error;
            r.error = !opened.why.empty() ? opened.why : FBackend->describeError(opened.error);
        } else if (!opened.device->attributes(attributes)) {
            r.error = "the device does not answer the request for its attributes";
        } else if (const auto caps = opened.device->capabilities()) {
            r.caps = caps;
        } else {
            r.error = "the device's capabilities cannot be read";
        }
        reports.push_back(std::move(r));
    }
    return reports;
}

void TuiHIDData::SetDebugOutput(std::function<void(const std::string&)> output)
{
    FDebugOutput = std::move(output);
}

void TuiHIDData::raise(const std::function<void()>& event)
{
    // With FastOnData the event runs on the reader thread without a lock. Otherwise FEventMutex
    // runs events from several readers one at a time.
    if (FastOnData) {
        event();
        return;
    }
    std::lock_guard lock(FEventMutex);
    event();
}

// Readers started after a stop carry the new generation, so they keep running.
bool TuiHIDData::stopRequested(std::uint64_t generation)
{
    std::lock_guard lock(FStopMutex);
    return FGeneration != generation;
}

void TuiHIDData::HidFindAndReadDevice(USAGE_AND_PAGE UsageAndPage)
{
    // The generation is taken before the search, so a HidStopRead that runs during the search also
    // stops the readers this search starts.
    std::uint64_t generation;
    {
        std::lock_guard lock(FStopMutex);
        generation = FGeneration;
    }
    search([&](const HidInterface& itf, HidDevice&, const HidCaps& caps) {
        if (!matches(caps, UsageAndPage))
            return;
        // The search's Transfer handle only identifies the interface. The reader gets its own Read
        // handle, which stays open after the search closes the other.
        auto opened = FBackend->open(itf, HidOpenMode::Read);
        if (!opened.device)
            return;
        const auto readCaps = opened.device->capabilities();
        // A collection without input reports has nothing to read.
        if (!readCaps || readCaps->InputReportByteLength == 0)
            return;
        auto reader = std::make_unique<Reader>();
        reader->deviceId = itf.hardwareIds.empty() ? std::string() : itf.hardwareIds.front();
        reader->path = itf.path;
        reader->device = std::move(opened.device);
        reader->inputLength = readCaps->InputReportByteLength;
        reader->generation = generation;
        Reader* raw = reader.get();
        // The thread starts under FReadersMutex, after the Reader is listed, so HidStopRead never
        // finds a listed reader whose thread is not yet assigned.
        std::lock_guard lock(FReadersMutex);
        FReaders.push_back(std::move(reader));
        raw->thread = std::thread([this, raw] { readLoop(*raw); });
    });
}

void TuiHIDData::HidStopRead()
{
    {
        std::lock_guard lock(FStopMutex);
        // Moving the generation and notifying first lets readers leave their poll or their failure
        // wait before they are joined.
        ++FGeneration;
    }
    FStopCondition.notify_all();

    std::vector<std::unique_ptr<Reader>> stopping;
    {
        std::lock_guard lock(FReadersMutex);
        // A reader that asks to stop from its own event cannot wait for itself; it stays listed.
        auto self = std::stable_partition(FReaders.begin(), FReaders.end(),
            [](const std::unique_ptr<Reader>& r) { return r->thread.get_id() == std::this_thread::get_id(); });
        // stable_partition moved the calling thread's own reader to the front, so everything from
        // `self` onward is another reader, to be joined outside the lock.
        std::move(self, FReaders.end(), std::back_inserter(stopping));
        FReaders.erase(self, FReaders.end());
    }
    for (auto& r : stopping)
        if (r->thread.joinable())
            r->thread.join();
}

void TuiHIDData::readLoop(Reader& reader)
{
    // The buffer is zeroed before each poll so a short report leaves zeros, not the previous
    // report. Stop is checked again after the poll, so a report read during HidStopRead is
    // dropped.
    std::vector<std::uint8_t> report(reader.inputLength);
    while (!stopRequested(reader.generation)) {
        std::fill(report.begin(), report.end(), 0);
        const HidReadResult r = reader.device->readInput(report, kReaderPollMs);
        if (stopRequested(reader.generation))
            break;
        if (r.status == HidReadResult::Status::Data) {
            if (r.length > 0)
                dispatchReport(reader, std::span<const std::uint8_t>(report).first(std::min(r.length, report.size())));
        } else if (r.status == HidReadResult::Status::Gone) {
            if (FDebugOutput)
                FDebugOutput("ERROR_DEVICE_NOT_CONNECTED++++++++++++++++");
            if (OnDeviceNotConnected) {
                const std::string id = reader.deviceId;
                const std::string path = reader.path;
                raise([this, id, path] {
                    if (OnDeviceNotConnected)
                        OnDeviceNotConnected(id, path);
                });
            }
            break;
        } else if (r.status == HidReadResult::Status::Failed) {
            // Other failures are retried, but not in a tight loop.
            std::unique_lock lock(FStopMutex);
            FStopCondition.wait_for(
                lock, std::chrono::milliseconds(kReaderPollMs), [&] { return FGeneration != reader.generation; });
        }
    }
    // The thread closes its own read handle before it ends.
    reader.device.reset();
}

void TuiHIDData::dispatchReport(Reader& reader, std::span<const std::uint8_t> report)
{
    if (OnData) {
        // OnData gets the report ID on its own, so Size is one less than the report length, capped
        // at 0xFFFF: a 9-byte report gives 8 data bytes. raise runs the event before returning, so
        // the reference captures do not outlive `report`.
        const std::uint16_t size = static_cast<std::uint16_t>(std::min<std::size_t>(report.size() - 1, 0xFFFF));
        raise([&] {
            if (OnData)
                OnData(reader.deviceId, reader.path, report[0], report.data() + 1, size);
        });
    }
    if (!OnParsedData)
        return;

    // buttonData packs one button change: a released usage goes in the low 16 bits, otherwise a
    // pressed usage goes in the high 16 bits, and a release wins when both happen. Previous {1}
    // and current {2} give 0x00000001; previous {} and current {2} give 0x00020000. No change
    // gives 0.
    std::uint32_t buttonData = 0;
    const std::size_t n = reader.device->maxInputUsageListLength();
    if (n != 0) {
        std::vector<std::uint16_t> current;
        for (const auto& u : reader.device->inputUsagesOn(report, kMaxUsagesPerReport))
            current.push_back(u.Usage);
        // At most the device's maxInputUsageListLength usages are kept.
        if (current.size() > n)
            current.resize(n);
        std::vector<std::uint16_t> released, pressed;
        {
            // FPreviousUsages is shared by every reader, so it is compared and replaced in one
            // step under FUsageMutex.
            std::lock_guard lock(FUsageMutex);
            for (auto u : FPreviousUsages)
                if (std::find(current.begin(), current.end(), u) == current.end())
                    released.push_back(u);
            for (auto u : current)
                if (std::find(FPreviousUsages.begin(), FPreviousUsages.end(), u) == FPreviousUsages.end())
                    pressed.push_back(u);
            FPreviousUsages = current;
        }
        if (!released.empty())
            buttonData = released.front();
        else if (!pressed.empty())
            buttonData = static_cast<std::uint32_t>(pressed.front()) << 16;
    }
    raise([&] {
        if (OnParsedData)
            OnParsedData(reader.deviceId, reader.path, report[0], buttonData);
    });
}

} // namespace bv
