// The sample module's channel login: once the game has started it logs in through the channel
// SDK bridge; when the login arrives it shows the account (the values the host stored in
// Network's _sdk_ fields before telling the module), reports a created role and starts the game
// session (GameSession.cs). Account switches, logouts, failed logins and the back key are each
// answered with a log line. The token stays in Network._sdk_token, for the game server's login;
// it is never shown or logged.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static partial class GameStart {
        public static void SDKLogin() {
            ChannelLogin.LoggedIn("SDKLogin");
            GameSession.Begin();
        }
        public static void SwitchAccount() { ChannelLogin.LoggedIn("SwitchAccount"); }
        public static void LoginOut() { ChannelLogin.LoggedOut(); }
        public static void SDKLoginFailed() { Log.Info("ChannelLogin: SDKLoginFailed: the channel login failed"); }
        public static void QuitGame() { Log.Info("ChannelLogin: QuitGame: the back key, and the channel has no exit dialog"); }
    }

    public static class ChannelLogin {
        static Node canvas;
        static bool roleReported;

        public static void Begin(Node root) {
            canvas = root;
            myChannelSDK sdk = myChannelSDK.instance;
            if (sdk == null) {
                Log.Info("ChannelLogin: no channel SDK bridge in the scene");
                return;
            }
            Log.Info("ChannelLogin: logging in through the channel");
            sdk.onLogin();
        }

        public static void LoggedIn(string how) {
            string shown = "账号 " + Network._sdk_ChannelUserId + " | 渠道 " + Network._sdk_channelId +
                           " | 设备 " + Network._sdk_DeviceId;
            AccountText().text = shown;
            Log.Info("ChannelLogin: " + how + ": shows \"" + shown + "\" (token " +
                     (Network._sdk_token.Length > 0 ? "received" : "missing") + ", user name \"" +
                     Network._sdk_UserName + "\")");
            if (!roleReported && myChannelSDK.instance != null) {
                roleReported = true;
                myChannelSDK.instance.OnCreatRole(SampleRole());
            }
        }

        public static void LoggedOut() {
            AccountText().text = "";
            Log.Info("ChannelLogin: LoginOut: the account is gone from the screen");
        }

        static Text AccountText() {
            Node n = canvas.Find("Account");
            if (n == null) {
                n = canvas.CreateChild("Account");
                n.localPosition = new Vector3(0, -330, 0);  // a line along the bottom
                n.size = new Vector2(1200, 40);
                n.AddComponent<Text>();
            }
            return n.GetComponent<Text>();
        }

        static ChannelRoleData SampleRole() {
            return new ChannelRoleData {
                serverName = "Hollowmere 1", serverID = "1", gameRoleName = "Wanderer",
                gameRoleID = Network._sdk_ChannelUserId + "-1", gameRoleBalance = "0", vipLevel = "0",
                gameRoleLevel = "1", partyName = "", roleCreateTime = "0", fightPower = "100",
                profession = "Scout", gameRoleGender = "", gameRolePower = "100", partyId = "",
                professionId = "1", partyRoleId = "", partyRoleName = "", friendlist = "" };
        }
    }
}
