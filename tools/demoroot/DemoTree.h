#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <stdexcept>

/// Thrown when a file of the demo root cannot be written; the message names the path.
class DemoRootError final : public std::runtime_error
{
public:
    explicit DemoRootError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

/// Writes files of a Mac-like tree below one local folder. Paths are logical ("/Applications/Foo.app");
/// folders are created as needed and every file gets the same fixed modification time, so two runs
/// write the same tree. Failures throw `DemoRootError`.
class DemoTree final
{
public:
    /// The modification time of every file written.
    static const QDateTime fixedTime;

    DemoTree(QString localRoot, QString homeDirectory);

    [[nodiscard]] const QString &localRoot() const { return m_localRoot; }
    /// The logical home folder ("/Users/demo").
    [[nodiscard]] const QString &home() const { return m_home; }
    [[nodiscard]] QString local(const QString &logicalPath) const;

    void makeFolder(const QString &logicalPath) const;
    void writeFile(const QString &logicalPath, const QByteArray &content, bool executable = false) const;
    void writeBinaryPlist(const QString &logicalPath, const QVariant &value) const;
    void writeXmlPlist(const QString &logicalPath, const QVariant &value) const;
    /// Copies a file of this machine into the tree, executable by everyone.
    void copyExecutable(const QString &localSource, const QString &logicalPath) const;
    /// Sets the fixed modification time on a file written by other means.
    void stamp(const QString &logicalPath) const;

private:
    QString m_localRoot;
    QString m_home;
};
