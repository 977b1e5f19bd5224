/*
 * Decides on Linux which hidraw nodes count as the mouse, and builds the text around that
 * decision. The probe reads a node's report descriptor from sysfs, parses it, and prints the mouse
 * property when a matching collection is found. The rule text runs that probe from udev and adds
 * vendor and product matches taken from config.ini's hardware IDs. The remaining functions turn
 * the outcome of opening nodes into messages and advice for the user.
 */
#include "device/udev_rule.h"

#include "platform/atomic_file.h"
#include "platform/hid_report_descriptor.h"
#include "platform/usage_and_page.h"
#include "util/ascii.h"
#include "util/utf8_path.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>

namespace bv {

namespace fs = std::filesystem;

namespace {

// The kernel keeps at most 4096 descriptor bytes; anything longer in sysfs is not a descriptor.
constexpr std::size_t kMaxDescriptor = 4096;

// Reads exactly four hex digits right after the first occurrence of `key` in an upper-cased
// string. Fewer than four characters left, or a non-hex character among them, gives nullopt.
// Example: "VID_" in "HID\VID_1234&PID_5678" gives 0x1234, and "12&P" fails because from_chars
// stops after two digits.
std::optional<std::uint16_t> hexAfter(const std::string& upper, const std::string& key)
{
    const std::size_t at = upper.find(key);
    if (at == std::string::npos || at + key.size() + 4 > upper.size())
        return std::nullopt;
    const char* first = upper.data() + at + key.size();
    std::uint16_t v = 0;
    const auto [end, ec] = std::from_chars(first, first + 4, v, 16);
    if (ec != std::errc() || end != first + 4)
        return std::nullopt;
    return v;
}

// Gives four lower-case hex digits with leading zeros, the form the rule's ATTRS comparisons are
// written in: 0x12 becomes "0012". Five chars leave room for the terminator.
std::string hex4(std::uint16_t v)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

} // namespace

// A failed parse counts as no mouse rather than an error, so the probe prints nothing for it. One
// matching collection is enough.
bool DeclaresMouseCollection(std::span<const std::uint8_t> descriptor)
{
    const HidDescriptorParse parsed = ParseHidReportDescriptor(descriptor);
    if (!parsed.ok)
        return false;
    return std::any_of(parsed.descriptor.collections.begin(), parsed.descriptor.collections.end(),
        [](const auto& c) { return IsMouseVendorCollection(c.caps.UsagePage, c.caps.Usage); });
}

std::string UdevProbeOutput(const fs::path& sysfsHidraw)
{
    // Opened as every outside file is: a FIFO or device in its place is refused, never waited on.
    std::optional<std::vector<std::uint8_t>> bytes;
    // The read is capped at kMaxDescriptor bytes. A thrown filesystem_error, an absent result and
    // an empty result all print nothing, so udev imports no property for the node.
    try {
        bytes = platform::readFile(sysfsHidraw / "device" / "report_descriptor", kMaxDescriptor);
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
    if (!bytes || bytes->empty())
        return {};
    // This is the KEY=VALUE line that the rule's IMPORT{program} reads.
    return DeclaresMouseCollection(*bytes) ? std::string(kUdevMouseProperty) + "=1\n" : std::string();
}

// Upper-cases a copy so that "hid\vid_1234&pid_5678" parses like the upper-case form. rfind at
// position 0 is a prefix test. After that, both fields must hold four hex digits.
std::optional<std::pair<std::uint16_t, std::uint16_t>> HardwareIdVendorProduct(const std::string& hardwareId)
{
    std::string upper = hardwareId;
    std::transform(upper.begin(), upper.end(), upper.begin(), util::AsciiUpper);
    if (upper.rfind("HID\\VID_", 0) != 0)
        return std::nullopt;
    const auto vendor = hexAfter(upper, "VID_");
    const auto product = hexAfter(upper, "&PID_");
    if (!vendor || !product)
        return std::nullopt;
    return std::make_pair(*vendor, *product);
}

// The fixed part sends every event that is not add or change, and every device that is not hidraw,
// to the closing label. It then runs the probe with the device's sysfs path, and the probe's
// property grants uaccess. One line per distinct vendor and product pair follows. The label has to
// come last because every GOTO targets it.
std::string UdevRuleText(const std::string& probePath, const std::vector<std::string>& hardwareIds)
{
    std::string rule = "# bvconfig: the user at the local seat may configure the mouse through its hidraw node.\n"
                       "# The mouse is recognised by its configuration collection (usage page 0xFFA0, usage 1),\n"
                       "# read from the report descriptor in sysfs; the device itself is never opened.\n"
                       "# The file must sort before 73-seat-late.rules, which turns the uaccess tag into access.\n"
                       "ACTION!=\"add|change\", GOTO=\"bvconfig_end\"\n"
                       "SUBSYSTEM!=\"hidraw\", GOTO=\"bvconfig_end\"\n"
                       "IMPORT{program}=\""
        + probePath
        + " %S%p\"\n"
          "ENV{"
        + kUdevMouseProperty + "}==\"1\", TAG+=\"uaccess\"\n";
    // Several IDs of one mouse, such as its &ColNN forms, share a pair: the set keeps the first of
    // them, and IDs in any other form are skipped.
    std::set<std::pair<std::uint16_t, std::uint16_t>> seen;
    for (const auto& id : hardwareIds) {
        const auto vp = HardwareIdVendorProduct(id);
        if (!vp || !seen.insert(*vp).second)
            continue;
        // The heading goes in once, before the first accepted pair. With no usable IDs, the rule
        // has only the probe line.
        if (seen.size() == 1)
            rule += "# The mice that config.ini lists.\n";
        rule += "KERNEL==\"hidraw*\", ATTRS{idVendor}==\"" + hex4(vp->first) + "\", ATTRS{idProduct}==\""
            + hex4(vp->second) + "\", TAG+=\"uaccess\"\n";
    }
    rule += "LABEL=\"bvconfig_end\"\n";
    return rule;
}

// Any mouse node that opened means access works, so the result is nothing even when an earlier
// node failed. Otherwise the first node with a permission error is kept, and mouse nodes that fail
// for other reasons are not reported.
std::optional<platform::HidNodeAccess> DeniedMouseNode(const std::vector<platform::HidNodeAccess>& nodes)
{
    std::optional<platform::HidNodeAccess> denied;
    for (const auto& n : nodes) {
        if (!n.mouseCollection)
            continue;
        if (n.openError == 0)
            return std::nullopt;
        if (!denied && platform::IsPermissionError(static_cast<std::uint32_t>(n.openError)))
            denied = n;
    }
    return denied;
}

util::UserText DeniedMouseText(const platform::HidNodeAccess& node)
{
    return { "This user may not open the mouse's device %1.", { node.node } };
}

util::UserText DeniedMouseAdvice(const std::optional<fs::path>& installedRule)
{
    if (installedRule)
        return { "The udev rule is installed (%1). Unplug the mouse and plug it in again.",
            { util::Utf8FromPath(*installedRule) } };
    return { "The udev rule is not installed. Install the bvconfig package, or run \"bvctl udev-rule | sudo tee "
             "/etc/udev/rules.d/70-bvconfig.rules\", then unplug the mouse and plug it in again.",
        {} };
}

util::UserText NoSeatAdvice(const fs::path& installedRule)
{
    return { "The udev rule is installed (%1), but it gives the mouse only to the user of the active session at "
             "this computer's own seat, and this user has none: log in at the computer itself (not remotely), or "
             "run this as the user who is.",
        { util::Utf8FromPath(installedRule) } };
}

util::UserText RefusedMouseText(const std::vector<std::string>& hardwareIds)
{
    // The two most specific IDs are the ones worth listing; the rest name every such device.
    std::string ids;
    // Joins at most the first two IDs with " or ". An empty list leaves %1 empty.
    for (std::size_t i = 0; i < hardwareIds.size() && i < 2; ++i)
        ids += (i ? " or " : "") + hardwareIds[i];
    return { "The mouse is plugged in, but config.ini's IncludeHIDDeviceList accepts none of its interfaces. "
             "List it as %1: IDs are compared whole, and every ID of a mouse with several collections ends in "
             "\"&ColNN\".",
        { ids } };
}

} // namespace bv
