/*
 * Creates a starter folder for a script module: one C# source, a build script, a run script and an
 * empty Assets folder. makeNewModule first refuses a target that is in use or an input file that
 * is missing, then makes both input paths absolute, writes the files, marks the scripts executable
 * and returns the text to print. Its refusals come before the first write, so a refused call
 * leaves the disk as it was.
 */
#include "tools/server/new_module.h"

#include <filesystem>

#include "platform/system/files.h"
#include "tools/server/release_folder.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

// A single-quoted shell word.
std::string shellWord(const std::string& s) {
    // Inside single quotes the shell takes every character literally except the quote itself. Each
    // quote in the input therefore closes the word, adds an escaped quote and opens the word
    // again: it's becomes 'it'\''s'. Unescaped, an apostrophe in a path would end the word early
    // and break the script.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A raw string, written to disk byte for byte. A closing parenthesis directly followed by a double
// quote ends it, so the C# text must not contain that pair. InitGame destroys the children from
// the last index down, so a removal cannot shift the ones still to be visited.
const char* kGameStart = R"(// The module's entry type: the host calls GameStart.InitGame with the UI root once the module
// is loaded. Set a component's fields in OnCreate: the host does not run constructors.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static void InitGame(Node canvas) {
            // The launcher's waiting indicator has ended its wait: the module owns the screen now.
            Node start = Node.FindNamed("StartScene");
            if (start != null)
                for (int i = start.childCount - 1; i >= 0; i--) HostObject.Destroy(start.GetChild(i));
            Node title = canvas.CreateChild("Title");
            title.size = new Vector2(600, 60);
            Text text = title.AddComponent<Text>();
            text.text = "Hello from the new module";
            canvas.AddComponent<FrameCounter>();
            Log.Info("InitGame: " + text.text);
        }
    }

    public class FrameCounter : Behaviour {
        int frames;

        void OnCreate() { frames = 0; }
        void OnFrame() {
            frames++;
            if (frames == 30) Log.Info("FrameCounter: 30 frames");
        }
    }
}
)";

}  // namespace

std::string makeNewModule(const NewModuleOptions& o) {
    std::error_code ec;
    // The error_code overloads report failure as false instead of throwing. A folder that exists
    // but cannot be read thus counts as not empty and is refused, as is a plain file at that path.
    if (fs::exists(o.folder, ec) && !(fs::is_directory(o.folder, ec) && fs::is_empty(o.folder, ec)))
        throw PublishRefused("the folder " + o.folder + " exists and is not empty: a new module starts in a new folder");
    if (!files::isFile(o.hostApi)) throw PublishRefused("the host API assembly " + o.hostApi + " does not exist (build it first)");
    if (!files::isFile(o.client)) throw PublishRefused("the client " + o.client + " does not exist (build it first)");
    // The scripts change to their own folder before using these paths, so a path relative to the
    // caller's directory would no longer resolve there.
    const std::string hostApi = fs::absolute(o.hostApi).lexically_normal().string();
    const std::string client = fs::absolute(o.client).lexically_normal().string();
    const std::string dir = o.folder;
    files::createDirectories(dir + "/src");
    files::createDirectories(dir + "/Assets");
    files::writeAtomic(dir + "/src/GameStart.cs", kGameStart);
    files::writeAtomic(dir + "/build.sh",
                       "#!/bin/sh\n"
                       "# Builds the module from src/*.cs against the host API assembly; the symbols go beside it\n"
                       "# under the name the desktop start reads (Mono's .mdb as Hollowmere_HotFix.pdb).\n"
                       "set -e\n"
                       "cd \"$(dirname \"$0\")\"\n"
                       "HOST_API=${HOST_API:-" + shellWord(hostApi) + "}\n"
                       "mkdir -p Hollowmere_HotFix\n"
                       "mcs -nologo -target:library -debug -r:\"$HOST_API\" -out:Hollowmere_HotFix/Hollowmere_HotFix.dll src/*.cs\n"
                       "cp Hollowmere_HotFix/Hollowmere_HotFix.dll.mdb Hollowmere_HotFix/Hollowmere_HotFix.pdb\n"
                       "echo \"built $(pwd)/Hollowmere_HotFix/Hollowmere_HotFix.dll\"\n");
    files::writeAtomic(dir + "/run.sh",
                       "#!/bin/sh\n"
                       "# Runs the module in the desktop start (its application data path is Assets/, so the module\n"
                       "# folder is Hollowmere_HotFix/ beside it); more options follow (--window, --frames N, ...).\n"
                       "set -e\n"
                       "cd \"$(dirname \"$0\")\"\n"
                       "CLIENT=${CLIENT:-" + shellWord(client) + "}\n"
                       "exec \"$CLIENT\" --app-data Assets --writable-folder data \"$@\"\n");
    // The add option keeps the read and write bits the file already has; the default option would
    // replace the whole mode with execute alone.
    fs::permissions(dir + "/build.sh", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir + "/run.sh", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    return "a new module in " + dir + ":\n  " + dir + "/src/GameStart.cs  the entry type the host calls\n  " + dir +
           "/build.sh          builds it (mcs against " + hostApi + ")\n  " + dir +
           "/run.sh            runs it in the desktop start (--window to see it)\n";
}

}  // namespace hm
