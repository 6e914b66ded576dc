// Stands in for the Windows kernel calls the engine makes: tick count, sleep, mutexes, threads, module
// handles and the Windows Sockets start-up. No named or inter-process objects, no waits on threads, no
// socket of any kind.

#include "PlatformClock.h"
#include "WinApi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Windows counts from boot, so programs meet large readings; several engine rules also take a reading
// of 0 for "never started".
constexpr uint32_t kSystemTicksAtStart = 10000000;

// GetTickCount and Sleep go through a replaceable Clock: setClock installs one, and null brings
// back the steady clock. Mutexes and threads are KernelObject subclasses handed out as HANDLEs, so
// CloseHandle deletes either, and WaitForSingleObject and ReleaseMutex pick out mutexes with
// dynamic_cast. A mutex is recursive and owned by a thread, built from a std::mutex guarding its
// fields and a condition variable for waiters. Threads are detached at creation, so their handle
// is only a placeholder.
class SystemClock : public Clock {
public:
    // 1500 ms after the clock's start this reads 10001500; the cast wraps the count as a 32-bit
    // tick count does.
    uint32_t ticks() override {
        auto elapsed = std::chrono::steady_clock::now() - start;
        auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        return kSystemTicksAtStart + static_cast<uint32_t>(milliseconds);
    }
    void sleep(uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    // Set when systemClock() first runs, so ticks count from first use rather than program start.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

SystemClock& systemClock() {
    static SystemClock clock;
    return clock;
}

// Atomic so every thread calling GetTickCount sees a switch; setClock never deletes the clock, so
// it must outlive its use.
std::atomic<Clock*> installedClock{nullptr};

Clock& currentClock() {
    Clock* clock = installedClock.load();
    return clock ? *clock : systemClock();
}

struct KernelObject {
    virtual ~KernelObject() = default;
};

// depth counts nested acquisitions; owner means something only while depth is above 0.
struct Mutex : KernelObject {
    std::mutex lock;
    std::condition_variable released;
    std::thread::id owner;
    unsigned depth = 0;
};

struct Thread : KernelObject {};

char programModule;

} // namespace

void setClock(Clock* clock) {
    installedClock.store(clock);
}

} // namespace platform

using platform::KernelObject;
using platform::Mutex;

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    return moduleName ? nullptr : reinterpret_cast<HMODULE>(&platform::programModule);
}

DWORD WINAPI GetTickCount() {
    return platform::currentClock().ticks();
}

void WINAPI Sleep(DWORD milliseconds) {
    platform::currentClock().sleep(milliseconds);
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    if (name) return nullptr;
    auto* mutex = new Mutex;
    if (initialOwner) {
        mutex->owner = std::this_thread::get_id();
        mutex->depth = 1;
    }
    // Converted to KernelObject* before becoming a HANDLE so the later casts back to KernelObject*
    // land on the same object.
    return static_cast<KernelObject*>(mutex);
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto* mutex = dynamic_cast<Mutex*>(static_cast<KernelObject*>(handle));
    if (!mutex) return WAIT_FAILED;
    std::unique_lock<std::mutex> guard(mutex->lock);
    std::thread::id self = std::this_thread::get_id();
    // The owner takes it again at once.
    if (mutex->depth > 0 && mutex->owner == self) {
        ++mutex->depth;
        return WAIT_OBJECT_0;
    }
    auto free = [mutex] { return mutex->depth == 0; };
    if (milliseconds == INFINITE) {
        mutex->released.wait(guard, free);
    } else if (!mutex->released.wait_for(guard, std::chrono::milliseconds(milliseconds), free)) {
        return WAIT_TIMEOUT;
    }
    mutex->owner = self;
    mutex->depth = 1;
    return WAIT_OBJECT_0;
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    auto* mutex = dynamic_cast<Mutex*>(static_cast<KernelObject*>(handle));
    if (!mutex) return FALSE;
    std::lock_guard<std::mutex> guard(mutex->lock);
    if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id()) return FALSE;
    // Acquired twice, it needs two releases before a waiter is woken.
    if (--mutex->depth == 0) {
        mutex->owner = std::thread::id();
        mutex->released.notify_one();
    }
    return TRUE;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE startAddress,
                           LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
    if (!startAddress || creationFlags != 0) return nullptr;
    static std::atomic<DWORD> nextThreadId{1};
    // Ids count from 1 and are not the system's thread ids.
    DWORD id = nextThreadId++;
    std::thread([startAddress, parameter] { startAddress(parameter); }).detach();
    if (threadId) *threadId = id;
    // Waiting on this handle gives WAIT_FAILED, and closing it does not touch the thread.
    return static_cast<KernelObject*>(new platform::Thread);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    delete static_cast<KernelObject*>(handle);
    return TRUE;
}

int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (data) {
        data->wVersion = versionRequested;
        data->wHighVersion = MAKEWORD(2, 2);
    }
    return 0;
}
