/*
 * Wraps an HID backend so that feature reports are logged as hex text. TracingBackend forwards
 * every call to the backend it wraps and puts each device it opens inside a TracedDevice.
 * TracedDevice passes every call through and sends SET and GET lines to the sink, while output and
 * input reports go unlogged. HexString makes the text.
 */
#include "device/hid_trace.h"

namespace bv {

namespace {

class TracedDevice : public HidDevice {
public:
    TracedDevice(std::unique_ptr<HidDevice> inner, HidTraceSink sink)
        : inner_(std::move(inner))
        , sink_(std::move(sink))
    {
    }

    bool attributes(HidAttributes& out) override { return inner_->attributes(out); }
    std::optional<HidCaps> capabilities() override { return inner_->capabilities(); }
    std::uint32_t setFeature(std::span<const std::uint8_t> report) override
    {
        // A SET is logged before it is sent, so it appears even when the transfer then fails.
        sink_("SET " + HexString(report));
        return inner_->setFeature(report);
    }
    std::uint32_t getFeature(std::span<std::uint8_t> report) override
    {
        const std::uint32_t r = inner_->getFeature(report);
        // A GET is logged only on success, once the report buffer has been filled.
        if (r == 0)
            sink_("GET " + HexString(report));
        return r;
    }
    std::uint32_t writeOutput(std::span<const std::uint8_t> report) override { return inner_->writeOutput(report); }
    HidReadResult readInput(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        return inner_->readInput(buffer, timeoutMs);
    }
    std::size_t maxInputUsageListLength() override { return inner_->maxInputUsageListLength(); }
    std::vector<USAGE_AND_PAGE> inputUsagesOn(std::span<const std::uint8_t> report, std::size_t limit) override
    {
        return inner_->inputUsagesOn(report, limit);
    }

private:
    std::unique_ptr<HidDevice> inner_;
    HidTraceSink sink_;
};

class TracingBackend : public HidBackend {
public:
    TracingBackend(std::shared_ptr<HidBackend> inner, HidTraceSink sink)
        : inner_(std::move(inner))
        , sink_(std::move(sink))
    {
    }

    std::optional<std::vector<HidInterface>> enumerate() override { return inner_->enumerate(); }
    HidOpenResult open(const HidInterface& itf, HidOpenMode mode) override
    {
        HidOpenResult r = inner_->open(itf, mode);
        // A failed open is returned unchanged, without a wrapper.
        if (r.device)
            r.device = std::make_unique<TracedDevice>(std::move(r.device), sink_);
        return r;
    }
    std::string describeError(std::uint32_t code) const override { return inner_->describeError(code); }
    std::vector<HidSharedLock> sharedLocks() override { return inner_->sharedLocks(); }

private:
    std::shared_ptr<HidBackend> inner_;
    HidTraceSink sink_;
};

} // namespace

std::shared_ptr<HidBackend> TraceFeatureReports(std::shared_ptr<HidBackend> inner, HidTraceSink sink)
{
    return std::make_shared<TracingBackend>(std::move(inner), std::move(sink));
}

std::string HexString(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    // Two lowercase digits per byte, high nibble first, with no separators: bytes 0x0a and 0xff
    // give "0aff".
    for (const std::uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

} // namespace bv
