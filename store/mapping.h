#pragma once

#include "store/fault.h"

#include <QByteArrayView>
#include <QtGlobal>

// A read-only view of part of an open file, mapped with every page the file
// has there put in place at once. The pages of a file in the page cache are
// then there without a fault apiece, which on a virtual machine costs more
// than reading the bytes.
namespace store {

class FileMapping
{
public:
    FileMapping() = default;
    // Maps size bytes of the file open on fd from offset on (a multiple of
    // the page size); not valid when that failed (fault() tells why) or when
    // size is 0.
    FileMapping(int fd, qint64 offset, qint64 size);
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool isValid() const { return m_data != nullptr; }
    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }
    QByteArrayView bytes() const { return {m_data, m_size}; }
    Fault fault() const { return m_fault; }

private:
    void release();

    const char* m_data = nullptr;
    qint64 m_size = 0;
    Fault m_fault;
};

} // namespace store
