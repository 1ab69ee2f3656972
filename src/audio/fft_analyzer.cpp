/*
 * Computes spectrum magnitudes of a block of interleaved 16-bit frames with FFTW, either for a
 * mono average of all channels or for each channel separately. A process-wide cache builds one
 * real-to-complex plan per size under a mutex, and ComputeFft runs that plan on its own freshly
 * allocated arrays.
 */
#include "audio/fft_analyzer.h"

#include "audio/kaudio.h"

#include <fftw3.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ka {

namespace {

// FFTW plans are made once per size under a lock (planning is not
// thread-safe); executing a plan on other aligned arrays is.
class PlanCache {
public:
    ~PlanCache() {
        for (auto& [n, p] : plans_)
            fftwf_destroy_plan(p);
    }
    // The plan is made on scratch arrays and then reused on other arrays; fftwf_alloc gives them
    // the same alignment that the plan expects.
    fftwf_plan get(size_t n) {
        std::lock_guard lock(mutex_);
        auto it = plans_.find(n);
        if (it != plans_.end())
            return it->second;
        float* in = fftwf_alloc_real(n);
        fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
        fftwf_plan p = fftwf_plan_dft_r2c_1d(int(n), in, out, FFTW_ESTIMATE);
        fftwf_free(in);
        fftwf_free(out);
        plans_[n] = p;
        return p;
    }

private:
    std::mutex mutex_;
    std::map<size_t, fftwf_plan> plans_;
};

// The cache is built on first use and destroys its plans at program exit.
fftwf_plan PlanFor(size_t n) {
    static PlanCache cache;
    return cache.get(n);
}

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};

} // namespace

int32_t ComputeFft(const int16_t* frames, int chans, size_t n, uint32_t flags, float* out) {
    // A single channel always takes the averaging path, which gives the same result.
    const bool individual = (flags & DATA_FFT_INDIVIDUAL) != 0 && chans > 1;
    const int passes = individual ? chans : 1;
    const size_t bins = n / 2;
    std::unique_ptr<float, FftwFree> in(fftwf_alloc_real(n));
    std::unique_ptr<fftwf_complex, FftwFree> spectrum(fftwf_alloc_complex(n / 2 + 1));
    fftwf_plan plan = PlanFor(n);
    // Hann window; its coherent gain of 0.5 is made up so that a full-scale
    // sine gives a peak near 1 either way.
    const bool window = (flags & DATA_FFT_NOWINDOW) == 0;
    // Worked case: a full-scale sine peaks near n/2 unwindowed (times 2/n = 1), or n/4 with Hann
    // (times 4/n = 1).
    const float scale = (window ? 4.f : 2.f) / float(n);
    for (int pass = 0; pass < passes; ++pass) {
        float* x = in.get();
        for (size_t i = 0; i < n; ++i) {
            float v;
            if (individual) {
                v = frames[i * size_t(chans) + size_t(pass)];
            } else {
                float sum = 0;
                for (int c = 0; c < chans; ++c)
                    sum += frames[i * size_t(chans) + size_t(c)];
                v = sum / float(chans);
            }
            x[i] = v / 32768.f;
        }
        if ((flags & DATA_FFT_REMOVEDC) != 0) {
            double mean = 0;
            for (size_t i = 0; i < n; ++i)
                mean += x[i];
            mean /= double(n);
            for (size_t i = 0; i < n; ++i)
                x[i] -= float(mean);
        }
        if (window)
            for (size_t i = 0; i < n; ++i)
                x[i] *= 0.5f - 0.5f * std::cos(2.f * float(M_PI) * float(i) / float(n - 1));
        fftwf_execute_dft_r2c(plan, x, spectrum.get());
        // Only bins 0..n/2-1 are written, so the Nyquist bin at n/2 is dropped.
        for (size_t k = 0; k < bins; ++k) {
            const float re = spectrum.get()[k][0], im = spectrum.get()[k][1];
            const float mag = std::sqrt(re * re + im * im) * scale;
            out[individual ? k * size_t(chans) + size_t(pass) : k] = mag;
        }
    }
    // For example, n=2048 stereo individual gives 1024*2*4 = 8192 bytes.
    return int32_t(bins * size_t(passes) * sizeof(float));
}

} // namespace ka
