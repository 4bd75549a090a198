#pragma once
// A sound in memory: interleaved float PCM, mono or stereo, at its own sample
// rate. Immutable once made, so one clip is shared by every source that plays
// it (std::shared_ptr<const AudioClip>), including the mixer's audio thread.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class AudioClip {
public:
    // Makes a clip from interleaved samples. Returns nullptr (and logs an error
    // naming the clip) for a channel count other than 1 or 2, a sample rate
    // outside 1000..192000 Hz, or a sample count that is not a multiple of the
    // channel count. Non-finite samples are replaced by 0 so they cannot poison a mix.
    static std::shared_ptr<const AudioClip> create(std::string name, int channels, int sampleRate,
                                                   std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
    // Seconds of sound at pitch 1.
    double length() const { return static_cast<double>(frames()) / sampleRate_; }
    // Interleaved: frame i, channel c is samples()[i * channels() + c].
    const std::vector<float>& samples() const { return samples_; }

    // Use create(); public only for std::make_shared.
    struct Key {
        explicit Key() = default;
    };
    AudioClip(Key, std::string name, int channels, int sampleRate, std::vector<float> samples);

private:
    std::string name_;
    int channels_;
    int sampleRate_;
    std::vector<float> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace vx
