// Host services for script code: the log, the frame time, stored preferences and UI templates.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>Host services for script code: the client's log (the terminal view and --log-file show
    /// it).</summary>
    public static class Log {
        /// <summary>Logs a line at the info level.</summary>
        /// <param name="line">The text (null logs an empty line).</param>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Info(string line);
        /// <summary>Logs a line at the error level.</summary>
        /// <param name="line">The text.</param>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Error(string line);
    }

    /// <summary>The frame clock, as the script scene runs it (the virtual clock in tests). Each reads 0
    /// before the script scene exists.</summary>
    public static class Time {
        /// <summary>Seconds of frame time since the application started, one value for the whole
        /// frame.</summary>
        public static extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        /// <summary>Seconds the current frame advanced the clock by.</summary>
        public static extern float deltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        /// <summary>The number of the current frame.</summary>
        public static extern int frameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    /// <summary>Stored preferences: 32-bit integers by string key, kept in one file of the writable folder.
    /// Every change is written at once through a temporary file and a rename, so a kill never loses or
    /// corrupts what was stored; a damaged file is logged, kept aside as "&lt;file&gt;.damaged" and read as
    /// empty.</summary>
    public static class Prefs {
        /// <summary>Whether a value is stored under the key.</summary>
        /// <param name="key">The key.</param>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasKey(string key);
        /// <summary>The integer stored under the key.</summary>
        /// <param name="key">The key.</param>
        /// <param name="fallback">What to return when nothing is stored under it.</param>
        /// <returns>The stored integer, or fallback.</returns>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetInt(string key, int fallback);
        /// <summary>Stores an integer under the key, written to the file at once.</summary>
        /// <param name="key">The key.</param>
        /// <param name="value">The integer.</param>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetInt(string key, int value);
    }

    /// <summary>UI templates of the app package, built into the scene.</summary>
    public static class Templates {
        /// <summary>Builds a template of the app package ("Prefab/WaitUI") as the last child of a
        /// node.</summary>
        /// <param name="name">The template's resource name.</param>
        /// <param name="parent">The new node's parent.</param>
        /// <returns>The new node.</returns>
        /// <exception cref="T:System.NullReferenceException">The parent is null or destroyed.</exception>
        /// <exception cref="T:System.InvalidOperationException">No such template, or a damaged one; the
        /// message names it.</exception>
        public static Node Instantiate(string name, Node parent) {
            return (Node)InstantiateHandle(name, ReferenceEquals(parent, null) ? 0 : parent.handle);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object InstantiateHandle(string name, long parent);
    }
}
