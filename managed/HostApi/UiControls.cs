// The UI controls: toggle and toggle group, slider, scrollbar, scroll view, input field, and the
// two settings of a node's pointer hits (the group that lets them pass, the rectangle mask).
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed class Toggle : Component {
        public bool isOn { get { return GetFlag(handle, 0); } set { SetFlag(handle, 0, value); } }
        public bool interactable { get { return GetFlag(handle, 1); } set { SetFlag(handle, 1, value); } }
        // Sets the state without telling the listeners.
        public void SetIsOnWithoutNotify(bool on) { SetFlag(handle, 2, on); }
        public ToggleGroup group {
            get { return (ToggleGroup)GroupOf(handle); }
            set { SetGroup(handle, ReferenceEquals(value, null) ? 0 : value.handle); }
        }
        public UiEvent<bool> onValueChanged { get { return new UiEvent<bool>(handle, 1, "UiAction<bool>"); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetFlag(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFlag(long h, int which, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object GroupOf(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGroup(long h, long group);
    }

    public sealed class ToggleGroup : Component {
        public bool allowSwitchOff { get { return GetAllow(handle); } set { SetAllow(handle, value); } }
        public bool AnyTogglesOn() { return Active(handle) != null; }
        public Toggle ActiveToggle() { return (Toggle)Active(handle); }
        public void SetAllTogglesOff() { AllOff(handle); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetAllow(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAllow(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Active(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AllOff(long h);
    }

    public sealed class Slider : Component {
        public float value { get { return GetNumber(handle, 0); } set { SetNumber(handle, 0, value); } }
        public float minValue { get { return GetNumber(handle, 1); } set { SetNumber(handle, 1, value); } }
        public float maxValue { get { return GetNumber(handle, 2); } set { SetNumber(handle, 2, value); } }
        public float normalizedValue { get { return GetNumber(handle, 3); } set { SetNumber(handle, 3, value); } }
        public bool wholeNumbers { get { return GetNumber(handle, 4) != 0; } set { SetNumber(handle, 4, value ? 1 : 0); } }
        public bool interactable { get { return GetNumber(handle, 5) != 0; } set { SetNumber(handle, 5, value ? 1 : 0); } }
        public void SetValueWithoutNotify(float v) { SetNumber(handle, 6, v); }
        // Needs a converter for UiAction<float>, which this host does not register.
        public UiEvent<float> onValueChanged { get { return new UiEvent<float>(handle, 3, "UiAction<float>"); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNumber(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumber(long h, int which, float v);
    }

    public sealed class Scrollbar : Component {
        public float value { get { return GetNumber(handle, 0); } set { SetNumber(handle, 0, value); } }
        public float size { get { return GetNumber(handle, 1); } set { SetNumber(handle, 1, value); } }
        public UiEvent<float> onValueChanged { get { return new UiEvent<float>(handle, 4, "UiAction<float>"); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNumber(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumber(long h, int which, float v);
    }

    public enum MovementType { Unrestricted = 0, Clamped = 1 }

    public sealed class ScrollView : Component {
        public Node content { get { return (Node)GetNode(handle, 0); } set { SetNode(handle, 0, ReferenceEquals(value, null) ? 0 : value.handle); } }
        public Node viewport { get { return (Node)GetNode(handle, 1); } set { SetNode(handle, 1, ReferenceEquals(value, null) ? 0 : value.handle); } }
        public bool horizontal { get { return GetFlag(handle, 0); } set { SetFlag(handle, 0, value); } }
        public bool vertical { get { return GetFlag(handle, 1); } set { SetFlag(handle, 1, value); } }
        public bool inertia { get { return GetFlag(handle, 2); } set { SetFlag(handle, 2, value); } }
        public MovementType movementType {
            get { return GetFlag(handle, 3) ? MovementType.Clamped : MovementType.Unrestricted; }
            set { SetFlag(handle, 3, value == MovementType.Clamped); }
        }
        public Vector2 normalizedPosition { get { Vector2 v; GetPosition(handle, out v); return v; } set { SetPosition(handle, ref value); } }
        public float horizontalNormalizedPosition { get { return normalizedPosition.x; } set { Vector2 p = normalizedPosition; p.x = value; normalizedPosition = p; } }
        public float verticalNormalizedPosition { get { return normalizedPosition.y; } set { Vector2 p = normalizedPosition; p.y = value; normalizedPosition = p; } }
        public void StopMovement() { Stop(handle); }
        /// <summary>Pixels (of the viewport's space) the content moves for one notch of the
        /// scroll wheel over the view, clamped as a drag is; 50 unless set, 0 or more. A view
        /// that scrolls one way only takes the other wheel's notches too (down and right both
        /// lead toward the content's far end).</summary>
        public float scrollSensitivity { get { return GetSensitivity(handle); } set { SetSensitivity(handle, value); } }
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

    public sealed class InputField : Component {
        public string text { get { return GetText(handle); } set { SetText(handle, value); } }
        // 0: no limit. Counts characters, not bytes.
        public int characterLimit { get { return GetLimit(handle); } set { SetLimit(handle, value); } }
        public bool isFocused { get { return Focused(handle); } }
        public Text textComponent { get { return (Text)Shown(handle); } }
        // Runs when the submit key ends the edit; read text for what was typed.
        public UiEvent onSubmit { get { return new UiEvent(handle, 5); } }
        public UiEvent onValueChanged { get { return new UiEvent(handle, 6); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetText(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetText(long h, string s);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLimit(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLimit(long h, int n);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Focused(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Shown(long h);
    }

    // The group setting of a node: whether it and its children catch pointer hits.
    public sealed class HitGroup : Component {
        public bool blocksRaycasts { get { return GetBlocks(handle); } set { SetBlocks(handle, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetBlocks(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBlocks(long h, bool on);
    }

    // Below a node with a rectangle mask, only points inside its rectangle hit.
    public sealed class RectMask : Component {}
}
