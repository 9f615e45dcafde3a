#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

// A device over bytes that hands out at most chunk bytes a read, as a pipe
// or a slow disk may.
class ChunkyDevice : public QIODevice
{
public:
    ChunkyDevice(const QByteArray& bytes, qint64 chunk) : m_bytes(bytes), m_chunk(chunk) { open(ReadOnly); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, m_chunk, qint64(m_bytes.size()) - m_pos});
        std::copy_n(m_bytes.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_chunk;
    qint64 m_pos = 0;
};
