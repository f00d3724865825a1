// The launcher's public members for the script module: the single AppStart with its tables,
// the resource base URL and the local version, the resource packs and their counters, the
// network reachability; and the install paths and file utilities of Util.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed class AppStart : Component {
        public static AppStart instance { get { return (AppStart)Instance(); } }
        public static int GameIndex { get { return GetGameIndex(); } }
        public static string[] gameName { get { return GetGameName(); } }
        public static int _down_index { get { return GetCounter(0); } set { SetCounter(0, value); } }
        public static int _down_lenght { get { return GetCounter(1); } set { SetCounter(1, value); } }
        public static int _curr_index { get { return GetCounter(2); } set { SetCounter(2, value); } }
        public static int GetNetworkReachabilityType() { return Reachability(); }

        public string[] gameDesc { get { return GetGameDesc(handle); } }
        public string purl { get { return GetText(handle, 0); } set { SetText(handle, 0, value); } }
        public string Ver { get { return GetText(handle, 1); } set { SetText(handle, 1, value); } }

        // Resource packs: the background download (phones only; "DownResEndCallBack" of the
        // module's entry type tells its end) and one file on request, cb called once it is stored.
        public void DownLoadResPack() { ResPackStart(handle); }
        public void GetUrlRes(string name, System.Action cb) { ResPackRequest(handle, name, cb); }

        public sealed class VerData {
            public string Url;
            public string file;
            public string size;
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

    public sealed class Util {
        public static string AppDataPath { get { return Path(0); } }
        public static string AppContentPath { get { return Path(1); } }
        public static string DataPath { get { return Path(2); } }
        public static string DllDataPath { get { return Path(3); } }
        public static string GetStreamingAssetsPath() { return Path(4); }
        public static string GetRelativePath() { return Path(5); }
        public static string AppBuildResPath(int target) { return ""; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string AppResDataPath(string[] lines);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int[] AppVersion(string[] versions);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string md5file(string file);
        public static bool NetAvailable { get { return AppStart.GetNetworkReachabilityType() != 0; } }
        public static bool IsWifi { get { return AppStart.GetNetworkReachabilityType() == 2; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Path(int which);
    }
}
