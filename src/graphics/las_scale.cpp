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
    const uint64_t Half = Divisor / 2;
    // Per source column, one plane per channel: the rows of one destination row,
    // weighted. The weights of a destination row add up to the source height, so 255
    // times them fits 32 bits for any picture of up to 16 million rows.
    const size_t W = size_t(Source.Width);
    std::vector<uint32_t> Acc(W * 3);
    uint32_t* B = Acc.data();
    uint32_t* G = B + W;
    uint32_t* R = G + W;
    for (int Y = 0; Y < Dest.Height; ++Y) {
        std::fill(Acc.begin(), Acc.end(), 0u);
        const TSpan& Row = Rows[size_t(Y)];
        for (size_t K = 0; K < Row.Weight.size(); ++K) {
            const uint32_t Wy = Row.Weight[K];
            const uint32_t* Src = Source.Row(Row.First + int(K));
            for (size_t X = 0; X < W; ++X) {
                const uint32_t P = Src[X];
                B[X] += Wy * (P & 0xFF);
                G[X] += Wy * ((P >> 8) & 0xFF);
                R[X] += Wy * ((P >> 16) & 0xFF);
            }
        }
        uint32_t* Out = Dest.Row(Y);
        for (int X = 0; X < Dest.Width; ++X) {
            const TSpan& Col = Cols[size_t(X)];
            uint64_t SumB = 0, SumG = 0, SumR = 0;
            for (size_t K = 0, At = size_t(Col.First); K < Col.Weight.size(); ++K, ++At) {
                const uint64_t Wx = Col.Weight[K];
                SumB += Wx * B[At];
                SumG += Wx * G[At];
                SumR += Wx * R[At];
            }
            Out[X] = uint32_t((SumR + Half) / Divisor) << 16 |
                     uint32_t((SumG + Half) / Divisor) << 8 | uint32_t((SumB + Half) / Divisor);
        }
    }
}

} // namespace narvo
