/*
 * Fills one dialog layout either as an update offer with a confirm button or as a plain notice
 * without it. Both ways look the parts up first, so no separate setup call is needed. A press
 * leads through AffirmRenewBtnCallBack to the shared confirmUpdate function and ends with the
 * dialog's removal.
 */
#include "ui/panels/prompt_ui.h"

#include "platform/ui/button.h"
#include "ui/panels/panel_children.h"

namespace hm {

// Shared by all prompts and empty until assigned, hence the check before it is called.
PromptUI::ConfirmUpdate PromptUI::confirmUpdate;

void PromptUI::findParts() {
    _titltText = panelElement<hm::Text>(*this, "Title/Text", "text element");
    _descText = panelElement<hm::Text>(*this, "Desc", "text element");
    _btnObj = panelChild(*this, "ReturnLoginBtn");
}

void PromptUI::RenewResUI(const std::string& tstr, const std::string& str, const std::string& bstr,
                          const std::string& url, const std::vector<std::string>& txtList,
                          const std::vector<std::string>& verName) {
    purl = url;
    ptxtList = txtList;
    pverName = verName;
    findParts();
    if (Node* btn = _btnObj.get()) {
        if (Node* label = btn->findChild("Text"); label && label->getComponent<hm::Text>())
            label->getComponent<hm::Text>()->setText(bstr);
        else
            Log::error("PromptUI: the button \"ReturnLoginBtn\" has no text child \"Text\"");
    }
    if (auto* t = _titltText.get()) t->setText(tstr);
    if (auto* d = _descText.get()) d->setText(str);
    if (Node* btn = _btnObj.get()) {
        if (auto* b = btn->getComponent<Button>())
            b->addClickListener([self = Ref<PromptUI>(this)] {
                if (auto* p = self.get()) p->AffirmRenewBtnCallBack();
            });
        else
            Log::error("PromptUI: \"ReturnLoginBtn\" has no button");
    }
}

void PromptUI::NotNetwork(const std::string& tstr, const std::string& str) {
    findParts();
    if (Node* btn = _btnObj.get()) btn->setActive(false);
    if (auto* t = _titltText.get()) t->setText(tstr);
    if (auto* d = _descText.get()) d->setText(str);
}

void PromptUI::OpenServiceNoticeUI(const std::string& tstr, const std::string& str) { NotNetwork(tstr, str); }

void PromptUI::AffirmRenewBtnCallBack() {
    if (confirmed_) return;
    // Set before the call, so a press arriving while confirmUpdate runs is ignored too.
    confirmed_ = true;
    if (confirmUpdate)
        confirmUpdate(purl, ptxtList, pverName);
    else
        Log::error("PromptUI: no launcher to hand the update to");
    // Must follow confirmUpdate, which receives the dialog's own strings and lists by reference.
    // The dialog goes away even when no function was set.
    if (node()) node()->destroy();
}

}  // namespace hm
