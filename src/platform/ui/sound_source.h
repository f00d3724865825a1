// A sound source: holds a clip of known length. Playing is bookkeeping only on this platform.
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
    void setClip(SoundClip c) { clip_ = std::move(c); }
    float clipLength() const { return clip_.length; }

    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }

private:
    SoundClip clip_;
    bool playing_ = false;
};

}  // namespace hm
