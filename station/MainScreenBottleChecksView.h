#pragma once

#include "station/AnomalyReporting.h"
#include "station/BottleChecks.h"

namespace qv {

class QV09E;

// The main screen's bottle boxes, reading captions and banners as the bottle
// checks and the anomaly reporting see them.
class MainScreenBottleChecksView final : public BottleChecksView, public AnomalyReportingView {
public:
    explicit MainScreenBottleChecksView(QV09E& screen) : e_(screen) {}

    QString bottleBoxText(int box) const override;
    void setBottleBoxText(int box, const QString& text) override;
    void Text1_LostFocus(int box) override;
    QString readingCaption(int channel) const override;
    void showProblemListNotice(const QString& text) override;
    void showAnomalyBanner(int label, const QString& caption, int32_t left, int32_t top) override;

private:
    QV09E& e_;
};

}  // namespace qv
