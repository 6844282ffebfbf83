// Captions of the main screen in the operator's language, and its link state.
#include "station/MainScreenCaptions.h"

#include "station/HiddenController.h"
#include "station/MainScreenSettings.h"
#include "station/QV09E.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

namespace qv {

namespace {

enum class Kind { Button1, Label1, Label4, Button2 };

struct CaptionRow {
    Kind kind;
    int index;
    int16_t message;
};

// In the order the captions are set.
constexpr CaptionRow kCaptionTable[] = {
    {Kind::Button1, 14, 2238},  // settings
    {Kind::Button1, 0, 80},     // END
    {Kind::Button1, 7, 964},    // recipe entry
    {Kind::Button1, 2, 2214},   // stop station 1
    {Kind::Button1, 1, 965},    // start station 1
    {Kind::Label1, 33, 2211},   // pause of station 1
    {Kind::Label4, 5, 949},     // delete mode of the store browser
    {Kind::Label4, 6, 951},     // clear mode of the store browser
    {Kind::Button1, 5, 2214},   // stop station 2
    {Kind::Button1, 4, 965},    // start station 2
    {Kind::Label1, 34, 2211},   // pause of station 2
    {Kind::Button1, 3, 1023},   // import tray
    {Kind::Label1, 50, 2318},   // line panel headers of station 1 ...
    {Kind::Label1, 51, 2320},
    {Kind::Label1, 15, 2318},   // ... and of station 2
    {Kind::Label1, 16, 2320},
    {Kind::Label1, 17, 1885},
    {Kind::Label1, 52, 1885},
    {Kind::Label4, 3, 965},     // main store selector
    {Kind::Label4, 2, 642},     // waiting store selector
    {Kind::Button1, 6, 84},     // delete
    {Kind::Label1, 39, 2211},   // pause of the bottle supervisor
    {Kind::Button1, 10, 951},   // clear the problem list
    {Kind::Button2, 6, 1855},   // status screen
    {Kind::Button2, 5, 275},    // history screen
};

}  // namespace

void MainScreenCaptions::pvbvb() {
    MessageFiles& m = store_.messages;
    int16_t rec = MessageFiles::kLanguageRecord, lang = 1;
    m.accessMessageFile(1, rec, lang);
    if (e_.pendingLanguage <= 0) {
        m.adoptStoredLanguage();
        e_.screenLanguage =
            int16_t(mainScreenSettingValue(store_.settings, settings::kGeneralFile, settings::general::kLanguage, 1));
    } else {
        e_.screenLanguage = e_.pendingLanguage;
    }
    if (e_.screenLanguage > 0 && e_.screenLanguage != m.messageLanguage) m.storeLanguage(e_.screenLanguage);
    e_.pendingLanguage = 0;
    showLinkState();
    setCaptionsFromTable();
}

void MainScreenCaptions::setCaptionsFromTable() {
    MessageFiles& m = store_.messages;
    for (const CaptionRow& row : kCaptionTable) {
        const QString& text = m.message(row.message);
        switch (row.kind) {
        case Kind::Button1: e_.Command1[row.index].setCaption(text); break;
        case Kind::Button2: e_.Command2[row.index].setCaption(text); break;
        case Kind::Label1: e_.Label1[row.index].setCaption(text); break;
        case Kind::Label4: e_.Label4[row.index].setCaption(text); break;
        }
    }
}

QString MainScreenCaptions::linkTrouble() const {
    return linked_ ? controller_.linkTrouble() : QStringLiteral("no PLC port opened");
}

void MainScreenCaptions::showLinkStateIfChanged() {
    if (linkTrouble() != shownLinkTrouble_) showLinkState();
}

void MainScreenCaptions::showLinkState() {
    shownLinkTrouble_ = linkTrouble();
    if (shownLinkTrouble_.isEmpty()) {
        e_.setCaption(QV09E::kProductTitle);
        e_.LinkBanner[0].setLeft(-20000);
        return;
    }
    e_.setCaption(QV09E::kProductTitle + QStringLiteral(" - NO MACHINE LINK"));
    const QString advice = linked_ ? QStringLiteral("What the machine shows is not current. Check the cable and the PLC.")
                                   : QStringLiteral("Nothing is moved or dosed. "
                                                    "Check the cable and the port setting, then restart the program.");
    Label& banner = e_.LinkBanner[0];
    banner.setCaption(QStringLiteral("NO MACHINE LINK: ") + shownLinkTrouble_ + QStringLiteral(". ") + advice);
    banner.setLeft(QV09E::kLinkBannerLeft);
    banner.raise();
}

}  // namespace qv
