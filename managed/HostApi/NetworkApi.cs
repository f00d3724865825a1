// The dispatcher of the Network component: actions queued for the main thread, at once or
// after a delay in seconds of frame time.
using System;
using System.Runtime.CompilerServices;
using System.Threading.Tasks;

namespace Hollowmere.Host {
    /// <summary>The Network component: the main-thread dispatcher, the worker front and the game-server
    /// session (a Pomelo session through the gateway to the connector). Every callback of the session runs
    /// on the main thread; bodies are JsonObject values. QueueOnMainThread, RunAsync and maxThreads may be
    /// called from any thread; every other member from the main thread only.</summary>
    public sealed class Network : Component {
        /// <summary>The one Network component, or null before the start scene has created it.</summary>
        public static Network _instance { get { return (Network)Instance(); } }
        /// <summary>Queues an action to run on the main thread in its next pass (once a frame, between
        /// frames). Any thread may call it.</summary>
        /// <param name="action">The action.</param>
        /// <exception cref="T:System.NullReferenceException">action is null.</exception>
        /// <exception cref="T:System.InvalidOperationException">No Network component exists
        /// yet.</exception>
        public static void QueueOnMainThread(Action action) { Queue(action, 0f); }
        /// <summary>Queues an action to run on the main thread once a delay is over. Any thread may call
        /// it.</summary>
        /// <param name="action">The action.</param>
        /// <param name="time">The delay in seconds of frame time (0: the next pass).</param>
        /// <exception cref="T:System.NullReferenceException">action is null.</exception>
        /// <exception cref="T:System.InvalidOperationException">No Network component exists
        /// yet.</exception>
        public static void QueueOnMainThread(Action action, float time) { Queue(action, time); }
        /// <summary>The most worker actions of RunAsync in flight at once; any thread may read or set
        /// it.</summary>
        public static int maxThreads { get { return GetMaxThreads(); } set { SetMaxThreads(value); } }
        /// <summary>Runs an action on a worker thread of the pool, at most maxThreads at a time (a caller
        /// that finds the cap reached waits). Its exception is dropped; it must not call the host except
        /// through QueueOnMainThread.</summary>
        /// <param name="a">The action.</param>
        /// <returns>Always null.</returns>
        /// <exception cref="T:System.NullReferenceException">a is null.</exception>
        public static System.Threading.Thread RunAsync(Action a) { Run(a); return null; }

        /// <summary>Whether the session is connected to the connector.</summary>
        public static bool isConnected { get { return Connected(); } }
        /// <summary>The account saved with SaveAccount.</summary>
        public static string _v_acc { get { return Login(0); } }
        /// <summary>The password saved with SaveAccount.</summary>
        public static string _v_pas { get { return Login(1); } }
        /// <summary>The channel's id from the last channel login.</summary>
        public static string _sdk_channelId { get { return Login(2); } }
        /// <summary>The channel's user id from the last channel login.</summary>
        public static string _sdk_ChannelUserId { get { return Login(3); } }
        /// <summary>The token of the last channel login.</summary>
        public static string _sdk_token { get { return Login(4); } }
        /// <summary>The user name of the last channel login.</summary>
        public static string _sdk_UserName { get { return Login(5); } }
        /// <summary>The device id the channel reported.</summary>
        public static string _sdk_DeviceId { get { return Login(6); } }
        /// <summary>Keeps an account and password for the session's login (read back as _v_acc and
        /// _v_pas).</summary>
        /// <param name="acc">The account.</param>
        /// <param name="pas">The password.</param>
        public static void SaveAccount(string acc, string pas) { Save(acc, pas); }
        /// <summary>Connects in two stages: the gateway, which names the connector, then the connector's
        /// entry. Returns once the gateway's connection attempt is over.</summary>
        /// <param name="cb">Called on the main thread with (0, a progress text) once the gateway is
        /// reached, then (1, text) when the connector took the entry (the waiting indicator closes) or (-1,
        /// text) when it refused; it needs the module's callback(int,string) shape.</param>
        /// <exception cref="T:System.NullReferenceException">The component is destroyed.</exception>
        public void ConnServer(Action<int, string> cb) { Connect(handle, cb, false); }
        /// <summary>The same two-stage connect after a lost connection, with the same reports; the waiting
        /// indicator is left as it is.</summary>
        /// <param name="cb">As for ConnServer.</param>
        /// <exception cref="T:System.NullReferenceException">The component is destroyed.</exception>
        public void Reconnect(Action<int, string> cb) { Connect(handle, cb, true); }
        /// <summary>Listens for the end of the connection.</summary>
        /// <param name="cb">Called on the main thread with 3 (disconnected), 4 (timed out: the server fell
        /// silent) or 5 (an error) when a connected session ends; lastDropCause says why. It needs the
        /// module's callback(int) shape.</param>
        /// <exception cref="T:System.NullReferenceException">The component is destroyed.</exception>
        public void _eventClient(Action<int> cb) { States(handle, cb); }
        /// <summary>Sends a request with an empty message.</summary>
        /// <param name="route">The server's route ("connector.entry.enter").</param>
        /// <param name="cb">Called on the main thread with the answer's body; it needs the module's
        /// callback(JsonObject) shape.</param>
        public void _requestData(string route, Action<JsonObject> cb) { Request(handle, route, "{}", cb); }
        /// <summary>Sends a request; the answer comes to the callback on the main thread.</summary>
        /// <param name="route">The server's route.</param>
        /// <param name="msg">The message, a JSON object (null: {}).</param>
        /// <param name="cb">Called on the main thread with the answer's body; it needs the module's
        /// callback(JsonObject) shape.</param>
        /// <exception cref="T:System.InvalidOperationException">The message is not a JSON object, or no
        /// connect flow has started the session yet.</exception>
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
        /// <summary>Listens for the server's pushes on a route.</summary>
        /// <param name="route">The push's route ("onLineup").</param>
        /// <param name="cb">Called on the main thread with each push's body; it needs the module's
        /// callback(JsonObject) shape.</param>
        public void _onClient(string route, Action<JsonObject> cb) { Subscribe(handle, route, cb); }
        /// <summary>Closes the session's waiting indicator, if it shows.</summary>
        public void CloseWaitUI() { Close(handle); }
        /// <summary>Closes the connection to the game server.</summary>
        public void _quitClient() { Quit(handle); }
        /// <summary>Why the last connection ended or the last attempt failed ("" before any): a kick with
        /// the server's reason, a close, silence, a protocol fault, a refusal with its code.</summary>
        public string lastDropCause { get { return DropCause(handle); } }
        /// <summary>The user data sent in the next handshakes with the gateway and the connector ({} unless
        /// set; null sets {}).</summary>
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
