#pragma once

// A file's bytes, read and written the plain way for fixtures and checks.

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file; "<unreadable>" when it cannot be opened, so that a
// comparison with it fails loudly.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Makes path hold exactly bytes.
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}
