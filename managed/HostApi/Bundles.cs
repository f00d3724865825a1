// Resource bundles: zip files of templates, pictures, sound clips and text assets that an update
// or a pack download brought into the data folder (or that the app package carries), loaded by
// path, their assets by name, and the manifest of the set (bundle names and dependencies). A
// missing or damaged bundle raises an error naming it.
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Threading.Tasks;

namespace Hollowmere.Host {
    /// <summary>A text asset of a resource bundle: its bytes, read as UTF-8 text.</summary>
    public sealed class TextAsset {
        /// <summary>The asset's name in its bundle.</summary>
        public string name;
        /// <summary>The asset's bytes as the bundle holds them.</summary>
        public byte[] bytes;
        /// <summary>The bytes read as UTF-8.</summary>
        public string text { get { return System.Text.Encoding.UTF8.GetString(bytes); } }
        /// <summary>The text.</summary>
        public override string ToString() { return text; }
    }

    /// <summary>A resource bundle: a zip file of templates (".json"), pictures (".png"), sound clips
    /// (".ogg") and text assets (any entry) that an update or a pack download brought into the data folder
    /// (or that the app package carries), read whole when loaded. Its assets are found by name (the entry's
    /// file name without folder and extension, in any letter case) or by full entry path. A bundle stays
    /// loaded until unloaded; a member of a bundle that is no longer loaded raises an
    /// InvalidOperationException naming it.</summary>
    public sealed class ResourceBundle {
        internal string bundleName;
        ResourceBundle(string name) { bundleName = name; }
        /// <summary>The bundle's name: its file name, as GetLoaded finds it.</summary>
        public string name { get { return bundleName; } }

        /// <summary>Loads a bundle file.</summary>
        /// <param name="path">A full path (Util.DataPath + "Bundles/ui.bundle") or one below the packaged
        /// content.</param>
        /// <returns>The bundle.</returns>
        /// <exception cref="T:System.InvalidOperationException">The file is missing, damaged or beyond the
        /// size limits, or a bundle of that name is loaded already; the message names it and the
        /// fault.</exception>
        public static ResourceBundle LoadFromFile(string path) { return new ResourceBundle(Load(path)); }
        /// <summary>Loads a bundle from its bytes (a transfer's bytes, say).</summary>
        /// <param name="bytes">The zip file's bytes.</param>
        /// <param name="name">The name to load it under.</param>
        /// <returns>The bundle.</returns>
        /// <exception cref="T:System.NullReferenceException">bytes is null.</exception>
        /// <exception cref="T:System.InvalidOperationException">The bytes are not a bundle, or a bundle of
        /// that name is loaded already.</exception>
        public static ResourceBundle LoadFromMemory(byte[] bytes, string name) { return new ResourceBundle(LoadBytes(bytes, name)); }
        /// <summary>Loads a bundle file and reports in a later frame instead of raising: the request holds
        /// the bundle, or null and the reason (which is logged).</summary>
        /// <param name="path">As for LoadFromFile.</param>
        /// <param name="done">Called on the main thread in a later frame with the bundle or null; it needs
        /// the module's callback(ResourceBundle) shape.</param>
        /// <returns>The request, which a stepwise task may yield and an async method await.</returns>
        public static ResourceBundleRequest LoadFromFileAsync(string path, Action<ResourceBundle> done = null) {
            if (done != null) Lists.RequireShape("callback(ResourceBundle)");
            return new ResourceBundleRequest(path, done);
        }
        /// <summary>A bundle that is loaded, by name.</summary>
        /// <param name="name">The bundle's name.</param>
        /// <returns>The bundle, or null when none of that name is loaded.</returns>
        public static ResourceBundle GetLoaded(string name) { return IsLoaded(name) ? new ResourceBundle(name) : null; }
        /// <summary>The names of the bundles loaded now.</summary>
        public static string[] GetAllLoadedNames() { return LoadedNames(); }
        /// <summary>Unloads every bundle: their assets can no longer be loaded; nodes built from their
        /// templates stay, but an image showing one of their pictures is drawn as a plain rectangle from
        /// then on.</summary>
        public static void UnloadAll() { UnloadEvery(); }

        /// <summary>Whether the bundle is still loaded.</summary>
        public bool isLoaded { get { return IsLoaded(bundleName); } }
        /// <summary>The names of the bundle's assets.</summary>
        public string[] GetAllAssetNames() { return AssetNames(bundleName); }
        /// <summary>Whether the bundle has an asset of that name.</summary>
        /// <param name="asset">The asset's name.</param>
        public bool Contains(string asset) { return Has(bundleName, asset); }
        /// <summary>Builds a template of the bundle as the last child of a node.</summary>
        /// <param name="template">The template's name in the bundle.</param>
        /// <param name="parent">The new node's parent; null for the top of the scene.</param>
        /// <returns>The new node.</returns>
        /// <exception cref="T:System.InvalidOperationException">The bundle has no such template, or the
        /// template is damaged; the message names it.</exception>
        public Node Instantiate(string template, Node parent) {
            return (Node)InstantiateHandle(bundleName, template, ReferenceEquals(parent, null) ? 0 : parent.handle);
        }
        /// <summary>A picture of the bundle, with its size in pixels.</summary>
        /// <param name="asset">The picture's name in the bundle.</param>
        /// <returns>The sprite, or null when the bundle has no such picture.</returns>
        public Sprite LoadSprite(string asset) {
            int w, h;
            string n = SpriteOf(bundleName, asset, out w, out h);
            return n == null ? null : new Sprite { name = bundleName + "/" + n, width = w, height = h };
        }
        /// <summary>A text asset of the bundle.</summary>
        /// <param name="asset">The asset's name in the bundle.</param>
        /// <returns>The asset, or null when the bundle has no such asset.</returns>
        public TextAsset LoadTextAsset(string asset) {
            byte[] b = TextOf(bundleName, asset);
            return b == null ? null : new TextAsset { name = asset, bytes = b };
        }
        /// <summary>A sound clip of the bundle, its length decoded from the .ogg file.</summary>
        /// <param name="asset">The clip's name in the bundle.</param>
        /// <returns>The clip.</returns>
        /// <exception cref="T:System.InvalidOperationException">The bundle has no such clip, or it is not
        /// Ogg Vorbis.</exception>
        public SoundClip LoadSoundClip(string asset) {
            float length = ClipOf(bundleName, asset);
            return new SoundClip { name = bundleName + "/" + asset, length = length };
        }
        /// <summary>The manifest of the set the bundle describes (bundle names and dependencies), or null
        /// when the bundle holds none.</summary>
        public ResourceBundleManifest LoadManifest() { return HasManifest(bundleName) ? new ResourceBundleManifest(bundleName) : null; }
        /// <summary>Unloads the bundle: its assets can no longer be loaded; nodes built from its templates
        /// stay, but an image showing one of its pictures is drawn as a plain rectangle from then
        /// on.</summary>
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

    /// <summary>A bundle load made by ResourceBundle.LoadFromFileAsync. The file is read when the request
    /// is made; the callback, when given, runs in a later frame (through the main-thread queue), with the
    /// bundle or with null when it was refused (the reason is logged and kept in error). A stepwise task
    /// may yield the request, an async method await it.</summary>
    public sealed class ResourceBundleRequest : IEnumerator {
        /// <summary>Always true: the file has been read when the request is made.</summary>
        public bool isDone { get { return true; } }
        /// <summary>The bundle, or null when the load was refused.</summary>
        public ResourceBundle bundle { get; private set; }
        /// <summary>Why the load was refused, or null.</summary>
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
        /// <summary>Null: a task that yields the request goes on at its next step.</summary>
        public object Current { get { return null; } }
        /// <summary>Lets an async method await the request: it resumes on the main thread in a
        /// later frame, with the bundle or with null when it was refused.</summary>
        public TaskAwaiter<ResourceBundle> GetAwaiter() { return Host.WhenReady(() => true, () => bundle).GetAwaiter(); }
        /// <summary>False: the request has nothing to wait for.</summary>
        public bool MoveNext() { return false; }
        /// <summary>Does nothing.</summary>
        public void Reset() {}
    }

    /// <summary>The manifest of a set of bundles: their names and what each depends on.</summary>
    public sealed class ResourceBundleManifest {
        readonly string bundle;
        internal ResourceBundleManifest(string bundle) { this.bundle = bundle; }
        /// <summary>The names of every bundle of the set.</summary>
        public string[] GetAllResourceBundles() { return All(bundle); }
        /// <summary>The bundles a bundle names as its dependencies.</summary>
        /// <param name="name">A bundle's name.</param>
        /// <returns>Their names (empty for none).</returns>
        public string[] GetDirectDependencies(string name) { return Deps(bundle, name, false); }
        /// <summary>The bundles a bundle depends on, directly or through others.</summary>
        /// <param name="name">A bundle's name.</param>
        /// <returns>Their names (empty for none).</returns>
        public string[] GetAllDependencies(string name) { return Deps(bundle, name, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] All(string bundle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] Deps(string bundle, string name, bool all);
    }
}
