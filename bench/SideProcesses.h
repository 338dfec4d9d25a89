#pragma once
// Every side of a paired benchmark in a process of its own: each side's
// code runs in a child forked once before the rounds, so no side parses on
// a heap another side has just filled or freed.  The children set their
// heap up the same way: nothing is handed back to the system (no trimming,
// no separate mappings for large blocks), so every side keeps the memory it
// freed for its next round, as a side with a cache of its own does anyway.
//
// The parent asks a child for one run at a time and receives its time, so
// the rounds stay paired (CPairedRounds::TimedRound).

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "PairedRounds.h"

namespace TwBench {

class CSideProcesses {
public:
    // Forks one child per side; runSide(side) is that side's work.
    CSideProcesses(size_t sides, const std::function<void(size_t)>& runSide) {
        fflush(nullptr);
        for (size_t side = 0; side < sides; ++side) {
            int command[2];
            int result[2];
            if (pipe(command) != 0 || pipe(result) != 0) return;
            const pid_t pid = fork();
            if (pid < 0) return;
            if (pid == 0) {
                close(command[1]);
                close(result[0]);
                for (const SChild& child : m_Children) {
                    close(child.Command);
                    close(child.Result);
                }
                Serve(side, command[0], result[1], runSide);
            }
            close(command[0]);
            close(result[1]);
            m_Children.push_back({pid, command[1], result[0]});
        }
        m_Ready = true;
    }
    ~CSideProcesses() {
        for (const SChild& child : m_Children) {
            close(child.Command);  // the child reads the end and leaves
            close(child.Result);
            int status = 0;
            waitpid(child.Pid, &status, 0);
        }
    }
    CSideProcesses(const CSideProcesses&) = delete;
    CSideProcesses& operator=(const CSideProcesses&) = delete;

    bool Ready() const { return m_Ready; }

    // Runs the side once in its process and answers its seconds (negative
    // when the child failed).
    double Run(size_t side) {
        if (side >= m_Children.size()) return -1;
        const char go = 'r';
        double seconds = -1;
        if (write(m_Children[side].Command, &go, 1) != 1) return -1;
        if (read(m_Children[side].Result, &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) return -1;
        return seconds;
    }

private:
    struct SChild {
        pid_t Pid;
        int Command;
        int Result;
    };

    [[noreturn]] static void Serve(size_t side, int command, int result, const std::function<void(size_t)>& runSide) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
        char go = 0;
        while (read(command, &go, 1) == 1) {
            const double seconds = TimeOnce([&] { runSide(side); });
            if (write(result, &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) break;
        }
        _exit(0);
    }

    std::vector<SChild> m_Children;
    bool m_Ready = false;
};

}  // namespace TwBench
