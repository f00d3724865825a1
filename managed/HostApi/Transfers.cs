// HTTP GET transfers for script code: one object per GET of an http(s), file or jar:file
// address. A script iterator may yield a transfer to wait until it has finished; an async method
// may await it (it resumes on the main thread once the transfer has finished).
using System.Runtime.CompilerServices;
using System.Threading.Tasks;

namespace Hollowmere.Host {
    /// <summary>An HTTP GET transfer for script code: one object per GET of an http(s), file or jar:file
    /// address. A stepwise task may yield it to wait until it has finished; an async method may await it
    /// (it resumes on the main thread once the transfer has finished). It runs on the frame loop, bounded
    /// by the client's size limit and deadline.</summary>
    public sealed class HttpTransfer {
        internal long id;
        HttpTransfer(long id) { this.id = id; }

        /// <summary>Starts a GET.</summary>
        /// <param name="address">An "http://", "https://", "file://" or
        /// "jar:file://&lt;package&gt;!/&lt;entry&gt;" address, or a plain file path. A bad address fails
        /// as a network error, not at once.</param>
        /// <returns>The transfer, under way.</returns>
        public static HttpTransfer Get(string address) { return new HttpTransfer(Start(address)); }

        /// <summary>Whether the transfer has finished, well or not (true once released).</summary>
        public bool isDone { get { return Done(id); } }
        /// <summary>The content as text ("" until done, or after Release).</summary>
        public string text { get { return Text(id); } }
        /// <summary>The content's bytes (empty until done, or after Release).</summary>
        public byte[] bytes { get { return Bytes(id); } }
        /// <summary>Empty when all went well, otherwise why not, a text for the log and the player ("the
        /// transfer was released" after Release).</summary>
        public string error { get { return Error(id); } }
        /// <summary>Whether the server's final answer was not a 200 (any other status, 204, 206 and 304
        /// included): the body is not content.</summary>
        public bool isHttpError { get { return Flag(id, 0); } }
        /// <summary>Whether the content could not be had: no connection, refused, reset, timed out, a
        /// truncated body, a missing file or entry, a bad address (true after Release).</summary>
        public bool isNetworkError { get { return Flag(id, 1); } }
        /// <summary>Ends the transfer early if it runs and frees its content; read nothing of it after
        /// this.</summary>
        public void Release() { Free(id); }
        /// <summary>Completes on the main thread once the transfer has finished (successfully or
        /// not: read error and the flags), checked once a frame.</summary>
        public Task<HttpTransfer> Finished { get { return Host.WhenReady(() => isDone, () => this); } }
        /// <summary>Lets an async method await the transfer itself (as Finished).</summary>
        public TaskAwaiter<HttpTransfer> GetAwaiter() { return Finished.GetAwaiter(); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern long Start(string address);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Done(long id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Text(long id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern byte[] Bytes(long id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Error(long id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Flag(long id, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Free(long id);
    }

    /// <summary>A material of the app package by resource name ("Shader/Unlit_ShaderGray"): images and
    /// texts take it as their look (Graphic.material).</summary>
    public sealed class Material {
        internal string resource;
        /// <summary>The material's resource name.</summary>
        public string name { get { return resource; } }
        /// <summary>A material of the app package.</summary>
        /// <param name="name">Its resource name.</param>
        /// <returns>The material, or null when the app package has no such material.</returns>
        public static Material Load(string name) { return Exists(name) ? new Material { resource = name } : null; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Exists(string name);
    }
}
