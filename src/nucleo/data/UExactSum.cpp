#include "data/UExactSum.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

void TExactSum::Clear()
{
    FDigits.fill(0);
    FPending = 0;
    FPosInf = FNegInf = FNaN = 0;
}

void TExactSum::Accumulate(double v, int sign)
{
    if (std::isnan(v)) {
        FNaN += sign;
        return;
    }
    if (std::isinf(v)) {
        (v > 0 ? FPosInf : FNegInf) += sign;
        return;
    }
    if (v == 0.0)
        return;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int exponentField = int((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int shift; // bit position of the mantissa's lowest bit, counted from 2^-1074
    if (exponentField == 0) {
        shift = 0;
    } else {
        mantissa |= uint64_t(1) << 52;
        shift = exponentField - 1;
    }
    const int64_t s = (negative ? -1 : 1) * sign;
    const int digit = shift / 32;
    const int offset = shift % 32;
    // The 53-bit mantissa shifted by up to 31 bits spans at most three 32-bit digits.
    constexpr uint64_t mask = 0xFFFFFFFFu;
    FDigits[size_t(digit)] += s * int64_t((mantissa << offset) & mask);
    FDigits[size_t(digit) + 1] += s * int64_t((mantissa >> (32 - offset)) & mask);
    if (offset > 0)
        FDigits[size_t(digit) + 2] += s * int64_t((mantissa >> (64 - offset)) & mask);
    // Each cell moves by less than 2^32 per call; normalise well before 2^63 could be reached.
    if (++FPending >= (1 << 29))
        Normalize();
}

void TExactSum::Normalize() const
{
    int64_t carry = 0;
    for (int i = 0; i < kDigits; ++i) {
        int64_t d = FDigits[i] + carry;
        // Floor division so that every digit but the last ends in [0, 2^32).
        carry = d >> 32;
        FDigits[i] = d - (carry << 32);
    }
    FDigits[kDigits - 1] += carry << 32; // the top digit keeps the sign
    FPending = 0;
}

bool TExactSum::IsZero() const
{
    if (FPosInf || FNegInf || FNaN)
        return false;
    Normalize();
    for (int64_t d : FDigits)
        if (d != 0)
            return false;
    return true;
}

double TExactSum::Value() const
{
    if (FNaN > 0 || (FPosInf > 0 && FNegInf > 0))
        return std::numeric_limits<double>::quiet_NaN();
    if (FPosInf > 0)
        return std::numeric_limits<double>::infinity();
    if (FNegInf > 0)
        return -std::numeric_limits<double>::infinity();
    Normalize();
    // Work on the magnitude: copy and negate in two's complement over the digits when negative.
    std::array<int64_t, kDigits> mag = FDigits;
    const bool negative = mag[kDigits - 1] < 0;
    if (negative) {
        int64_t borrow = 0;
        for (int i = 0; i < kDigits; ++i) {
            int64_t d = -mag[i] - borrow;
            borrow = 0;
            if (d < 0 && i < kDigits - 1) {
                d += int64_t(1) << 32;
                borrow = 1;
            }
            mag[i] = d;
        }
    }
    if (mag[kDigits - 1] != 0) // beyond any double
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    int top = kDigits - 2;
    while (top >= 0 && mag[size_t(top)] == 0)
        --top;
    if (top < 0)
        return 0.0;
    auto bit = [&](int pos) -> uint64_t {
        return pos < 0 ? 0 : (uint64_t(mag[size_t(pos / 32)]) >> (pos % 32)) & 1;
    };
    // Highest set bit, then the 64 bits from it down, and whether anything below them is set.
    const int high = top * 32 + (63 - __builtin_clzll(uint64_t(mag[size_t(top)])));
    const int lowBit = high - 63;
    uint64_t lead = 0;
    for (int pos = high; pos >= lowBit; --pos)
        lead = (lead << 1) | bit(pos);
    bool sticky = false;
    if (lowBit > 0) {
        for (int d = 0; d < lowBit / 32 && !sticky; ++d)
            sticky = mag[size_t(d)] != 0;
        for (int pos = (lowBit / 32) * 32; pos < lowBit && !sticky; ++pos)
            sticky = bit(pos) != 0;
    }
    // Round to the precision the result can hold: 53 bits, fewer for subnormals (the lowest
    // representable bit is position 0, worth 2^-1074).
    const int keep = std::min(53, high + 1);
    const int cut = 64 - keep; // 11..63
    uint64_t kept = lead >> cut;
    const uint64_t rest = lead & ((uint64_t(1) << cut) - 1);
    const uint64_t half = uint64_t(1) << (cut - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1))))
        ++kept;
    const double result = std::ldexp(double(kept), lowBit + cut - 1074);
    return negative ? -result : result;
}
