// The main screen's side of the bottle checks and the anomaly reporting: the
// controls they reach, and the public operations other work calls on the
// screen, passed on to them.
#include "station/QV09E_BottleChecksView.h"

#include "station/QV09E.h"

namespace qv {

QString QV09E_BottleChecksView::bottleBoxText(int box) const { return e_.Text1[box].text(); }

void QV09E_BottleChecksView::setBottleBoxText(int box, const QString& text) { e_.Text1[box].setText(text); }

void QV09E_BottleChecksView::Text1_LostFocus(int box) { e_.Text1_LostFocus(box); }

QString QV09E_BottleChecksView::readingCaption(int channel) const { return e_.Label18[channel - 1].caption(); }

void QV09E_BottleChecksView::showProblemListNotice(const QString& text) {
    Label& l = e_.ProblemListBanner[0];
    if (text.isEmpty()) {
        l.setLeft(QV09E::kHiddenLeft);
        return;
    }
    l.setCaption(text);
    l.setLeft(QV09E::kProblemListBannerLeft);
    l.raise();
}

void QV09E_BottleChecksView::showAnomalyBanner(int label, const QString& caption, int32_t left, int32_t top) {
    Label& l = e_.Label1[label];
    l.setCaption(caption);
    l.move(left, top);
    l.raise();  // over the buttons and the bottle list it is placed on
}

void QV09E::setUpBottleChecks() {
    bottleChecksView_ = std::make_unique<QV09E_BottleChecksView>(*this);
    bottleChecks_ = std::make_unique<BottleChecks>(state, t_, store_, clock_, *bottleChecksView_);
    anomalyReporting_ = std::make_unique<AnomalyReporting>(state, t_, store_, *bottleChecksView_);
    ProblemListBanner.onClick([this](int) { bottleChecks_->hideProblemListNotice(); });
}

void QV09E::k2727(int16_t s, int16_t bottle, int16_t& found) { bottleChecks_->k2727(s, bottle, found); }
void QV09E::k100d100(int16_t c, int16_t bottle) { bottleChecks_->k100d100(c, bottle); }
void QV09E::j100ddd(int16_t bottle, int16_t& result) { bottleChecks_->j100ddd(bottle, result); }
void QV09E::twbttwbt(int16_t c) { bottleChecks_->twbttwbt(c); }
void QV09E::prererer(int16_t code, int16_t channel, int16_t bottle) {
    anomalyReporting_->prererer(code, channel, bottle);
}
void QV09E::DSccbt2(int16_t requestRow, int16_t stationBlock, int16_t jobRow) {
    anomalyReporting_->DSccbt2(requestRow, stationBlock, jobRow);
}

}  // namespace qv
