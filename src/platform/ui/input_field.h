// An input field: a line of text that the user types into once a press has selected it. The
// character limit (0: none) counts characters, not bytes, and also caps text set by code. The
// submit key ends the edit: the field is deselected and its submit listeners run. A text element
// on the field, when set, shows the text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

namespace hm {

class InputField : public Component, public PointerClickHandler, public TextInputHandler {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t);

    int characterLimit() const { return limit_; }
    void setCharacterLimit(int limit);

    bool interactable = true;
    bool isFocused() const { return focused_; }

    Text* textComponent() const { return shown_.get(); }
    void setTextComponent(Text* t);

    void addSubmitListener(std::function<void()> l) { submit_.push_back(std::move(l)); }
    void addChangeListener(std::function<void()> l) { change_.push_back(std::move(l)); }
    void removeAllListeners() {
        submit_.clear();
        change_.clear();
    }

    void onPointerClick(PointerEvent&) override {}
    bool acceptsText() const override { return interactable; }
    void onSelect() override { focused_ = true; }
    void onDeselect() override { focused_ = false; }
    void onTextInput(const std::string& typed) override;
    void onBackspace() override;
    void onSubmit() override;

private:
    void changed();
    std::string text_;
    int limit_ = 0;
    bool focused_ = false;
    Ref<Text> shown_;
    std::vector<std::function<void()>> submit_, change_;
};

// The number of characters of UTF-8 text, and its first n characters (a broken sequence counts
// as one character per byte).
std::size_t characterCount(const std::string& utf8);
std::string firstCharacters(const std::string& utf8, std::size_t n);

}  // namespace hm
