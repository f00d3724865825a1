// Test module: a script iterator running as a host stepwise task.
using System.Collections;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Runner : Behaviour {
        void OnCreate() { StartTask(Steps()); }

        IEnumerator Steps() {
            Log.Info("step 0 at " + Time.time);
            yield return null;
            Log.Info("step 1 at " + Time.time);
            yield return new WaitSeconds(0.5f);
            Log.Info("step 2 at " + Time.time);
            yield return Inner();
            Log.Info("step 3 at " + Time.time);
            yield return new EndOfFrame();
            HttpTransfer t = HttpTransfer.Get("http://127.0.0.1:1/nothing");
            yield return t;
            Log.Info("transfer done " + t.isDone + " network error " + t.isNetworkError + " bytes " + t.bytes.Length);
            t.Release();
            Image image = node.CreateChild("pic").AddComponent<Image>();
            image.material = Material.Load("Shader/Unlit_ShaderGray");
            Log.Info("material " + image.material.name + " missing " + (Material.Load("Shader/None") == null));
            Log.Info("done");
        }

        IEnumerator Inner() {
            Log.Info("inner at " + Time.time);
            yield return new WaitSeconds(0.25f);
            Log.Info("inner done at " + Time.time);
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) { canvas.AddComponent<Runner>(); }
    }
}
