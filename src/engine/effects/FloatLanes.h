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

    /** Rows to columns: lane j of a holds a's row j afterwards, and so on, so
        four runs of four frames become four frames of four runs. */
    static void transpose (FloatLanes& a, FloatLanes& b, FloatLanes& c, FloatLanes& d) noexcept
    {
        const Vector ab0 = shuffle (a.v, b.v, Mask { 0, 4, 1, 5 }), ab1 = shuffle (a.v, b.v, Mask { 2, 6, 3, 7 });
        const Vector cd0 = shuffle (c.v, d.v, Mask { 0, 4, 1, 5 }), cd1 = shuffle (c.v, d.v, Mask { 2, 6, 3, 7 });
        a.v = shuffle (ab0, cd0, Mask { 0, 1, 4, 5 });
        b.v = shuffle (ab0, cd0, Mask { 2, 3, 6, 7 });
        c.v = shuffle (ab1, cd1, Mask { 0, 1, 4, 5 });
        d.v = shuffle (ab1, cd1, Mask { 2, 3, 6, 7 });
    }

    /** Zero where the magnitude is below the smallest normal float
        (denormals and zeros), the value elsewhere; a NaN stays. */
    FloatLanes flushed (float smallestNormal) const noexcept
    {
        const Vector limit { smallestNormal, smallestNormal, smallestNormal, smallestNormal };
        const Mask small = (v < limit) & (v > -limit);
        return { (Vector) ((Mask) v & ~small) };
    }

private:
    static Vector shuffle (Vector x, Vector y, Mask m) noexcept
    {
#if defined(__clang__)
        Vector r;
        for (int i = 0; i < size; ++i)
            r[i] = m[i] < size ? x[m[i]] : y[m[i] - size];
        return r;
#else
        return __builtin_shuffle (x, y, m);
#endif
    }
};
