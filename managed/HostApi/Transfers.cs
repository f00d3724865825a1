// HTTP GET transfers for script code: one object per GET of an http(s), file or jar:file
// address. A script iterator may yield a transfer to wait until it has finished; an async method
// may await it (it resumes on the main thread once the transfer has finished).
using System.Runtime.CompilerServices;
using System.Threading.Tasks;

namespace Hollowmere.Host {
    public sealed class HttpTransfer {
        internal long id;
        HttpTransfer(long id) { this.id = id; }

        public static HttpTransfer Get(string address) { return new HttpTransfer(Start(address)); }

        public bool isDone { get { return Done(id); } }
        public string text { get { return Text(id); } }
        public byte[] bytes { get { return Bytes(id); } }
        public string error { get { return Error(id); } }
        public bool isHttpError { get { return Flag(id, 0); } }
        public bool isNetworkError { get { return Flag(id, 1); } }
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

    // A material of the app package by resource name ("Shader/Unlit_ShaderGray"); null when
    // there is no such material. Images and texts take it as their look.
    public sealed class Material {
        internal string resource;
        public string name { get { return resource; } }
        public static Material Load(string name) { return Exists(name) ? new Material { resource = name } : null; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Exists(string name);
    }
}
