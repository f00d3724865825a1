/*
 * Edits a field's UTF-8 text in whole characters. Typing, backspace and a new limit all go through
 * setText, which cuts to the limit and, if the text differs, updates the shown element before the
 * change listeners run.
 */
#include "platform/ui/input_field.h"

#include "platform/ui/text.h"

namespace hm {

namespace {
// The length of the UTF-8 sequence that starts with this byte; 1 for a stray byte.
std::size_t sequenceLength(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits give the length: 0xE2 >> 4 is 14, so three bytes.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 1;
    return n;
}
}  // namespace

std::size_t characterCount(const std::string& s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += sequenceLength(s, i)) ++count;
    return count;
}

std::string firstCharacters(const std::string& s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) i += sequenceLength(s, i);
    return s.substr(0, i);
}

void InputField::setText(std::string t) {
    if (limit_ > 0) t = firstCharacters(t, static_cast<std::size_t>(limit_));
    // Text cut back to what it was, as when typing into a full field, runs no listener.
    if (t == text_) return;
    text_ = std::move(t);
    changed();
}

void InputField::setCharacterLimit(int limit) {
    limit_ = limit < 0 ? 0 : limit;
    // Cuts the present text: "hello" under a limit of 3 becomes "hel", which counts as a change.
    setText(text_);
}

void InputField::setTextComponent(Text* t) {
    shown_ = t;
    if (t) t->setText(text_);
}

void InputField::onTextInput(const std::string& typed) {
    if (!interactable || !focused_) return;
    std::string t = text_ + typed;
    setText(t);  // what goes beyond the limit is dropped
}

void InputField::onBackspace() {
    if (!interactable || !focused_ || text_.empty()) return;
    setText(firstCharacters(text_, characterCount(text_) - 1));
}

void InputField::onSubmit() {
    if (!focused_) return;
    // Cleared first, so a submit listener finds the field unfocused.
    focused_ = false;
    auto listeners = submit_;
    for (auto& l : listeners) l();
}

void InputField::changed() {
    if (auto* t = shown_.get()) t->setText(text_);
    // A copy, since a listener may add or remove listeners.
    auto listeners = change_;
    for (auto& l : listeners) l();
}

}  // namespace hm
