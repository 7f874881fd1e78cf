#pragma once

#include <cstring>

/** Four floats in one vector register, with element-wise arithmetic: each
    lane computes exactly what scalar code computes, so a loop over filters
    or cells side by side gives the same results as one filter at a time.
    GCC and Clang lower it to SSE on x86-64, NEON on ARM, scalars elsewhere. */
struct FloatLanes
{
    static constexpr int size = 4;
    typedef float Vector __attribute__ ((vector_size (16)));
    typedef int Mask __attribute__ ((vector_size (16)));

    Vector v;

    static FloatLanes load (const float* p) noexcept
    {
        FloatLanes r;
        std::memcpy (&r.v, p, sizeof r.v);
        return r;
    }

    static FloatLanes broadcast (float x) noexcept { return { Vector { x, x, x, x } }; }

    void store (float* p) const noexcept { std::memcpy (p, &v, sizeof v); }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return { a.v + b.v }; }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return { a.v - b.v }; }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return { a.v * b.v }; }

    /** Zero where the magnitude is below the smallest normal float
        (denormals and zeros), the value elsewhere; a NaN stays. */
    FloatLanes flushed (float smallestNormal) const noexcept
    {
        const Vector limit { smallestNormal, smallestNormal, smallestNormal, smallestNormal };
        const Mask small = (v < limit) & (v > -limit);
        return { (Vector) ((Mask) v & ~small) };
    }
};
