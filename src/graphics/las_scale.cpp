#include "graphics/las_scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace narvo {

namespace {

// Source pixels along one axis, in units of 1/DestLength of a pixel: source pixel s
// spans [s * DestLength, (s + 1) * DestLength) and destination pixel d spans
// [d * SourceLength, (d + 1) * SourceLength). The weight of s in d is the length they
// share, an integer, and the weights of d add up to SourceLength.
struct TSpan {
    int First = 0;                // first source pixel touched
    std::vector<uint32_t> Weight; // its weight and those of the following ones
};

std::vector<TSpan> Spans(int SourceLength, int DestLength) {
    std::vector<TSpan> Out(static_cast<size_t>(DestLength));
    const int64_t S = SourceLength, D = DestLength;
    for (int64_t Dst = 0; Dst < D; ++Dst) {
        int64_t Lo = Dst * S, Hi = (Dst + 1) * S;
        TSpan& Span = Out[size_t(Dst)];
        Span.First = int(Lo / D);
        for (int64_t Src = Span.First; Src < S && Src * D < Hi; ++Src) {
            int64_t Shared = std::min(Hi, (Src + 1) * D) - std::max(Lo, Src * D);
            Span.Weight.push_back(uint32_t(Shared));
        }
    }
    return Out;
}

} // namespace

void AreaAverageScale(const TPicture& Source, TPicture& Dest) {
    if (Source.Width <= 0 || Source.Height <= 0 || Dest.Width <= 0 || Dest.Height <= 0) return;
    const std::vector<TSpan> Rows = Spans(Source.Height, Dest.Height);
    const std::vector<TSpan> Cols = Spans(Source.Width, Dest.Width);
    const uint64_t Divisor = uint64_t(Source.Height) * uint64_t(Source.Width);
    // Per source column and channel: the rows of one destination row, weighted. A row
    // weight is at most the source height, so 255 times it fits 32 bits for any picture
    // the player makes.
    std::vector<uint32_t> Acc(size_t(Source.Width) * 3);
    for (int Y = 0; Y < Dest.Height; ++Y) {
        std::fill(Acc.begin(), Acc.end(), 0u);
        const TSpan& Row = Rows[size_t(Y)];
        for (size_t K = 0; K < Row.Weight.size(); ++K) {
            const uint32_t W = Row.Weight[K];
            const uint32_t* Src = Source.Row(Row.First + int(K));
            uint32_t* A = Acc.data();
            for (int X = 0; X < Source.Width; ++X, A += 3) {
                uint32_t P = Src[X];
                A[0] += W * (P & 0xFF);
                A[1] += W * ((P >> 8) & 0xFF);
                A[2] += W * ((P >> 16) & 0xFF);
            }
        }
        uint32_t* Out = Dest.Row(Y);
        for (int X = 0; X < Dest.Width; ++X) {
            const TSpan& Col = Cols[size_t(X)];
            uint64_t B = 0, G = 0, R = 0;
            const uint32_t* A = Acc.data() + size_t(Col.First) * 3;
            for (size_t K = 0; K < Col.Weight.size(); ++K, A += 3) {
                const uint64_t W = Col.Weight[K];
                B += W * A[0];
                G += W * A[1];
                R += W * A[2];
            }
            const uint64_t Half = Divisor / 2;
            Out[X] = uint32_t((R + Half) / Divisor) << 16 | uint32_t((G + Half) / Divisor) << 8 |
                     uint32_t((B + Half) / Divisor);
        }
    }
}

} // namespace narvo
