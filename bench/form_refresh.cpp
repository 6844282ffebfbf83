// Cost of showing a main-screen tick: a form of the main screen's size
// (about 700 labels) whose tick rewrites 100 captions and 40 colours, in the
// model alone and with its view applying the changes. A 10 ms loop leaves
// the tick well under a millisecond for this.

#include "bench/BenchMain.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormView.h"
#include "platform/forms/RecordingWindowManager.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace qv;

class BigForm final : public Form {
public:
    explicit BigForm(WindowManager& wm) : Form(wm, QStringLiteral("Big")) {}
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label9{*this, QStringLiteral("Label9")};
    LabelArray Label6{*this, QStringLiteral("Label6")};

    void tick(int n) {
        for (int i = 0; i < 100; ++i) Label1[i].setCaption(QString::number(n * 7 + i));
        for (int i = 0; i < 40; ++i) Label9[(n + i) % 256].setBackColor((n + i) % 16);
    }

protected:
    void design() override {
        setGeometry(0, 0, 16000, 11400);
        Label1.createRange(0, 300, [](int i) { return ControlSpec::at((i % 20) * 780, (i / 20) * 300, 750, 285); });
        Label9.createRange(0, 255, [](int i) {
            return ControlSpec::at(120 + (i % 16) * 300, 5000 + (i / 16) * 300, 285, 285).withBack(0);
        });
        Label6.createRange(0, 128, [](int i) {
            return ControlSpec::at(6000 + (i % 8) * 600, 5000 + (i / 8) * 300, 585, 285).withCaption("---");
        });
    }
};

void BM_TickModelOnly(benchmark::State& state) {
    RecordingWindowManager wm;
    BigForm form(wm);
    form.load();
    int n = 0;
    for (auto _ : state) form.tick(++n);
}
BENCHMARK(BM_TickModelOnly);

void BM_TickWithView(benchmark::State& state) {
    RecordingWindowManager wm;
    BigForm form(wm);
    form.load();
    FormView view(form);
    view.show();
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        form.tick(++n);
        view.flush();
    }
}
BENCHMARK(BM_TickWithView);

}  // namespace

int main(int argc, char** argv) { return qv::bench::runWidgetBenchmarks(argc, argv); }
