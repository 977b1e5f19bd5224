/*
 * Gathers what the monitor needs from the profile manager into one value: the current mode and
 * each mode's profile, the language, and for each of the five rule profiles its program list,
 * on-screen CPI switch and CPI levels.
 */
#include "monitor/monitor_records.h"

#include "settings/DMUnit.h"

#include <memory>

namespace bv::monitor {

MonitorRecords ReadMonitorRecords(const TDM& dm)
{
    MonitorRecords records;
    const TProfileSettingGroup& group = dm.ProfileSettingGroup();
    records.Mode = TDM::IsProfileGroupIndexInRange(group.CurrentProfileGroup) ? group.CurrentProfileGroup : 0;
    for (int g = 0; g < 2; ++g) {
        const int k = group.ProfileIndexOfProfileGroup[g];
        records.ModeProfiles[g] = TDM::IsProfileIndexInRange(k) ? k : 0;
    }
    records.Language = dm.AllProfileSettingInfo().CurrentLanguage;
    auto profile = std::make_unique<TMOUSEPROFILEINFO>();
    // One buffer serves every read. A profile that cannot be read keeps its defaults: no programs,
    // switch off, no on-screen CPI and default levels.
    for (int k = 0; k < kRuleProfileCount; ++k) {
        if (!dm.ReadProfileInfo(*profile, k))
            continue;
        const TMOUSECONFIGINFO& c = profile->ConfigInfo;
        records.Applications[k] = ReadProfileApplications(c);
        records.CPIOnScreen[k] = c.UseCPIOnScreenFlyShow != 0;
        for (int level = 0; level < kCPILevelsUsed; ++level)
            records.Levels[k][level] = c.CPIState[level];
    }
    return records;
}

} // namespace bv::monitor
