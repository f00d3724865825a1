// Test module: AddComponent<T> with types that cannot be script components.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public abstract class Half : Behaviour {}
    public class Whole : Half {
        void OnCreate() { Log.Info("Whole created"); }
    }
    public class NotABehaviour {}

    public static class GameStart {
        static void Try(string what, Func<object> add) {
            try {
                object made = add();
                Log.Info("added " + what + ": " + (made == null ? "null" : made.GetType().FullName));
            } catch (ArgumentException e) {
                Log.Info("refused " + what + ": " + e.Message);
            }
        }

        public static void InitGame(Node canvas) {
            Node n = canvas.CreateChild("Types");
            Try("string", () => n.AddComponent<string>());
            Try("array", () => n.AddComponent<int[]>());
            Try("delegate", () => { Action a = n.AddComponent<Action>(); if (a != null) a(); return a; });
            Try("abstract", () => n.AddComponent<Half>());
            Try("plain class", () => n.AddComponent<NotABehaviour>());
            Try("host node", () => n.AddComponent<Node>());
            Try("launcher", () => n.AddComponent<AppStart>());
            Try("session", () => n.AddComponent<Network>());
            Try("launcher by type", () => n.AddComponent(typeof(AppStart)));
            Try("script component", () => n.AddComponent<Whole>());
            Try("host component", () => n.AddComponent<Text>());
            Log.Info("types done");
        }
    }
}
