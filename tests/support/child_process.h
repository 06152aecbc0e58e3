#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

// Makes the child that process starts end with this process, also when this process is killed or
// crashes, so a failed test or benchmark leaves no service running. The kernel sends the signal
// when the thread that started the child ends, not the whole process: start it on the main thread
// (GoogleTest runs every test there), or it ends with its thread.
inline void endWithThisProcess(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have ended between the fork and the line above; nobody would signal then.
        if (::getppid() != parent)
            ::_exit(1);
    });
}

// True on the thread that lives as long as the process.
inline bool onMainThread() {
    return ::gettid() == ::getpid();
}

} // namespace testsupport
