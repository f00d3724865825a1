// Resource bundles: zip files of templates, pictures, sound clips and text assets that an update
// or a pack download brought into the data folder (or that the app package carries), loaded by
// path, their assets by name, and the manifest of the set (bundle names and dependencies). A
// missing or damaged bundle raises an error naming it.
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Threading.Tasks;

namespace Hollowmere.Host {
    public sealed class TextAsset {
        public string name;
        public byte[] bytes;
        public string text { get { return System.Text.Encoding.UTF8.GetString(bytes); } }
        public override string ToString() { return text; }
    }

    public sealed class ResourceBundle {
        internal string bundleName;
        ResourceBundle(string name) { bundleName = name; }
        public string name { get { return bundleName; } }

        public static ResourceBundle LoadFromFile(string path) { return new ResourceBundle(Load(path)); }
        public static ResourceBundle LoadFromMemory(byte[] bytes, string name) { return new ResourceBundle(LoadBytes(bytes, name)); }
        public static ResourceBundleRequest LoadFromFileAsync(string path, Action<ResourceBundle> done = null) {
            if (done != null) Lists.RequireShape("callback(ResourceBundle)");
            return new ResourceBundleRequest(path, done);
        }
        public static ResourceBundle GetLoaded(string name) { return IsLoaded(name) ? new ResourceBundle(name) : null; }
        public static string[] GetAllLoadedNames() { return LoadedNames(); }
        public static void UnloadAll() { UnloadEvery(); }

        public bool isLoaded { get { return IsLoaded(bundleName); } }
        public string[] GetAllAssetNames() { return AssetNames(bundleName); }
        public bool Contains(string asset) { return Has(bundleName, asset); }
        // A template of the bundle built as the last child of parent.
        public Node Instantiate(string template, Node parent) {
            return (Node)InstantiateHandle(bundleName, template, ReferenceEquals(parent, null) ? 0 : parent.handle);
        }
        public Sprite LoadSprite(string asset) {
            int w, h;
            string n = SpriteOf(bundleName, asset, out w, out h);
            return n == null ? null : new Sprite { name = bundleName + "/" + n, width = w, height = h };
        }
        public TextAsset LoadTextAsset(string asset) {
            byte[] b = TextOf(bundleName, asset);
            return b == null ? null : new TextAsset { name = asset, bytes = b };
        }
        public SoundClip LoadSoundClip(string asset) {
            float length = ClipOf(bundleName, asset);
            return new SoundClip { name = bundleName + "/" + asset, length = length };
        }
        public ResourceBundleManifest LoadManifest() { return HasManifest(bundleName) ? new ResourceBundleManifest(bundleName) : null; }
        public void Unload() { UnloadOne(bundleName); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Load(string path);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string LoadBytes(byte[] bytes, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string TryLoad(string path);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsLoaded(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] LoadedNames();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void UnloadEvery();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void UnloadOne(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] AssetNames(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Has(string name, string asset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object InstantiateHandle(string name, string template, long parent);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string SpriteOf(string name, string asset, out int w, out int h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern byte[] TextOf(string name, string asset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float ClipOf(string name, string asset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool HasManifest(string name);
        internal static ResourceBundle Named(string name) { return name == null ? null : new ResourceBundle(name); }
    }

    // A bundle load. The file is read when the request is made; the callback, when given, runs
    // in a later frame (through the main-thread queue), with the bundle or with null when it was
    // refused (the reason is logged and kept in error). A stepwise task may yield the request, an
    // async method await it.
    public sealed class ResourceBundleRequest : IEnumerator {
        public bool isDone { get { return true; } }
        public ResourceBundle bundle { get; private set; }
        public string error { get; private set; }
        internal ResourceBundleRequest(string path, Action<ResourceBundle> done) {
            string name = ResourceBundle.TryLoad(path);
            if (name != null && name.Length > 0 && name[0] == '\u0001') {
                error = name.Substring(1);
                Log.Error(error);
            } else {
                bundle = ResourceBundle.Named(name);
            }
            if (done != null) {
                ResourceBundle b = bundle;
                Network.QueueOnMainThread(() => done(b));
            }
        }
        public object Current { get { return null; } }
        /// <summary>Lets an async method await the request: it resumes on the main thread in a
        /// later frame, with the bundle or with null when it was refused.</summary>
        public TaskAwaiter<ResourceBundle> GetAwaiter() { return Host.WhenReady(() => true, () => bundle).GetAwaiter(); }
        public bool MoveNext() { return false; }
        public void Reset() {}
    }

    public sealed class ResourceBundleManifest {
        readonly string bundle;
        internal ResourceBundleManifest(string bundle) { this.bundle = bundle; }
        public string[] GetAllResourceBundles() { return All(bundle); }
        public string[] GetDirectDependencies(string name) { return Deps(bundle, name, false); }
        public string[] GetAllDependencies(string name) { return Deps(bundle, name, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] All(string bundle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] Deps(string bundle, string name, bool all);
    }
}
