// Host services for script code: the log, the frame time, stored preferences and UI templates.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public static class Log {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Info(string line);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Error(string line);
    }

    public static class Time {
        // Seconds since the application started, one value for the whole frame.
        public static extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Seconds the current frame advanced the clock by, and the number of the current frame.
        public static extern float deltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int frameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public static class Prefs {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetInt(string key, int fallback);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetInt(string key, int value);
    }

    public static class Templates {
        public static Node Instantiate(string name, Node parent) {
            return (Node)InstantiateHandle(name, ReferenceEquals(parent, null) ? 0 : parent.handle);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object InstantiateHandle(string name, long parent);
    }
}
