// The waiting indicators: WaitUI (a turning image and one line of text, from "Prefab/WaitUI")
// and InfoWaitUI (a turning image, no text). Turning is a timed repetition of RotationAnima every
// 0.05 s, 5 degrees clockwise each time; each InitUI registers one more repetition.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/ui/text.h"

namespace hm {

class WaitUI : public Component {
public:
    void InitUI(const std::string& str);
    void ExtractRes() {}

    Node* imageNode() const { return Image.get(); }
    hm::Text* textElement() const { return text.get(); }

private:
    void RotationAnima();
    Ref<Node> Image;
    Ref<hm::Text> text;
};

class InfoWaitUI : public Component {
protected:
    void onFirstRun() override;

private:
    void RotationAnima();
    Ref<Node> Image;
};

}  // namespace hm
