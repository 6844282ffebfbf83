/*
 * Counts a month's records per technician and hands a chosen name and day back through the shared
 * cells. Activation and clicks on Label2 or Label3 set a filter and call PRINTS2, which restarts
 * the count; the rows are filled in one go when the scan ends. The month comes from the first four
 * bytes of reportDateKey, so the opening screen must set that key beforehand.
 */
#include "reports/namenn.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "reports/HistoryScans.h"
#include "store/Store.h"

#include <exception>

namespace qv {

namenn::namenn(WindowManager& windows, const ReportServices& services)
    : SetupScreen(windows, QStringLiteral("namenn"), services.setup),
      handBack_(services.handBack),
      history_(services.setup.store.root, services.setup.clock, services.setup.tables) {
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label3.onClick([this](int i) { Label3_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    ScanTimer.onTimer([this] { runner_.slice(); });
    runner_.failed = [this](const QString& why) { report(why); };
}

namenn::~namenn() { runner_.cancel(); }

void namenn::design() {
    setCaption(QStringLiteral("namenn"));
    setBackColor(0);
    setGeometry(0, 0, 7400, 7900);
    Label1.create(0, ControlSpec::at(120, 120, 4000, 330).withFore(15).withBack(0));
    Label2.createRange(0, 31, [](int i) {
        // Eight buttons to a row: index 9 lands in column 1, row 1, at left 660 and top 870.
        return ControlSpec::at(120 + (i % 8) * 540, 540 + (i / 8) * 330, 500, 300)
            .withCaption(QString::number(i))
            .withFore(0)
            .withBack(7)
            .aligned(Alignment::Center);
    });
    for (int r = 0; r <= 20; ++r) {
        const int top = 1980 + r * 270;
        Label3.create(r, ControlSpec::at(120, top, 3600, 255).withFore(15).withBack(0));
        Label4.create(r, ControlSpec::at(3800, top, 900, 255).withFore(14).withBack(0).aligned(Alignment::Right));
    }
    Command1.create(0, ControlSpec::at(5000, 6900, 1800, 480).withCaption(QStringLiteral("end")));
}

void namenn::Form_Load() {
    centre();
    nameFilter.clear();
    try {
        store.messages.adoptStoredLanguage();
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "namenn: language not read:" << e.what();
    }
    captionFrom(Label1, 0, 864);
}

void namenn::Form_Unload() { runner_.cancel(); }

void namenn::Form_Activate() { Label2_Click(0); }

void namenn::Label2_Click(int index) {
    if (index < 0 || index > 31) return;
    Label2.forEach([](Label& l) { l.setBackColor(7); });
    Label2[index].setBackColor(11);
    dayFilter = int16_t(index);
    PRINTS2();
}

void namenn::Label3_Click(int index) {
    if (index < 0 || index > 20) return;
    for (int r = 1; r <= 20; ++r) Label3[r].setBackColor(0);
    Label3[index].setBackColor(9);
    // A row without a caption gives an empty filter, which Command1_Click takes as nothing picked.
    nameFilter = recordBytes(trimBlanks(Label3[index].caption()));
    PRINTS2();
}

void namenn::PRINTS2() {
    for (int r = 0; r <= 20; ++r) {
        Label3[r].setCaption(QString());
        Label4[r].setCaption(QString());
    }
    technicianNames.fill(QByteArray());
    technicianCounts.fill(0);
    const QByteArray month = handBack_.reportDateKey.left(4);
    auto scan = std::make_unique<TechnicianCount>(history_, month, dayFilter, nameFilter);
    if (scan->recordCount() == 0) {
        // An earlier scan may still be running; its done callback would refill the rows just
        // cleared.
        runner_.cancel();
        Label3[0].setCaption(QStringLiteral("0"));
        return;
    }
    runner_.start(std::move(scan), [this](HistoryScan& s) {
        const auto& count = static_cast<TechnicianCount&>(s);
        // Names are stored one place further on, because row 0 carries a count but no name.
        for (size_t r = 0; r < count.names.size(); ++r) technicianNames[r + 1] = count.names[r];
        technicianCounts = count.counts;
        for (int r = 0; r <= 20; ++r) {
            Label4[r].setCaption(QString::fromLatin1(formatPicture(double(technicianCounts[size_t(r)]), "#####")));
            if (r > 0) Label3[r].setCaption(recordString(technicianNames[size_t(r)]));
        }
    });
}

void namenn::Command1_Click(int index) {
    if (index != 0) return;
    // Without a name the key keeps its blank day, and pp88 reads a blank day as no request.
    if (!nameFilter.isEmpty()) {
        QByteArray& key = handBack_.reportDateKey;
        if (key.size() < 8) key = fitField(key, 8);
        // Only the two day bytes change: "2403" with four blanks and day 7 becomes "240307" with
        // two blanks. Day 0 is written as "00", which stands for the whole month.
        key.replace(4, 2, formatPicture(double(dayFilter), "00"));
        handBack_.pickedTechnician = nameFilter;
    }
    unload();
}

}  // namespace qv
