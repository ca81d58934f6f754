// Ends a test's worker thread on every exit path, a failed check included:
// its event loop is told to quit and the thread is waited for, a bounded
// time, so that a failure is reported at once instead of the thread being
// destroyed while it runs or waited for without end. Declared after the
// thread and the objects living in it, it runs before they are destroyed.
#ifndef KORVELIN_TEST_THREADGUARD_H
#define KORVELIN_TEST_THREADGUARD_H

#include <QThread>
#include <QtGlobal>

#include "TestWait.h"

class ThreadGuard
{
public:
    explicit ThreadGuard(QThread &thread)
        : thread(thread)
    {
    }
    ~ThreadGuard()
    {
        thread.quit();
        if (!thread.wait(testwait::boundMs))
            qFatal("a worker thread of the test did not end");
    }
    ThreadGuard(const ThreadGuard &) = delete;
    ThreadGuard &operator=(const ThreadGuard &) = delete;

private:
    QThread &thread;
};

#endif
