#pragma once
// Exact running sum of doubles. Values can be added and taken away in any order and the result is
// always the correctly rounded sum of what is currently in it, so a total kept up to date across
// hundreds of thousands of edits never drifts from a fresh sum of the same rows.

#include <array>
#include <cstdint>

class TExactSum {
public:
    void Add(double v) { Accumulate(v, +1); }
    void Remove(double v) { Accumulate(v, -1); }
    void Clear();
    double Value() const; // correctly rounded; NaN or infinity when such values are in the sum
    bool IsZero() const;

private:
    void Accumulate(double v, int sign);
    void Normalize() const;

    // Fixed-point number with 32-bit digits held in 64-bit cells so that carries can be deferred.
    // Bit 0 of digit 0 is worth 2^-1074 (the smallest subnormal); 2098 bits cover every finite
    // double and the top digits leave room for sums of up to 2^60 maximal values.
    static constexpr int kDigits = 70;
    mutable std::array<int64_t, kDigits> FDigits{};
    mutable int FPending = 0; // additions since the last carry propagation
    int64_t FPosInf = 0, FNegInf = 0, FNaN = 0;
};
