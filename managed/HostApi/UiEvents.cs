// UI events as script code listens to them. A UI event of an element (a button's click, a
// toggle's new state, a scroll view's position, an input field's submit) takes script methods
// as listeners; the host accepts only the delegate shapes registered with the domain, so a
// listener of an unregistered shape is refused by name. The pointer-event relay hands pointer
// events (down, up, click, drags, hover and the wheel) with their event data to script listeners.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Hollowmere.Host {
    /// <summary>The base of the UI events: an event of one element (a button's click, a toggle's new state,
    /// a scroll view's position, an input field's submit). Its listeners are script methods, called on the
    /// main thread when the event happens, in the order they were added; one that fails is logged and the
    /// others still run.</summary>
    public abstract class UiEventBase {
        internal long owner;
        internal int kind;
        internal UiEventBase(long owner, int kind) { this.owner = owner; this.kind = kind; }
        /// <summary>Removes every listener of the element's events that the script added (for a toggle, a
        /// scroll view, a slider or an input field: of all its events).</summary>
        public void RemoveAllListeners() { UiEventCalls.Clear(owner, kind); }
    }

    /// <summary>A UI event without arguments (a click, a submit, a change of an input field's
    /// text).</summary>
    public sealed class UiEvent : UiEventBase {
        internal UiEvent(long owner, int kind) : base(owner, kind) {}
        /// <summary>Adds a listener.</summary>
        /// <param name="listener">The script method to call.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the UiAction
        /// converter.</exception>
        /// <exception cref="T:System.NullReferenceException">The listener is null, or the element is
        /// destroyed.</exception>
        public void AddListener(Action listener) {
            Lists.RequireConverter("UiAction");
            UiEventCalls.Listen(owner, kind, listener);
        }
        /// <summary>Fires the event now as if it happened (for a button: a click, calling its listeners);
        /// on other elements it does nothing.</summary>
        public void Invoke() { UiEventCalls.Fire(owner, kind); }
    }

    /// <summary>A UI event with one argument (a toggle's new state, a scroll view's position); its
    /// listeners need the module's converter for UiAction&lt;T&gt;.</summary>
    public sealed class UiEvent<T> : UiEventBase {
        readonly string converter;
        internal UiEvent(long owner, int kind, string converter) : base(owner, kind) { this.converter = converter; }
        /// <summary>Adds a listener, called with the event's value.</summary>
        /// <param name="listener">The script method to call.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the converter
        /// for UiAction&lt;T&gt; (this host registers none for float: a slider's or a scrollbar's events
        /// cannot be listened to).</exception>
        /// <exception cref="T:System.NullReferenceException">The listener is null, or the element is
        /// destroyed.</exception>
        public void AddListener(Action<T> listener) {
            Lists.RequireConverter(converter);
            UiEventCalls.Listen(owner, kind, listener);
        }
    }

    static class UiEventCalls {
        // Kinds: 0 button click, 1 toggle value, 2 scroll-view position, 3 slider value,
        // 4 scrollbar value, 5 input-field submit, 6 input-field change.
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Listen(long owner, int kind, Delegate listener);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Clear(long owner, int kind);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Fire(long owner, int kind);
    }

    /// <summary>The base of event data, as the event system passes it on.</summary>
    public abstract class AbstractEventData {
        bool isUsed;
        /// <summary>Whether a listener has called Use.</summary>
        public bool used { get { return isUsed; } }
        /// <summary>Marks the event data as used.</summary>
        public void Use() { isUsed = true; }
    }
    /// <summary>Event data with the event system it came from.</summary>
    public class BaseEventData : AbstractEventData {
        /// <summary>The scene's event system (EventSystem.current).</summary>
        public EventSystem currentInputModuleOwner { get { return EventSystem.current; } }
        /// <summary>The selected node (EventSystem.current.currentSelectedGameObject), or null.</summary>
        public Node selectedObject { get { return EventSystem.current == null ? null : EventSystem.current.currentSelectedGameObject; } }
    }
    /// <summary>A direction of a move event.</summary>
    public enum MoveDirection {
        /// <summary>To the left.</summary>
        Left,
        /// <summary>Up.</summary>
        Up,
        /// <summary>To the right.</summary>
        Right,
        /// <summary>Down.</summary>
        Down,
        /// <summary>No direction.</summary>
        None,
    }
    /// <summary>The data of a move event (arrow keys or a stick); this platform sends none, the type is
    /// there for code that names it.</summary>
    public sealed class AxisEventData : BaseEventData {
        /// <summary>The move as a vector.</summary>
        public Vector2 moveVector;
        /// <summary>The move's direction (None by default).</summary>
        public MoveDirection moveDir = MoveDirection.None;
    }

    /// <summary>The pointer events a PointerEventRelay hands to its listeners.</summary>
    public enum EventKind {
        /// <summary>The pointer went down on the node.</summary>
        PointerDown = 0,
        /// <summary>The pointer that went down on the node went up (wherever it is).</summary>
        PointerUp = 1,
        /// <summary>A press and a release on the node without a drag.</summary>
        PointerClick = 2,
        /// <summary>The pressed pointer moved past the drag threshold.</summary>
        BeginDrag = 3,
        /// <summary>The pointer moved during a drag.</summary>
        Drag = 4,
        /// <summary>The pointer went up and ended a drag.</summary>
        EndDrag = 5,
        /// <summary>The pointer came over the node: over its rectangle, or over a descendant's
        /// that catches hits (pressed or not). Moving into a child does not enter its parent
        /// again; every node the pointer newly lies over is told, the outermost first.</summary>
        PointerEnter = 6,
        /// <summary>The pointer left the node and all its descendants, or the window; the
        /// deepest node first. Moving from a child onto its parent exits the child only.</summary>
        PointerExit = 7,
        /// <summary>The scroll wheel turned over the node (scrollDelta holds the notches); it goes
        /// to the nearest node from the one under the pointer up whose relay listens for it, or
        /// which is a scroll view.</summary>
        Scroll = 8,
    }
    /// <summary>Whether a handler took a pointer event: the relay's listeners may mark it in the event
    /// data.</summary>
    public enum EventHandled {
        /// <summary>No handler took it (the default).</summary>
        Unhandled = 0,
        /// <summary>A handler took it.</summary>
        Handled = 1,
    }

    /// <summary>The data of a pointer event, as a PointerEventRelay's listener receives it.</summary>
    public sealed class PointerEventData : BaseEventData {
        /// <summary>Which event this is.</summary>
        public EventKind kind;
        /// <summary>Where the pointer is now, in screen pixels with y up.</summary>
        public Vector2 position;        // where the pointer is now (screen pixels, y up)
        /// <summary>Where the pointer went down, in screen pixels with y up.</summary>
        public Vector2 pressPosition;   // where it went down
        /// <summary>The movement since the previous pointer event, in pixels.</summary>
        public Vector2 delta;           // movement since the previous pointer event
        /// <summary>Whether a drag is under way.</summary>
        public bool dragging;
        /// <summary>The node that received the pointer down (null when none, or destroyed since).</summary>
        public Node pointerPress;       // the node that received the pointer down
        /// <summary>The topmost node under the pointer that catches hits (null when none).</summary>
        public Node pointerEnter;       // the topmost node under the pointer that catches hits
        /// <summary>Wheel notches of a Scroll event: x to the right, y away from the user (up the
        /// content); zero for the other kinds.</summary>
        public Vector2 scrollDelta;
        /// <summary>Whether a listener took the event (Unhandled by default): a listener may set it for the
        /// ones after it.</summary>
        public EventHandled handled = EventHandled.Unhandled;
        internal PointerEventData(ref PointerFields f) {
            kind = (EventKind)f.kind;
            position = new Vector2(f.x, f.y);
            pressPosition = new Vector2(f.px, f.py);
            delta = new Vector2(f.dx, f.dy);
            dragging = f.dragging != 0;
            pointerPress = (Node)PointerEventRelay.NodeAt(f.pressed);
            pointerEnter = (Node)PointerEventRelay.NodeAt(f.hit);
            scrollDelta = new Vector2(f.sx, f.sy);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct PointerFields {
        public int kind;
        public float x, y, px, py, dx, dy;
        public long pressed, hit;
        public int dragging;
        public float sx, sy;
    }
    internal delegate void PointerCall(ref PointerFields fields);

    /// <summary>The relay of a node's pointer events (down, up, click, drags) to script listeners, entries
    /// in the order they were added; a listener that fails is logged and the others still run. A node
    /// should have at most one: take it with GetComponent, adding one when there is none.</summary>
    public sealed class PointerEventRelay : Component {
        /// <summary>Adds a listener of one kind of event, given the event data as BaseEventData (cast it to
        /// PointerEventData).</summary>
        /// <param name="kind">The event.</param>
        /// <param name="listener">The script method to call, on the main thread.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the
        /// UiAction&lt;BaseEventData&gt; converter, or kind is not an EventKind.</exception>
        /// <exception cref="T:System.NullReferenceException">The relay is destroyed.</exception>
        public void AddListener(EventKind kind, Action<BaseEventData> listener) {
            Lists.RequireConverter("UiAction<BaseEventData>");
            Listen(handle, (int)kind, new PointerCall((ref PointerFields f) => listener(new PointerEventData(ref f))));
        }
        /// <summary>Adds a listener of one kind of event, given its PointerEventData.</summary>
        /// <param name="kind">The event.</param>
        /// <param name="listener">The script method to call, on the main thread.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the
        /// UiAction&lt;PointerEventData&gt; converter, or kind is not an EventKind.</exception>
        /// <exception cref="T:System.NullReferenceException">The relay is destroyed.</exception>
        public void AddListener(EventKind kind, Action<PointerEventData> listener) {
            Lists.RequireConverter("UiAction<PointerEventData>");
            Listen(handle, (int)kind, new PointerCall((ref PointerFields f) => listener(new PointerEventData(ref f))));
        }
        /// <summary>The number of listeners (entries) the relay has; 0 on a destroyed relay.</summary>
        public int entryCount { get { return EntryCount(handle); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Listen(long h, int kind, Delegate call);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int EntryCount(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern object NodeAt(long nodeHandle);
    }

    /// <summary>The event system of the script scene and its input module, which turns pointer input into
    /// the UI events: the selected node, the node under the pointer, the press and the drag.</summary>
    public sealed class EventSystem {
        static readonly EventSystem instance = new EventSystem();
        /// <summary>The event system of the script scene, or null before there is one.</summary>
        public static EventSystem current { get { return HasOne() ? instance : null; } }
        /// <summary>The selected node (the input field that takes typing, say), or null.</summary>
        public Node currentSelectedGameObject { get { return (Node)Selected(); } }
        /// <summary>Selects a node (an input field then takes typing), or none.</summary>
        /// <param name="n">The node; null selects none.</param>
        public void SetSelectedGameObject(Node n) { Select(ReferenceEquals(n, null) ? 0 : n.handle); }
        /// <summary>Whether the pointer was over a node that catches hits at the last pointer
        /// event.</summary>
        public bool IsPointerOverGameObject() { return Hovered() != null; }
        /// <summary>The node the pointer is pressed on, or null.</summary>
        public Node pressedNode { get { return (Node)Pressed(); } }
        /// <summary>Whether a drag is under way.</summary>
        public bool isDragging { get { return Dragging(); } }
        /// <summary>The input module (the one StandaloneInputModule).</summary>
        public BaseInputModule currentInputModule { get { return StandaloneInputModule.instance; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool HasOne();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Selected();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Select(long node);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Hovered();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Pressed();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Dragging();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float GetDragThreshold();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDragThreshold(float pixels);
    }

    /// <summary>The base of the input modules.</summary>
    public abstract class BaseInputModule {
        /// <summary>The name of where the module's input comes from.</summary>
        public abstract string inputSource { get; }
    }
    /// <summary>An input module of a pointer.</summary>
    public abstract class PointerInputModule : BaseInputModule {
        /// <summary>Pixels the pointer moves while pressed before a drag begins; a negative value is
        /// ignored.</summary>
        public float dragThreshold { get { return EventSystem.GetDragThreshold(); } set { EventSystem.SetDragThreshold(value); } }
    }
    /// <summary>The input module of this platform: the pointer (mouse or touch) and the keys of its input
    /// API.</summary>
    public sealed class StandaloneInputModule : PointerInputModule {
        internal static readonly StandaloneInputModule instance = new StandaloneInputModule();
        /// <summary>"pointer".</summary>
        public override string inputSource { get { return "pointer"; } }
    }
    /// <summary>Where input comes from: the pointer and the keys of this platform's input API.</summary>
    public sealed class InputSource {
        /// <summary>"pointer".</summary>
        public string name = "pointer";
    }
    /// <summary>What finds the node under a screen point (the scene's hit test).</summary>
    public abstract class BaseRaycaster {}
    /// <summary>The hit test of the UI: the topmost node under a point that catches hits.</summary>
    public sealed class GraphicRaycaster : BaseRaycaster {
        /// <summary>The topmost node under a screen point that catches hits.</summary>
        /// <param name="screen">The point in screen pixels, y up.</param>
        /// <returns>The node, or null when nothing there catches hits or there is no script
        /// scene.</returns>
        public static Node Hit(Vector2 screen) { return (Node)HitAt(screen.x, screen.y); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object HitAt(float x, float y);
    }
    /// <summary>The 3D hit test, which has no counterpart on this platform (there is no 3D physics): the
    /// type is there for code that names it.</summary>
    public sealed class PhysicsRaycaster : BaseRaycaster {}
}
