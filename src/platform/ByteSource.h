#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

/// Random read access to the bytes of a file or a buffer, so that the signature reader never needs
/// a whole (possibly huge) file in memory. Not shared between threads.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    [[nodiscard]] virtual qint64 size() const = 0;
    /// Exactly `length` bytes from `offset`; absent when they are not all there or cannot be read.
    [[nodiscard]] virtual std::optional<QByteArray> read(qint64 offset, qint64 length) const = 0;
    /// Whether [offset, offset + length) lies inside the source, without overflow.
    [[nodiscard]] bool contains(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
};

/// A regular file opened for reading; `isOpen()` tells whether that worked.
class FileByteSource final : public ByteSource
{
public:
    explicit FileByteSource(const QString &localPath);
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] qint64 size() const override { return m_size; }
    [[nodiscard]] std::optional<QByteArray> read(qint64 offset, qint64 length) const override;

private:
    mutable QFile m_file;
    bool m_open = false;
    qint64 m_size = 0;
};

/// A buffer in memory.
class MemoryByteSource final : public ByteSource
{
public:
    explicit MemoryByteSource(QByteArray data) : m_data(std::move(data)) {}
    [[nodiscard]] qint64 size() const override { return m_data.size(); }
    [[nodiscard]] std::optional<QByteArray> read(qint64 offset, qint64 length) const override;

private:
    QByteArray m_data;
};
