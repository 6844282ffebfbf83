#pragma once

#include "station/JobTableView.h"

namespace qv {

class ControlArrayBase;
class QV09E;

// The main screen's controls as the job table, the queue order and the
// store browser see them.
class MainScreenJobsView final : public StationLabelView {
public:
    explicit MainScreenJobsView(QV09E& e) : e_(e) {}

    QString caption(Array a, int index) const override;
    void setCaption(Array a, int index, const QString& text) override;
    void setForeColor(Array a, int index, Colour c) override;
    void setBackColor(Array a, int index, Colour c) override;
    bool enabled(Array a, int index) const override;
    void setEnabled(Array a, int index, bool on) override;

private:
    ControlArrayBase& array(Array a) const;
    QV09E& e_;
};

}  // namespace qv
