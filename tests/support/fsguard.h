#pragma once

#include <QString>
#include <QStringList>

// Makes a file or folder unwritable for the test's lifetime. As root,
// permission bits do not stop a write, so the immutable attribute is used
// there; otherwise the write bits are taken away. Restored on destruction.
class ReadOnlyGuard
{
public:
    explicit ReadOnlyGuard(const QString& path);
    ~ReadOnlyGuard();
    ReadOnlyGuard(const ReadOnlyGuard&) = delete;
    ReadOnlyGuard& operator=(const ReadOnlyGuard&) = delete;

    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
};

// Makes a file unreadable (mode 000), which only stops a non-root process.
// ok() is false as root, where the test should skip.
class UnreadableGuard
{
public:
    explicit UnreadableGuard(const QString& path);
    ~UnreadableGuard();
    UnreadableGuard(const UnreadableGuard&) = delete;
    UnreadableGuard& operator=(const UnreadableGuard&) = delete;

    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
};

// A small tmpfs mounted on a fresh folder (root only), to be filled and then
// made read-only, as a CD or a read-only share is. ok() is false where
// mounting is not allowed.
class ReadOnlyMount
{
public:
    ReadOnlyMount();
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool ok() const { return m_ok; }
    QString path() const { return m_path; }
    // Mounts it again, read-only.
    bool makeReadOnly();

private:
    QString m_path;
    bool m_ok = false;
};

// A full 64 KiB tmpfs mounted on a fresh folder (root only), or one of the
// tmpfs options given ("nr_inodes=16": room for 16 files). ok() is false
// where mounting is not allowed.
class FullDisk
{
public:
    explicit FullDisk(const QString& options = QStringLiteral("size=64k"));
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ok() const { return m_ok; }
    QString path() const { return m_path; }
    // Fills the remaining space with a filler file.
    bool fill();
    // Makes empty files until no more can be made (ENOSPC).
    bool useUpFiles();

private:
    QString m_path;
    bool m_ok = false;
};
