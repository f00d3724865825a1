// Test module: script tasks that end in every way run their finally blocks once.
using System.Collections;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Worker : Behaviour {
        IEnumerator Guarded(string name, int frames) {
            try {
                for (int i = 0; i < frames; i++) yield return null;
                Log.Info(name + " ran out");
            } finally {
                Log.Info("finally " + name);
            }
        }
        IEnumerator Outer() {
            try {
                yield return Guarded("inner", 1000);
            } finally {
                Log.Info("finally outer");
            }
        }
        IEnumerator StopsItself() {
            try {
                yield return null;
                StopTask(self);
                yield return null;
                Log.Info("self-stopped task went on");
            } finally {
                Log.Info("finally self");
            }
        }
        long self;

        void OnCreate() {
            long stopped = StartTask(Guarded("stopped", 1000));
            long outer = StartTask(Outer());
            StartTask(Guarded("short", 2));
            self = StartTask(StopsItself());
            StartTask(Guarded("orphan", 1000));
            StopTask(stopped);
            StopTask(outer);
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) {
            canvas.CreateChild("Work").AddComponent<Worker>();
        }
    }
}
