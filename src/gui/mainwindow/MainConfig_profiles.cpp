// Profiles, modes and the Apply flow: each is one session operation, and the window shows its
// outcome when it arrives; meanwhile the window stays responsive.

#include "mainwindow/MainConfig.h"

#include "dialogs/Dialogs.h"
#include "mainwindow/HelpUnit.h"
#include "mainwindow/profile_panel.h"
#include "settings/DMUnit.h"
#include "settings/app_settings.h"
#include "settings/uiProfile.h"
#include "toolkit/busy_indicator.h"
#include "toolkit/caption_button.h"
#include "toolkit/translation.h"

#include <QPointer>
#include <QStringList>
#include <QtDebug>

namespace bv::gui {

namespace {

constexpr const char* kPresetProfileName = "BVPresetProfile1.pfd";

} // namespace

session::ProfileSession::Completion TBrisvaneCfgMain::Track(
    bool holdsButtons, std::function<void(const session::SessionOutcome&)> handle)
{
    ++FPendingWork;
    if (holdsButtons && FButtonsHeld++ == 0)
        ShowBusy(true);
    // The outcome may arrive after the window is gone (the session ends after it).
    return [self = QPointer<TBrisvaneCfgMain>(this), holdsButtons, handle = std::move(handle)](
               session::SessionOutcome outcome) {
        if (!self)
            return;
        if (holdsButtons && --self->FButtonsHeld == 0)
            self->ShowBusy(false);
        handle(outcome);
        --self->FPendingWork;
    };
}

void TBrisvaneCfgMain::ShowBusy(bool busy)
{
    if (busy)
        APPLYAniIndicator->Start();
    else
        APPLYAniIndicator->Stop();
    BSBTNAPPLY->setEnabled(!busy);
    BSBTNOK->setEnabled(!busy);
}

void TBrisvaneCfgMain::RecordsChanged()
{
    BuildMacroSubMenu();
    FullRefresh();
}

void TBrisvaneCfgMain::BtnProfile1Click(int k)
{
    if (!TDM::IsProfileIndexInRange(k))
        return;
    Session().SwitchProfile(k, Track(true, [this](const session::SessionOutcome& outcome) {
        ReportStoreFailures(outcome.StoreFailures);
        ReportDeviceFailure(outcome);
    }));
}

void TBrisvaneCfgMain::BSBTNMODE1Click(int g)
{
    if (!TDM::IsProfileGroupIndexInRange(g))
        return;
    FProfiles->ShowMode(g);
    Session().SwitchMode(g, Track(true, [this](const session::SessionOutcome& outcome) {
        ReportStoreFailures(outcome.StoreFailures);
        ReportDeviceFailure(outcome);
    }));
}

void TBrisvaneCfgMain::BSBTNAPPLYClick()
{
    ApplySettings();
}

void TBrisvaneCfgMain::ApplySettings(std::function<void(bool done)> then)
{
    Session().Apply(
        {}, Track(true, [this, changes = FChanges, then = std::move(then)](const session::SessionOutcome& outcome) {
            const bool done = TakeApplyOutcome(outcome, changes);
            if (then)
                then(done);
        }));
}

bool TBrisvaneCfgMain::TakeApplyOutcome(const session::SessionOutcome& outcome, std::uint64_t changesAtApply)
{
    // A failed store leaves the changes marked, so OK stays and Cancel still offers to keep them;
    // so does a change made while the mouse was being written, which it does not hold.
    const bool changedMeanwhile = FChanges != changesAtApply;
    SettingsChanged = !outcome.Stored() || changedMeanwhile;
    FLastApplyOutcome = outcome.Stored() ? ApplyOutcome::Done : ApplyOutcome::StoreFailed;
    ReportStoreFailures(outcome.StoreFailures);

    if (outcome.NoMouse) {
        if (FEnv.UserDialogs)
            FEnv.UserDialogs->ShowMessageDialog(
                this, Tr("Warning"), Tr("    Please connect your mouse device before apply new settings!"), QString());
        if (FLastApplyOutcome == ApplyOutcome::Done)
            FLastApplyOutcome = ApplyOutcome::NoMouse;
        return false;
    }
    if (outcome.Refused()) {
        // A profile the mouse cannot hold (more than five macros on buttons): nothing was sent.
        SettingsChanged = true;
        FLastApplyOutcome = ApplyOutcome::Refused;
        if (FEnv.UserDialogs)
            FEnv.UserDialogs->ShowMessageDialog(this, Tr("Warning"), Tr(outcome.Refusal), QString());
        return false;
    }
    if (!outcome.FailedStep.empty()) {
        // The mouse may hold a mix of old and new settings; only another Apply mends that.
        SettingsChanged = true;
        FLastApplyOutcome = ApplyOutcome::NotTaken;
        if (FEnv.UserDialogs)
            FEnv.UserDialogs->ShowMessageDialog(this, Tr("Warning"),
                Tr("The mouse did not accept all settings. Connect it and press Apply again."),
                QString::fromStdString(outcome.FailedStep));
        return false;
    }
    if (!outcome.Notes.empty() && FEnv.UserDialogs)
        FEnv.UserDialogs->ShowMessageDialog(
            this, Tr("Warning"), Tr("The mouse took the settings with these changes:"), TrLines(outcome.Notes));
    return FLastApplyOutcome == ApplyOutcome::Done && !changedMeanwhile;
}

bool TBrisvaneCfgMain::AskSaveOnCancel()
{
    if (!SettingsChanged || !FEnv.UserDialogs)
        return true;
    const int answer = FEnv.UserDialogs->ShowMessageDialog(this, QStringLiteral("Warning"),
        QStringLiteral("The settings was changed, save the current setting anyway?"), QString());
    if (answer != kMessageOK) {
        // The mouse must not keep showing a previewed light that is not stored.
        Session().DiscardEdits(Track(false, [](const session::SessionOutcome& outcome) {
            if (outcome.Refused())
                qWarning("%s", outcome.Refusal.English().c_str());
        }));
        return true;
    }
    const session::SessionOutcome kept = Session().KeepOnCancel();
    ReportStoreFailures(kept.StoreFailures);
    return kept.Stored();
}

QString TBrisvaneCfgMain::ResetScopeText() const
{
    return Tr(
        util::UserText { "Buttons, DPI levels, light, report rate and pointer settings of PROFILE%1 are replaced; "
                         "the other profiles are kept. The mouse gets them at Apply.",
            { std::to_string(DM().ProfileIndex() + 1) } });
}

void TBrisvaneCfgMain::BSBTNRESTOREDEFAULTSClick()
{
    if (!FEnv.UserDialogs)
        return;
    // Under the fixed question, which profile and what goes: the button says "Reset All".
    const int answer = FEnv.UserDialogs->ShowMessageDialog(this, QStringLiteral("Reset This Profile"),
        QStringLiteral("Are you sure you want to reset this profile ?"),
        QStringLiteral("Reset the current profile back to factory setting.") + '\n' + ResetScopeText());
    if (answer != kMessageOK)
        return;
    if (!Session().ResetProfile().Refused())
        MarkChanged();
}

void TBrisvaneCfgMain::uiMenuEx3ItemsClick(std::uint32_t id)
{
    switch (id) {
    case 1:
        // It replaces the whole profile, as Reset All does, so it asks as Reset All does.
        if (FEnv.UserDialogs
            && FEnv.UserDialogs->ShowMessageDialog(this, Tr("Default Profile"),
                   Tr("Replace the current profile with the default profile?"), ResetScopeText())
                == kMessageOK)
            LoadPresetProfile(FEnv.ProgramFolder / kPresetProfileName);
        break;
    case 2:
        LoadProfileFromFile(FProfilePath);
        break;
    case 3:
        SaveProfileToFile(FProfilePath);
        break;
    default:
        break;
    }
}

void TBrisvaneCfgMain::LoadProfile(const std::string& file, bool becomesHome)
{
    const session::SessionOutcome loaded = Session().LoadProfileFile(file, becomesHome);
    if (loaded.Refused()) {
        // A file that is no profile of this mouse is passed over without a word; one that could
        // not be read is told with the system's words.
        if (!loaded.Detail.empty() && FEnv.UserDialogs)
            FEnv.UserDialogs->ShowMessageDialog(
                this, Tr("Warning"), Tr(loaded.Refusal), QString::fromStdString(loaded.Detail));
        return;
    }
    ReportStoreFailures(loaded.StoreFailures);
    // The profile's own file and the mouse get it on Apply; until then OK and Cancel must know.
    MarkChanged();
}

void TBrisvaneCfgMain::LoadPresetProfile(const std::filesystem::path& file)
{
    const auto text = file.u8string();
    LoadProfile(std::string(text.begin(), text.end()), false);
}

void TBrisvaneCfgMain::LoadProfileFromFile(const std::string& folder)
{
    if (!FEnv.UserDialogs)
        return;
    const auto file = FEnv.UserDialogs->OpenProfileFileName(this, WithTrailingSeparator(folder));
    if (!file || file->empty())
        return;
    LoadProfile(*file, true);
}

void TBrisvaneCfgMain::SaveProfileToFile(const std::string& folder)
{
    if (!FEnv.UserDialogs)
        return;
    const auto file = FEnv.UserDialogs->SaveProfileFileName(this, WithTrailingSeparator(folder));
    if (!file || file->empty())
        return;
    if (const session::SessionOutcome saved = Session().SaveProfileFile(*file); saved.Refused())
        FEnv.UserDialogs->ShowMessageDialog(this, Tr("Warning"), Tr(saved.Refusal), QString());
}

void TBrisvaneCfgMain::BSBTNHELPClick()
{
    THelpForm* shown = nullptr;
    // A target the desktop cannot open is named, so the user can open it by hand.
    auto open = [this, &shown](const std::string& target, const char* failure) {
        if (!FEnv.OpenDocument(target) && FEnv.UserDialogs)
            FEnv.UserDialogs->ShowMessageDialog(shown, Tr("Warning"), Tr(failure), QString::fromStdString(target));
    };
    // Without a manual for the language or in English, OPEN is disabled.
    std::function<void()> openManual;
    if (auto manual = HelpFileToOpen(DM().GetOtherConfig(), uiLanguage1.LanguageName(), FEnv.ProgramFolder)) {
        const auto text = manual->make_preferred().u8string();
        openManual = [open, target = std::string(text.begin(), text.end())] {
            open(target, "The user manual could not be opened.");
        };
    }
    THelpForm form(this, std::move(openManual),
        [open](const QString& address) { open(address.toStdString(), "The web address could not be opened."); });
    shown = &form;
    form.FLanguage = &uiLanguage1;
    if (FEnv.UserDialogs)
        FEnv.UserDialogs->ShowModal(form);
}

} // namespace bv::gui
