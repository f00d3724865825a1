// Benchmark module: a script component whose per-frame method does almost nothing.
using Hollowmere.Host;

namespace Bench {
    public class Spinner : Behaviour {
        public int frames;
        void OnFrame() { frames++; }
    }
}
