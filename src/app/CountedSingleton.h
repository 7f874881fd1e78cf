#pragma once

/** Acquire and release of the application-wide services that keep a static
    pointer and an instance count. Message thread.

    Acquire adds one to the count and creates the object only when the pointer
    is empty. Release subtracts one and deletes the object only when the count
    was 1 and the pointer is set, so every acquire must be matched by one
    release. */
namespace CountedSingleton
{
template <typename Service> void acquire (Service*& singleton, int& count)
{
    ++count;
    if (singleton == nullptr)
        singleton = new Service();
}

template <typename Service> void release (Service*& singleton, int& count)
{
    if (count-- == 1 && singleton != nullptr)
    {
        auto* old = singleton;
        singleton = nullptr;
        delete old;
    }
}
} // namespace CountedSingleton
