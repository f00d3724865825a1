/*
 * Derives whether a clip is playing, and how far in, from the scene clock's time since the last
 * play.
 */
#include "platform/ui/sound_source.h"

#include <cmath>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace hm {

double SoundSource::now() const { return scene() ? scene()->clock().time() : 0; }

void SoundSource::play() {
    playing_ = true;
    startedAt_ = now();
}

bool SoundSource::isPlaying() const {
    if (!playing_) return false;
    return loop || now() - startedAt_ < clip_.length;
}

float SoundSource::time() const {
    if (!isPlaying() || clip_.length <= 0) return 0;
    double t = now() - startedAt_;
    // A looping clip of 2 seconds started 5 seconds ago is at 1.
    return static_cast<float>(loop ? std::fmod(t, static_cast<double>(clip_.length)) : t);
}

}  // namespace hm
