// Test module: the game-server session from script code.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static void InitGame(Node canvas) {
            Network.SaveAccount("player", "secret");
            Log.Info("account " + Network._v_acc);
            var j = new JsonObject("{\"code\":200,\"host\":\"h\",\"o\":{\"a\":1}}");
            Log.Info("json " + j["host"] + " " + j.GetInt("code") + " " + j["o"] + " " + (j["none"] == null));
            var built = JsonObject.Empty.With("uid", "a\"b").With("n", 3).With("list", new[] {"x", "y"});
            Log.Info("built " + built);
            var mixed = new JsonObject("{\"l\":[\"p\",1,{\"k\":2}]}");
            Log.Info("texts " + string.Join("|", mixed.GetTexts("l")) + " " + JsonObject.Empty.GetTexts("none").Length +
                     " " + new JsonObject("not json").With("k", "v"));
            string deep = new string('[', 300000) + new string(']', 300000);
            var tooDeep = new JsonObject("{\"a\":" + deep + "}");
            Log.Info("deep " + (tooDeep["a"] == null) + " " + tooDeep.GetTexts("a").Length + " " + tooDeep.With("k", 1));
            Network net = Network._instance;
            try {
                net._requestData("r", r => {});
            } catch (InvalidOperationException e) {
                Log.Info("early request: " + e.Message);
            }
            try {
                net.handshakeUser = new JsonObject("[1]");
            } catch (InvalidOperationException e) {
                Log.Info("user data: " + e.Message);
            }
            net.handshakeUser = new JsonObject("{\"token\":\"t\"}");
            Log.Info("handshake user " + net.handshakeUser["token"] + " cause '" + net.lastDropCause + "'");
            net._eventClient(s => Log.Info("state " + s + " " + net.lastDropCause));
            net.ConnServer((code, text) => {
                Log.Info("connect " + code + " " + text);
                if (code != 1) return;
                var refused = new[] {new[] {"not JSON", "{\"t\":"}, new[] {"too deep", "{\"a\":" + deep + "}"},
                                     new[] {"a list", "[1]"}, new[] {"a text", "\"t\""}, new[] {"nothing", ""}};
                foreach (var r in refused) {
                    try {
                        net._requestData("chat.echo", new JsonObject(r[1]), x => Log.Info("answered " + r[0]));
                    } catch (InvalidOperationException e) {
                        Log.Info("refused " + r[0] + ": " + e.Message);
                    }
                }
                net._requestData("chat.echo", new JsonObject("{ \"t\": \"hi\",\n \"b\": 1.50, \"a\": [2, 1] }"),
                                 r => Log.Info("reply " + r["route"] + " " + r["t"]));
            });
        }
    }
}
