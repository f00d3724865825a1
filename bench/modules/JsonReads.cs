// Benchmark module: what a script does with an answer it receives, three field reads of the
// JsonObject the session hands it (a path of keys: objects inside read with GetObject, the last
// key with GetInt or the indexer). A number read adds itself, a text its length.
using Hollowmere.Host;

namespace Bench {
    public static class JsonReads {
        static string[][] paths = new string[0][];
        static bool[] numbers = new bool[0];

        // Each read as "int code" or "text data name": its kind, then its keys.
        public static void Set(string[] reads) {
            paths = new string[reads.Length][];
            numbers = new bool[reads.Length];
            for (int r = 0; r < reads.Length; r++) {
                string[] parts = reads[r].Split(' ');
                numbers[r] = parts[0] == "int";
                paths[r] = new string[parts.Length - 1];
                System.Array.Copy(parts, 1, paths[r], 0, parts.Length - 1);
            }
        }

        public static long Read(JsonObject body) {
            long sum = 0;
            for (int r = 0; r < paths.Length; r++) {
                string[] path = paths[r];
                JsonObject o = body;
                for (int i = 0; i < path.Length - 1; i++) o = o.GetObject(path[i]);
                string last = path[path.Length - 1];
                sum += numbers[r] ? o.GetInt(last) : o[last].Length;
            }
            return sum;
        }
    }
}
