// The sample module's game session: once the channel login has arrived, it connects through the
// gateway and the connector under a waiting indicator, logs in with the channel's user id and
// token, fetches the player's line-up, and saves it when the player changes it; the server
// confirms a save with the push "onLineup". Screens listen to LineupChanged. The host reports
// no failed connect attempt, so the session keeps a time limit of its own; a connection that
// drops before the connect has come through (a server still starting, a flaky network) is tried
// again a few times, a second apart. The token is handed to the server and never logged.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameSession {
        public const float ConnectLimitSeconds = 15f;
        public const int ConnectTries = 3;
        public static string[] lineup = new string[0];
        public static bool loggedIn;
        public static int requests, pushes, saves;
        public static event Action<string[]> LineupChanged;

        static bool watching;
        static int attempt;  // tells a time limit of an earlier attempt from the current one
        static bool answered;
        static int tries;  // of the current connect, while it has not come through
        static Node indicator;

        public static void Begin() {
            tries = 0;
            Connect();
        }

        static void Connect() {
            Network net = Network._instance;
            if (net == null) {
                Log.Info("GameSession: no Network component, no game server");
                return;
            }
            if (!watching) {
                net._eventClient(OnState);
                watching = true;
            }
            loggedIn = false;
            answered = false;
            tries++;
            int mine = ++attempt;
            ShowIndicator("正在连接服务器...");
            Network.QueueOnMainThread(() => {
                if (mine != attempt || answered) return;
                CloseIndicator();
                Log.Error("GameSession: no answer from the game server within " + ConnectLimitSeconds + " s (" +
                          net.lastDropCause + ")");
            }, ConnectLimitSeconds);
            Log.Info("GameSession: connecting through the gateway");
            net.ConnServer(OnConnect);
        }

        // Sends the line-up the player arranged; the server answers and then pushes what it stored.
        public static void SaveLineup(string[] heroes) {
            if (!loggedIn) {
                Log.Info("GameSession: not logged in, the line-up stays local");
                return;
            }
            saves++;
            Log.Info("GameSession: saving the line-up: " + string.Join(", ", heroes));
            Ask("connector.lineup.save", JsonObject.Empty.With("lineup", heroes), answer => {
                int code = answer.GetInt("code");
                if (code != 200) Log.Error("GameSession: the game server refused the line-up (" + code + ")");
            });
        }

        // Code 0 arrives on a client thread while connecting (the scene is not touched there);
        // the others on the main thread.
        static void OnConnect(int code, string text) {
            if (code == 0) {
                Log.Info("GameSession: the gateway is up, asking it for the connector");
                return;
            }
            answered = true;
            CloseIndicator();
            Log.Info("GameSession: " + text);
            if (code != 1) return;
            Network._instance._onClient("onLineup", OnLineupPush);
            JsonObject body = JsonObject.Empty.With("uid", Network._sdk_ChannelUserId).With("token", Network._sdk_token);
            Ask("connector.entry.login", body, OnLogin);
        }

        static void OnLogin(JsonObject answer) {
            int code = answer.GetInt("code");
            if (code != 200) {
                Log.Error("GameSession: the game server refused the login (" + code + ")");
                return;
            }
            loggedIn = true;
            Log.Info("GameSession: logged in to the game server as " + answer["uid"]);
            Ask("connector.lineup.get", JsonObject.Empty, OnLineup);
        }

        static void OnLineup(JsonObject answer) {
            SetLineup(answer.GetTexts("lineup"));
            Log.Info("GameSession: line-up from the server: [" + string.Join(", ", lineup) + "]");
        }

        static void OnLineupPush(JsonObject push) {
            pushes++;
            SetLineup(push.GetTexts("lineup"));
            Log.Info("GameSession: the server confirmed line-up version " + push.GetInt("version") + ": " +
                     string.Join(", ", lineup));
        }

        static void OnState(int state) {
            loggedIn = false;
            Log.Info("GameSession: the connection dropped (state " + state + "): " + Network._instance.lastDropCause);
            if (answered || tries == 0 || tries >= ConnectTries) return;
            int mine = attempt;
            Log.Info("GameSession: connecting again in 1 s (try " + (tries + 1) + " of " + ConnectTries + ")");
            Network.QueueOnMainThread(() => {
                if (mine == attempt && !answered) Connect();
            }, 1f);
        }

        static void SetLineup(string[] heroes) {
            lineup = heroes;
            if (LineupChanged != null) LineupChanged(heroes);
        }

        static void Ask(string route, JsonObject body, Action<JsonObject> cb) {
            requests++;
            Network._instance._requestData(route, body, answer => {
                Log.Info("GameSession: " + route + " answered " + answer.GetInt("code"));
                cb(answer);
            });
        }

        // The waiting indicator of the connect, over the game's screens.
        static void ShowIndicator(string text) {
            CloseIndicator();
            Node parent = Node.FindNamed("UIManage");
            if (parent == null) return;
            // Over the game's screens, which the module adds to the canvas after the start scene's
            // UIManage: the indicator dims them while the connect runs.
            parent.SetAsLastSibling();
            indicator = Templates.Instantiate("Prefab/WaitUI", parent);
            WaitUI wait = indicator == null ? null : indicator.GetComponent<WaitUI>();
            if (wait != null) wait.InitUI(text);
        }

        static void CloseIndicator() {
            if (indicator != null) HostObject.Destroy(indicator);
            indicator = null;
        }
    }
}
