// An allocator for containers whose size follows the data (an image row, a
// series): it takes its memory from the non-throwing operator new and
// throws std::bad_alloc itself when none is given, so that a caller which
// catches it sees the failure the same way in every build (a sanitizer may
// end the process on a failed throwing new instead of letting it throw).
#ifndef KORVELIN_NOTHROWALLOCATOR_H
#define KORVELIN_NOTHROWALLOCATOR_H

#include <cstddef>
#include <limits>
#include <new>

template <typename T>
struct NothrowAllocator
{
    using value_type = T;

    NothrowAllocator() = default;
    template <typename U>
    NothrowAllocator(const NothrowAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void *p = ::operator new(n * sizeof(T), std::nothrow);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t) noexcept { ::operator delete(p); }

    template <typename U>
    bool operator==(const NothrowAllocator<U> &) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const NothrowAllocator<U> &) const noexcept
    {
        return false;
    }
};

#endif
