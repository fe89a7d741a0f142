#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <linux/perf_event.h>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

// Instructions and system calls of the calling thread, from the kernel's performance counters
// (perf_event_open) where the machine lets the process have them. A machine without them (a
// virtual machine has no hardware counter; the system call tracepoint needs root or
// perf_event_paranoid -1) still gives a figure where one is to be had:
// - instructions: the hardware counter, all of them, or only the user-space ones where the kernel's
//   are not allowed (perf_event_paranoid 2); else none;
// - system calls: the tracepoint raw_syscalls:sys_enter; else only the read and write calls the
//   kernel's I/O accounting counts (syscr + syscw of /proc/thread-self/io), which leaves out the
//   file locks and the rest: AllSyscalls() says which, so that a figure is named for what it
//   counts.
// Counting costs nothing while it runs; a reading is one read() per counter.
class ThreadCounters
{
public:
    ThreadCounters()
    {
        m_instructions = Open(PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS, false);
        m_instructionsHow = QStringLiteral("hardware counter");
        if (m_instructions < 0) {
            m_instructions = Open(PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS, true);
            m_instructionsHow = QStringLiteral("hardware counter, user space only");
        }
        if (m_instructions < 0)
            m_instructionsHow = QStringLiteral("no hardware counter here");
        if (const std::optional<quint64> id = SyscallTracepoint())
            m_syscalls = Open(PERF_TYPE_TRACEPOINT, *id, false);
        m_syscallsHow = m_syscalls >= 0
            ? QStringLiteral("tracepoint raw_syscalls:sys_enter")
            : QStringLiteral("/proc/thread-self/io; file locks and other system calls are not "
                             "counted here");
    }
    ~ThreadCounters()
    {
        for (int fd : { m_instructions, m_syscalls })
            if (fd >= 0)
                close(fd);
    }
    ThreadCounters(const ThreadCounters &) = delete;
    ThreadCounters &operator=(const ThreadCounters &) = delete;

    // Since the counters were opened; nothing when the machine does not count it.
    std::optional<quint64> Instructions() const { return Read(m_instructions); }
    std::optional<quint64> Syscalls() const
    {
        if (m_syscalls >= 0)
            return Read(m_syscalls);
        return IoSyscalls();
    }
    // Whether Syscalls() counts every system call or only the reads and writes.
    bool AllSyscalls() const { return m_syscalls >= 0; }
    QString InstructionsHow() const { return m_instructionsHow; }
    QString SyscallsHow() const { return m_syscallsHow; }

private:
    static int Open(quint32 type, quint64 config, bool userOnly)
    {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = type;
        attr.config = config;
        attr.exclude_kernel = userOnly ? 1 : 0;
        attr.exclude_hv = 1;
        // This thread on any CPU.
        return int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    }
    static std::optional<quint64> Read(int fd)
    {
        quint64 value = 0;
        if (fd < 0 || read(fd, &value, sizeof value) != sizeof value)
            return std::nullopt;
        return value;
    }
    static std::optional<quint64> SyscallTracepoint()
    {
        for (const char *path : { "/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                 "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id" }) {
            QFile file(QString::fromLatin1(path));
            bool ok = false;
            if (file.open(QIODevice::ReadOnly))
                if (const quint64 id = file.readAll().trimmed().toULongLong(&ok); ok)
                    return id;
        }
        return std::nullopt;
    }
    static std::optional<quint64> IoSyscalls()
    {
        QFile file(QStringLiteral("/proc/thread-self/io"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        quint64 calls = 0;
        int found = 0;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith("syscr:") || line.startsWith("syscw:")) {
                calls += line.mid(6).trimmed().toULongLong();
                ++found;
            }
        return found == 2 ? std::optional<quint64>(calls) : std::nullopt;
    }

    int m_instructions = -1;
    int m_syscalls = -1;
    QString m_instructionsHow;
    QString m_syscallsHow;
};
