// The launcher: one component on a node of the start scene. When it is created it runs the boot
// (keeps the screen awake, builds the message and title tables, finds its UI anchors, shows the
// waiting indicator, reads the title index) and starts the first phase: on a desktop the module
// loading, on a phone the first-run extraction or the version check. It also owns the launcher
// state that the phases share. Each phase is a stepwise task that starts the next one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/update_trust.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/system/memory_stream.h"
#include "platform/tasks/task.h"
#include "scripthost/module_leftovers.h"

namespace hm {

class ScriptDomain;   // the script runtime domain (script host)
class HttpTransfer;   // an HTTP GET transfer (platform)
struct PackList;       // the resource-pack list (formats)

class AppStart : public Component {
public:
    struct UrlResData {
        std::string name;
        std::function<void()> call;
    };
    struct VerData {
        std::string Url, file, size, name;
    };

    static constexpr int kMessageCount = 19;
    static constexpr int kTitleCount = 3;

    std::shared_ptr<ScriptDomain> appdomain;
    static AppStart* instance;
    Ref<Node> sceneManage;
    Ref<Node> infoObj;
    std::shared_ptr<MemoryStream> fs;
    std::shared_ptr<MemoryStream> p;
    std::string Ver;
    std::string purl;
    std::shared_ptr<HttpTransfer> DownWWW;
    std::vector<std::string> gameDesc;
    static int GameIndex;
    static std::vector<std::string> gameName;
    int file_index = 0;
    int files_length = 0;
    static int _down_index;
    static int _down_lenght;
    static int _curr_index;
    TaskHandle _DownResPack;
    static std::map<std::string, int> _downList;
    static TaskHandle _CheckDownEnd;
    static TaskHandle _DownUrlFile;
    static std::vector<UrlResData> _urlLoad;

    // 0 not reachable, 1 through the carrier's data network, 2 through a local network.
    static int GetNetworkReachabilityType();

    // Forwarding of platform events to the script module's entry type (each invokes one of its
    // static methods; before the module's domain exists they log and do nothing).
    void SDKLoginSever();
    void SDKLoginOut();
    void SwitchAccount();
    void SDKLoginFailed();
    void QuitGame();
    void ShareFacebookSuccess();
    void ShareFacebookFail();

    static constexpr const char* kEntryType = "Hollowmere_HotFix.Game.GameStart";

    // Resource packs, for the script module: the background pack download (phones only) and a
    // request for one file, whose callback runs once the file is in the data folder.
    void DownLoadResPack();
    void GetUrlRes(const std::string& name, std::function<void()> cb);
    // Forgets the pack state of this run (counters, file states, queued requests).
    static void resetResPackState();

    // The update prompt's confirm action: starts the update download. Ignored (logged) while an
    // update runs, so that one offer never runs two downloads and two module loads.
    void SetStartUpdata(const std::string& url, const std::vector<std::string>& txtList,
                        const std::vector<std::string>& verName);

    // The desktop's module folder: the application's data path with every "Assets" replaced.
    static std::string desktopModuleFolder(std::string applicationData);

    // Live reload on the desktop: ends the running module (its components, tasks and callbacks),
    // clears the scene of what it made, and loads this image (already tried, see
    // scripthost/live_reload.h) and its symbols in a fresh domain, whose InitGame runs again. A
    // replacement asked for while one is under way is loaded after it, the newest one only.
    void ReloadHotFix(std::vector<std::uint8_t> image, std::vector<std::uint8_t> symbols);

    // The node "StartScene" under sceneManage, or null (logged) when the start scene lacks it.
    Node* startScene() const;
    // Destroys infoObj and shows a fresh waiting indicator with the text; null when it cannot.
    Node* showWaitIndicator(const std::string& text);
    // Gives the indicator on screen (infoObj) a text, if it is a waiting indicator.
    void setIndicatorText(const std::string& text);
    // Destroys infoObj and shows a fresh progress panel, bound; null (logged) when it cannot.
    class ExtractResInfoUI* showProgressPanel();
    // A new prompt dialog under "Canvas"/"UIManage"/"PromL"; null (logged) when it cannot.
    class PromptUI* createPrompt();

protected:
    void onCreate() override;   // the boot
    void onDestroy() override;  // closes the module streams

private:
    Task UnzipFile();
    Task _GetFile(std::string file, std::string resPath, std::string dataPath);
    Task ChackVersion();
    Task LoadHotFixAssembly();
    Task ReplaceHotFix();
    Task ChackLoad(std::string url, std::vector<std::string> txtName, std::vector<std::string> verName);
    Task DownLoadResource(std::string url, std::string filename, std::string ver);
    Task DownResPack();
    Task CheckDownEnd();
    Task DownUrlFile(UrlResData data);
    // With a trusted key: fetches the pack list's signature and accepts the list, or says why not.
    Task VerifyPackList(std::string base, std::string text, std::string* problem);
    // With a trusted key: fetches the signed index of the update tree and accepts it, or says why
    // not (logged); without one, accepts nothing and says nothing.
    Task FetchTreeIndex(std::shared_ptr<UpdateTrust::IndexVerdict> verdict);
    // Looks at the pack list's files in the data folder: each one stored as listed, or missing.
    Task ReadPackFiles(PackList list);
    void OnHotFixLoaded();
    void InitializeScriptRuntime();
    void SetupCLRRedirection();
    void SetupCLRRedirection2();
    void forward(const char* method);
    void removeStaleTemporaries();
    double frameTime() const;  // the frame time of this launcher's scene

    int extractFailed_ = 0;  // packaged files that could not be copied in this extraction
    TaskHandle update_;      // the running ChackLoad
    struct ModuleFiles {
        std::vector<std::uint8_t> image, symbols;
    };
    std::unique_ptr<ModuleFiles> replacement_;  // the newest image asked for, not yet being loaded
    std::unique_ptr<ModuleFiles> loading_;      // the image the desktop load takes, not the folder's
    TaskHandle replacing_;                      // the running ReplaceHotFix
    ModuleLeftovers leftovers_;                 // the start scene as the first module found it
};

}  // namespace hm
