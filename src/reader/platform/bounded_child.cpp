/*
 * Starts a helper program with posix_spawn, its standard output on a pipe, and reads from that
 * pipe with deadlines through poll into a buffer that grows only when one read asks for more than
 * it holds. read hands over bytes only once all of them are buffered, and readLine builds lines
 * from single-byte reads. finish and the destructor reap the child, killing it at the deadline.
 * The reap_ mutex is shared by kill and every reap, so the two never overlap.
 */
#include "platform/bounded_child.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child gets the reader's environment.
extern char** environ;

namespace {

// 64 KiB to start; read enlarges it only for a request bigger than the whole buffer.
constexpr std::size_t kBufferSize = 1 << 16;

// Reads errno when called, so it must come right after the failing call; for posix_spawn, which
// returns its error, errno is set first.
std::runtime_error systemError(const char* what) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

BoundedChild::BoundedChild(const QString& program, const QStringList& arguments) : buffer_(kBufferSize) {
    // Close-on-exec keeps both ends out of any other program started meanwhile; only the copy made
    // by dup2 reaches this child.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw systemError("pipe");
    // argv points into these byte arrays, so they must live until posix_spawn returns.
    std::vector<QByteArray> args;
    args.push_back(QFile::encodeName(program));
    for (const QString& a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so only the write end reaches the child.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // posix_spawn takes argv[0] as the path itself, with no PATH search.
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        pid_ = -1;
        errno = rc;
        throw systemError(("cannot start " + program.toStdString()).c_str());
    }
    fd_ = pipeFds[0];
}

BoundedChild::~BoundedChild() {
    if (pid_ > 0 && !reaped_)
        finish(Clock::now());
    if (fd_ >= 0)
        ::close(fd_);
}

// Remaining time is recomputed on each pass, so retries after EINTR do not stretch the deadline; a
// passed deadline polls with 0 and returns at once. A read of 0 bytes (end of file) ends as Ended.
BoundedChild::Read BoundedChild::fill(Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Read::TimedOut;
        if (ready < 0)
            return Read::Ended;
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Read::Ended;
        end_ += static_cast<std::size_t>(n);
        return Read::Done;
    }
}

BoundedChild::Read BoundedChild::read(void* out, std::size_t size, Clock::time_point deadline) {
    // Nothing is taken until all of it is there, so a read that timed out can be asked again.
    while (end_ - begin_ < size) {
        // When the space after begin_ cannot take size bytes, the unread bytes move to the front.
        // Example: size 65536, begin_ 65000, end_ 65100, size asked 1000: 536 < 1000, so 100 bytes
        // move, end_ becomes 100, begin_ 0.
        if (buffer_.size() - begin_ < size) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            if (buffer_.size() < size)
                buffer_.resize(size);
        }
        if (const Read r = fill(deadline); r != Read::Done)
            return r;
    }
    std::memcpy(out, buffer_.data() + begin_, size);
    begin_ += size;
    return Read::Done;
}

// A line longer than maxSize gives Ended: with maxSize 4, "abcd\n" is Done but "abcde\n" stops at
// the fifth byte.
BoundedChild::Read BoundedChild::readLine(QByteArray& line, std::size_t maxSize, Clock::time_point deadline) {
    line.clear();
    for (;;) {
        char c = 0;
        if (const Read r = read(&c, 1, deadline); r != Read::Done)
            return r;
        if (c == '\n')
            return Read::Done;
        if (static_cast<std::size_t>(line.size()) >= maxSize)
            return Read::Ended;
        line.append(c);
    }
}

void BoundedChild::kill() {
    const std::lock_guard lock(reap_);
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, SIGKILL);
}

// Polls every 2 ms without blocking until the child has ended or the deadline passes; exit_ is
// filled only when waitpid returned this pid, and otherwise keeps normal false and code -1.
BoundedChild::Exit BoundedChild::finish(Clock::time_point deadline) {
    // Each reap happens under reap_, so that a kill() from another thread never reaches a pid the
    // child no longer holds (and that another process may have got since).
    const auto reapNow = [&](int options) {
        const std::lock_guard lock(reap_);
        if (pid_ <= 0 || reaped_)
            return true;
        int status = 0;
        pid_t r = 0;
        while ((r = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
        }
        if (r == 0)
            return false;
        reaped_ = true;
        if (r == pid_) {
            exit_.normal = WIFEXITED(status);
            // code is the exit status, the signal number, or -1 when neither applies.
            exit_.code = exit_.normal ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        }
        return true;
    };
    while (!reapNow(WNOHANG)) {
        if (Clock::now() >= deadline) {
            kill();
            // A killed child ends at once; this wait is for the kernel, not for the child's work.
            reapNow(0);
            break;
        }
        ::usleep(2000);
    }
    // exit_ is read under the lock it was written under.
    const std::lock_guard lock(reap_);
    return exit_;
}

// For example "exit code 1", or "ended by signal 9" followed by strsignal's name for it.
QString BoundedChild::Exit::describe() const {
    return normal
               ? QStringLiteral("exit code %1").arg(code)
               : QStringLiteral("ended by signal %1 (%2)").arg(code).arg(QString::fromUtf8(strsignal(code)));
}

// Both helpers are expected in the same folder as the running program.
QString pagetextProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/miravesta-pagetext");
}

QString indexTextProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/miravesta-pagetext-index");
}
