/*
 * Checks that only one TSingleInstance at a time holds a lock file, across processes and within
 * one process, and that DefaultLockPath builds the lock's path from XDG_RUNTIME_DIR or, without
 * it, from /tmp and the effective user id.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/single_instance.h"
#include "support/test_files.h"

using app::TSingleInstance;

TEST(SingleInstance, ASecondHolderIsRefusedUntilTheFirstEnds)
{
    testsupport::TempDir dir;
    const std::string lock = dir / "Qzzelkano.lock";
    // toParent carries the child's 'y' or 'n' once it has tried the lock; toChild carries the
    // parent's byte telling it to end, so the child holds the lock exactly while the parent tests.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TSingleInstance first;
        const char ok = first.Acquire(lock) && first.Held() ? 'y' : 'n';
        (void)!write(toParent[1], &ok, 1);
        char c;
        (void)!read(toChild[0], &c, 1);  // hold until told to end
        _exit(0);                        // ends without releasing: the kernel drops the lock
    }
    char reply = 0;
    ASSERT_EQ(read(toParent[0], &reply, 1), 1);
    ASSERT_EQ(reply, 'y');

    TSingleInstance second;
    EXPECT_FALSE(second.Acquire(lock));
    EXPECT_FALSE(second.Held());

    (void)!write(toChild[1], "x", 1);
    int status = 0;
    // Waiting for the child's exit is what frees its lock; acquiring before that could race with
    // the child still holding it.
    waitpid(child, &status, 0);
    EXPECT_TRUE(second.Acquire(lock));
    EXPECT_TRUE(second.Held());
    // Within one process a second open of the file is a second holder too.
    TSingleInstance third;
    EXPECT_FALSE(third.Acquire(lock));
    second.Release();
    EXPECT_TRUE(third.Acquire(lock));
}

TEST(SingleInstance, LockPathFollowsTheRuntimeFolder)
{
    // The variable is saved and put back, so later tests see the environment they started with.
    const char* old = getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(app::DefaultLockPath("Qzzelkano"), "/run/user/4242/Qzzelkano.lock");
    unsetenv("XDG_RUNTIME_DIR");
    // With an effective uid of 1000 this is "/tmp/Qzzelkano-1000.lock".
    EXPECT_EQ(app::DefaultLockPath("Qzzelkano"), "/tmp/Qzzelkano-" + std::to_string(geteuid()) + ".lock");
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
