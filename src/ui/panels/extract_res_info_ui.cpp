/*
 * Turns a progress pair into a bar fill and a percentage text; InitExtractResUI has to run first,
 * since RenewInfo skips elements that were not found.
 */
#include "ui/panels/extract_res_info_ui.h"

#include <cmath>
#include <limits>

#include "ui/panels/panel_children.h"

namespace hm {

void ExtractResInfoUI::InitExtractResUI() {
    // Stops after one logged error instead of adding two more for the children below it.
    if (!panelChild(*this, "LoadPar")) return;
    NumText = panelElement<hm::Text>(*this, "LoadPar/NumText", "text element");
    ParImg = panelElement<hm::Image>(*this, "LoadPar/ParImg", "image element");
}

void ExtractResInfoUI::RenewInfo(float cur_num, float max_num, const std::string& str) {
    // 0 of 0 would be "not a number": an empty list is all done.
    float f = max_num == 0 ? 1.0f : cur_num / max_num;
    float percent = f * 100.0f;
    // Example: 3 of 8 gives 37.5 and shows 37. A value that is not finite shows 0, and huge ones
    // are clamped first, because converting an out-of-range float to an integer is undefined.
    long shown = 0;
    if (std::isfinite(percent))
        shown = percent >= static_cast<float>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                : percent <= static_cast<float>(std::numeric_limits<int>::min())
                    ? std::numeric_limits<int>::min()
                    : static_cast<long>(std::trunc(percent));
    if (auto* img = ParImg.get()) img->setFillAmount(f);
    if (auto* t = NumText.get()) t->setText(str + std::to_string(shown) + "%");
}

}  // namespace hm
