/*
 * Checks the kernel calls of the platform's Windows API. These are GetTickCount and Sleep on the
 * system clock and under an installed ManualClock, recursive mutex ownership across threads,
 * CreateThread and WSAStartup. The clock test uninstalls its clock before returning so later code
 * runs on real time again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "PlatformClock.h"
#include "WinApi.h"

TEST(WinApiKernel, TickCountStartsFarFromZeroAndRisesWithSleep) {
    DWORD first = GetTickCount();
    EXPECT_GE(first, 1000u) << "readings of 0 and the first second mean 'never' to the engine";
    Sleep(20);
    DWORD second = GetTickCount();
    // Unsigned subtraction keeps the difference right even if the counter wraps between the
    // readings. The 2000 ms bound only catches a stalled or jumping clock.
    EXPECT_GE(second - first, 20u);
    EXPECT_LT(second - first, 2000u);
}

TEST(WinApiKernel, AnInstalledClockDrivesTickCountAndSleep) {
    // The clock starts 16 ms below the 32-bit limit. Sleep(23) carries it past: 0xFFFFFFF0 + 23 -
    // 2^32 = 7.
    platform::ManualClock clock(0xFFFFFFF0u);
    platform::setClock(&clock);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    Sleep(23);
    // The manual clock records Sleep(0) in its list but does not move.
    Sleep(0);
    EXPECT_EQ(GetTickCount(), 0x00000007u) << "the 32-bit counter wraps";
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{23, 0}));
    clock.now += 100;
    EXPECT_EQ(GetTickCount(), 107u);
    // Uninstalling the clock puts Sleep back on real time, which the wait below measures.
    platform::setClock(nullptr);

    auto start = std::chrono::steady_clock::now();
    Sleep(15);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15))
        << "the system clock is back";
}

TEST(WinApiKernel, MutexIsReentrantForItsOwnerAndExcludesOthers) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // Tries the mutex from a new thread without waiting. If it gets the mutex it releases it at
    // once, so the check leaves no owner behind.
    auto otherThreadTakes = [mutex] {
        return std::async(std::launch::async,
                          [mutex] {
                              DWORD result = WaitForSingleObject(mutex, 0);
                              if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
                              return result;
                          })
            .get();
    };

    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0)
        << "the owner waits again without blocking";
    EXPECT_EQ(otherThreadTakes(), WAIT_TIMEOUT);
    // A thread that does not own the mutex cannot release it.
    EXPECT_EQ(std::async(std::launch::async, [mutex] { return ReleaseMutex(mutex); }).get(), FALSE)
        << "only the owner releases";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadTakes(), WAIT_TIMEOUT) << "held until every wait is released";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadTakes(), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex)) << "not held any more";

    // A thread waiting with a timeout while the owner holds the mutex times out; waiting without one
    // it goes on once the owner lets go. The owner holds on until the waiter reports its timeout, so
    // the outcome does not depend on how fast either thread runs.
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    std::promise<DWORD> timedWait;
    std::atomic<bool> released{false};
    std::promise<bool> acquiredAfterRelease;
    std::thread waiter([&] {
        timedWait.set_value(WaitForSingleObject(mutex, 50));
        DWORD result = WaitForSingleObject(mutex, INFINITE);
        // released is set before the owner's release, so true here shows the wait ended only after
        // the owner let go.
        acquiredAfterRelease.set_value(result == WAIT_OBJECT_0 && released);
        if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    });
    EXPECT_EQ(timedWait.get_future().get(), WAIT_TIMEOUT);
    released = true;
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(acquiredAfterRelease.get_future().get());
    waiter.join();
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(WinApiKernel, CreateThreadRunsTheRoutineWithItsParameter) {
    std::promise<std::thread::id> ran;
    // A lambda without captures converts to the routine's function-pointer type, so the promise
    // travels through the parameter instead.
    auto routine = [](LPVOID parameter) -> DWORD {
        static_cast<std::promise<std::thread::id>*>(parameter)->set_value(std::this_thread::get_id());
        return 1;
    };
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, routine, &ran, 0, &threadId);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(threadId, 0u);
    std::future<std::thread::id> result = ran.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_NE(result.get(), std::this_thread::get_id());
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(WinApiKernel, SocketStartUpSucceeds) {
    WSADATA data{};
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    // MAKEWORD(2, 2) puts 2 in both bytes, so version 2.2 reads as 0x0202.
    EXPECT_EQ(data.wVersion, 0x0202);
}
