// The dispatcher of the Network component: actions queued for the main thread, at once or
// after a delay in seconds of frame time.
using System;
using System.Runtime.CompilerServices;
using System.Threading.Tasks;

namespace Hollowmere.Host {
    public sealed class Network : Component {
        public static Network _instance { get { return (Network)Instance(); } }
        public static void QueueOnMainThread(Action action) { Queue(action, 0f); }
        public static void QueueOnMainThread(Action action, float time) { Queue(action, time); }
        public static int maxThreads { get { return GetMaxThreads(); } set { SetMaxThreads(value); } }
        // Runs the action on a worker thread (at most maxThreads at a time); its failure is dropped.
        public static System.Threading.Thread RunAsync(Action a) { Run(a); return null; }

        // The game-server session. ConnServer's progress (code 0) and Reconnect's results arrive
        // on a client thread; every other result on the main thread.
        public static bool isConnected { get { return Connected(); } }
        public static string _v_acc { get { return Login(0); } }
        public static string _v_pas { get { return Login(1); } }
        public static string _sdk_channelId { get { return Login(2); } }
        public static string _sdk_ChannelUserId { get { return Login(3); } }
        public static string _sdk_token { get { return Login(4); } }
        public static string _sdk_UserName { get { return Login(5); } }
        public static string _sdk_DeviceId { get { return Login(6); } }
        public static void SaveAccount(string acc, string pas) { Save(acc, pas); }
        public void ConnServer(Action<int, string> cb) { Connect(handle, cb, false); }
        public void Reconnect(Action<int, string> cb) { Connect(handle, cb, true); }
        public void _eventClient(Action<int> cb) { States(handle, cb); }
        public void _requestData(string route, Action<JsonObject> cb) { Request(handle, route, "{}", cb); }
        public void _requestData(string route, JsonObject msg, Action<JsonObject> cb) {
            Request(handle, route, msg == null ? "{}" : msg.json, cb);
        }
        /// <summary>A request to await: completes with the answer, on the main thread. A session
        /// that ends before the answer (a drop, a kick, a close, or none open) fails the task with
        /// an InvalidOperationException naming the route, also on the main thread.</summary>
        public Task<JsonObject> RequestAsync(string route, JsonObject msg = null) {
            var answer = new TaskCompletionSource<JsonObject>(TaskCreationOptions.RunContinuationsAsynchronously);
            RequestOrEnd(handle, route, msg == null ? "{}" : msg.json, body => answer.TrySetResult(body),
                () => answer.TrySetException(new InvalidOperationException(
                    "RequestAsync: the session ended before the answer to " + route)));
            return answer.Task;
        }
        public void _onClient(string route, Action<JsonObject> cb) { Subscribe(handle, route, cb); }
        public void CloseWaitUI() { Close(handle); }
        public void _quitClient() { Quit(handle); }
        // Why the last connection ended or the last attempt failed ("" before any): a kick with
        // the server's reason, a close, silence, a protocol fault, a refusal with its code.
        public string lastDropCause { get { return DropCause(handle); } }
        // The user data of the next handshakes with the gateway and the connector ({} unless set).
        public JsonObject handshakeUser {
            get { return new JsonObject(GetHandshakeUser(handle)); }
            set { SetHandshakeUser(handle, value == null ? "{}" : value.json); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Connected();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Login(int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Save(string acc, string pas);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Connect(long h, Action<int, string> cb, bool reconnect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void States(long h, Action<int> cb);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Request(long h, string route, string json, Action<JsonObject> cb);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RequestOrEnd(long h, string route, string json, Action<JsonObject> cb, Action ended);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Subscribe(long h, string route, Action<JsonObject> cb);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Close(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Quit(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string DropCause(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetHandshakeUser(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetHandshakeUser(long h, string json);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Instance();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Queue(Action action, float time);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Run(Action a);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMaxThreads();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxThreads(int value);
    }
}
