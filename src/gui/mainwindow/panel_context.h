#pragma once
// What every panel of the main window is given by the window that composes it.

#include <functional>

class QWidget;

namespace bv {
class TDM;
}

namespace bv::session {
class ProfileSession;
}

namespace bv::gui {

class Dialogs;

struct PanelContext {
    /// The profiles as they are, to show them.
    const TDM* DM = nullptr;
    /// Every change of a profile, the mouse and the system's mouse settings go through it.
    session::ProfileSession* Session = nullptr;
    Dialogs* UserDialogs = nullptr; // none: nothing is asked or told
    QWidget* Window = nullptr; // the parent of the panel's dialogs
    /// True while the window sets itself up: the controls then show the profile, and what they
    /// report is not a change of the user's.
    std::function<bool()> Starting;
    /// The user chose something that OK must apply and Cancel must ask about, even where it left
    /// the profile as it was (a capture dialog cancelled). Edits through the session count anyway.
    std::function<void()> Changed;
};

/// Set while a panel shows the profile: its controls' change handlers (connected as a user's
/// change would run them) then leave the profile alone, so a refresh never writes.
class ShowingProfile {
public:
    explicit ShowingProfile(bool& flag)
        : FFlag(flag)
        , FWas(flag)
    {
        flag = true;
    }
    ~ShowingProfile() { FFlag = FWas; }
    ShowingProfile(const ShowingProfile&) = delete;
    ShowingProfile& operator=(const ShowingProfile&) = delete;

private:
    bool& FFlag;
    bool FWas;
};

} // namespace bv::gui
