// The host speaker: a square wave through SDL2 audio, opened on the first
// tone. Any failure leaves the tone silent.
#include "pc/ports.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef QL470_HAVE_SDL_AUDIO
#include <SDL.h>
#endif

namespace pc {
namespace {

#ifdef QL470_HAVE_SDL_AUDIO
bool soundWanted() {
    const char* s = std::getenv("QL470_SOUND");
    return !(s && std::strcmp(s, "0") == 0);
}

// Audio back-ends print their complaints (no sound card, no server) on
// stderr, which would land in the middle of a terminal display.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(2)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, 2);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

class SdlTone final : public ToneSink {
public:
    // The device stays open to the end of the program (SDL_Quit closes it).
    void start(double hz) override {
        if (!open())
            return;
        hz_.store(hz);
        SDL_PauseAudioDevice(device_, 0);
    }
    void stop() override {
        if (device_ != 0)
            SDL_PauseAudioDevice(device_, 1);
    }

private:
    bool open() {
        if (device_ != 0)
            return true;
        if (failed_ || !soundWanted())
            return false;
        failed_ = true;
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SdlTone::fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        rate_ = have.freq > 0 ? have.freq : 44100;
        failed_ = false;
        return true;
    }
    static void fill(void* self, Uint8* stream, int len) {
        auto* tone = static_cast<SdlTone*>(self);
        auto* out = reinterpret_cast<Sint16*>(stream);
        int n = len / 2;
        double step = tone->hz_.load() / tone->rate_;
        for (int i = 0; i < n; ++i) {
            out[i] = tone->phase_ < 0.5 ? 6000 : -6000;
            tone->phase_ += step;
            if (tone->phase_ >= 1.0)
                tone->phase_ -= 1.0;
        }
    }

    SDL_AudioDeviceID device_ = 0;
    bool failed_ = false;
    int rate_ = 44100;
    double phase_ = 0;
    std::atomic<double> hz_{0};
};
#else
class SilentTone final : public ToneSink {
public:
    void start(double) override {}
    void stop() override {}
};
#endif

} // namespace

ToneSink& hostToneSink() {
#ifdef QL470_HAVE_SDL_AUDIO
    static SdlTone tone;
#else
    static SilentTone tone;
#endif
    return tone;
}

} // namespace pc
