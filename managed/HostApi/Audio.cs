// Sound: a sound source component that holds a clip and plays it, and the clip with its length
// (decoded from the .ogg file). Playing is bookkeeping on this platform: a clip counts as playing
// until its length has passed in frame time.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>A sound: its name and its length in seconds, decoded from an .ogg file. Loaded with
    /// SoundClip.Load or from a resource bundle (ResourceBundle.LoadSoundClip).</summary>
    public sealed class SoundClip {
        /// <summary>The clip's name: its file name without the extension.</summary>
        public string name;
        /// <summary>Its length in seconds.</summary>
        public float length;
        /// <summary>Loads a clip of the app package or of a file and reads its length.</summary>
        /// <param name="path">A path below the packaged content ("audio/tap.ogg") or a full path starting
        /// with "/"; a path holding ".." is refused.</param>
        /// <returns>The clip.</returns>
        /// <exception cref="T:System.InvalidOperationException">The file is missing or is not Ogg Vorbis;
        /// the message names it.</exception>
        public static SoundClip Load(string path) {
            float length = LengthOf(path);
            return new SoundClip { name = System.IO.Path.GetFileNameWithoutExtension(path), length = length };
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float LengthOf(string path);
    }

    /// <summary>A component that holds a clip and plays it. Playing is bookkeeping on this platform
    /// (nothing is heard): a clip counts as playing until its length has passed in frame time. Members read
    /// on a destroyed source give no clip, false and 0, and setting them does nothing.</summary>
    public sealed class SoundSource : Component {
        /// <summary>The clip to play (null: none). Setting it stops what was playing.</summary>
        public SoundClip clip {
            get { string n = ClipName(handle); return n == null ? null : new SoundClip { name = n, length = Length(handle) }; }
            set { SetClip(handle, value == null ? null : value.name, value == null ? 0 : value.length); }
        }
        /// <summary>Whether the clip is playing: from Play until its length has passed in frame time (for
        /// ever with loop), or Stop.</summary>
        public bool isPlaying { get { return Playing(handle); } }
        /// <summary>Seconds of frame time since Play, within the clip (it wraps round when looping); 0 when
        /// stopped.</summary>
        public float time { get { return PlayTime(handle); } }
        /// <summary>Whether the clip starts over when it ends (default false).</summary>
        public bool loop { get { return GetLoop(handle); } set { SetLoop(handle, value); } }
        /// <summary>Plays the clip from its start (again, if it was playing).</summary>
        public void Play() { PlayStop(handle, true); }
        /// <summary>Stops playing; time goes back to 0.</summary>
        public void Stop() { PlayStop(handle, false); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string ClipName(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Length(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetClip(long h, string name, float length);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Playing(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float PlayTime(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetLoop(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLoop(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlayStop(long h, bool play);
    }
}
