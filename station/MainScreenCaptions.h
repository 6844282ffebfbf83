#pragma once

#include <QString>

namespace qv {

class HiddenController;
class QV09E;
class Store;

// The main screen's captions in the operator's language, and the window
// caption and banner that say whether the machine can be relied on.
class MainScreenCaptions {
public:
    MainScreenCaptions(QV09E& screen, Store& store, HiddenController& controller, const bool& linked)
        : e_(screen), store_(store), controller_(controller), linked_(linked) {}

    // Sets the window caption and the captions of the caption table in the
    // language the rules choose.
    void pvbvb();
    // Why the machine cannot be relied on (no port, a PLC that does not
    // answer); empty when linked.
    QString linkTrouble() const;
    // Shows the link state again when it is not the one shown.
    void showLinkStateIfChanged();
    void showLinkState();

private:
    void setCaptionsFromTable();

    QV09E& e_;
    Store& store_;
    HiddenController& controller_;
    const bool& linked_;
    QString shownLinkTrouble_;
};

}  // namespace qv
