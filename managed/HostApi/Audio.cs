// Sound: a sound source component that holds a clip and plays it, and the clip with its length
// (decoded from the .ogg file). Playing is bookkeeping on this platform: a clip counts as playing
// until its length has passed in frame time.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed class SoundClip {
        public string name;
        public float length;
        // A clip of the app package or of a file ("audio/tap.ogg" below the packaged content, or a
        // full path); raises an error naming the file when it is missing or not Ogg Vorbis.
        public static SoundClip Load(string path) {
            float length = LengthOf(path);
            return new SoundClip { name = System.IO.Path.GetFileNameWithoutExtension(path), length = length };
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float LengthOf(string path);
    }

    public sealed class SoundSource : Component {
        public SoundClip clip {
            get { string n = ClipName(handle); return n == null ? null : new SoundClip { name = n, length = Length(handle) }; }
            set { SetClip(handle, value == null ? null : value.name, value == null ? 0 : value.length); }
        }
        public bool isPlaying { get { return Playing(handle); } }
        public float time { get { return PlayTime(handle); } }
        public bool loop { get { return GetLoop(handle); } set { SetLoop(handle, value); } }
        public void Play() { PlayStop(handle, true); }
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
