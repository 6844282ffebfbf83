#pragma once

// What the operator does on a screen, as the screen tests give it.

#include "platform/forms/Form.h"
#include "platform/forms/FormView.h"
#include "platform/forms/ScreenRegistry.h"

#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qv::test {

// A screen of the registry, shown.
template <class Screen>
Screen& showScreen(ScreenRegistry& registry, const QString& name) {
    Form* f = registry.show(name);
    if (!f) throw std::runtime_error("screen not shown");
    return dynamic_cast<Screen&>(*f);
}

// Focuses box i, replaces its text as a paste over the whole text does, and
// takes the focus away again (its LostFocus runs).
inline void typeInto(TextBoxArray& boxes, int i, const QString& text) {
    boxes[i].setFocus();
    boxes[i].takeEditedText(text, int(text.size()));
    boxes.form().moveFocus(nullptr);
}

// A left click in the middle of the control's widget, and the view brought
// up to date after it.
inline void clickOnScreen(FormView& view, Control& c) {
    QWidget* w = view.widgetOf(c);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    view.flush();
}

}  // namespace qv::test
