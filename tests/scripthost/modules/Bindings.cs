// Test module: the host members bound for script code.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Timer : Behaviour {
        void OnCreate() {
            InvokeTool.Invoke(this, () => Log.Info("invoked at " + Time.time), 0.25f);
            long stopped = InvokeTool.Invoke(this, () => Log.Info("never"), 0.25f);
            InvokeTool.StopInvoke(this, stopped);
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) {
            AppStart a = AppStart.instance;
            Log.Info("desc: " + a.gameDesc.Length + " " + a.gameDesc[0]);
            Log.Info("titles: " + AppStart.gameName[1] + " index " + AppStart.GameIndex + " counter " + AppStart._down_lenght);
            Log.Info("reach: " + AppStart.GetNetworkReachabilityType() + " wifi " + Util.IsWifi);
            Log.Info("paths: " + Util.DataPath + " | " + Util.AppBuildResPath(3) + "|");
            int[] v = Util.AppVersion(new[] { "", "v2.0.1" });
            Log.Info("version: " + v[0] + v[1] + v[2]);
            Network.QueueOnMainThread(() => Log.Info("queued ran at " + Time.time));
            Network.RunAsync(() => Network.QueueOnMainThread(() => Log.Info("worker hop done")));
            Network.RunAsync(() => { throw new System.Exception("dropped"); });
            Log.Info("queued at " + Time.time);
            Node wait = Templates.Instantiate("Prefab/WaitUI", canvas);
            wait.GetComponent<WaitUI>().InitUI("from the module");
            new UIShader().SetGray(wait, true);
            canvas.AddComponent<Timer>();
            try {
                Util.AppVersion(new[] { "v1" });
            } catch (System.InvalidOperationException e) {
                Log.Info("utility error: " + e.Message);
            }
        }
    }
}
