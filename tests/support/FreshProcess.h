// Runs a test body in a forked child, so process-wide objects that never
// reset (the logger, the platform object, class statics) start fresh.
#ifndef TESTS_SUPPORT_FRESHPROCESS_H
#define TESTS_SUPPORT_FRESHPROCESS_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>

inline void inFreshProcess(const std::function<void()>& body)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // An exception must not carry the child on into the parent's next tests.
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception in the child: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception in the child";
        }
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a check failed in the child (see above)";
}

#endif
