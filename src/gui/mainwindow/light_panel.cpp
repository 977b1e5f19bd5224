/*
 * Builds the report rate radios on the General tab and the breathing speed, six colour swatches
 * and current colour on the light tab, and keeps them and the current profile in step. Refresh
 * reads the profile through the context's DM and sets the controls under a ShowingProfile guard,
 * so the toggles it causes reach the handlers but Quiet drops them. A user's toggle or swatch
 * click is written through the session's EditCurrentProfile, and a light change then calls the
 * preview callback to put it on the mouse. ShowColour keeps the large picture and the swatch rings
 * on one index.
 */
#include "mainwindow/light_panel.h"

#include "session/profile_session.h"
#include "settings/DMUnit.h"
#include "settings/profile_options.h"
#include "toolkit/caption_button.h"
#include "toolkit/picture.h"
#include "toolkit/translation.h"
#include "toolkit/widget_makers.h"

#include <QButtonGroup>
#include <QRadioButton>

#include <utility>

namespace bv::gui {

// The panel is a child of the light tab and is deleted with it, while each widget is parented to
// the tab it sits on.
LightPanel::LightPanel(PanelContext context, QWidget* generalTab, QWidget* t, Preview preview)
    : QObject(t)
    , FContext(std::move(context))
    , FPreview(std::move(preview))
{
    setObjectName("LightPanel");
    QWidget* g = generalTab;
    MakeRule(g, QRect(14, 284, 288, 1));
    MakeLabel(g, "LabelReportRate", "Mouse Report Rate", QRect(14, 298, 288, 20));
    REPORTRATERADIO = new QButtonGroup(g);
    REPORTRATERADIO->setObjectName("REPORTRATERADIO");
    RD125HZ = MakeRadio(g, REPORTRATERADIO, "RD125HZ", "125Hz", QRect(14, 328, 130, 24));
    RD250HZ = MakeRadio(g, REPORTRATERADIO, "RD250HZ", "250Hz", QRect(160, 328, 130, 24));
    RD500HZ = MakeRadio(g, REPORTRATERADIO, "RD500HZ", "500Hz", QRect(14, 358, 130, 24));
    RD1000HZ = MakeRadio(g, REPORTRATERADIO, "RD1000HZ", "1000Hz", QRect(160, 358, 130, 24));

    MakeLabel(t, "LabelBreathingState", "Breathing State", QRect(14, 14, 288, 20));
    LIGHTSSPEEDGROUPRADIO = new QButtonGroup(t);
    LIGHTSSPEEDGROUPRADIO->setObjectName("LIGHTSSPEEDGROUPRADIO");
    rlow = MakeRadio(t, LIGHTSSPEEDGROUPRADIO, "rlow", "Low Speed", QRect(14, 44, 140, 24));
    rMedium = MakeRadio(t, LIGHTSSPEEDGROUPRADIO, "rMedium", "Medium Speed", QRect(160, 44, 140, 24));
    rHigh = MakeRadio(t, LIGHTSSPEEDGROUPRADIO, "rHigh", "High Speed", QRect(14, 74, 140, 24));
    rClose = MakeRadio(t, LIGHTSSPEEDGROUPRADIO, "rClose", "Closed", QRect(160, 74, 140, 24));

    MakeRule(t, QRect(14, 114, 288, 1));
    MakeLabel(t, "LabelBreathingColor", "Breathing Color", QRect(14, 128, 288, 20));
    // The loop fills all six colours only because the swatch table and the array have the same
    // size, which this checks at compile time.
    static_assert(kLightSwatches.size() == std::tuple_size_v<decltype(FLight_Colors)>);
    for (int i = 0; i < int(kLightSwatches.size()); ++i) {
        const LightSwatch& swatch = kLightSwatches[std::size_t(i)];
        // A QColor built from three components has full alpha, so each stored ARGB value is
        // opaque.
        FLight_Colors[i].Color = QColor(swatch.R, swatch.G, swatch.B).rgba();
        FLight_Colors[i].Picture = MakeColourPicture(QColor::fromRgba(FLight_Colors[i].Color), QSize(40, 40));
        auto* c = new PictureBox(t);
        c->setObjectName("C" + QString::number(i + 1));
        c->setProperty("tag", i);
        c->setCursor(Qt::PointingHandCursor);
        c->setFocusPolicy(Qt::TabFocus);
        c->SetPicture(FLight_Colors[i].Picture);
        // Swatches are 48 pixels apart: the sixth (i = 5) spans x = 254 to 296, inside the rule
        // from 14 to 302.
        c->setGeometry(14 + i * 48, 158, 42, 42);
        FSwatches[i] = c;
        connect(c, &PictureBox::clicked, this, [this, i] { DOLightColorSelectionEvent(i); });
    }

    MakeRule(t, QRect(14, 222, 288, 1));
    MakeLabel(t, "LabelCurrentLightColor", "Current light color", QRect(14, 258, 180, 20));
    ImageLightColor = new PictureBox(t);
    ImageLightColor->setObjectName("ImageLightColor");
    ImageLightColor->setGeometry(206, 236, 64, 64);

    BSBTNADVDEFAULTS = MakeButton(t, "BSBTNADVDEFAULTS", "Defaults", "MyBottomBtn", QRect(214, 436, 88, 30));

    // These are connected only after every control exists, so building the panel runs no handler;
    // toggled fires for the radio released as well as for the one chosen.
    for (QRadioButton* r : { RD125HZ, RD250HZ, RD500HZ, RD1000HZ, rlow, rMedium, rHigh, rClose })
        connect(r, &QRadioButton::toggled, this, [this, r] { DoReportRateAndLightChangeEvent(r); });
    connect(BSBTNADVDEFAULTS, &QPushButton::clicked, this, &LightPanel::BSBTNADVDEFAULTSClick);
}

void LightPanel::NameControls()
{
    for (int i = 0; i < int(FSwatches.size()); ++i)
        FSwatches[std::size_t(i)]->setAccessibleName(Tr("Breathing Color") + ' ' + QString::number(i + 1));
}

void LightPanel::Refresh()
{
    const ShowingProfile showing(FShowing);
    const TMOUSECONFIGINFO& c = FContext.DM->CurrentProfileInfo().ConfigInfo;
    // Any rate other than 250, 500 or 1000 shows as 125Hz; a stored 0, for example, checks
    // RD125HZ.
    switch (c.ReportRate) {
    case 250:
        RD250HZ->setChecked(true);
        break;
    case 500:
        RD500HZ->setChecked(true);
        break;
    case 1000:
        RD1000HZ->setChecked(true);
        break;
    default:
        RD125HZ->setChecked(true);
        break;
    }

    const TLEDCONFIG& led = c.LEDConfig;
    // A bright level of 0 shows as Closed, whatever speed is stored; otherwise 1 is Low, 3 is
    // High, and any other value, such as 2 or 0, is Medium.
    if (led.BRIGHT_LEVEL != 0) {
        switch (led.BREATH_SPEED) {
        case 1:
            rlow->setChecked(true);
            break;
        case 3:
            rHigh->setChecked(true);
            break;
        default:
            rMedium->setChecked(true);
            break;
        }
    } else {
        rClose->setChecked(true);
    }

    // A negative index means the profile's colour is none of the six: the mouse then gets no
    // preview.
    const int shown = LightSwatchOf(led);
    if (shown >= 0)
        FPreview(0);
    ShowColour(shown);
}

void LightPanel::ShowColour(int shown)
{
    // A negative index shows the first swatch's picture, and the loop below rings no swatch
    // because k never equals it.
    ImageLightColor->SetPicture(FLight_Colors[shown >= 0 ? shown : 0].Picture);
    for (int k = 0; k < int(FSwatches.size()); ++k)
        FSwatches[k]->SetRinged(k == shown);
}

void LightPanel::DoReportRateAndLightChangeEvent(QRadioButton* sender)
{
    if (Quiet())
        return;
    const std::pair<QRadioButton*, int> rates[]
        = { { RD125HZ, 125 }, { RD250HZ, 250 }, { RD500HZ, 500 }, { RD1000HZ, 1000 } };
    bool isRate = false;
    for (const auto& [radio, hz] : rates)
        isRate = isRate || radio == sender;
    if (isRate) {
        FContext.Session->EditCurrentProfile([&](TMOUSECONFIGINFO& c) {
            // Writes the rate of whichever radio is checked at that moment; a rate change sends no
            // preview.
            for (const auto& [radio, hz] : rates)
                if (radio->isChecked())
                    (void)SetReportRate(c, hz);
        });
        return;
    }

    // Runs for the radio left, then for the one chosen: leaving "Closed" turns the light on at the
    // low speed until the chosen speed comes; leaving a speed keeps the light on until "Closed" comes.
    FContext.Session->EditCurrentProfile([&](TMOUSECONFIGINFO& c) {
        if (sender == rClose) {
            SetBreathing(c, rClose->isChecked() ? Breathing::Closed : Breathing::Low);
            return;
        }
        SwitchLightOn(c);
        const std::pair<QRadioButton*, Breathing> speeds[]
            = { { rlow, Breathing::Low }, { rMedium, Breathing::Medium }, { rHigh, Breathing::High } };
        for (const auto& [radio, speed] : speeds)
            if (radio->isChecked())
                SetBreathing(c, speed);
    });
    // The mouse needs a moment after a breathing change before it takes the next.
    FPreview(100);
}

void LightPanel::DOLightColorSelectionEvent(int tag)
{
    // The check keeps an out-of-range tag from reading past the six colours.
    if (Quiet() || tag < 0 || tag >= int(FLight_Colors.size()))
        return;
    const LightSwatch& swatch = kLightSwatches[std::size_t(tag)];
    // The rings change first, then the profile, then the mouse, with no wait afterwards.
    ShowColour(tag);
    FContext.Session->EditCurrentProfile(
        [&swatch](TMOUSECONFIGINFO& c) { SetLightColour(c, swatch.R, swatch.G, swatch.B); });
    FPreview(0);
}

void LightPanel::BSBTNADVDEFAULTSClick()
{
    // Refresh runs under the ShowingProfile guard, so the radios it sets do not write the profile
    // again.
    FContext.Session->RestoreDefaults(session::ProfileSession::Defaults::LightAndReportRate);
    Refresh();
    emit DefaultsRestored();
}

} // namespace bv::gui
