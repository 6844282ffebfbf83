#pragma once

#include "platform/forms/Control.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace qv {

class Form;

// A named array of controls of one kind, addressed by a 0-based index. The
// indexes a form creates may leave holes. Each array has one handler per
// event, which receives the index. The event functions (click(i), ...) run
// the handler directly, as the screens call one another's handlers; an
// error in a handler goes to the caller. Events from the operator enter
// through Form::deliver, which catches and logs.
class ControlArrayBase {
public:
    using IndexHandler = std::function<void(int index)>;

    ControlArrayBase(const ControlArrayBase&) = delete;
    ControlArrayBase& operator=(const ControlArrayBase&) = delete;
    virtual ~ControlArrayBase() = default;

    const QString& name() const { return name_; }
    ControlKind kind() const { return kind_; }
    Form& form() const { return form_; }

    bool contains(int index) const {
        return index >= 0 && index < int(items_.size()) && items_[size_t(index)] != nullptr;
    }
    int count() const { return count_; }
    std::vector<int> indexes() const;
    // nullptr when the index does not exist.
    Control* find(int index) const { return contains(index) ? items_[size_t(index)].get() : nullptr; }
    // Throws std::out_of_range for an index the form did not create.
    Control& at(int index) const;

    void onGotFocus(IndexHandler h) { gotFocus_ = std::move(h); }
    void onLostFocus(IndexHandler h) { lostFocus_ = std::move(h); }
    void gotFocus(int index) const {
        if (gotFocus_) gotFocus_(index);
    }
    void lostFocus(int index) const {
        if (lostFocus_) lostFocus_(index);
    }
    void onClick(IndexHandler h) { click_ = std::move(h); }
    // Labels, buttons and picture boxes.
    void click(int index) const {
        if (click_) click_(index);
    }
    bool hasClickHandler() const { return bool(click_); }

    // Runs f on every control in index order.
    template <class F>
    void forEachControl(F&& f) const {
        for (const auto& c : items_)
            if (c) f(*c);
    }

protected:
    ControlArrayBase(Form& form, QString name, ControlKind kind);
    Control& add(int index, std::unique_ptr<Control> control);

private:
    friend class Form;
    friend class TextBox;
    void clear();
    virtual void textChanged(int) {}

    Form& form_;
    QString name_;
    ControlKind kind_;
    std::vector<std::unique_ptr<Control>> items_;
    int count_ = 0;
    IndexHandler gotFocus_, lostFocus_, click_;
};

template <class T, ControlKind K>
class ControlArray : public ControlArrayBase {
public:
    ControlArray(Form& form, QString name) : ControlArrayBase(form, std::move(name), K) {}

    T& operator[](int index) const { return static_cast<T&>(at(index)); }
    T* get(int index) const { return static_cast<T*>(find(index)); }

    // Creates the control at index (design time, or later); an index that
    // exists already throws std::logic_error.
    T& create(int index, const ControlSpec& design = {}) {
        return static_cast<T&>(add(index, std::make_unique<T>(*this, index, design)));
    }
    // Creates first..last with the values design(index) gives.
    void createRange(int first, int last, const std::function<ControlSpec(int)>& design) {
        for (int i = first; i <= last; ++i) create(i, design(i));
    }

    template <class F>
    void forEach(F&& f) const {
        forEachControl([&](Control& c) { f(static_cast<T&>(c)); });
    }
};

using LabelArray = ControlArray<Label, ControlKind::Label>;
using ButtonArray = ControlArray<CommandButton, ControlKind::CommandButton>;

class TextBoxArray final : public ControlArray<TextBox, ControlKind::TextBox> {
public:
    // key: the character code typed (13 Enter, 8 back space, 27 escape);
    // the handler may change it, 0 swallows the key.
    using KeyPressHandler = std::function<void(int index, int& key)>;
    // keyCode: the key's code (see KeyCodes.h), shift: 1 shift, 2 ctrl,
    // 4 alt; setting keyCode to 0 swallows the key.
    using KeyDownHandler = std::function<void(int index, int& keyCode, int shift)>;

    using ControlArray::ControlArray;

    void onChange(IndexHandler h) { change_ = std::move(h); }
    void onKeyPress(KeyPressHandler h) { keyPress_ = std::move(h); }
    void onKeyDown(KeyDownHandler h) { keyDown_ = std::move(h); }

    void change(int index) const {
        if (change_) change_(index);
    }
    void keyPress(int index, int& key) const {
        if (keyPress_) keyPress_(index, key);
    }
    void keyDown(int index, int& keyCode, int shift) const {
        if (keyDown_) keyDown_(index, keyCode, shift);
    }

    // One key stroke on box index as the keyboard gives it: the key-down
    // handler with keyCode (when not 0), then for a character the key-press
    // handler and the edit it asks for (see TextBox). Returns false when a
    // handler swallowed the key.
    bool keyStroke(int index, int keyCode, int shift, QChar character);
    // Types the characters of text one by one into box index.
    void type(int index, const QString& text);

private:
    // Runs the change handler; a handler that writes its own box again does
    // not run again inside itself.
    void textChanged(int index) override;

    IndexHandler change_;
    std::vector<int> changing_;
    KeyPressHandler keyPress_;
    KeyDownHandler keyDown_;
};

class PictureBoxArray final : public ControlArray<PictureBox, ControlKind::PictureBox> {
public:
    // Draws box index on painter, whose coordinates are twips with (0, 0) at
    // the box's top left; the box is already filled with its back colour.
    using PaintHandler = std::function<void(int index, QPainter& painter)>;

    using ControlArray::ControlArray;

    void onPaint(PaintHandler h) { paint_ = std::move(h); }
    void paint(int index, QPainter& painter) const {
        if (paint_) paint_(index, painter);
    }

private:
    PaintHandler paint_;
};

}  // namespace qv
