#pragma once
// What one session operation did: the stores that failed, the first device step that did not
// reach the mouse, a refusal, and the notes of what reached the mouse differently.

#include "device/apply_sequence.h"
#include "util/user_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bv::session {

struct SessionOutcome {
    /// Why the operation did nothing at all (no such profile, a profile the mouse cannot hold, the
    /// configurator holds the settings); empty when it ran.
    util::UserText Refusal;
    /// The system's own words beneath a refusal (a file that could not be read), untranslated.
    std::string Detail;
    /// One sentence for each record that could not be stored; the other stores were still made.
    std::vector<std::string> StoreFailures;
    /// The device half found no mouse and sent nothing.
    bool NoMouse = false;
    /// The first device step that failed, and how many failed after it; empty when the mouse took
    /// every step (or none was sent).
    std::string FailedStep;
    std::size_t MoreFailedSteps = 0;
    /// The system's error for the first failed step (or the missing mouse).
    std::uint32_t DeviceError = 0;
    /// What reached the mouse differently from the profiles (clamped values, an unread CPI level).
    std::vector<util::UserText> Notes;

    /// Apply only: the CPI level read from the mouse, every memory write as sent, and the
    /// read-back when asked for.
    std::int32_t CurrentCPIIndex = 0;
    std::vector<TDeviceWrite> Writes;
    std::optional<VerifyResult> Verify;

    [[nodiscard]] bool Refused() const { return !Refusal.Source.empty(); }
    [[nodiscard]] bool Stored() const { return StoreFailures.empty(); }
    /// The mouse was there and took every step sent.
    [[nodiscard]] bool DeviceTook() const { return !NoMouse && DeviceError == 0; }
    [[nodiscard]] bool Ok() const { return !Refused() && Stored() && DeviceTook(); }
};

} // namespace bv::session
