// The UI elements of the host: text, image (with fill amount and sprite), raw image and button
// (with its click event and the interactable flag); every drawn element has a colour and a
// material.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>A text element: one string drawn in the node's rectangle, set as its style says (see the
    /// members of the TextStyling family). By default centred, wrapped at the rectangle's width and made
    /// smaller until it fits.</summary>
    public sealed partial class Text : Graphic {
        /// <summary>The string shown (null shows nothing). CJK text breaks between any two characters.
        /// Reading or setting it on a destroyed text raises a NullReferenceException.</summary>
        public string text { get { return GetText(handle); } set { SetText(handle, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetText(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetText(long h, string s);
    }

    /// <summary>The base of the drawn UI elements (Text, Image, RawImage): a colour, a material and whether
    /// it catches pointer hits. GetComponent&lt;Graphic&gt;() finds any of them.</summary>
    public class Graphic : Component {
        /// <summary>The look: a material of the app package (Material.Load), or null for the default look.
        /// A name the app package does not have reads back as null.</summary>
        public Material material {
            get { string m = GetMaterial(handle); return m == null ? null : new Material { resource = m }; }
            set { SetMaterial(handle, value == null ? null : value.resource); }
        }
        /// <summary>The colour the element is drawn in (tint for images); its alpha fades it. Setting it on
        /// a destroyed element raises a NullReferenceException; reading gives all zeros.</summary>
        public Color color { get { Color c; GetColor(handle, out c); return c; } set { SetColor(handle, ref value); } }
        /// <summary>Whether the element catches pointer hits (default true): an element that does not is
        /// passed through to what lies under it.</summary>
        public bool raycastTarget { get { return GetHits(handle); } set { SetHits(handle, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetMaterial(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaterial(long h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetColor(long h, out Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor(long h, ref Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetHits(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetHits(long h, bool on);
    }

    /// <summary>A picture by name (of a resource bundle or the app package), with its size in pixels when
    /// known.</summary>
    public sealed class Sprite {
        /// <summary>The picture's name: "&lt;bundle&gt;/&lt;picture&gt;" for a resource bundle's picture
        /// (ResourceBundle.LoadSprite), or the name of a PNG file of the app package's Sprites
        /// folder.</summary>
        public string name;
        /// <summary>The width in pixels, when known (0 otherwise).</summary>
        public int width;
        /// <summary>The height in pixels, when known (0 otherwise).</summary>
        public int height;
        /// <summary>(0, 0, width, height): the picture's rectangle in pixels.</summary>
        public Rect rect { get { return new Rect(0, 0, width, height); } }
        /// <summary>The name.</summary>
        public override string ToString() { return name; }
    }

    /// <summary>A picture drawn in the node's rectangle, tinted by its colour, filled up to its fill
    /// amount. Without a picture found it is drawn as a plain rectangle in its colour.</summary>
    public sealed class Image : Graphic {
        /// <summary>How much of the picture is drawn, from 0 to 1 (default 1); a value outside is clamped
        /// and one that is not a number counts as 0. Reads 0 on a destroyed image.</summary>
        public float fillAmount { get { return GetFill(handle); } set { SetFill(handle, value); } }
        /// <summary>The picture, or null for none. Setting one whose picture is not found draws a plain
        /// rectangle; setting it on a destroyed image raises a NullReferenceException.</summary>
        public Sprite sprite {
            get { string p = GetPicture(handle); return string.IsNullOrEmpty(p) ? null : new Sprite { name = p }; }
            set { SetPicture(handle, value == null ? "" : value.name); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetPicture(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPicture(long h, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFill(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFill(long h, float f);
    }

    /// <summary>A picture drawn as it is (a texture rather than a sprite); its members are those of
    /// Graphic.</summary>
    public sealed class RawImage : Graphic {}

    /// <summary>A button: a click (a press and a release on it) calls its listeners, on the main thread, in
    /// the frame the release is handled.</summary>
    public sealed class Button : Component {
        /// <summary>Whether the button takes clicks (default true); one that does not ignores the
        /// pointer.</summary>
        public bool interactable { get { return GetInteractable(handle); } set { SetInteractable(handle, value); } }
        /// <summary>Adds a listener called on each click, as onClick.AddListener does. Null, or a destroyed
        /// button, is ignored.</summary>
        /// <param name="action">The script method to call.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the UiAction
        /// delegate converter.</exception>
        public void AddClickListener(Action action) { AddClick(handle, action); }
        /// <summary>The click event: AddListener(Action) and RemoveAllListeners().</summary>
        public UiEvent onClick { get { return new UiEvent(handle, 0); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetInteractable(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInteractable(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AddClick(long h, Action action);
    }
}
