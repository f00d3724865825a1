// UI events as script code listens to them. A UI event of an element (a button's click, a
// toggle's new state, a scroll view's position, an input field's submit) takes script methods
// as listeners; the host accepts only the delegate shapes registered with the domain, so a
// listener of an unregistered shape is refused by name. The pointer-event relay hands pointer
// events (down, up, click, drags, hover and the wheel) with their event data to script listeners.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Hollowmere.Host {
    // The base of the UI events: which element and which of its events.
    public abstract class UiEventBase {
        internal long owner;
        internal int kind;
        internal UiEventBase(long owner, int kind) { this.owner = owner; this.kind = kind; }
        public void RemoveAllListeners() { UiEventCalls.Clear(owner, kind); }
    }

    // A UI event without arguments (a click, a submit).
    public sealed class UiEvent : UiEventBase {
        internal UiEvent(long owner, int kind) : base(owner, kind) {}
        public void AddListener(Action listener) {
            Lists.RequireConverter("UiAction");
            UiEventCalls.Listen(owner, kind, listener);
        }
        public void Invoke() { UiEventCalls.Fire(owner, kind); }
    }

    // A UI event with one argument; its listeners need the converter for UiAction<T>.
    public sealed class UiEvent<T> : UiEventBase {
        readonly string converter;
        internal UiEvent(long owner, int kind, string converter) : base(owner, kind) { this.converter = converter; }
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

    // Event data as the engine's event system passes it on.
    public abstract class AbstractEventData {
        bool isUsed;
        public bool used { get { return isUsed; } }
        public void Use() { isUsed = true; }
    }
    public class BaseEventData : AbstractEventData {
        public EventSystem currentInputModuleOwner { get { return EventSystem.current; } }
        public Node selectedObject { get { return EventSystem.current == null ? null : EventSystem.current.currentSelectedGameObject; } }
    }
    public enum MoveDirection { Left, Up, Right, Down, None }
    public sealed class AxisEventData : BaseEventData {
        public Vector2 moveVector;
        public MoveDirection moveDir = MoveDirection.None;
    }

    public enum EventKind {
        PointerDown = 0, PointerUp = 1, PointerClick = 2, BeginDrag = 3, Drag = 4, EndDrag = 5,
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
        Scroll = 8
    }
    // Whether a handler took an event: the relay's listeners may mark it.
    public enum EventHandled { Unhandled = 0, Handled = 1 }

    public sealed class PointerEventData : BaseEventData {
        public EventKind kind;
        public Vector2 position;        // where the pointer is now (screen pixels, y up)
        public Vector2 pressPosition;   // where it went down
        public Vector2 delta;           // movement since the previous pointer event
        public bool dragging;
        public Node pointerPress;       // the node that received the pointer down
        public Node pointerEnter;       // the topmost node under the pointer that catches hits
        /// <summary>Wheel notches of a Scroll event: x to the right, y away from the user (up the
        /// content); zero for the other kinds.</summary>
        public Vector2 scrollDelta;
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

    // The relay of a node's pointer events to listeners, entries in the order they were added.
    // A node should have at most one: take it with GetComponent, adding one when there is none.
    public sealed class PointerEventRelay : Component {
        public void AddListener(EventKind kind, Action<BaseEventData> listener) {
            Lists.RequireConverter("UiAction<BaseEventData>");
            Listen(handle, (int)kind, new PointerCall((ref PointerFields f) => listener(new PointerEventData(ref f))));
        }
        public void AddListener(EventKind kind, Action<PointerEventData> listener) {
            Lists.RequireConverter("UiAction<PointerEventData>");
            Listen(handle, (int)kind, new PointerCall((ref PointerFields f) => listener(new PointerEventData(ref f))));
        }
        public int entryCount { get { return EntryCount(handle); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Listen(long h, int kind, Delegate call);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int EntryCount(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern object NodeAt(long nodeHandle);
    }

    // The event system of the scene and its input module, which turns pointer input into the
    // UI events above.
    public sealed class EventSystem {
        static readonly EventSystem instance = new EventSystem();
        public static EventSystem current { get { return HasOne() ? instance : null; } }
        public Node currentSelectedGameObject { get { return (Node)Selected(); } }
        public void SetSelectedGameObject(Node n) { Select(ReferenceEquals(n, null) ? 0 : n.handle); }
        // Whether the pointer was over a node that catches hits at the last pointer event.
        public bool IsPointerOverGameObject() { return Hovered() != null; }
        public Node pressedNode { get { return (Node)Pressed(); } }
        public bool isDragging { get { return Dragging(); } }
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

    public abstract class BaseInputModule {
        public abstract string inputSource { get; }
    }
    public abstract class PointerInputModule : BaseInputModule {
        // Pixels the pointer moves while pressed before a drag begins.
        public float dragThreshold { get { return EventSystem.GetDragThreshold(); } set { EventSystem.SetDragThreshold(value); } }
    }
    public sealed class StandaloneInputModule : PointerInputModule {
        internal static readonly StandaloneInputModule instance = new StandaloneInputModule();
        public override string inputSource { get { return "pointer"; } }
    }
    // Where input comes from: the pointer and the keys of this platform's input API.
    public sealed class InputSource {
        public string name = "pointer";
    }
    // What finds the node under a screen point (the scene's hit test); the 3D kind has no
    // counterpart on this platform.
    public abstract class BaseRaycaster {}
    public sealed class GraphicRaycaster : BaseRaycaster {
        public static Node Hit(Vector2 screen) { return (Node)HitAt(screen.x, screen.y); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object HitAt(float x, float y);
    }
    public sealed class PhysicsRaycaster : BaseRaycaster {}
}
