#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace Halvorn
{

/**
 * Base template of the process-wide services (logger, resource locator, performance logger...).
 *
 * GetInstance() creates the one instance on first use with double-checked locking: an atomic
 * "created" flag tested before and after taking the class's static mutex. An owner may destroy
 * the instance earlier with DestroyInstance(); the next GetInstance() then builds a fresh one.
 * GetInstance() is safe from any thread; destroying while other threads still use the instance
 * is the owner's responsibility.
 */
template <typename T>
class CSingleton
{
public:
    virtual ~CSingleton() = default;

    /** The one instance, created on first use. Any thread. */
    static T* GetInstance()
    {
        if (!sCreated.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(sMutex);
            if (!sCreated.load(std::memory_order_relaxed))
            {
                sInstance.reset(); // a still-installed instance goes first
                sInstance.reset(new T());
                sCreated.store(true, std::memory_order_release);
            }
        }
        return sInstance.get();
    }

    /** Destroys the instance now, if there is one; the next GetInstance() creates a fresh one. */
    static void DestroyInstance()
    {
        std::unique_ptr<T> old;
        {
            std::lock_guard<std::mutex> lock(sMutex);
            sCreated.store(false, std::memory_order_release);
            old = std::move(sInstance);
        }
        // Destroyed outside the lock so that a destructor may itself use other singletons.
    }

    /** Whether an instance currently exists. */
    static bool HasInstance() { return sCreated.load(std::memory_order_acquire); }

protected:
    CSingleton() = default;

private:
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

    static inline std::unique_ptr<T> sInstance;
    static inline std::atomic<bool> sCreated {false};
    static inline std::mutex sMutex;
};

/**
 * A singleton whose life follows the handles held on it: the first Ref creates the instance,
 * the last Ref destroys it. The count lives under one process-wide mutex; the instance itself is
 * created by CSingleton's double-checked GetInstance().
 */
template <typename T>
class CRefCountedSingleton : public CSingleton<T>
{
public:
    /** A handle that keeps the instance alive. Copyable; any thread. */
    class Ref
    {
    public:
        Ref() { mInstance = Acquire(); }
        Ref(const Ref&) { mInstance = Acquire(); }
        Ref& operator=(const Ref&) { return *this; } // both already hold one reference
        ~Ref() { ReleaseRef(); }

        T* get() const { return mInstance; }
        T* operator->() const { return mInstance; }
        T& operator*() const { return *mInstance; }

    private:
        T* mInstance = nullptr;
    };

    /** Number of live handles (for tests and diagnostics). */
    static std::size_t GetRefCount()
    {
        std::lock_guard<std::mutex> lock(CountMutex());
        return sCount;
    }

protected:
    CRefCountedSingleton() = default;

private:
    static T* Acquire()
    {
        std::lock_guard<std::mutex> lock(CountMutex());
        ++sCount;
        return CSingleton<T>::GetInstance();
    }

    static void ReleaseRef()
    {
        std::lock_guard<std::mutex> lock(CountMutex());
        if (sCount > 0 && --sCount == 0)
            CSingleton<T>::DestroyInstance();
    }

    /** One mutex for the counts of every ref-counted singleton of the process. */
    static std::mutex& CountMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static inline std::size_t sCount = 0;
};

} // namespace Halvorn
