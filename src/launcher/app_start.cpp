/*
 * Boots the launcher and holds the helpers that put its indicator, panel and prompts on screen.
 * onCreate publishes the instance, fills the tables, finds the anchors and then starts a single
 * phase task, chosen by device and by the stored "ExtractRes" key. The waiting indicator and the
 * progress panel share one slot, infoObj, so showing one destroys the other. Missing nodes and
 * templates are logged and give null, and the boot goes on. onDestroy closes the module streams
 * and, for the current instance, clears the shared pack state.
 */
#include "launcher/app_start.h"
#include "launcher/update_trust.h"

#include "launcher/util.h"
#include "platform/resources/resources.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/confined_folder.h"
#include "platform/system/device.h"
#include "platform/system/log.h"
#include "platform/system/numbers.h"
#include "platform/system/preferences.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace hm {

// Set in onCreate and cleared in onDestroy; code that can run outside that span must test it for
// null, as the confirm handler does.
AppStart* AppStart::instance = nullptr;
int AppStart::GameIndex = 0;
std::vector<std::string> AppStart::gameName;
int AppStart::_down_index = 0;
int AppStart::_down_lenght = 1;
int AppStart::_curr_index = 0;
std::map<std::string, int> AppStart::_downList;
TaskHandle AppStart::_CheckDownEnd;
TaskHandle AppStart::_DownUrlFile;
std::vector<AppStart::UrlResData> AppStart::_urlLoad;

// The device enumeration's own values are handed on, so they must keep the meanings of 0, 1 and 2
// given in the header.
int AppStart::GetNetworkReachabilityType() { return static_cast<int>(device().reachability); }

Node* AppStart::startScene() const {
    // This is null when onCreate found no "Canvas" or no "SceneManage" under it.
    Node* manage = sceneManage.get();
    if (!manage) {
        Log::error("launcher: the start scene has no node \"SceneManage\" under \"Canvas\"");
        return nullptr;
    }
    Node* start = manage->findChild("StartScene");
    if (!start) Log::error("launcher: the start scene has no node \"StartScene\" under \"SceneManage\"");
    return start;
}

Node* AppStart::showWaitIndicator(const std::string& text) {
    // The old node goes before the new one is tried, so after a failure nothing is on screen and
    // infoObj is empty.
    if (Node* old = infoObj.get()) old->destroy();
    infoObj.reset();
    Node* parent = startScene();
    if (!parent) return nullptr;
    Node* indicator = nullptr;
    // A template that cannot be made costs only the indicator: the exception stops here and the
    // calling phase can go on.
    try {
        indicator = resources().instantiate("Prefab/WaitUI", parent);
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: cannot show the waiting indicator: ") + e.what());
        return nullptr;
    }
    // Stored before the component is looked up, so even an indicator without WaitUI is destroyed
    // by the next show.
    infoObj = indicator;
    if (auto* w = indicator->getComponent<WaitUI>())
        w->InitUI(text);
    else
        Log::error("launcher: the template \"Prefab/WaitUI\" has no WaitUI component");
    return indicator;
}

void AppStart::setIndicatorText(const std::string& text) {
    // Nothing happens when infoObj is empty or its node has no WaitUI, so callers need not know
    // what is on screen.
    Node* n = infoObj.get();
    if (auto* w = n ? n->getComponent<WaitUI>() : nullptr) w->InitUI(text);
}

ExtractResInfoUI* AppStart::showProgressPanel() {
    if (Node* old = infoObj.get()) old->destroy();
    infoObj.reset();
    Node* parent = startScene();
    if (!parent) return nullptr;
    try {
        Node* panel = resources().instantiate("Prefab/ExtractResUI", parent);
        // The slot is filled before the checks below, so a panel that ends in a null result is
        // still removed by the next show.
        infoObj = panel;
        auto* ui = panel->getComponent<ExtractResInfoUI>();
        if (!ui) {
            Log::error("launcher: the template \"Prefab/ExtractResUI\" has no ExtractResInfoUI component");
            return nullptr;
        }
        ui->InitExtractResUI();
        return ui;
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: cannot show the progress panel: ") + e.what());
        return nullptr;
    }
}

// Prompts do not use infoObj: a new one leaves the indicator or panel standing, and a later show
// of those does not remove it.
PromptUI* AppStart::createPrompt() {
    Node* canvas = scene()->find("Canvas");
    Node* parent = canvas ? canvas->find("UIManage/PromL") : nullptr;
    if (!parent) {
        Log::error("launcher: the start scene has no node \"Canvas/UIManage/PromL\" for prompts");
        return nullptr;
    }
    try {
        Node* dialog = resources().instantiate("Prefab/RenewRes", parent);
        auto* ui = dialog->getComponent<PromptUI>();
        if (!ui) Log::error("launcher: the template \"Prefab/RenewRes\" has no PromptUI component");
        return ui;
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: cannot show a prompt: ") + e.what());
        return nullptr;
    }
}

// The order matters: showWaitIndicator needs sceneManage, so the anchors come before it, and the
// phase starts last, when tables, anchors and title index are in place.
void AppStart::onCreate() {
    // The one launcher; the update prompt hands its offer to it.
    instance = this;
    // The handler captures nothing and looks up `instance` when the user confirms, so it cannot
    // hold on to a destroyed launcher; after onDestroy it only logs.
    PromptUI::confirmUpdate = [](const std::string& url, const std::vector<std::string>& txtList,
                                 const std::vector<std::string>& verName) {
        if (instance)
            instance->SetStartUpdata(url, txtList, verName);
        else
            Log::error("launcher: the update offer was confirmed but no launcher exists");
    };
    UpdateTrust::announce();
    // Keep the screen awake.
    device().sleepTimeout = SleepTimeout::NeverSleep;
    // The message table.
    gameDesc = {
        "正在初始化游戏!",
        "首次打开需要解压文件!",
        "解压不下载文件不消耗流量,请勿关闭游戏：",
        "解压资源完成:",
        "当前未检测到连接网络哦，赶紧去看看网络设置吧！然后重启游戏！",
        "检查游戏更新资源！",
        "当前客户端不是最新，请使用最新客户端登陆！",
        "游戏版本更新",
        "当前版本需要更新游戏资源：XM，建议使用Wifi更新，是否继续更新？",
        "立即更新",
        "获取版本X资源失败！",
        "更新版本X资源：",
        "更新版本X资源完成！",
        "正在拼命读取中...",
        "网络提示",
        "版本错误",
        "更新提示",
        "下载失败",
        "正在连接服务器...",
    };
    // The title table.
    gameName = {"Varnholt", "Kessridge", "Dunmarrow"};
    // The UI anchors.
    Node* canvas = scene()->find("Canvas");
    // The boot goes on without the canvas; sceneManage then stays empty and the indicator is not
    // shown.
    if (!canvas)
        Log::error("launcher: the start scene has no node \"Canvas\"");
    else
        sceneManage = canvas->findChild("SceneManage");
    // The waiting indicator, spinning with no text.
    showWaitIndicator("");
    // The title index.
    if (auto text = resources().loadText("GMId")) {
        // A text that is no integer leaves GameIndex at the value it had, 0 at program start.
        if (auto index = parseInt32(*text))
            GameIndex = *index;
        else
            Log::error("launcher: the text resource \"GMId\" does not hold an integer: \"" + *text + "\"");
    } else {
        Log::error("launcher: the app package has no text resource \"GMId\"");
    }
    // Desktops load the module at once.
    if (!device().isPhone()) {
        // Desktops leave here, so they neither remove temporaries nor look at "ExtractRes".
        startTask(LoadHotFixAssembly());
        return;
    }
    // Phones: what a kill left of files being written is of no use to anyone.
    removeStaleTemporaries();
    // Phones: the first start extracts, later starts check the version.
    if (storedPreferences().HasKey("ExtractRes"))
        startTask(ChackVersion());
    else
        startTask(UnzipFile());
}

// Must run before a phase task starts, because it could not tell that task's half-written files
// from left-over ones. The persistent folder is searched at its top level only. An exception is
// logged and the boot continues; what was removed before it is still counted, though a failure in
// the first folder leaves the second unsearched.
void AppStart::removeStaleTemporaries() {
    std::size_t removed = 0;
    try {
        removed += files::ConfinedFolder(Util::DataPath()).removeTemporaries();
        removed += files::ConfinedFolder(device().persistentFolder).removeTemporaries(/*below=*/false);
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: cannot look for left-over temporary files: ") + e.what());
    }
    if (removed > 0) Log::info("launcher: removed " + std::to_string(removed) + " left-over temporary files");
}

void AppStart::onDestroy() {
    // The streams are shared pointers, so dropping them here might not end them; Close does so
    // even while another holder remains.
    if (fs) fs->Close();
    if (p) p->Close();
    fs.reset();
    p.reset();
    // If a newer launcher has taken over `instance`, destroying the older one must leave the
    // pointer and the static pack state to it.
    if (instance == this) {
        instance = nullptr;
        resetResPackState();  // the run is over; its queued requests die with their watcher
    }
}

}  // namespace hm
