#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

/// The cases of a symbolic link at a store's file, shared by the stores' tests: links to nothing, a
/// link that leads out of the system root, and a link to a file inside it.
namespace StoreLinks {

/// A store file of the right form outside the system root, where an absolute link may point, and
/// the places the rows name: "<folder>" is the store's logical folder, "<outside>" the folder
/// outside the root (as an absolute path, which inside the root names a path below it).
class Outside
{
public:
    Outside(QString logicalFolder, const QByteArray &content) : m_folder(std::move(logicalFolder))
    {
        QFile file(m_dir.filePath(QStringLiteral("Store.json")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    [[nodiscard]] QString place(QString text) const
    {
        return text.replace(QStringLiteral("<folder>"), m_folder)
            .replace(QStringLiteral("<outside>"), m_dir.path());
    }
    /// What the file outside holds now.
    [[nodiscard]] QByteArray content() const
    {
        QFile file(m_dir.filePath(QStringLiteral("Store.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

/// Columns: the link's target as written in the link, whether a store file of the right form is at
/// that target inside the root, and where (logically) a save lands when it is not.
inline void addRows()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetHoldsFile");
    QTest::addColumn<QString>("writtenAt");
    QTest::addRow("relative link to nothing") << QStringLiteral("Gone.json") << false
                                              << QStringLiteral("<folder>/Gone.json");
    QTest::addRow("absolute link to nothing") << QStringLiteral("/Users/tester/Elsewhere/Store.json") << false
                                              << QStringLiteral("/Users/tester/Elsewhere/Store.json");
    QTest::addRow("link out of the root") << QStringLiteral("<outside>/Store.json") << false
                                          << QStringLiteral("<outside>/Store.json");
    QTest::addRow("link to a file in the root") << QStringLiteral("/Users/tester/Backup/Store.json") << true
                                                << QString();
}

} // namespace StoreLinks
