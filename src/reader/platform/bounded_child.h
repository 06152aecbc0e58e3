#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

// A helper program run as a child whose output comes over a pipe, for work that must not be able
// to hold or take down the reader (a PDF that makes its library loop, blow up or crash). The child
// limits its own memory and CPU; the parent bounds the wall-clock time of each read and kills the
// child when it overruns, when it is dropped or when the caller stops waiting. Any thread.
class BoundedChild {
public:
    using Clock = std::chrono::steady_clock;

    // Starts program with arguments, its output on a pipe and its error output the reader's own.
    // Throws std::runtime_error when it cannot be started.
    BoundedChild(const QString& program, const QStringList& arguments);
    ~BoundedChild(); // kills the child if it still runs, and reaps it
    BoundedChild(const BoundedChild&) = delete;
    BoundedChild& operator=(const BoundedChild&) = delete;

    enum class Read {
        Done,     // all the bytes asked for are there
        Ended,    // the child closed its output (ended or died) before
        TimedOut, // the deadline passed first
    };
    // Reads exactly `size` bytes, waiting until `deadline` at most. Takes nothing unless it takes
    // all, so a read that timed out may be repeated.
    Read read(void* out, std::size_t size, Clock::time_point deadline);
    // Reads one line (without its LF) of at most `maxSize` bytes.
    Read readLine(QByteArray& line, std::size_t maxSize, Clock::time_point deadline);

    // Kills the child now; later reads see the end of its output. Also from another thread, to
    // stop a reader that waits.
    void kill();

    struct Exit {
        bool normal = false; // ended by itself (not by a signal)
        int code = -1;       // its exit code when normal, else the signal
        QString describe() const;
    };
    // Waits for the child's end until `deadline`, killing it then; reaps it.
    Exit finish(Clock::time_point deadline);

    pid_t pid() const { return pid_; }

private:
    // Adds what the pipe has to the buffer, waiting until deadline.
    Read fill(Clock::time_point deadline);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::mutex reap_; // a kill from another thread never hits the pid of a reaped child
    bool reaped_ = false;
    Exit exit_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// The helper program that checks books and clears pages for the page view: beside the reader's program.
QString pagetextProgram();
// The helper program that reads the page texts for the search index: beside the reader's program.
QString indexTextProgram();
