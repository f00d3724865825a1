// The prompt dialog (from "Prefab/RenewRes"): a title, a description and one button that is
// either the confirm button of the update offer or hidden. The confirm button hands the offer's
// address and lists to the launcher through confirmUpdate (which the launcher sets when it
// starts) and then removes the dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/ui/text.h"

namespace hm {

class PromptUI : public Component {
public:
    using ConfirmUpdate =
        std::function<void(const std::string& url, const std::vector<std::string>& txtList,
                           const std::vector<std::string>& verName)>;
    static ConfirmUpdate confirmUpdate;

    void RenewResUI(const std::string& tstr, const std::string& str, const std::string& bstr, const std::string& url,
                    const std::vector<std::string>& txtList, const std::vector<std::string>& verName);
    void NotNetwork(const std::string& tstr, const std::string& str);
    void OpenServiceNoticeUI(const std::string& tstr, const std::string& str);

    hm::Text* titleText() const { return _titltText.get(); }
    hm::Text* descText() const { return _descText.get(); }
    Node* buttonNode() const { return _btnObj.get(); }

private:
    void findParts();
    void AffirmRenewBtnCallBack();

    Ref<hm::Text> _titltText;
    Ref<hm::Text> _descText;
    Ref<Node> _btnObj;
    // Copies, so that the offer outlives the task that made it.
    std::string purl;
    std::vector<std::string> ptxtList;
    std::vector<std::string> pverName;
    // Two presses may reach the button in one frame, before the dialog's destruction takes
    // effect: only the first hands the offer on.
    bool confirmed_ = false;
};

}  // namespace hm
