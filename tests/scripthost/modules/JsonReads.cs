// Test module: a message body read field by field through the JsonObject, handed over by the host
// (as the session delivers it) or made from text here.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static void InitGame(Node canvas) {}
    }

    public static class Reads {
        static string Show(string s) { return s == null ? "(null)" : s.Replace("\0", "\\0"); }

        public static string Read(JsonObject b) {
            JsonObject data = b.GetObject("data");
            string[] parts = {
                Show(b["msg"]), Show(b["name"]), b["name"].Length.ToString(), b.GetInt("code").ToString(),
                data["name"], data.GetInt("level").ToString(), data.GetObject("inner")["deep"],
                string.Join("|", b.GetTexts("list")), b.GetInt("dup").ToString(), b.GetInt("big").ToString(),
                b.GetInt("neg").ToString(), b.GetInt("f").ToString(), b["f"], b["o"], Show(b["none"]),
                (b.GetObject("list") == null).ToString(), (b.GetObject("code") == null).ToString(),
                (b.GetObject("none") == null).ToString(), b.GetTexts("o").Length.ToString(), data.json,
                data.GetObject("inner").ToString()
            };
            return string.Join(" ~ ", parts);
        }

        public static string FromText(string text) { return Read(new JsonObject(text)); }

        public static string Text(JsonObject b) { return b.json; }

        // Objects inside a body, reached again and again; the last one is kept while its body's
        // own object is dropped.
        static JsonObject kept;
        public static int Reach(JsonObject b) {
            int sum = 0;
            for (int i = 0; i < 1000; i++) sum += b.GetObject("data").GetObject("inner")["deep"].Length;
            kept = b.GetObject("data").GetObject("inner");
            return sum;
        }
        public static string Kept() { return kept["deep"] + " " + kept.json; }

        // Bodies dropped by script code go: the collector frees their reads with them.
        public static int Churn(int n) {
            int sum = 0;
            for (int i = 0; i < n; i++) sum += new JsonObject("{\"n\":" + i + "}").GetInt("n");
            return sum;
        }
        public static void Collect() {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
        }
    }
}
