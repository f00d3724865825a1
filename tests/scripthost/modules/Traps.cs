// Test module: script components whose constructor code or misspelt lifecycle methods never run,
// which the host names as it loads the module, beside one that is clean.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Initialised : Behaviour {
        public int count = 3;
        string title = "panel";
        public int Level { get; set; } = 2;
        void OnCreate() { Log.Info("Initialised: count " + count + " title " + (title ?? "null") + " level " + Level); }
    }

    public class Constructed : Behaviour {
        public int built;
        public Constructed() { Log.Info("Constructed: constructor ran"); }
    }

    public class Misspelt : Behaviour {
        void OnFrme() { Log.Info("Misspelt: OnFrme ran"); }
    }

    public class LowerCase : Behaviour {
        public void onFrame() { Log.Info("LowerCase: onFrame ran"); }
    }

    // A generic component's field is stored through a reference to its own instantiation.
    public class Listed<T> : Behaviour {
        int size = 4;
        public int Size() { return size; }
    }

    public class Clean : Behaviour {
        static int made = 1;  // a type initialiser, which does run
        int clicks;
        int frames;
        void OnCreate() { made++; }
        void OnFrame() { if (frames++ == 0) Log.Info("Clean: OnFrame ran, made " + made); }
        void OnDestroy() {}
        public void OnClick() { clicks++; }
        public void Refresh() { Refresh(clicks); }
        void Refresh(int times) {}
        public int Frames { get { return frames; } }
    }

    public class CleanDerived : Clean {}

    public static class GameStart {
        public static void InitGame(Node canvas) {
            Node n = canvas.CreateChild("Traps");
            n.AddComponent<Initialised>();
            n.AddComponent<Constructed>();
            n.AddComponent<Misspelt>();
            n.AddComponent<LowerCase>();
            n.AddComponent<Listed<int>>();
            n.AddComponent<Clean>();
            n.AddComponent<CleanDerived>();
            Log.Info("traps: all added");
        }
    }
}
