/*
 * Replaces the global C++ allocation and deallocation functions. Outside sanitizer builds it also
 * intercepts malloc, free and their relatives, plus four pthread lock calls, so one thread can
 * count its own heap calls and lock acquisitions between startCounting and stopCounting. The flag
 * and the tallies are thread_local, so other threads never add to a count. Without a sanitizer,
 * operator new and delete go through malloc and free, and those do the counting, so each C++ call
 * is counted once. Under a sanitizer the C++ functions count themselves, and the C allocator and
 * locks are not counted at all.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define KESTRIN_SANITIZED 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define KESTRIN_SANITIZED 1
    #endif
#endif

#if ! KESTRIN_SANITIZED
    #include <dlfcn.h>
    #include <pthread.h>
#endif

namespace
{
// Each thread has its own flag and tallies, so starting a count on one thread leaves every other
// thread uncounted.
thread_local bool counting = false;
thread_local alloc_counter::Counts counts;

// A release passes no size, so it adds a call without touching largestRequest: malloc(64) then
// free gives heapCalls 2 and largestRequest 64.
inline void noteHeapCall (std::size_t bytes = 0) noexcept
{
    if (counting)
    {
        ++counts.heapCalls;
        if (bytes > counts.largestRequest)
            counts.largestRequest = bytes;
    }
}
} // namespace

namespace alloc_counter
{
void startCounting() noexcept
{
    // All three fields go back to zero, so a new stretch drops whatever an earlier one counted.
    counts = {};
    counting = true;
}

Counts stopCounting() noexcept
{
    counting = false;
    return counts;
}

bool countsCAllocatorAndLocks() noexcept
{
#if KESTRIN_SANITIZED
    return false;
#else
    return true;
#endif
}
} // namespace alloc_counter

//==============================================================================
// The C++ allocation functions. Where the C allocator is counted below, they leave the
// counting to it; otherwise they count themselves.
namespace
{
#if KESTRIN_SANITIZED
// Without a sanitizer this does nothing, because the malloc, aligned_alloc and free these
// functions call are the counting ones below; counting here as well would record each call twice.
inline void noteCxxCall (std::size_t bytes = 0) noexcept { noteHeapCall (bytes); }
#else
inline void noteCxxCall (std::size_t = 0) noexcept {}
#endif

void* allocate (std::size_t size)
{
    noteCxxCall (size);
    // A zero-byte request asks malloc for 1 byte so that new still returns a non-null pointer; a
    // null result becomes bad_alloc.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteCxxCall (size);
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 20 bytes at alignment 16 gives (20 + 15) / 16 * 16 = 32, and 0 bytes gives 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    // Deleting null neither counts nor calls free, the same as free's own null check below.
    if (p == nullptr)
        return;
    noteCxxCall();
    std::free (p);
}
} // namespace

#if ! defined(__cpp_sized_deallocation)
// Compilers without sized deallocation leave these out of <new>; they are replaced anyway.
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
// The nothrow forms turn any bad_alloc from allocate into a null return.
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { try { return allocate (n); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { try { return allocate (n); } catch (...) { return nullptr; } }
void* operator new (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { try { return allocateAligned (n, a); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { try { return allocateAligned (n, a); } catch (...) { return nullptr; } }

// Every delete form ignores the size and alignment it is given and calls free. That works for both
// plain and aligned blocks, because they came from malloc or aligned_alloc.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

//==============================================================================
#if ! KESTRIN_SANITIZED
// The C allocator and the pthread locks, interposed for the whole program (including the
// framework's own heap blocks) and forwarded to glibc.
extern "C"
{
// glibc's internal entry points; forwarding to these rather than to malloc keeps the replacements
// below from calling themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t n) noexcept { noteHeapCall (n); return __libc_malloc (n); }
void* realloc (void* p, std::size_t n) noexcept { noteHeapCall (n); return __libc_realloc (p, n); }
void* memalign (std::size_t align, std::size_t n) noexcept { noteHeapCall (n); return __libc_memalign (align, n); }
void* aligned_alloc (std::size_t align, std::size_t n) noexcept { noteHeapCall (n); return __libc_memalign (align, n); }

void* calloc (std::size_t count, std::size_t n) noexcept
{
    // An overflowing count * n is recorded as SIZE_MAX, for example count = SIZE_MAX / 2 + 1 with
    // n = 2; when n is 0 the recorded size is 0.
    noteHeapCall (n != 0 && count > SIZE_MAX / n ? SIZE_MAX : count * n);
    return __libc_calloc (count, n);
}

int posix_memalign (void** out, std::size_t align, std::size_t n) noexcept
{
    noteHeapCall (n);
    // On failure this returns ENOMEM and leaves *out unchanged.
    void* p = __libc_memalign (align, n);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void free (void* p) noexcept
{
    // free(nullptr) is passed through but not counted.
    if (p != nullptr)
        noteHeapCall();
    __libc_free (p);
}
}

namespace
{
// Looks up the next definition of name after this object and stores it in cache, so later calls
// skip dlsym.
template <typename Fn>
Fn nextSymbol (Fn& cache, const char* name) noexcept
{
    if (cache == nullptr)
        cache = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
    return cache;
}

inline void noteLock() noexcept
{
    if (counting)
        ++counts.locks;
}

using MutexFn = int (*) (pthread_mutex_t*);
using RwFn = int (*) (pthread_rwlock_t*);
// Caches for the real lock functions, filled by nextSymbol.
MutexFn realMutexLock = nullptr, realMutexTryLock = nullptr;
RwFn realReadLock = nullptr, realWriteLock = nullptr;

// Resolved before main so the first lock inside a counted stretch calls no dlsym.
[[maybe_unused]] const bool resolved = nextSymbol (realMutexLock, "pthread_mutex_lock") != nullptr
                                    && nextSymbol (realMutexTryLock, "pthread_mutex_trylock") != nullptr
                                    && nextSymbol (realReadLock, "pthread_rwlock_rdlock") != nullptr
                                    && nextSymbol (realWriteLock, "pthread_rwlock_wrlock") != nullptr;
} // namespace

extern "C"
{
// The lock is counted before forwarding, so a trylock that fails still counts. Unlocks and other
// lock calls are not intercepted.
int pthread_mutex_lock (pthread_mutex_t* m) noexcept { noteLock(); return nextSymbol (realMutexLock, "pthread_mutex_lock") (m); }
int pthread_mutex_trylock (pthread_mutex_t* m) noexcept { noteLock(); return nextSymbol (realMutexTryLock, "pthread_mutex_trylock") (m); }
int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept { noteLock(); return nextSymbol (realReadLock, "pthread_rwlock_rdlock") (l); }
int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept { noteLock(); return nextSymbol (realWriteLock, "pthread_rwlock_wrlock") (l); }
}
#endif
