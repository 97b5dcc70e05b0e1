// The arithmetic of the media engine's mix: interleaved float samples scaled by a gain,
// added into the output with a gain, and kept within full scale. Gains are real numbers,
// so every volume of the decibel scale is heard as it is written, down to -99 dB.
#pragma once

#include <algorithm>
#include <cstddef>

namespace narvo {

inline void ScaleSamples(float* Samples, size_t Count, float Gain) {
    if (Gain == 1.0f) return;
    for (size_t I = 0; I < Count; ++I) Samples[I] *= Gain;
}

inline void AddScaledSamples(float* Out, const float* In, size_t Count, float Gain) {
    if (Gain == 0.0f) return;
    for (size_t I = 0; I < Count; ++I) Out[I] += In[I] * Gain;
}

// Two loud channels together may pass full scale; the device gets them clipped there
// rather than wrapped or undefined.
inline void ClampSamples(float* Samples, size_t Count) {
    for (size_t I = 0; I < Count; ++I) Samples[I] = std::clamp(Samples[I], -1.0f, 1.0f);
}

} // namespace narvo
