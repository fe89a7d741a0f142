#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Counts how often each of some folders is opened (listed), whatever path reached it, while a
// walk through them runs. A walk that goes round through links back to a parent never ends by
// itself: as soon as a folder is opened more often than `most`, the links given are removed, so
// the walk ends and its test fails instead of running for good. Only the order of the openings
// counts, not the machine's speed.
class FolderOpenings
{
public:
    FolderOpenings(const QStringList &folders, const QStringList &links, int most)
        : m_links(links)
        , m_most(most)
        , m_counts(folders.size())
    {
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        if (m_inotify < 0 || m_stop < 0)
            throw std::runtime_error("cannot watch folders");
        for (const QString &folder : folders) {
            const int wd = ::inotify_add_watch(
                m_inotify, QFile::encodeName(folder).constData(), IN_OPEN | IN_ONLYDIR);
            if (wd < 0)
                throw std::runtime_error("cannot watch " + folder.toStdString());
            m_watches.push_back(wd);
        }
        m_thread = std::thread([this] { Watch(); });
    }
    ~FolderOpenings()
    {
        Stop();
        ::close(m_inotify);
        ::close(m_stop);
    }
    FolderOpenings(const FolderOpenings &) = delete;
    FolderOpenings &operator=(const FolderOpenings &) = delete;

    // Once the walk has returned: how often each folder was opened, in the order given. Every
    // opening is counted by then, as the kernel queues its event in the opening itself.
    std::vector<int> Stop()
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
            m_thread.join();
        }
        return m_counts;
    }
    // Whether the links were removed to end a walk that went round.
    bool Cut() const { return m_cut; }

private:
    void Watch()
    {
        for (bool stopping = false;;) {
            pollfd fds[] = { { m_inotify, POLLIN, 0 }, { m_stop, POLLIN, 0 } };
            if (!stopping)
                ::poll(fds, 2, -1);
            stopping = stopping || (fds[1].revents & POLLIN);
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
            if (got <= 0) {
                if (stopping)
                    return;
                continue;
            }
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                // A watched folder's own opening; a subfolder's comes on its own watch as well.
                if (event->len != 0 || !(event->mask & IN_OPEN))
                    continue;
                for (size_t i = 0; i < m_watches.size(); ++i)
                    if (m_watches[i] == event->wd && ++m_counts[i] > m_most && !m_cut) {
                        for (const QString &link : m_links)
                            ::unlink(QFile::encodeName(link).constData());
                        m_cut = true;
                    }
            }
        }
    }

    QStringList m_links;
    int m_most;
    std::vector<int> m_counts;
    std::vector<int> m_watches;
    std::atomic<bool> m_cut = false;
    int m_inotify = -1;
    int m_stop = -1;
    std::thread m_thread;
};
