/*
 * Reads checked byte ranges from a regular file or a buffer; the file's size is taken once when it
 * opens, and each read must first pass `contains`.
 */
#include "ByteSource.h"

#include "RegularFile.h"

FileByteSource::FileByteSource(const QString &localPath) : m_file(localPath)
{
    // Only regular files: reading a FIFO or a device could block or never end.
    m_open = RegularFile::openForReading(m_file).has_value();
    if (m_open)
        m_size = m_file.size();
}

std::optional<QByteArray> FileByteSource::read(qint64 offset, qint64 length) const
{
    if (!m_open || !contains(offset, length) || !m_file.seek(offset))
        return std::nullopt;
    QByteArray data = m_file.read(length);
    // A short read, such as one past the end of a file that shrank after opening, gives nothing
    // rather than partial bytes.
    if (data.size() != length)
        return std::nullopt;
    return data;
}

std::optional<QByteArray> MemoryByteSource::read(qint64 offset, qint64 length) const
{
    if (!contains(offset, length))
        return std::nullopt;
    return m_data.mid(offset, length);
}
