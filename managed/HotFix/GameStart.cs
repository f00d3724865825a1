// The sample script module: the entry type the host calls, a script component that counts its
// frames, and the game (LineupGame.cs) that takes over the screen. The channel login and the
// notifications that follow it are in ChannelLogin.cs.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static partial class GameStart {
        public static void InitGame(Node canvas) {
            Log.Info("InitGame: the module takes over \"" + canvas.name + "\"");
            Node title = canvas.CreateChild("GameTitle");
            title.localPosition = new Vector3(-520, 330, 0);  // a caption in the top corner
            title.size = new Vector2(220, 40);
            Text text = title.AddComponent<Text>();
            text.text = ModuleBuild.Title;
            Log.Info("InitGame: shows \"" + text.text + "\" (the " + ModuleBuild.Name + " build of the module)");
            canvas.AddComponent<GameScreen>();
            canvas.AddComponent<LineupGame>();
            ResPackSample.Begin(canvas);
            ChannelLogin.Begin(canvas);
            // The game is initialised: the launcher's last panel (its waiting indicator,
            // "initialising the game") has ended its wait. The module's own waits (the connect)
            // show their own indicator, one at a time.
            ClearLauncherScreen();
        }

        // Removes what the launcher left on screen (the host leaves it for the module).
        public static void ClearLauncherScreen() {
            Node start = Node.FindNamed("StartScene");
            if (start == null) return;
            for (int i = start.childCount - 1; i >= 0; i--) HostObject.Destroy(start.GetChild(i));
        }

        public static void ShareFacebookSuccess() { Log.Info("GameStart.ShareFacebookSuccess"); }
        public static void ShareFacebookFail() { Log.Info("GameStart.ShareFacebookFail"); }
        public static void DownResEndCallBack() { Log.Info("GameStart.DownResEndCallBack"); ResPackSample.Ended(); }
    }

    public class GameScreen : Behaviour {
        int frames;

        void OnCreate() { Log.Info("GameScreen: created on \"" + node.name + "\""); }
        void OnFirstRun() { Log.Info("GameScreen: first frame"); }
        void OnFrame() {
            frames++;
            if (frames == 30) Log.Info("GameScreen: 30 frames");
        }
    }
}
