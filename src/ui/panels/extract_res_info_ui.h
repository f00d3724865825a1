// The progress panel (from "Prefab/ExtractResUI"): a fill bar and a text that ends in a whole
// percentage.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace hm {

class ExtractResInfoUI : public Component {
public:
    void InitExtractResUI();
    // Fill = cur_num / max_num; text = str followed by trunc(fill * 100) and "%". With a
    // max_num of 0 (an empty list) the panel shows a full bar and 100%.
    void RenewInfo(float cur_num, float max_num, const std::string& str);

    hm::Text* numText() const { return NumText.get(); }
    hm::Image* parImg() const { return ParImg.get(); }

private:
    Ref<hm::Text> NumText;
    Ref<hm::Image> ParImg;
};

}  // namespace hm
