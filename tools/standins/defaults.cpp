// Stand-in for /usr/bin/defaults in a demo root: "defaults export DOMAIN -" writes the user's settings
// of a domain (~/Library/Preferences/DOMAIN.plist of the root, or a path) as an XML property list to
// standard output. A domain without settings exports an empty dictionary.

#include "StandIn.h"

#include "platform/Plist.h"

using namespace Qt::StringLiterals;

namespace {

QString domainPath(const SystemRoot &root, const QString &domain)
{
    if (domain.startsWith(u'/'))
        return domain.endsWith(u".plist"_s) ? domain : domain + u".plist"_s;
    const QString name =
        (domain == u"-g"_s || domain == u"NSGlobalDomain"_s) ? u".GlobalPreferences"_s : domain;
    return root.homeDirectory() + u"/Library/Preferences/"_s + name + u".plist"_s;
}

} // namespace

int main(int argc, char *argv[])
{
    return StandIn::run(argc, argv, [](const SystemRoot &root, const QStringList &command) {
        if (command.size() != 3 || command.at(0) != u"export"_s || command.at(2) != u"-"_s)
            return StandIn::fail(
                u"usage: defaults export DOMAIN -\n"
                u"(this stand-in of a demo root supports exporting to standard output only)"_s,
                1);

        const QString path = domainPath(root, command.at(1));
        QVariant settings = QVariantMap();
        if (root.exists(path)) {
            const Result<QByteArray> data = root.readFile(path, StandIn::maxPropertyListSize);
            const Result<QVariant> plist =
                data ? Plist::parse(*data) : Result<QVariant>(failure(data.error()));
            if (!plist || plist->typeId() != QMetaType::QVariantMap)
                return StandIn::fail(u"Could not read domain %1: %2"_s.arg(
                                         command.at(1), plist ? u"not a dictionary"_s : plist.error()),
                                     1);
            settings = *plist;
        }
        StandIn::writeOut(Plist::toXml(settings));
        return 0;
    });
}
