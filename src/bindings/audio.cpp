// Sound for the script module, twin of managed/HostApi/Audio.cs: the sound source's clip and
// play state, and the length of a clip file.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/resources/resources.h"
#include "platform/resources/sound_decoder.h"
#include "platform/system/files.h"
#include "platform/ui/sound_source.h"

namespace hm {

using bindings::bind;
using bindings::componentOrRaise;

namespace {

// A path that starts with a slash is used unchanged, while "bgm/a.ogg" becomes packageFolder() +
// "/StreamingAssets/bgm/a.ogg". Each failure raises into script code and then returns 0, so the
// raise, not the 0, tells a failure apart.
float Clip_LengthOf(MonoString* path) {
    std::string p = scriptText(path);
    // A relative path is below the app package's packaged content.
    std::string file = !p.empty() && p[0] == '/' ? p : resources().packageFolder() + "/StreamingAssets/" + p;
    std::string error;
    // The ".." test covers absolute paths as well and matches anywhere in the text, so a file
    // named "a..b.ogg" is refused too.
    if (p.find("..") != std::string::npos || !files::isFile(file)) {
        raiseIntoScript("InvalidOperationException", "SoundClip.Load: no sound clip " + p);
        return 0;
    }
    // Either the decoder fills error or an exception does; both ways fall through to the single
    // raise below, and no std::exception unwinds into the runtime's frames.
    try {
        auto bytes = files::readBytes(file);
        if (auto length = oggLength(std::string(bytes.begin(), bytes.end()), error)) return *length;
    } catch (const std::exception& e) {
        error = e.what();
    }
    raiseIntoScript("InvalidOperationException", "SoundClip.Load: " + p + ": " + error);
    return 0;
}
// Null stands for a clip without a name as well as for a missing source, but only the missing
// source raises.
MonoString* Sound_ClipName(std::int64_t h) {
    auto* s = componentOrRaise<SoundSource>(h, "sound source");
    return s && !s->clip().name.empty() ? newScriptText(s->clip().name) : nullptr;
}
float Sound_Length(std::int64_t h) {
    auto* s = componentOrRaise<SoundSource>(h, "sound source");
    return s ? s->clipLength() : 0;
}
void Sound_SetClip(std::int64_t h, MonoString* name, float length) {
    // A negative length is stored as 0, so -1 gives a clip of length 0.
    if (auto* s = componentOrRaise<SoundSource>(h, "sound source")) s->setClip({scriptText(name), length < 0 ? 0 : length});
}
MonoBoolean Sound_Playing(std::int64_t h) {
    auto* s = componentOrRaise<SoundSource>(h, "sound source");
    return s && s->isPlaying();
}
float Sound_Time(std::int64_t h) {
    auto* s = componentOrRaise<SoundSource>(h, "sound source");
    return s ? s->time() : 0;
}
MonoBoolean Sound_GetLoop(std::int64_t h) {
    auto* s = componentOrRaise<SoundSource>(h, "sound source");
    return s && s->loop;
}
void Sound_SetLoop(std::int64_t h, MonoBoolean on) {
    if (auto* s = componentOrRaise<SoundSource>(h, "sound source")) s->loop = on;
}
// One call serves both operations: nonzero plays, zero stops.
void Sound_PlayStop(std::int64_t h, MonoBoolean play) {
    auto* s = componentOrRaise<SoundSource>(h, "sound source");
    if (!s) return;
    if (play)
        s->play();
    else
        s->stop();
}

}  // namespace

// The managed and host names differ in places, as with PlayTime and Sound_Time; the text here must
// match the managed extern.
void installAudioBindings() {
    bind<Clip_LengthOf>("SoundClip::LengthOf");
    bind<Sound_ClipName>("SoundSource::ClipName");
    bind<Sound_Length>("SoundSource::Length");
    bind<Sound_SetClip>("SoundSource::SetClip");
    bind<Sound_Playing>("SoundSource::Playing");
    bind<Sound_Time>("SoundSource::PlayTime");
    bind<Sound_GetLoop>("SoundSource::GetLoop");
    bind<Sound_SetLoop>("SoundSource::SetLoop");
    bind<Sound_PlayStop>("SoundSource::PlayStop");
}

}  // namespace hm
