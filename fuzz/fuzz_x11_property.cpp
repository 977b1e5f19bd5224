// Feeds arbitrary bytes as an X11 property reply (its format byte, then its value), as the
// 32-bit items of a window's icon, and as the target of a /proc/PID/exe link: what the focus
// watcher and the window list read from other programs.
#include "platform/focus_watcher.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> value(data + 1, size - 1);
    (void)bv::platform::SingleCardinal(data[0], value);
    std::vector<std::uint32_t> items(value.size() / 4);
    if (!items.empty())
        std::memcpy(items.data(), value.data(), items.size() * 4);
    (void)bv::platform::PickWindowIcon(items, data[0]);
    (void)bv::platform::ProgramFromExeLink(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
