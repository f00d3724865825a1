// The launcher's public members for the script module: the single AppStart with its tables,
// the resource base URL and the local version, the resource packs and their counters, the
// network reachability; and the install paths and file utilities of Util.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>The launcher: the one component of the start scene that boots the client, runs the
    /// first-run extraction, the version check and the update download, and loads the module. The module
    /// reads its tables, the resource base and the local version here, and starts the resource
    /// packs.</summary>
    public sealed class AppStart : Component {
        /// <summary>The launcher of the start scene, or null before it exists.</summary>
        public static AppStart instance { get { return (AppStart)Instance(); } }
        /// <summary>The index of this game in the title tables.</summary>
        public static int GameIndex { get { return GetGameIndex(); } }
        /// <summary>The titles of the games, from the title table.</summary>
        public static string[] gameName { get { return GetGameName(); } }
        /// <summary>Resource packs: how far the background pack download has come, counted in files of
        /// _down_lenght (1 of 1 when the pack was stored in an earlier start).</summary>
        public static int _down_index { get { return GetCounter(0); } set { SetCounter(0, value); } }
        /// <summary>Resource packs: the count of files the pack download goes through (the launcher's own
        /// spelling).</summary>
        public static int _down_lenght { get { return GetCounter(1); } set { SetCounter(1, value); } }
        /// <summary>Resource packs: the index of the file the pack download is at.</summary>
        public static int _curr_index { get { return GetCounter(2); } set { SetCounter(2, value); } }
        /// <summary>How the device reaches the network.</summary>
        /// <returns>0 not reachable, 1 through the carrier's data network, 2 through a local
        /// network.</returns>
        public static int GetNetworkReachabilityType() { return Reachability(); }

        /// <summary>The launcher's message table (the texts of its dialogs); empty on a destroyed
        /// launcher.</summary>
        public string[] gameDesc { get { return GetGameDesc(handle); } }
        /// <summary>The resource base URL that the version check picked from the URL list ("" before
        /// it).</summary>
        public string purl { get { return GetText(handle, 0); } set { SetText(handle, 0, value); } }
        /// <summary>The local version, as in the data folder's GameVersion.txt ("" before the version
        /// check).</summary>
        public string Ver { get { return GetText(handle, 1); } set { SetText(handle, 1, value); } }

        /// <summary>Starts the background download of the resource pack (phones only; on the desktop it
        /// does nothing): the files of the signed pack list not yet stored, one after another, counted in
        /// _down_index of _down_lenght. The host calls GameStart.DownResEndCallBack of the module once the
        /// pack is stored.</summary>
        /// <exception cref="T:System.NullReferenceException">The launcher is destroyed.</exception>
        public void DownLoadResPack() { ResPackStart(handle); }
        /// <summary>Fetches one file of the resource pack on request, ahead of the background
        /// download.</summary>
        /// <param name="name">The file's path as the pack list names it; a file the signed pack list does
        /// not name is refused (logged).</param>
        /// <param name="cb">Called on the main thread once the file is stored in the data folder; null to
        /// only fetch it.</param>
        /// <exception cref="T:System.NullReferenceException">The launcher is destroyed.</exception>
        public void GetUrlRes(string name, System.Action cb) { ResPackRequest(handle, name, cb); }

        /// <summary>A line of a version's file list: where a file comes from, its path, its size and its
        /// name.</summary>
        public sealed class VerData {
            /// <summary>The address the file is fetched from.</summary>
            public string Url;
            /// <summary>The file's path in the data folder.</summary>
            public string file;
            /// <summary>Its size as the list gives it.</summary>
            public string size;
            /// <summary>Its name.</summary>
            public string name;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Instance();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetGameIndex();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] GetGameName();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetCounter(int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCounter(int which, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Reachability();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] GetGameDesc(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetText(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetText(long h, int which, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ResPackStart(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ResPackRequest(long h, string name, System.Action cb);
    }

    /// <summary>The install paths of this platform and file utilities. Paths are those of the device the
    /// client runs as (a simulated phone's on the desktop).</summary>
    public sealed class Util {
        /// <summary>The install location, in lower case.</summary>
        public static string AppDataPath { get { return Path(0); } }
        /// <summary>Where the packaged content is read from: "jar:file://…!/assets/" on Android, a
        /// "file://" folder on the iPhone, the StreamingAssets folder elsewhere.</summary>
        public static string AppContentPath { get { return Path(1); } }
        /// <summary>The data folder, where updates and resource packs put their files ("…/hollowmere/" in
        /// the phone's persistent folder); read downloaded files from here.</summary>
        public static string DataPath { get { return Path(2); } }
        /// <summary>Where the module is read from: the data folder on phones.</summary>
        public static string DllDataPath { get { return Path(3); } }
        /// <summary>The packaged content's folder (with "file://" on the desktop).</summary>
        public static string GetStreamingAssetsPath() { return Path(4); }
        /// <summary>The data folder as a "file:///" address on phones, the packaged content's
        /// elsewhere.</summary>
        public static string GetRelativePath() { return Path(5); }
        /// <summary>The build's resource path for a target: always "" on this platform.</summary>
        /// <param name="target">A build target; ignored.</param>
        public static string AppBuildResPath(int target) { return ""; }
        /// <summary>The resource base URL that a URL list's lines give for this game and platform (the web
        /// URL and the game's name before the line's path).</summary>
        /// <param name="lines">The lines of UrlManage.txt.</param>
        /// <returns>The base URL; "" on the desktop.</returns>
        /// <exception cref="T:System.InvalidOperationException">A line of this game lacks the field of this
        /// platform.</exception>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string AppResDataPath(string[] lines);
        /// <summary>The three numbers of a version ("v1.0.3": 1, 0, 3).</summary>
        /// <param name="versions">The version's parts.</param>
        /// <returns>Three numbers.</returns>
        /// <exception cref="T:System.InvalidOperationException">An entry with fewer than three parts or a
        /// part that is not a number.</exception>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int[] AppVersion(string[] versions);
        /// <summary>The MD5 of a file's bytes, in lower-case hex.</summary>
        /// <param name="file">The file's full path.</param>
        /// <exception cref="T:System.InvalidOperationException">The file cannot be read ("md5file() fail,
        /// error:" and the cause).</exception>
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string md5file(string file);
        /// <summary>Whether the network is reachable at all.</summary>
        public static bool NetAvailable { get { return AppStart.GetNetworkReachabilityType() != 0; } }
        /// <summary>Whether the network is reached through a local network (not the carrier's).</summary>
        public static bool IsWifi { get { return AppStart.GetNetworkReachabilityType() == 2; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Path(int which);
    }
}
