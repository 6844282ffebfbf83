/*
 * Builds and runs a paged editor of device coefficients, with variants that differ in file,
 * captions and entry limits. Loading selects the first page; a selector click changes page_, sets
 * the captions that depend on it and refills the boxes, and the buttons work on the records of
 * that same page_. The derived classes pass their file and captions to the shared constructor and
 * judge entries in checkEntry, which corrects or empties a box.
 */
#include "setup/CoefficientEditors.h"

#include "platform/DataRoot.h"
#include "platform/Values.h"
#include "editing/SetupLog.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

// Layout (twips): the page selectors on top, then ten rows, the code box and
// the buttons below.
constexpr int kSelectorTop = 120, kRowTop = 600, kRowPitch = 390, kRowHeight = 345;
// Below the ten rows: 600 + 10 x 390 + 180 = 4680 twips.
constexpr int kBottomTop = kRowTop + 10 * kRowPitch + 180;

}  // namespace

CoefficientEditor::CoefficientEditor(WindowManager& windows, QString name, const SetupServices& services, Member member)
    : SetupScreen(windows, std::move(name), services), member_(std::move(member)) {
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kCodeBox},
                .lastEnter = LastEnter::FirstBox,
                .codeUnlocks = {1}});
    onLoad([this] { Form_Load(); });
    Label8.onClick([this](int i) { Label8_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
}

void CoefficientEditor::design() {
    setCaption(name());
    setGeometry(0, 0, 7200, kBottomTop + 1260);
    Label8.createRange(0, kPages - 1, [](int p) {
        return ControlSpec::at(120 + p * 420, kSelectorTop, 390, 330)
            .withCaption(QString::number(p + 1))
            .withFore(15)
            .withBack(0)
            .aligned(Alignment::Center);
    });
    for (int r = 0; r < kRows; ++r) {
        const int top = kRowTop + r * kRowPitch;
        Label3.create(r, ControlSpec::at(120, top, 420, kRowHeight).withCaption(QString::number(r + 1)).aligned(Alignment::Right));
        Label7.create(r, ControlSpec::at(660, top, 3900, kRowHeight).withCaption(QStringLiteral("---")));
        Text1.create(r, ControlSpec::at(4680, top, 2220, kRowHeight));
    }
    // The rows must exist before this, because the captions go into Label7 elements created in the
    // loop above.
    for (const auto& [index, text] : member_.fixedCaptions) Label7[index].setCaption(QString::fromLatin1(text));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(4680, kBottomTop, 2220, kRowHeight)));
    // SAVE starts disabled; its index 1 is the one given to codeUnlocks and to unlockByLabel.
    Command1.create(1, ControlSpec::at(660, kBottomTop + 540, 1800, 480).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(0, ControlSpec::at(2640, kBottomTop + 540, 1800, 480).withCaption(QStringLiteral("END")));
}

void CoefficientEditor::Form_Load() {
    // Each step goes on when the one before fails.
    auto step = [this](const char* what, const std::function<void()>& f) {
        // A failed step is logged by name and the next one still runs, so an unreadable file does
        // not cost the screen its captions. Only exceptions derived from std::exception are held
        // here.
        try {
            f();
        } catch (const std::exception& e) {
            qCWarning(lcSetup) << name() << what << "failed:" << e.what();
        }
    };
    step("centre", [this] { centre(); });
    step("folders", [this] {
        store.root.mapFolder(QStringLiteral("c:\\QV09TX"));
        store.root.mapFolder(QStringLiteral("c:\\QV09TX\\DATM"));
    });
    step("page 1", [this] { Label8_Click(0); });
    step("captions", [this] { pvbvb(); });
}

void CoefficientEditor::pvbvb() {
    if (const auto t = message(member_.formCaption)) setCaption(*t);
    // In QV09A these rows (0, 1, 3, 4) and the ones pageCaptions sets (2, 5, 9) do not overlap, so
    // loading the page first loses no caption.
    for (const auto& [index, n] : member_.rowCaptions) captionFrom(Label7, index, n);
    captionFrom(Command1, 1, 41);
    captionFrom(Command1, 0, 80);
}

std::vector<BoxRecord> CoefficientEditor::pageRecords() const {
    // page_ counts from 0: page 0 starts at record 1, page 15 at record 151. Filling and saving
    // both use this list, which keeps a box tied to the same record in both directions.
    return consecutive(0, int16_t(page_ * kRows + 1), kRows);
}

void CoefficientEditor::Label8_Click(int index) {
    if (index < 0 || index >= kPages) return;
    Label8.forEach([](Label& l) { l.setBackColor(0); });
    Label8[index].setBackColor(9);
    // Must come before the fill, because pageRecords works out the record numbers from page_.
    page_ = index;
    pageCaptions(index);
    fillBoxes(member_.file, pageRecords());
}

void CoefficientEditor::Label7_Click(int index) {
    // The caption of the tenth row doubles as a control for unlocking SAVE; clicks on the other
    // captions do nothing.
    if (index == 9) unlockByLabel({1});
}

void CoefficientEditor::Command1_Click(int index) { endOrSave(index, member_.file, pageRecords()); }

// ---- QV09A ---------------------------------------------------------------

QV09A::QV09A(WindowManager& windows, const SetupServices& services)
    : CoefficientEditor(windows, QStringLiteral("QV09A"), services,
                        {settings::kStepperFile, 1149, {{0, 1150}, {1, 1151}, {3, 1153}, {4, 1154}}, {}}) {}

// Runs on every page change, so both cases set all three captions; a caption left out of one case
// would stay from the page shown before.
void QV09A::pageCaptions(int page) {
    const bool turntable = page < 2;
    Label7[2].setCaption(turntable ? QStringLiteral("-") : QStringLiteral("< + - >"));
    Label7[5].setCaption(turntable ? QStringLiteral("-") : QStringLiteral("<4>+"));
    Label7[9].setCaption(turntable ? QStringLiteral("-") : QStringLiteral("+1"));
}

// The tests in a case run one after another on the value of the original text. For the start
// speed, "1000" is first emptied for its length and then set to 500, while "0250" is emptied and
// stays empty.
void QV09A::checkEntry(int index, const QString& s) {
    const double v = valueOf(s);
    switch (index) {
    case 1:  // start speed
        if (s.size() > 3) emptyBox(index);
        if (v < 0) setBoxText(index, QStringLiteral("0"));
        if (v > 500) setBoxText(index, QStringLiteral("500"));
        break;
    case 2:  // home offset of the Y and X axes
        // Page indexes 2 and 3 are the selectors captioned 3 and 4; on other pages the length of
        // this entry is not limited here.
        if ((currentPage() == 2 || currentPage() == 3) && s.size() > 3) emptyBox(index);
        break;
    case 9:  // direction value
        if (s.size() > 3) emptyBox(index);
        if (std::fabs(v) > 3) emptyBox(index);
        break;
    default:
        break;
    }
}

// ---- QV09A2 --------------------------------------------------------------

QV09A2::QV09A2(WindowManager& windows, const SetupServices& services)
    : CoefficientEditor(windows, QStringLiteral("QV09A2"), services,
                        {settings::kBalanceFile,
                         2119,
                         {{0, 1157}, {1, 2111}, {3, 1156}, {4, 1161}, {5, 1159}},
                         {{2, "+  or   -"}, {6, "w"}, {7, "AD"}}}) {}

// Either code opens the editor, but checkEntry asks again which one is in the code box before it
// widens a limit.
bool QV09A2::codeOpens(const QString& typed) const {
    return codes.opens(AccessCode::Settings, typed) || codes.opens(AccessCode::BalanceSecond, typed);
}

void QV09A2::checkEntry(int index, const QString& s) {
    if (s.size() > 7) {
        emptyBox(index);
        return;
    }
    const double v = valueOf(s);
    if (index == 0) {
        if (v < 0.5 || v > 1) emptyBox(index);
    } else if (index == 4) {
        constexpr int kBalance5Page = 4;
        // Read from the code box at each check, so the limit follows the code that stands there at
        // that moment.
        const bool second = codes.opens(AccessCode::BalanceSecond, Text1[kCodeBox].text());
        const double limit = second ? 0.03 : 0.01;
        // An entry of 0.02 is kept only with the second code and on page index 4; without that
        // code it exceeds 0.01 and is emptied on every page. An entry of 0.01 passes in both
        // cases.
        if (v > limit)
            emptyBox(index);
        else if (v > 0.01 && currentPage() != kBalance5Page)
            emptyBox(index);
    }
}

// ---- QV09A3 --------------------------------------------------------------

QV09A3::QV09A3(WindowManager& windows, const SetupServices& services)
    : CoefficientEditor(windows, QStringLiteral("QV09A3"), services,
                        {settings::kValveFile,
                         2120,
                         {{0, 1192}, {1, 1193}, {2, 1194}, {3, 1195}},
                         {{4, "0.75 ~ 0.95"}, {5, "0  ~  0.02"}}}) {}

void QV09A3::checkEntry(int index, const QString& s) {
    // The checks below still run after this and may fill the box again: in row index 4 the text
    // "12345678" is emptied and then replaced by 0.95.
    if (s.size() >= 8) emptyBox(index);
    double v = valueOf(s);
    switch (index) {
    case 0:
        if (v > 20) emptyBox(index);
        break;
    case 1:
        if (currentPage() < 6) {  // outputs 1..6
            // On these pages the box is rewritten even when the value is in range: 20 becomes
            // "20.00", while 10 lies below 15 and becomes "50.00". On later pages a value above
            // 500 is emptied instead of replaced.
            if (v < 15 || v > 70) v = 50;
            setBoxText(index, QString::fromLatin1(formatPicture(v, "###0.00")));
        } else if (v > 500) {
            emptyBox(index);
        }
        break;
    case 2:
    case 3:
        if (v > 0.1) emptyBox(index);
        break;
    case 4:
        if (v > 1 || v < 0.75) setBoxText(index, QStringLiteral("0.95"));
        break;
    case 5:
        if (v < 0 || v > 0.02) emptyBox(index);
        break;
    default:
        break;
    }
}

}  // namespace qv
