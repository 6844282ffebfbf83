#pragma once

#include "platform/forms/Colour.h"

#include <QString>

namespace qv {

// The main screen's controls that the job table, the queue order and the
// store browser read and write, addressed by array and index as on the form.
class StationLabelView {
public:
    enum class Array {
        Command1,
        Label2,
        Label3,
        Label4,
        Label5,
        Label7,
        Label8,
        Label9,
        Label10,
        Label11,
        Label12,
        Label13,
        Label14,
        Label15,
        Label16,
        Label17,
        Label18,
        Label20,
        Text1,
    };

    virtual ~StationLabelView() = default;
    virtual QString caption(Array a, int index) const = 0;
    virtual void setCaption(Array a, int index, const QString& text) = 0;
    virtual void setForeColor(Array a, int index, Colour c) = 0;
    virtual void setBackColor(Array a, int index, Colour c) = 0;
    virtual bool enabled(Array a, int index) const = 0;
    virtual void setEnabled(Array a, int index, bool on) = 0;
};

}  // namespace qv
