// The sample module's use of the resource packs: it starts the background pack download after
// InitGame, asks for one file of the pack at once, and logs the progress counters as they move
// and when the host reports the end of the download.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class ResPackSample : Behaviour {
        public const string Wanted = "packs/forest/map.json";
        int shown;  // set in OnCreate: the host runs no constructor, nor field initialisers

        public static void Begin(Node canvas) {
            AppStart launcher = AppStart.instance;
            if (launcher == null) return;
            launcher.DownLoadResPack();
            Log.Info("ResPack: started at " + Progress());
            // Without a resource base (the desktop has none) a single file cannot be fetched.
            if (launcher.purl != "")
                launcher.GetUrlRes(Wanted, () => Log.Info("ResPack: " + Wanted + " is stored, " + Progress()));
            canvas.AddComponent<ResPackSample>();
        }

        public static void Ended() { Log.Info("ResPack: the pack download has ended, " + Progress()); }

        static string Progress() { return AppStart._down_index + " of " + AppStart._down_lenght; }

        void OnCreate() { shown = -1; }

        void OnFrame() {
            if (AppStart._down_index == shown) return;
            shown = AppStart._down_index;
            Log.Info("ResPack: " + Progress());
        }
    }
}
