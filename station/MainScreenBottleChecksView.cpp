// The main screen's controls as the bottle checks and the anomaly reporting
// reach them.
#include "station/MainScreenBottleChecksView.h"

#include "station/QV09E.h"

namespace qv {

QString MainScreenBottleChecksView::bottleBoxText(int box) const { return e_.Text1[box].text(); }

void MainScreenBottleChecksView::setBottleBoxText(int box, const QString& text) { e_.Text1[box].setText(text); }

void MainScreenBottleChecksView::Text1_LostFocus(int box) { e_.Text1_LostFocus(box); }

QString MainScreenBottleChecksView::readingCaption(int channel) const { return e_.Label18[channel - 1].caption(); }

void MainScreenBottleChecksView::showProblemListNotice(const QString& text) {
    Label& l = e_.ProblemListBanner[0];
    if (text.isEmpty()) {
        l.setLeft(QV09E::kHiddenLeft);
        return;
    }
    l.setCaption(text);
    l.setLeft(QV09E::kProblemListBannerLeft);
    l.raise();
}

void MainScreenBottleChecksView::showAnomalyBanner(int label, const QString& caption, int32_t left, int32_t top) {
    Label& l = e_.Label1[label];
    l.setCaption(caption);
    l.move(left, top);
    l.raise();  // over the buttons and the bottle list it is placed on
}

}  // namespace qv
