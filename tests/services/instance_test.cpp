#include "services/instance.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

TEST(InstanceLock, OneHolderAtATime) {
    wk::test::TempFolder tmp;
    const std::string file = tmp.str() + "/wyvernkiln.lock";
    {
        wk::InstanceLock first;
        ASSERT_TRUE(first.acquire(file));
        wk::InstanceLock second;
        EXPECT_FALSE(second.acquire(file));
        EXPECT_FALSE(second.held());
    }
    wk::InstanceLock after;
    EXPECT_TRUE(after.acquire(file)) << "the lock outlived its holder";
}

// A copy started with XDG_RUNTIME_DIR and one started without it look for the same
// lock, so the second is refused either way round.
TEST(InstanceLock, SamePlaceWithAndWithoutARuntimeFolderVariable) {
    wk::test::TempFolder runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string before = saved ? saved : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string without = wk::DefaultInstanceLockFile();
    ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
    const std::string with = wk::DefaultInstanceLockFile();
    EXPECT_EQ(with, without);
    EXPECT_EQ(with.find(runtime.str()), std::string::npos) << with;

    for (bool holderHasVariable : {false, true}) {
        SCOPED_TRACE(holderHasVariable ? "holder with the variable" : "holder without it");
        if (holderHasVariable)
            ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        wk::InstanceLock first;
        ASSERT_TRUE(first.acquire(wk::DefaultInstanceLockFile()));
        // The second copy: another process, started with the other environment.
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (holderHasVariable)
                ::unsetenv("XDG_RUNTIME_DIR");
            else
                ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
            wk::InstanceLock second;
            ::_exit(second.acquire(wk::DefaultInstanceLockFile()) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the second copy got the lock";
    }
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
