// A sound source: holds a clip of known length. Playing is bookkeeping only on this platform:
// a played clip counts as playing until its length has passed in frame time (or, looping, until
// it is stopped), and the playback position follows the frame clock.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace hm {

struct SoundClip {
    std::string name;
    float length = 0;  // seconds
};

class SoundSource : public Component {
public:
    const SoundClip& clip() const { return clip_; }
    void setClip(SoundClip c) {
        clip_ = std::move(c);
        playing_ = false;
    }
    float clipLength() const { return clip_.length; }

    bool loop = false;
    float volume = 1;

    void play();
    void stop() { playing_ = false; }
    bool isPlaying() const;
    // Seconds into the clip (0 when not playing).
    float time() const;

private:
    double now() const;
    SoundClip clip_;
    bool playing_ = false;
    double startedAt_ = 0;
};

}  // namespace hm
