/*
 * Turns command packets into HID feature reports for the mouse and reads its answers back. frame
 * copies header bytes 0 to 6 and the data into the smallest report that fits. SendCommandReport
 * sends that report, and QueryCommandReport sends a bare request and then, under a device hold,
 * fetches the answer and checks its echo. Memory reads and writes build their header with
 * setMemoryHeader and go through these two; the byte and block helpers only wrap them. The
 * sequences at the end hold the mouse across several steps, keep sending after a failure, and
 * report the first failure.
 */
#include "device/Function_Solmarchs.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace bv {

namespace {

constexpr std::uint8_t kHeaderFill = 0xFA;

bool isMemoryCommand(std::uint8_t code)
{
    // Bit 7 is masked off, so 0x83 counts as a memory read (0x83 & 0x7F = 3).
    const std::uint8_t c = code & 0x7F;
    return c == kCmdMemoryWrite || c == kCmdMemoryRead;
}

std::uint16_t headerLength(const TCommandPacket& p)
{
    // Little-endian from header bytes 3 and 4: bytes 0x10, 0x02 give 0x0210 = 528.
    return static_cast<std::uint16_t>(p.Header[3] | p.Header[4] << 8);
}

void setMemoryHeader(TCommandPacket& p, std::uint8_t code, std::uint16_t address, std::uint16_t length)
{
    // Address goes in bytes 1 and 2 and length in bytes 3 and 4, both little-endian; bytes 5 to 7
    // are filled, though frame never sends byte 7.
    p.Header[0] = code;
    p.Header[1] = static_cast<std::uint8_t>(address);
    p.Header[2] = static_cast<std::uint8_t>(address >> 8);
    p.Header[3] = static_cast<std::uint8_t>(length);
    p.Header[4] = static_cast<std::uint8_t>(length >> 8);
    p.Header[5] = p.Header[6] = p.Header[7] = kHeaderFill;
}

// The request for a packet carrying `dataLength` bytes of its data area.
std::unique_ptr<THIDDataParam> frame(const TCommandPacket& p, std::uint16_t dataLength)
{
    auto request = std::make_unique<THIDDataParam>();
    request->UsageAndPage = MouseUsageAndPage;
    request->DeviceHandle = 0;
    // The 8 extra bytes are the report ID plus seven header bytes: 100 data bytes give 108, so ID
    // 4 and a 1024-byte report.
    const std::uint8_t id = ReportIdForLength(dataLength + 8u);
    const std::uint32_t size = ReportSizeForId(id);
    request->Data.ReportID = id;
    request->Data.DATASIZE = size;
    std::uint8_t* wire = request->Data.bytes();
    // Zeroing the whole report makes everything past the data zero on the wire.
    std::memset(wire, 0, size);
    wire[0] = id;
    std::memcpy(wire + 1, p.Header, 7); // header byte 7 never travels
    std::memcpy(wire + 8, p.Data, dataLength);
    return request;
}

std::uint32_t sendShort(TuiHIDData& hid, std::uint8_t code, std::initializer_list<std::uint8_t> params)
{
    // Only the code and up to seven parameters are set and no length, so these non-memory codes
    // are framed with no data into report 2.
    TCommandPacket p {};
    p.Header[0] = code;
    std::copy(params.begin(), params.end(), p.Header + 1);
    return SendCommandReport(hid, p);
}

} // namespace

std::uint8_t ReportIdForLength(std::uint32_t n)
{
    if (n <= 16)
        return 2;
    if (n <= 64)
        return 3;
    if (n <= 1024)
        return 4;
    if (n <= 2048)
        return 5;
    // Anything above 2048 gets ID 6, whose 4096 bytes no allowed length reaches.
    return 6;
}

std::uint32_t ReportSizeForId(std::uint8_t reportId)
{
    switch (reportId) {
    case 3:
        return 64;
    case 4:
        return 1024;
    case 5:
        return 2048;
    case 6:
        return 4096;
    default:
        // Also covers ID 2.
        return 16;
    }
}

std::uint32_t SendCommandReport(TuiHIDData& hid, const TCommandPacket& packet)
{
    // A non-memory command carries no data, whatever its header bytes 3 and 4 hold.
    const std::uint16_t length = isMemoryCommand(packet.Header[0]) ? headerLength(packet) : 0;
    if (length > kMaxWriteLength)
        return kHidErrorInvalidRequest;
    auto request = frame(packet, length);
    return hid.HidFindAndSetFeatureReport(*request);
}

std::uint32_t QueryCommandReport(TuiHIDData& hid, TCommandPacket& packet)
{
    // The header's length sizes the answer, not the request.
    const std::uint16_t length = headerLength(packet);
    if (length > kMaxReadLength)
        return kHidErrorInvalidRequest;
    // Between our request and our fetch nobody else may ask: the mouse answers the last request.
    const DeviceHold hold = hid.HoldDevice();
    if (!hold.held())
        return hold.error();
    // The request itself carries no data, so it always goes in report 2.
    auto request = frame(packet, 0);
    if (const std::uint32_t r = hid.HidFindAndSetFeatureReport(*request))
        return r;

    // The same request buffer is reused for the fetch, sized for the answer: a 32-byte CPI read
    // gives 40, so ID 3 and 64 bytes.
    const std::uint8_t id = ReportIdForLength(length + 8u);
    const std::uint32_t size = ReportSizeForId(id);
    std::memset(request->Data.bytes(), 0, size);
    request->Data.ReportID = id;
    request->Data.DATASIZE = size;
    if (const std::uint32_t r = hid.HidFindAndGetFeatureReport(*request))
        return r;

    const std::uint8_t* wire = request->Data.bytes();
    // The answer echoes the request's code, address and length; anything else answers someone
    // else's request (or none), and its bytes are not ours.
    if (!std::equal(packet.Header, packet.Header + 5, wire + 1))
        return kHidErrorWrongAnswer;
    std::memcpy(packet.Header, wire + 1, 7);
    packet.Header[7] = 0;
    // The whole report past its header is copied, not just `length` bytes. kMaxReadLength keeps
    // this inside Data: 2040 + 8 = 2048 selects ID 5, so at most 2040 bytes are copied.
    std::memcpy(packet.Data, wire + 8, size - 8);
    return 0;
}

std::uint32_t WriteDeviceMemory(TuiHIDData& hid, const void* Source, std::uint16_t Length, std::uint16_t Address)
{
    if (Length == 0)
        return 0;
    if (Length > kMaxWriteLength)
        return kHidErrorInvalidRequest;
    // make_unique value-initializes the packet, so the data bytes past Length are zero.
    auto packet = std::make_unique<TCommandPacket>();
    setMemoryHeader(*packet, kCmdMemoryWrite, Address, Length);
    std::memcpy(packet->Data, Source, Length);
    return SendCommandReport(hid, *packet);
}

std::uint32_t ReadDeviceMemory(TuiHIDData& hid, void* Destination, std::uint16_t Length, std::uint16_t Address)
{
    if (Length > kMaxReadLength)
        return kHidErrorInvalidRequest;
    auto packet = std::make_unique<TCommandPacket>();
    setMemoryHeader(*packet, kCmdMemoryRead, Address, Length);
    if (const std::uint32_t r = QueryCommandReport(hid, *packet))
        return r;
    // Only Length bytes reach Destination. Every failure returns earlier, so Destination is left
    // untouched.
    std::memcpy(Destination, packet->Data, Length);
    return 0;
}

std::uint32_t SendUpdateBracket(TuiHIDData& hid, std::uint8_t phase, std::uint8_t second)
{
    return sendShort(hid, kCmdUpdateBracket, { phase, second });
}

std::uint32_t SendSettingsNotice(TuiHIDData& hid, std::uint8_t first, std::uint8_t second)
{
    return sendShort(hid, kCmdSettingsNotice, { first, second });
}

std::uint32_t SendLightPreview(TuiHIDData& hid, const TLightBlock& block)
{
    return sendShort(hid, kCmdLightPreview, { block[0], block[1], block[2], block[3], block[4] });
}

std::uint32_t WriteDeviceByte(TuiHIDData& hid, std::uint8_t value, std::uint16_t address)
{
    return WriteDeviceMemory(hid, &value, 1, address);
}

std::uint32_t ReadDeviceByte(TuiHIDData& hid, std::uint8_t& destination, std::uint16_t address)
{
    return ReadDeviceMemory(hid, &destination, 1, address);
}

std::uint8_t WheelLightByte(int value, int on)
{
    // For value 130 and on 1: 0x80 | (130 & 0x7F) = 0x82; the value's bit 7 is lost.
    return static_cast<std::uint8_t>((on != 0 ? 0x80 : 0) | (value & 0x7F));
}

std::uint32_t WriteWheelLightByte(TuiHIDData& hid, int value, int on, std::uint16_t address)
{
    return WriteDeviceByte(hid, WheelLightByte(value, on), address);
}

std::uint32_t WriteLightBlock(TuiHIDData& hid, const TLightBlock& block, std::uint16_t address)
{
    return WriteDeviceMemory(hid, block.data(), static_cast<std::uint16_t>(block.size()), address);
}

std::uint32_t WriteCPIBlock(TuiHIDData& hid, const TCPIBlock& block, std::uint16_t address)
{
    return WriteDeviceMemory(hid, block.data(), static_cast<std::uint16_t>(block.size()), address);
}

std::uint32_t ReadCPIBlock(TuiHIDData& hid, TCPIBlock& destination, std::uint16_t address)
{
    return ReadDeviceMemory(hid, destination.data(), static_cast<std::uint16_t>(destination.size()), address);
}

std::uint32_t WriteButtonBlock(TuiHIDData& hid, const TButtonBlock& block, std::uint16_t address)
{
    return WriteDeviceMemory(hid, block.data(), static_cast<std::uint16_t>(block.size()), address);
}

std::uint32_t ReadCurrentCPIIndex(TuiHIDData& hid, std::int32_t& Index)
{
    // The selector and the block it names are read as one.
    const DeviceHold hold = hid.HoldDevice();
    if (!hold.held())
        return hold.error();
    std::uint8_t selector = 0;
    if (const std::uint32_t r = ReadDeviceByte(hid, selector, kAddrSetSelector))
        return r;
    TCPIBlock block {};
    // Selector 0 picks set 0 and any other value set 1: SetAddress(72, 1) = 72 + 0x900 = 2376.
    if (const std::uint32_t r = ReadCPIBlock(hid, block, SetAddress(kAddrCPIBlock, selector == 0 ? 0 : 1)))
        return r;
    Index = block[1];
    return 0;
}

namespace {

// Keeps the first failure of a sequence that goes on after one.
struct FirstFailure {
    // Stays 0 until the first non-zero result; any later failure is ignored.
    std::uint32_t code = 0;
    void operator()(std::uint32_t r)
    {
        if (code == 0)
            code = r;
    }
};

} // namespace

std::uint32_t ModeButtonSequence(TuiHIDData& hid, int modeIndex, const DeviceSequenceHooks& hooks)
{
    // Any other mode sends nothing and counts as success.
    if (modeIndex != 0 && modeIndex != 1)
        return 0;
    const DeviceHold hold = hid.HoldDevice();
    if (!hold.held())
        return hold.error();
    FirstFailure failed;
    // Bracket phase 0 opens the update; the selector and notice go inside it, before phase 1
    // closes it.
    failed(SendUpdateBracket(hid, 0, 0));
    failed(WriteDeviceByte(hid, static_cast<std::uint8_t>(modeIndex), kAddrSetSelector));
    failed(SendSettingsNotice(hid, 1, 1));
    // Either hook may be empty, and an empty hook is skipped.
    if (hooks.tellMonitor)
        hooks.tellMonitor();
    if (hooks.pause)
        hooks.pause(100);
    failed(SendUpdateBracket(hid, 1, 0));
    return failed.code;
}

std::uint32_t ProfileButtonSequence(
    TuiHIDData& hid, int profileIndex, std::uint8_t currentGame, const TLightBlock& light, int wheelValue, int wheelOn)
{
    // An index outside 0 to 4 sends nothing and returns 0.
    if (profileIndex < 0 || profileIndex > 4)
        return 0;
    const DeviceHold hold = hid.HoldDevice();
    if (!hold.held())
        return hold.error();
    FirstFailure failed;
    failed(WriteDeviceByte(hid, static_cast<std::uint8_t>(profileIndex), kAddrSetSelector));
    failed(SendSettingsNotice(hid, 1, currentGame));
    // LightPreviewSequence takes the hold again inside this one and adds its own bracket pair
    // after the notice.
    failed(LightPreviewSequence(hid, light, wheelValue, wheelOn));
    return failed.code;
}

std::uint32_t LightPreviewSequence(TuiHIDData& hid, const TLightBlock& light, int wheelValue, int wheelOn)
{
    const DeviceHold hold = hid.HoldDevice();
    if (!hold.held())
        return hold.error();
    FirstFailure failed;
    failed(SendUpdateBracket(hid, 0, 0));
    failed(SendLightPreview(hid, light));
    failed(WriteWheelLightByte(hid, wheelValue, wheelOn, kAddrWheelLight));
    failed(SendUpdateBracket(hid, 1, 0));
    return failed.code;
}

} // namespace bv
