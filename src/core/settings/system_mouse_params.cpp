/*
 * Carries the pointer settings of a mouse configuration over to the operating system. Each of the
 * three settings is applied on its own, so one failure does not stop the others. Every outcome is
 * kept, and Failures later turns the failed ones into readable lines.
 */
#include "settings/system_mouse_params.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace bv {

TSystemMouseParams SystemMouseParamsOf(const TMOUSECONFIGINFO& c)
{
    return { c.PointerSpeed, c.VWheelSpeed, c.PointerAcceleration };
}

platform::MouseAcceleration MouseAccelerationValues(std::int32_t index)
{
    static constexpr std::array<platform::MouseAcceleration, 4> kTable = { {
        { 0, 0, 0 },
        { 7, 0, 1 },
        { 4, 6, 2 },
        { 4, 0, 1 },
    } };
    // An index outside the table falls back to its first entry instead of failing.
    if (index < 0 || index >= static_cast<std::int32_t>(kTable.size()))
        return kTable[0];
    return kTable[static_cast<std::size_t>(index)];
}

SystemMouseParamsResult ApplySystemMouseParams(
    platform::SystemMouseSettings& settings, const TSystemMouseParams& params)
{
    SystemMouseParamsResult r;
    r.Acceleration = settings.SetMouseAcceleration(MouseAccelerationValues(params.AccelerationIndex));
    // Pointer speed is clamped to 1..20, and wheel lines are raised to at least 1, before they
    // reach the system.
    r.PointerSpeed = settings.SetMouseSpeed(std::clamp(params.PointerSpeed, 1, 20));
    r.WheelLines = settings.SetWheelScrollLines(static_cast<std::uint32_t>(std::max(params.WheelLines, 1)));
    return r;
}

std::vector<std::string> SystemMouseParamsResult::Failures() const
{
    std::vector<std::string> failed;
    const std::pair<const char*, const platform::SettingResult*> settings[] = { { "pointer precision", &Acceleration },
        { "pointer speed", &PointerSpeed }, { "wheel scroll lines", &WheelLines } };
    for (const auto& [name, r] : settings)
        if (r->Status == platform::SettingStatus::Failed)
            failed.push_back(std::string(name) + ": " + r->Detail);
    return failed;
}

} // namespace bv
