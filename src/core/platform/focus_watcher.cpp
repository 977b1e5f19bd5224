#include "platform/focus_watcher.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace bv::platform {

std::optional<std::uint32_t> SingleCardinal(std::uint8_t format, std::span<const std::uint8_t> value)
{
    if (format != 32 || value.size() < 4)
        return std::nullopt;
    std::uint32_t v = 0;
    std::memcpy(&v, value.data(), 4); // X replies come in the client's byte order
    return v;
}

WindowIcon PickWindowIcon(std::span<const std::uint32_t> value, int size)
{
    // A larger entry is taken for damage: no list shows one, and its pixels would be a lot to copy.
    constexpr std::uint32_t kLargest = 1024;
    std::size_t best = 0;
    std::uint32_t bestWidth = 0, bestHeight = 0;
    for (std::size_t at = 0; value.size() - at >= 2;) {
        const std::uint32_t w = value[at], h = value[at + 1];
        if (w == 0 || h == 0 || w > kLargest || h > kLargest)
            break; // the rest cannot be told apart from garbage
        const std::size_t pixels = std::size_t { w } * h;
        if (value.size() - at - 2 < pixels)
            break;
        const auto distance = [size](std::uint32_t side) { return std::llabs(std::int64_t { side } - size); };
        if (bestWidth == 0 || distance(w) < distance(bestWidth)
            || (distance(w) == distance(bestWidth) && w > bestWidth)) {
            best = at;
            bestWidth = w;
            bestHeight = h;
        }
        at += 2 + pixels;
    }
    WindowIcon icon;
    if (bestWidth == 0)
        return icon;
    icon.Width = static_cast<int>(bestWidth);
    icon.Height = static_cast<int>(bestHeight);
    const auto first = value.begin() + static_cast<std::ptrdiff_t>(best + 2);
    icon.Pixels.assign(first, first + static_cast<std::ptrdiff_t>(std::size_t { bestWidth } * bestHeight));
    return icon;
}

std::string ProgramFromExeLink(std::string link)
{
    constexpr std::string_view kDeleted = " (deleted)";
    if (link.size() > kDeleted.size() && link.compare(link.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        link.resize(link.size() - kDeleted.size());
    return link;
}

} // namespace bv::platform
