#include "store/mapping.h"

#include <cerrno>
#include <sys/mman.h>
#include <utility>

namespace store {

FileMapping::FileMapping(int fd, qint64 offset, qint64 size)
{
    if (size <= 0)
        return;
    // MAP_POPULATE reads ahead and maps what the file holds in one call; a
    // page it could not put in place is faulted in as usual when read.
    void* p = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, off_t(offset));
    if (p == MAP_FAILED) {
        m_fault = Fault::lastSystemError();
        return;
    }
    m_data = static_cast<const char*>(p);
    m_size = size;
}

FileMapping::~FileMapping()
{
    release();
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)), m_fault(other.m_fault)
{
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_fault = other.m_fault;
    }
    return *this;
}

void FileMapping::release()
{
    if (m_data)
        ::munmap(const_cast<char*>(m_data), size_t(m_size));
    m_data = nullptr;
    m_size = 0;
}

} // namespace store
