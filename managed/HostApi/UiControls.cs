// The UI controls: toggle and toggle group, slider, scrollbar, scroll view, input field, and the
// two settings of a node's pointer hits (the group that lets them pass, the rectangle mask).
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>An on/off control: a click turns it over (within a group, turns it on and the others off).
    /// Every member of a destroyed toggle raises a NullReferenceException.</summary>
    public sealed class Toggle : Component {
        /// <summary>Whether it is on; setting it tells the listeners of onValueChanged when the state
        /// changes.</summary>
        public bool isOn { get { return GetFlag(handle, 0); } set { SetFlag(handle, 0, value); } }
        /// <summary>Whether it takes clicks (default true).</summary>
        public bool interactable { get { return GetFlag(handle, 1); } set { SetFlag(handle, 1, value); } }
        /// <summary>Sets the state without telling the listeners.</summary>
        /// <param name="on">The new state.</param>
        public void SetIsOnWithoutNotify(bool on) { SetFlag(handle, 2, on); }
        /// <summary>The group it belongs to, in which at most one toggle is on; null for none.</summary>
        public ToggleGroup group {
            get { return (ToggleGroup)GroupOf(handle); }
            set { SetGroup(handle, ReferenceEquals(value, null) ? 0 : value.handle); }
        }
        /// <summary>Called with the new state when it changes; listeners need the module's
        /// UiAction&lt;bool&gt; converter.</summary>
        public UiEvent<bool> onValueChanged { get { return new UiEvent<bool>(handle, 1, "UiAction<bool>"); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetFlag(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFlag(long h, int which, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GroupOf(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGroup(long h, long group);
    }

    /// <summary>A group of toggles of which at most one is on (exactly one unless
    /// allowSwitchOff).</summary>
    public sealed class ToggleGroup : Component {
        /// <summary>Whether the toggle that is on may be turned off by a click, leaving none on (default
        /// false).</summary>
        public bool allowSwitchOff { get { return GetAllow(handle); } set { SetAllow(handle, value); } }
        /// <summary>Whether a toggle of the group is on.</summary>
        public bool AnyTogglesOn() { return Active(handle) != null; }
        /// <summary>The toggle of the group that is on, or null.</summary>
        public Toggle ActiveToggle() { return (Toggle)Active(handle); }
        /// <summary>Turns every toggle of the group off, telling their listeners.</summary>
        public void SetAllTogglesOff() { AllOff(handle); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetAllow(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAllow(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Active(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AllOff(long h);
    }

    /// <summary>A value between a minimum and a maximum, taken from where the slider is pressed and
    /// dragged. Every member of a destroyed slider raises a NullReferenceException.</summary>
    public sealed class Slider : Component {
        /// <summary>The value, kept within minValue and maxValue (and whole when wholeNumbers).</summary>
        public float value { get { return GetNumber(handle, 0); } set { SetNumber(handle, 0, value); } }
        /// <summary>The lowest value (default 0).</summary>
        public float minValue { get { return GetNumber(handle, 1); } set { SetNumber(handle, 1, value); } }
        /// <summary>The highest value (default 1).</summary>
        public float maxValue { get { return GetNumber(handle, 2); } set { SetNumber(handle, 2, value); } }
        /// <summary>The value as a fraction from 0 (minValue) to 1 (maxValue).</summary>
        public float normalizedValue { get { return GetNumber(handle, 3); } set { SetNumber(handle, 3, value); } }
        /// <summary>Whether the value is rounded to whole numbers.</summary>
        public bool wholeNumbers { get { return GetNumber(handle, 4) != 0; } set { SetNumber(handle, 4, value ? 1 : 0); } }
        /// <summary>Whether it follows the pointer (default true).</summary>
        public bool interactable { get { return GetNumber(handle, 5) != 0; } set { SetNumber(handle, 5, value ? 1 : 0); } }
        /// <summary>Sets the value without telling the listeners.</summary>
        /// <param name="v">The new value (kept in range).</param>
        public void SetValueWithoutNotify(float v) { SetNumber(handle, 6, v); }
        /// <summary>The value as it changes. Its listeners need a converter for UiAction&lt;float&gt;,
        /// which this host does not register: AddListener raises an InvalidOperationException; read value
        /// in a pointer-up listener of a PointerEventRelay instead.</summary>
        public UiEvent<float> onValueChanged { get { return new UiEvent<float>(handle, 3, "UiAction<float>"); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNumber(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumber(long h, int which, float v);
    }

    /// <summary>A bar with a handle whose position is a value from 0 to 1; a scroll view may drive it.
    /// Every member of a destroyed scrollbar raises a NullReferenceException.</summary>
    public sealed class Scrollbar : Component {
        /// <summary>The handle's position, from 0 to 1.</summary>
        public float value { get { return GetNumber(handle, 0); } set { SetNumber(handle, 0, value); } }
        /// <summary>The handle's size as a fraction of the bar, from 0 to 1.</summary>
        public float size { get { return GetNumber(handle, 1); } set { SetNumber(handle, 1, value); } }
        /// <summary>The value as it changes; like Slider.onValueChanged it needs the UiAction&lt;float&gt;
        /// converter, which this host does not register.</summary>
        public UiEvent<float> onValueChanged { get { return new UiEvent<float>(handle, 4, "UiAction<float>"); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNumber(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumber(long h, int which, float v);
    }

    /// <summary>How a scroll view's content may move past its edges.</summary>
    public enum MovementType {
        /// <summary>The content follows the pointer anywhere.</summary>
        Unrestricted = 0,
        /// <summary>The content stops at its edges (the default).</summary>
        Clamped = 1,
    }

    /// <summary>A viewport over larger content that the pointer drags (on the axes allowed). Every member
    /// of a destroyed scroll view raises a NullReferenceException.</summary>
    public sealed class ScrollView : Component {
        /// <summary>The node that is moved: the child of the viewport that holds the rows.</summary>
        public Node content { get { return (Node)GetNode(handle, 0); } set { SetNode(handle, 0, ReferenceEquals(value, null) ? 0 : value.handle); } }
        /// <summary>The node whose rectangle shows the content (usually with a RectMask).</summary>
        public Node viewport { get { return (Node)GetNode(handle, 1); } set { SetNode(handle, 1, ReferenceEquals(value, null) ? 0 : value.handle); } }
        /// <summary>Whether the content moves sideways.</summary>
        public bool horizontal { get { return GetFlag(handle, 0); } set { SetFlag(handle, 0, value); } }
        /// <summary>Whether the content moves up and down.</summary>
        public bool vertical { get { return GetFlag(handle, 1); } set { SetFlag(handle, 1, value); } }
        /// <summary>Whether the content goes on moving after a drag is let go, slowing down (default false:
        /// it stays where it was let go).</summary>
        public bool inertia { get { return GetFlag(handle, 2); } set { SetFlag(handle, 2, value); } }
        /// <summary>How the content may move past its edges (default Clamped).</summary>
        public MovementType movementType {
            get { return GetFlag(handle, 3) ? MovementType.Clamped : MovementType.Unrestricted; }
            set { SetFlag(handle, 3, value == MovementType.Clamped); }
        }
        /// <summary>Where the content is, as fractions from 0 to 1 on each axis ((0, 0) the lower left
        /// end).</summary>
        public Vector2 normalizedPosition { get { Vector2 v; GetPosition(handle, out v); return v; } set { SetPosition(handle, ref value); } }
        /// <summary>normalizedPosition.x.</summary>
        public float horizontalNormalizedPosition { get { return normalizedPosition.x; } set { Vector2 p = normalizedPosition; p.x = value; normalizedPosition = p; } }
        /// <summary>normalizedPosition.y: 1 at the top, 0 at the bottom.</summary>
        public float verticalNormalizedPosition { get { return normalizedPosition.y; } set { Vector2 p = normalizedPosition; p.y = value; normalizedPosition = p; } }
        /// <summary>Stops the content's movement after a drag (its inertia).</summary>
        public void StopMovement() { Stop(handle); }
        /// <summary>Pixels (of the viewport's space) the content moves for one notch of the
        /// scroll wheel over the view, clamped as a drag is; 50 unless set, 0 or more. A view
        /// that scrolls one way only takes the other wheel's notches too (down and right both
        /// lead toward the content's far end).</summary>
        public float scrollSensitivity { get { return GetSensitivity(handle); } set { SetSensitivity(handle, value); } }
        /// <summary>The normalized position as it changes; listeners need the module's
        /// UiAction&lt;Vector2&gt; converter.</summary>
        public UiEvent<Vector2> onValueChanged { get { return new UiEvent<Vector2>(handle, 2, "UiAction<Vector2>"); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GetNode(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNode(long h, int which, long node);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetFlag(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFlag(long h, int which, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetPosition(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPosition(long h, ref Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Stop(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetSensitivity(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSensitivity(long h, float pixels);
    }

    /// <summary>A field that takes typed text once selected by a click: typed characters, Backspace and
    /// Enter (submit). Every member of a destroyed field raises a NullReferenceException.</summary>
    public sealed class InputField : Component {
        /// <summary>The text typed or set (null reads back as empty).</summary>
        public string text { get { return GetText(handle); } set { SetText(handle, value); } }
        /// <summary>The most characters (not bytes) the field takes; 0, the default, for no
        /// limit.</summary>
        public int characterLimit { get { return GetLimit(handle); } set { SetLimit(handle, value); } }
        /// <summary>Whether the field is selected and takes typing.</summary>
        public bool isFocused { get { return Focused(handle); } }
        /// <summary>The text element that shows the field's text, or null.</summary>
        public Text textComponent { get { return (Text)Shown(handle); } }
        /// <summary>Runs when the submit key (Enter) ends the edit; read text for what was typed.</summary>
        public UiEvent onSubmit { get { return new UiEvent(handle, 5); } }
        /// <summary>Runs after each change of the text.</summary>
        public UiEvent onValueChanged { get { return new UiEvent(handle, 6); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetText(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetText(long h, string s);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLimit(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLimit(long h, int n);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Focused(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Shown(long h);
    }

    /// <summary>The group setting of a node: whether it and its children catch pointer hits.</summary>
    public sealed class HitGroup : Component {
        /// <summary>Whether the node and its children catch pointer hits (default true); false lets the
        /// pointer through to what lies under them.</summary>
        public bool blocksRaycasts { get { return GetBlocks(handle); } set { SetBlocks(handle, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetBlocks(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBlocks(long h, bool on);
    }

    /// <summary>A rectangle mask: the node's descendants are drawn only inside its rectangle, and only
    /// points inside it hit them (a scroll view's viewport).</summary>
    public sealed class RectMask : Component {}
}
