// The UI elements of the host: text, image (with fill amount), raw image and button (with
// click listeners and the interactable flag).
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed class Text : Graphic {
        public string text { get { return GetText(handle); } set { SetText(handle, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetText(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetText(long h, string s);
    }

    public class Graphic : Component {
        // The look: a material of the app package, or null for the default look.
        public Material material {
            get { string m = GetMaterial(handle); return m == null ? null : new Material { resource = m }; }
            set { SetMaterial(handle, value == null ? null : value.resource); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetMaterial(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaterial(long h, string name);
    }

    public sealed class Image : Graphic {
        public float fillAmount { get { return GetFill(handle); } set { SetFill(handle, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFill(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFill(long h, float f);
    }

    public sealed class RawImage : Graphic {}

    public sealed class Button : Component {
        public bool interactable { get { return GetInteractable(handle); } set { SetInteractable(handle, value); } }
        public void AddClickListener(Action action) { AddClick(handle, action); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetInteractable(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInteractable(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AddClick(long h, Action action);
    }
}
