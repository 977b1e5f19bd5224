#include "platform/hid_devices.h"

#include "platform/hid_hidraw.h"
#include "platform/runtime_dir.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace bv::platform {

std::unique_ptr<HidBackend> openSystemHidBackend()
{
    HidrawOptions options;
    // Every program of this user that talks to the mice takes this lock; without a runtime folder
    // (already reported by runtimeFolder) they talk unlocked rather than not at all.
    if (const auto folder = runtime::runtimeFolder(nullptr))
        options.lockFile = *folder / "bvconfig-hid.lock";
    return openHidrawBackend(std::move(options));
}

std::string hidErrorText(std::uint32_t code)
{
    if (code == 0)
        return "success";
    return std::generic_category().message(static_cast<int>(code));
}

void hidDebugString(std::string_view text)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

} // namespace bv::platform
