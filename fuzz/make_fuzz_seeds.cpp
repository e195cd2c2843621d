// Writes signed Mach-O files into the folder named by the first argument, as a starting corpus
// for the code-signature fuzzer.
#include "MachOSigner.h"
#include "TestSigningAuthority.h"

#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_fuzz_seeds FOLDER\n";
        return 2;
    }
    using MachOSigner::Architecture;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const TestSigningAuthority authority;
    MachOSigner::Options adhoc;
    adhoc.identifier = u"com.example.seed"_s;
    adhoc.infoPlist = "<plist/>";
    MachOSigner::Options developerId = adhoc;
    developerId.teamIdentifier = u"TEAM123456"_s;
    developerId.identity = authority.developerId(u"Seed"_s, u"TEAM123456"_s);
    MachOSigner::Options sha256 = developerId;
    sha256.hashTypes = {CodeHashType::Sha256};
    // Small code so that the fuzzer spends its time on the structures, not on hashing.
    const QByteArray code(600, 'c');

    const QList<std::pair<QString, QByteArray>> seeds{
        {u"unsigned"_s, MachOSigner::executable(Architecture::Arm64, code)},
        {u"adhoc64"_s, MachOSigner::sign(MachOSigner::executable(Architecture::Arm64, code), adhoc)},
        {u"adhoc32"_s, MachOSigner::sign(MachOSigner::executable(Architecture::I386, code), adhoc)},
        {u"developerid"_s,
         MachOSigner::sign(MachOSigner::executable(Architecture::X86_64, code), developerId)},
        {u"sha256"_s, MachOSigner::sign(MachOSigner::executable(Architecture::Arm64, code), sha256)},
        {u"universal"_s,
         MachOSigner::sign(MachOSigner::universal({MachOSigner::executable(Architecture::X86_64, code),
                                                   MachOSigner::executable(Architecture::Arm64, code)}),
                           adhoc)},
    };
    for (const auto &[name, content] : seeds) {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 1;
    }
    return 0;
}
