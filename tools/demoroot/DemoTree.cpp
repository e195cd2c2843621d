#include "DemoTree.h"

#include "platform/Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions executablePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

} // namespace

// 2024-05-06 09:30:00 UTC: a little after the newest grant of the demo databases.
const QDateTime DemoTree::fixedTime = QDateTime::fromSecsSinceEpoch(1714987800, Qt::UTC);

DemoTree::DemoTree(QString localRoot, QString homeDirectory)
    : m_localRoot(QDir::cleanPath(std::move(localRoot))), m_home(std::move(homeDirectory))
{
}

QString DemoTree::local(const QString &logicalPath) const
{
    return m_localRoot + QDir::cleanPath(u'/' + logicalPath);
}

void DemoTree::makeFolder(const QString &logicalPath) const
{
    if (!QDir().mkpath(local(logicalPath)))
        throw DemoRootError(u"cannot create the folder "_s + local(logicalPath));
}

void DemoTree::writeFile(const QString &logicalPath, const QByteArray &content, bool executable) const
{
    const QString path = local(logicalPath);
    makeFolder(QFileInfo(logicalPath).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw DemoRootError(u"cannot write "_s + path + u": "_s + file.errorString());
    file.close();
    if (executable && !file.setPermissions(executablePermissions))
        throw DemoRootError(u"cannot make "_s + path + u" executable"_s);
    stamp(logicalPath);
}

void DemoTree::writeBinaryPlist(const QString &logicalPath, const QVariant &value) const
{
    writeFile(logicalPath, Plist::toBinary(value));
}

void DemoTree::writeXmlPlist(const QString &logicalPath, const QVariant &value) const
{
    writeFile(logicalPath, Plist::toXml(value));
}

void DemoTree::copyExecutable(const QString &localSource, const QString &logicalPath) const
{
    QFile source(localSource);
    if (!source.open(QIODevice::ReadOnly))
        throw DemoRootError(u"cannot read "_s + localSource + u": "_s + source.errorString());
    writeFile(logicalPath, source.readAll(), true);
}

void DemoTree::stamp(const QString &logicalPath) const
{
    QFile file(local(logicalPath));
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(fixedTime, QFileDevice::FileModificationTime))
        throw DemoRootError(u"cannot set the time of "_s + local(logicalPath));
}
