// The UI elements of the host: text, image (with fill amount and sprite), raw image and button
// (with its click event and the interactable flag); every drawn element has a colour and a
// material.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed partial class Text : Graphic {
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
        public Color color { get { Color c; GetColor(handle, out c); return c; } set { SetColor(handle, ref value); } }
        // Whether the element catches pointer hits.
        public bool raycastTarget { get { return GetHits(handle); } set { SetHits(handle, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetMaterial(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaterial(long h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetColor(long h, out Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor(long h, ref Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetHits(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetHits(long h, bool on);
    }

    // A picture by name (of a resource bundle or the app package), with its size in pixels when
    // known.
    public sealed class Sprite {
        public string name;
        public int width, height;
        public Rect rect { get { return new Rect(0, 0, width, height); } }
        public override string ToString() { return name; }
    }

    public sealed class Image : Graphic {
        public float fillAmount { get { return GetFill(handle); } set { SetFill(handle, value); } }
        public Sprite sprite {
            get { string p = GetPicture(handle); return string.IsNullOrEmpty(p) ? null : new Sprite { name = p }; }
            set { SetPicture(handle, value == null ? "" : value.name); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetPicture(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPicture(long h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFill(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFill(long h, float f);
    }

    public sealed class RawImage : Graphic {}

    public sealed class Button : Component {
        public bool interactable { get { return GetInteractable(handle); } set { SetInteractable(handle, value); } }
        public void AddClickListener(Action action) { AddClick(handle, action); }
        public UiEvent onClick { get { return new UiEvent(handle, 0); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetInteractable(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInteractable(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AddClick(long h, Action action);
    }
}
