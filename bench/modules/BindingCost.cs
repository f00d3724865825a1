// Benchmark module: 1,000,000 gets and sets of a node's bound position against the same loop
// over a plain managed field of the same struct type.
using Hollowmere.Host;

namespace Bench {
    public class Holder { public Vector3 position; }

    public static class BindingCost {
        public static float Bound(Node node, int n) {
            float sum = 0;
            for (int i = 0; i < n; i++) {
                Vector3 p = node.localPosition;
                p.x += 1;
                node.localPosition = p;
                sum += p.y;
            }
            return sum;
        }

        public static float Plain(Holder holder, int n) {
            float sum = 0;
            for (int i = 0; i < n; i++) {
                Vector3 p = holder.position;
                p.x += 1;
                holder.position = p;
                sum += p.y;
            }
            return sum;
        }
    }
}
