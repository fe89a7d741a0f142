#pragma once

#include <functional>

// A full disk for the network databases of the test process. The tests' start-up puts a VFS
// before SQLite's default one that hands every call on unchanged; while a FullDisk lives, every
// write to a database file and its companions fails as SQLite's own VFS fails on a full disk
// (SQLITE_FULL). What SQLite does about it (undoing the transaction) is SQLite's own.
class FullDisk
{
public:
    FullDisk();
    // The disk fills up on the way: writes fail once `full` is true (asked at every write).
    explicit FullDisk(std::function<bool()> full);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Makes the VFS the default; before the first connection opens. Once per process.
    static void Install();
};
