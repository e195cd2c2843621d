// Writes a starting corpus for one fuzz target into a folder: small valid inputs of each kind, made
// by the same code that writes or signs them elsewhere (the stores, libplist, the test signer).
#include "FuzzSupport.h"
#include "SeedCode.h"

#include "MachOSigner.h"
#include "PlistBuilders.h"
#include "StoredRequirement.h"
#include "TccLayouts.h"
#include "TestSigningAuthority.h"

#include "core/InstalledAppScanStore.h"
#include "core/JournalStore.h"
#include "core/NotificationPrefsReader.h"
#include "core/ScanSnapshotStore.h"
#include "model/AppModel.h"
#include "platform/ByteSource.h"
#include "platform/EmbeddedSignature.h"
#include "platform/MachOFile.h"
#include "platform/Plist.h"
#include "platform/SignatureCertificates.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Seeds = QList<std::pair<QString, QByteArray>>;

// Shapes that make one object stand for several or write a count at its widest: a SuperBlob whose primary
// and alternate CodeDirectory slots all name one blob, the signature of `signedThin` claiming 2^32 - 1 blobs,
// and a universal file whose 32 architectures are all that one slice.
Seeds sharedAndWideSignatures(const QByteArray &signedThin)
{
    using PlistBuilders::bigEndian;
    const MemoryByteSource source(signedThin);
    const auto slices = MachOFile::readSlices(source);
    if (!slices || !slices->first().signatureOffset)
        return {};
    const qint64 signatureOffset = slices->first().offset + *slices->first().signatureOffset;
    const auto signature =
        SignatureBlob::parse(signedThin.mid(signatureOffset, slices->first().signatureSize));
    if (!signature)
        return {};

    constexpr quint32 embeddedSignatureMagic = 0xfade0cc0;
    const QList<quint32> directorySlots{0, 0x1000, 0x1001, 0x1002, 0x1003, 0x1004};
    const QByteArray &primary = signature->codeDirectories.first().blob;
    const qsizetype blobOffset = 12 + directorySlots.size() * 8;
    QByteArray shared = bigEndian(embeddedSignatureMagic, 4) +
                        bigEndian(quint64(blobOffset + primary.size()), 4) +
                        bigEndian(quint64(directorySlots.size()), 4);
    for (const quint32 slot : directorySlots)
        shared += bigEndian(slot, 4) + bigEndian(quint64(blobOffset), 4);
    shared += primary;

    QByteArray wideCount = signedThin;
    wideCount.replace(signatureOffset + 8, 4, bigEndian(0xffffffff, 4));

    constexpr int architectures = 32;
    constexpr qsizetype entrySize = 20;
    QByteArray universal = MachOSigner::universal({signedThin});
    const QByteArray entry = universal.mid(8, entrySize);
    if (qFromBigEndian<quint32>(entry.constData() + 8) < 8 + architectures * entrySize)
        return {};
    universal.replace(4, 4, bigEndian(architectures, 4));
    for (int index = 1; index < architectures; ++index)
        universal.replace(8 + index * entrySize, entrySize, entry);
    return {{u"shared-directories"_s, shared},
            {u"wide-blob-count"_s, wideCount},
            {u"one-slice-32-times"_s, universal}};
}

// `universal` (a universal file) with its header written in the 64-bit form (FAT_MAGIC_64), whose entries
// hold 64-bit offsets and sizes; the slices stay where they are.
QByteArray wideUniversal(const QByteArray &universal)
{
    using PlistBuilders::bigEndian;
    constexpr quint32 fatMagic64 = 0xcafebabf;
    constexpr qsizetype entrySize = 20;
    const quint32 count = qFromBigEndian<quint32>(universal.constData() + 4);
    QByteArray header = bigEndian(fatMagic64, 4) + bigEndian(count, 4);
    for (quint32 index = 0; index < count; ++index) {
        const char *entry = universal.constData() + 8 + qsizetype(index) * entrySize;
        const quint32 offset = qFromBigEndian<quint32>(entry + 8);
        const quint32 size = qFromBigEndian<quint32>(entry + 12);
        // The CPU type and subtype, the offset, the size, the alignment and a reserved word.
        header += QByteArray(entry, 8) + bigEndian(offset, 8) + bigEndian(size, 8) + QByteArray(entry + 16, 4) +
                  bigEndian(0, 4);
    }
    return QByteArray(universal).replace(0, header.size(), header);
}

Seeds codeSignatureSeeds()
{
    using MachOSigner::Architecture;
    using SeedCode::unsignedExecutable;
    const TestSigningAuthority authority;
    MachOSigner::Options adhoc = SeedCode::options();
    adhoc.infoPlist = "<plist/>";
    MachOSigner::Options developerId = SeedCode::options(SeedCode::developerId(authority));
    developerId.infoPlist = adhoc.infoPlist;
    MachOSigner::Options sha256 = developerId;
    sha256.hashTypes = {CodeHashType::Sha256};
    const QByteArray signedThin = MachOSigner::sign(unsignedExecutable(Architecture::Arm64), sha256);
    // Pages larger than the verifier reads at once, which it hashes as a stream.
    MachOSigner::Options largePages = sha256;
    largePages.pageSizeLog2 = 21;
    const QByteArray universal =
        MachOSigner::sign(MachOSigner::universal({unsignedExecutable(Architecture::X86_64),
                                                  unsignedExecutable(Architecture::Arm64)}),
                          adhoc);
    const Seeds seeds{
        {u"unsigned"_s, unsignedExecutable(Architecture::Arm64)},
        {u"adhoc64"_s, MachOSigner::sign(unsignedExecutable(Architecture::Arm64), adhoc)},
        {u"adhoc32"_s, MachOSigner::sign(unsignedExecutable(Architecture::I386), adhoc)},
        {u"developerid"_s, MachOSigner::sign(unsignedExecutable(Architecture::X86_64), developerId)},
        {u"sha256"_s, signedThin},
        {u"universal"_s, universal},
        {u"universal64"_s, wideUniversal(universal)},
        {u"pages-2mib"_s, MachOSigner::sign(unsignedExecutable(Architecture::Arm64), largePages)},
    };
    return seeds + sharedAndWideSignatures(signedThin);
}

// Requirements as TCC records store them: designated requirements of the seeds' code, every operator the
// reader knows (naming the seeds' identifier, team, cdhashes and the shape of their chain) and some it
// refuses, nesting and size at its limits and one past, and damaged blobs.
Seeds codeRequirementSeeds()
{
    using namespace StoredRequirement;
    const TestSigningAuthority authority;
    const SigningIdentity signer = SeedCode::developerId(authority);
    const QByteArray code = MachOSigner::sign(SeedCode::unsignedExecutable(MachOSigner::Architecture::Arm64),
                                              SeedCode::options(signer));
    const MemoryByteSource source(code);
    const auto slices = MachOFile::readSlices(source);
    const auto signature =
        slices ? SignatureBlob::read(source, slices->first()) : SigningResult<EmbeddedSignature>{};
    if (!signature || signature->codeDirectories.size() < 2)
        return {};
    const QByteArray primaryCdHash = signature->codeDirectories.first().cdHash();
    const QByteArray alternateCdHash = signature->codeDirectories.last().cdHash();
    const auto sha1 = [](const QByteArray &der) {
        return QCryptographicHash::hash(der, QCryptographicHash::Sha1);
    };
    const QString leafName = SignatureCertificates::commonName(signer.leaf.der).value_or(QString());
    const QByteArray appStoreLeaf = QByteArray::fromHex("2a864886f76364060109");

    const QByteArray designatedHere = designated(SeedCode::identifier, SeedCode::team);
    const QByteArray everyKnownOperator =
        both(either(negated(identifier(u"com.example.other"_s)), word(opFalse)),
             both(either(cdHash(QByteArray(20, '\x5a')), cdHash(alternateCdHash)),
                  both(either(appleAnchor, both(word(opTrue), appleGenericAnchor)),
                       both(either(certificateHash(-1, sha1(signer.issuers.last())),
                                   nameFieldExists(1, u"issuer.CN"_s)),
                            both(subjectField(0, u"subject.CN"_s, leafName), designatedHere)))));
    const auto refused = [](const QByteArray &expression) {
        return blob(both(appleGenericAnchor, expression));
    };
    const auto nested = [](int depth) { return blob(word(opNot).repeated(depth) + appleGenericAnchor); };
    // `leaves` operands joined with "and" in a balanced tree, so that the count of nodes, not the depth,
    // meets the limit: the reader takes 261 leaves and refuses 262.
    const std::function<QByteArray(int)> joined = [&joined](int leaves) -> QByteArray {
        return leaves == 1 ? word(opTrue) : both(joined(leaves / 2), joined(leaves - leaves / 2));
    };
    QByteArray wrongMagic = blob(appleGenericAnchor);
    wrongMagic[3] = '\x01';
    return {
        {u"designated"_s, blob(designatedHere)},
        {u"designated-other-team"_s, blob(designated(SeedCode::identifier, u"OTHER12345"_s))},
        {u"apple"_s, blob(both(identifier(SeedCode::identifier), appleAnchor))},
        {u"app-store"_s, blob(both(appleGenericAnchor, certificateExtension(0, appStoreLeaf)))},
        {u"cdhash"_s, blob(cdHash(primaryCdHash))},
        {u"cdhash-other"_s, blob(either(cdHash(QByteArray(20, '\x5a')), word(opFalse)))},
        {u"certificate-hashes"_s, blob(either(certificateHash(0, sha1(signer.leaf.der)),
                                              either(certificateHash(1, sha1(signer.issuers.first())),
                                                     either(certificateHash(-1, sha1(signer.issuers.last())),
                                                            certificateHash(5, sha1(signer.leaf.der))))))},
        {u"name-fields"_s, blob(both(subjectField(0, u"subject.OU"_s, SeedCode::team),
                                     both(nameFieldExists(0, u"subject.O"_s),
                                          both(nameFieldExists(-1, u"issuer.CN"_s),
                                               negated(nameFieldExists(0, u"subject.UID"_s))))))},
        {u"every-known-operator"_s, blob(everyKnownOperator)},
        {u"info-key"_s,
         refused(word(opInfoKeyField) + data("CFBundleShortVersionString") + word(matchEqual) + data("1.0"))},
        {u"info-key-legacy"_s, refused(word(opInfoKeyValue) + data("CFBundleVersion") + data("1"))},
        {u"entitlement"_s,
         refused(word(opEntitlementField) + data("com.apple.security.app-sandbox") + word(matchExists))},
        {u"trusted-certificate"_s, refused(word(opTrustedCertificate) + word(0))},
        {u"trusted-certificates"_s, refused(word(opTrustedCertificates))},
        {u"certificate-policy"_s,
         refused(word(opCertificatePolicy) + word(0) + data(appStoreLeaf) + word(matchExists))},
        {u"named-anchor"_s, refused(word(opNamedAnchor) + data("apple"))},
        {u"named-code"_s, refused(word(opNamedCode) + data("com.example.named"))},
        {u"platform"_s, refused(word(opPlatform) + word(1))},
        {u"notarized"_s, refused(word(opNotarized))},
        {u"prefix-match"_s, refused(word(opCertificateField) + word(0) + data("subject.OU") +
                                    word(matchBeginsWith) + data("TEAM"))},
        {u"extension-contains"_s, refused(word(opCertificateGeneric) + word(0) + data(developerIdLeaf) +
                                          word(matchContains) + data("x"))},
        {u"nested64"_s, nested(64)},
        {u"nested65"_s, nested(65)},
        {u"leaves261"_s, blob(joined(261))},
        {u"leaves262"_s, blob(joined(262))},
        {u"wrong-magic"_s, wrongMagic},
        {u"other-form"_s, word(0xfade0c00) + word(16) + word(2) + appleGenericAnchor},
        {u"trailing-word"_s, word(0xfade0c00) + word(20) + word(1) + appleGenericAnchor + word(0)},
        {u"truncated-data"_s, blob(identifier(u"com.example.seed"_s).chopped(4))},
        {u"unpadded-data"_s, blob(identifier(u"com.example.seeds"_s).chopped(3))},
    };
}

// A TCC database for the database target: one statement a line (see fuzz_tcc_database.cpp).
class TccDatabaseSeed
{
public:
    /// A table statement of the columns and declared types of a CREATE TABLE text.
    static QByteArray tableOf(const QString &createTable, const QByteArray &name = "access",
                              bool rowless = false)
    {
        const QString body = createTable.mid(createTable.indexOf(u'(') + 1);
        QByteArray statement = "table " + name + (rowless ? " rowless" : "");
        int depth = 0;
        QString item;
        for (const QChar c : body) {
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
            if (depth < 0 || (depth == 0 && c == u',')) {
                const QStringList words = item.split(u' ', Qt::SkipEmptyParts);
                if (words.size() >= 2 && words.first() != u"PRIMARY"_s)
                    statement += ' ' + words[0].toUtf8() + ':' + words[1].toUtf8();
                else if (words.size() == 1)
                    statement += ' ' + words[0].toUtf8();
                item.clear();
                if (depth < 0)
                    break;
            } else {
                item += c;
            }
        }
        return statement;
    }
    /// The names of the columns of a table statement.
    static QList<QByteArray> columnsOf(const QByteArray &table)
    {
        QList<QByteArray> columns;
        for (const QByteArray &field : table.split(' ').mid(2)) {
            if (field != "rowless")
                columns.append(field.left(field.indexOf(':') < 0 ? field.size() : field.indexOf(':')));
        }
        return columns;
    }
    static QByteArray text(const QByteArray &bytes)
    {
        QByteArray escaped = "t";
        for (const char c : bytes) {
            if (c == ' ' || c == '\\' || c == '\n' || c == '*' || uchar(c) < 0x20 || uchar(c) >= 0x7f)
                escaped += "\\x" + QByteArray(1, c).toHex();
            else
                escaped += c;
        }
        return escaped;
    }
    static QByteArray blob(const QByteArray &bytes) { return "x" + bytes.toHex(); }
    static QByteArray integer(qint64 value) { return "i" + QByteArray::number(value); }

    /// A row of `table` (a table statement) from values by column name; the others are NULL.
    static QByteArray row(const QByteArray &table, const QHash<QByteArray, QByteArray> &values)
    {
        const QList<QByteArray> fields = table.split(' ');
        QByteArray statement = "row " + fields.value(1);
        for (const QByteArray &column : columnsOf(table))
            statement += ' ' + values.value(column, "-");
        return statement;
    }
};

Seeds tccDatabaseSeeds()
{
    using Seed = TccDatabaseSeed;
    const QByteArray designated =
        StoredRequirement::blob(StoredRequirement::designated(SeedCode::identifier, SeedCode::team));
    const QByteArray otherCdHash = StoredRequirement::blob(StoredRequirement::cdHash(QByteArray(20, '\x5a')));
    // Rows of every kind a Mac's database holds, for any layout: the columns it lacks are left out.
    const auto rows = [&](const QByteArray &table) -> QByteArray {
        const QByteArray seed = Seed::text(SeedCode::identifier.toUtf8());
        const QList<QHash<QByteArray, QByteArray>> values{
            {{"service", "tkTCCServiceCamera"},
             {"client", seed},
             {"client_type", "i0"},
             {"auth_value", "i2"},
             {"allowed", "i1"},
             {"auth_reason", "i3"},
             {"auth_version", "i1"},
             {"csreq", Seed::blob(designated)},
             {"indirect_object_identifier", "tUNUSED"},
             {"flags", "i0"},
             {"last_modified", "i1700000000"}},
            {{"service", "tkTCCServiceMicrophone"},
             {"client", seed},
             {"client_type", "i0"},
             {"auth_value", "i0"},
             {"allowed", "i0"},
             {"csreq", Seed::blob(otherCdHash)},
             {"last_modified", "i-62135596801"}},
            {{"service", "tkTCCServiceAppleEvents"},
             {"client", "t/usr/local/bin/tool"},
             {"client_type", "i1"},
             {"auth_value", "i2"},
             {"allowed", "i1"},
             {"indirect_object_identifier_type", "i0"},
             {"indirect_object_identifier", "tcom.apple.finder"},
             {"last_modified", "i253402300799"}},
            {{"service", "tkTCCServiceScreenCapture"},
             {"client", "tcom.example.other"},
             {"client_type", "i0"},
             {"auth_value", "i3"},
             {"allowed", "i1"},
             {"auth_reason", "i4"},
             {"flags", "i7"}},
            {{"service", "tkTCCServiceCamera"},
             {"client", "tcom.example.other"},
             {"client_type", "i0"},
             {"auth_value", "i5"}},
        };
        QByteArray lines;
        for (const auto &row : values)
            lines += Seed::row(table, row) + '\n';
        return lines + Seed::row(table, values.first()) + '\n'; // the same row twice
    };
    const QByteArray macOS14 = Seed::tableOf(TccLayouts::macOS14);
    const QByteArray macOS11 = Seed::tableOf(TccLayouts::macOS11);
    const QByteArray macOS10_14 = Seed::tableOf(TccLayouts::macOS10_14);
    const QByteArray macOS10_13 = Seed::tableOf(TccLayouts::macOS10_13);
    const QByteArray backing = Seed::tableOf(TccLayouts::macOS14, "access_rows");
    const QByteArray rowless = Seed::tableOf(TccLayouts::macOS14, "access", true);
    // Every storage class in every column: a table without declared types keeps what is bound.
    const QByteArray untyped =
        "table access service client client_type auth_value allowed last_modified auth_reason "
        "auth_version indirect_object_identifier_type indirect_object_identifier "
        "indirect_object_code_identity flags csreq";
    const QList<QByteArray> everyType{
        "i42",
        "r2.5",
        "x00ff",
        Seed::text("allowed"),
        "-",
        "i-9223372036854775808",
        "i9223372036854775807",
        Seed::text(QByteArray("nul\0inside", 10)),
        Seed::text("\xff\xfe not UTF-8"),
        "ta*5000",
        "r-0",
        "x*0",
        Seed::blob(designated),
    };
    QByteArray typedRows;
    for (qsizetype shift = 0; shift < everyType.size(); ++shift) {
        QByteArray row = "row access";
        for (qsizetype column = 0; column < Seed::columnsOf(untyped).size(); ++column)
            row += ' ' + everyType[(shift + column) % everyType.size()];
        typedRows += row + '\n';
    }
    const QByteArray modern = macOS14 + '\n' + rows(macOS14);
    // Rows over several pages after a schema that fits on the first, so that damage to the fourth page (a
    // page of rows: its type byte) leaves the schema readable and fails the reading of the rows.
    QByteArray manyRows;
    for (int row = 0; row < 40; ++row)
        manyRows +=
            "row access tkTCCServiceCamera tcom.example.client" + QByteArray::number(row) + " i0 i2\n";
    return {
        {u"macos14"_s, modern + "denied\nrescan\n"},
        {u"macos11-wal"_s, "wal kept\n" + macOS11 + '\n' + rows(macOS11) + "rescan\n"},
        {u"macos10_14-wal-alone"_s, "wal alone\n" + macOS10_14 + '\n' + rows(macOS10_14) + "denied\n"},
        {u"macos10_13-wal-checkpointed"_s, "wal none\n" + macOS10_13 + '\n' + rows(macOS10_13)},
        {u"rowless"_s, rowless + '\n' + rows(rowless) + "index access client\ndenied\n"},
        {u"view"_s, backing + '\n' + rows(backing) + "view access access_rows\ndenied\nrescan\n"},
        {u"view-renamed"_s,
         "table t a:TEXT b:TEXT c d e:BLOB\nrow t tkTCCServiceCamera tcom.example.seed i0 i2 " +
             Seed::blob(designated) +
             "\nview access t service client client_type auth_value csreq\ndenied\n"},
        {u"every-type"_s, untyped + '\n' + typedRows + "denied\nrescan\n"},
        {u"missing-columns"_s, "table access service:TEXT csreq:BLOB\nrow access tkTCCServiceCamera -\n"},
        // Full-text tables, one holding its rows and one reading them from a view.
        {u"virtual-table"_s, "vtable access fts5 service client client_type auth_value\n"
                             "row access tkTCCServiceCamera tcom.example.seed i0 i2\n"},
        {u"virtual-table-over-view"_s,
         backing + '\n' + rows(backing) +
             "view rows access_rows\nvtable access fts5 service client client_type "
             "auth_value content=rows\ndenied\n"},
        // Columns computed from others: a client that only seems to exist, and flags that are never read.
        {u"generated-columns"_s,
         "table access service:TEXT client:TEXT=*service client_type:INTEGER auth_value:INTEGER "
         "flags:INTEGER=auth_value\nrow access tkTCCServiceCamera i0 i2\n"},
        {u"upper-case"_s, "table ACCESS SERVICE CLIENT CLIENT_TYPE AUTH_VALUE\nrow ACCESS tx tx i0 i2\n"},
        {u"no-access"_s, "table other a b\nrow other i1 i2\nview others other\n"},
        {u"extras"_s,
         "page 1024\ntable policies id:INTEGER bundle_id:TEXT\nrow policies i1 tcom.example.seed\n" + modern +
             "table admin key value\nrow admin tversion i30\nindex access service\ntwice\n"},
        // Code requirements past the reader's bound (a blob and a text of two-byte characters) among real ones.
        {u"oversized-requirements"_s,
         modern +
             Seed::row(macOS14, {{"service", "tkTCCServiceCamera"}, {"client", "tcom.example.large"},
                                 {"client_type", "i0"}, {"auth_value", "i2"}, {"csreq", "x00*65537"}}) +
             '\n' +
             Seed::row(macOS14, {{"service", "tkTCCServiceMicrophone"}, {"client", "tcom.example.large"},
                                 {"client_type", "i0"}, {"auth_value", "i2"},
                                 {"csreq", Seed::text("\xc3\xa9") + "*40000"}}) +
             "\nrescan\n"},
        // Values longer than the target lets SQLite read: stray ones (a requirement as text, a blob where a number
        // belongs) among real ones, read again without them; and a client, which every grant needs.
        {u"values-too-large"_s,
         modern +
             Seed::row(macOS14, {{"service", "tkTCCServiceCamera"}, {"client", "tcom.example.large"},
                                 {"client_type", "i0"}, {"auth_value", "i2"}, {"csreq", "ta*1100000"}}) +
             '\n' +
             Seed::row(macOS14, {{"service", "tkTCCServiceCamera"}, {"client", "tcom.example.long-flags"},
                                 {"client_type", "i0"}, {"auth_value", "i2"}, {"flags", "x00*1100000"}}) +
             '\n' +
             Seed::row(macOS14, {{"service", "tkTCCServiceMicrophone"}, {"client", "tcom.example.text"},
                                 {"client_type", "i0"}, {"auth_value", "tallowed"}, {"csreq", "tanchor"}}) +
             "\nrescan\n"},
        {u"client-too-large"_s,
         modern + Seed::row(macOS14, {{"service", "tkTCCServiceCamera"}, {"client", "ta*1100000"},
                                      {"client_type", "i0"}, {"auth_value", "i2"}, {"csreq", "ta*1100000"}}) +
             '\n'},
        // Tables read by their key: one without rowid, with clients too large to read (one, and a run of
        // two) and a stray value; and one whose columns hide the rowid, whose key holds what its schema,
        // edited since, forbids (NULLs; 5 and '5', which the type it declares now compares as one), after a
        // value too large to read.
        {u"key-walk"_s,
         "table access rowless2 service:TEXT client:TEXT client_type:INTEGER auth_value:INTEGER "
         "indirect_object_identifier:TEXT flags:INTEGER csreq:BLOB\n"
         "row access tkTCCServiceCamera tcom.example.a i0 i2 tUNUSED i0 -\n"
         "row access tkTCCServiceCamera ta*1048577 i0 i2 tUNUSED i0 -\n"
         "row access tkTCCServiceCamera tcom.example.d i0 tallowed tUNUSED i0 tanchor\n"
         "row access tkTCCServiceMicrophone tcom.example.a i0 i2 tUNUSED i0 -\n"
         "row access tkTCCServiceMicrophone tb*1048577 i0 i2 tUNUSED i0 -\n"
         "row access tkTCCServiceMicrophone tb*1048578 i0 i2 tUNUSED i0 -\n"
         "row access tkTCCServiceMicrophone tcom.example.e i0 i2 tUNUSED i0 -\n"
         "denied\nrescan\n"},
        {u"key-walk-what-the-schema-forbids"_s,
         "table access service:TEXT\\sNOT\\sNULL client:TEXT\\sNOT\\sNULL client_type auth_value:INTEGER "
         "auth_reason:INTEGER rowid _rowid_ oid\n"
         "unique access service client client_type\n"
         "row access tkTCCServiceCamera tcom.example.a i0 i2 i4\n"
         "row access tkTCCServiceCamera tcom.example.b i0 i2 ta*1100000\n"
         "row access tkTCCServiceCamera tcom.example.c - i2 i4\n"
         "row access tkTCCServiceCamera tcom.example.c - i2 i4\n"
         "row access tkTCCServiceCamera tcom.example.d i5 i2 i4\n"
         "row access tkTCCServiceCamera tcom.example.d t5 i2 i4\n"
         "row access tkTCCServiceCamera tcom.example.e i0 i2 i4\n"
         "declare access \"client_type\" \"client_type\"\\sINTEGER\\sNOT\\sNULL\n"
         "denied\nrescan\n"},
        // Another kind of file where the database belongs.
        {u"not-sqlite"_s, modern + "poke db 0 62706c6973743030000000000000000000\n"},
        {u"damaged-header"_s, modern + "poke db 16 0002\n"},
        {u"damaged-page"_s, modern + "poke db 1100 ffffffffffffffff\n"},
        {u"cut"_s, modern + "cut db 1536\n"},
        {u"damaged-rows"_s,
         "table access service client client_type auth_value\n" + manyRows + "poke db 1536 00\n"},
        {u"damaged-wal"_s, "wal kept\n" + modern + "poke wal 40 ffffffff\n"},
    };
}

// Each shape the readers take, in both formats.
Seeds propertyListSeeds()
{
    const QVariantMap clients{
        {u"com.example.maps"_s, QVariantMap{{u"BundleId"_s, u"com.example.maps"_s},
                                             {u"Authorized"_s, true},
                                             {u"Registered"_s, u"2024-01-01"_s}}},
        {u"/usr/local/bin/tool"_s, QVariantMap{{u"Executable"_s, u"/usr/local/bin/tool"_s}, {u"Authorization"_s, 4}}},
        {u"com.example.keyonly"_s, QVariantMap{{u"Authorized"_s, u"yes"_s}, {u"Authorization"_s, 2}}},
        {u"not a client"_s, 7},
    };
    const QVariantMap notificationPrefs{
        {u"apps"_s,
         QVariantList{
             QVariantMap{{u"bundle-id"_s, u"com.example.chat"_s},
                         {u"flags"_s, NotificationFlags::allowed | NotificationFlags::alerts | NotificationFlags::badge}},
             QVariantMap{{u"bundle-id"_s, u"_SYSTEM_CENTER_:com.apple.x"_s}, {u"flags"_s, NotificationFlags::allowed}},
             QVariantMap{{u"bundle-id"_s, u"com.example.real"_s}, {u"flags"_s, 33554448.0}},
         }},
    };
    const QVariantMap info{
        {u"CFBundleIdentifier"_s, u"com.example.fuzz"_s},
        {u"CFBundleExecutable"_s, u"Fuzz"_s},
        {u"CFBundleName"_s, u"Fuzz"_s},
        {u"CFBundleDisplayName"_s, u"Fuzz Extension"_s},
        {u"NSExtension"_s, QVariantMap{{u"NSExtensionPointIdentifier"_s, u"com.apple.share-services"_s}}},
        {u"EXAppExtensionAttributes"_s, QVariantMap{{u"EXExtensionPointIdentifier"_s, u"com.apple.fskit.fsmodule"_s}}},
        {u"NSDockTilePlugIn"_s, u"Tile.docktileplugin"_s},
        {u"TQAppStoreMode"_s, true},
    };
    const QVariantMap quickActions{
        {u"FinderActive"_s, QVariantMap{{u"APPEXTENSION-com.example.Resize"_s, false},
                                         {u"com.apple.finder.TrimQuickAction"_s, true}}},
        {u"FinderOrdering"_s, QVariantMap{{u"com.example.OnlyOrdered"_s, 1}}},
    };
    const QVariantMap everyType{
        {u"date"_s, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)},
        {u"data"_s, QByteArray("\x00\x01\x02", 3)},
        {u"real"_s, -2.5},
        {u"negative"_s, qint64(-1)},
        {u"big"_s, qint64(1) << 62},
        {u"nested"_s, QVariantList{QVariantList{QVariantMap{{u"x"_s, QVariantList{}}}}, u""_s}},
    };
    Seeds seeds;
    const QList<std::pair<QString, QVariant>> values{
        {u"clients"_s, clients}, {u"ncprefs"_s, notificationPrefs}, {u"info"_s, info},
        {u"quickactions"_s, quickActions}, {u"types"_s, everyType}, {u"array"_s, QVariantList{clients}},
    };
    for (const auto &[name, value] : values) {
        seeds.append({name + u".xml"_s, Plist::toXml(value)});
        seeds.append({name + u".bin"_s, Plist::toBinary(value)});
    }
    // Nesting at the readers' limit of 512 arrays and one past it, where the lists are refused unparsed:
    // plain, with counts written wider than eight bytes, and with closing tags that the library does not
    // take as closing (in comments, processing instructions, a DOCTYPE's subset, quoted attributes).
    for (const int depth : {512, 513}) {
        seeds.append({u"nested%1.xml"_s.arg(depth), PlistBuilders::nestedArraysXml(depth)});
        seeds.append({u"nested%1.bin"_s.arg(depth), PlistBuilders::nestedArraysBinary(depth)});
        seeds.append({u"wide-counts%1.bin"_s.arg(depth), PlistBuilders::wideCountChain(depth)});
        seeds.append({u"comments%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array>", "<!-- </array> -->")});
        seeds.append({u"instructions%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array>", "<?hide </array> ?>")});
        seeds.append({u"doctype%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array>", "<!DOCTYPE plist [ </array> ]>")});
        seeds.append({u"attributes%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array a=\"></array>\">", {})});
    }
    // Objects shared by reference, a few hundred bytes that the library would copy out into 2^40 values,
    // and a count written as a 16-byte integer on a dictionary whose UTF-16 key holds a NUL character.
    seeds.append({u"doubled-arrays.bin"_s, PlistBuilders::doubledArrays(40)});
    seeds.append({u"doubled-dictionaries.bin"_s, PlistBuilders::doubledDictionaries(40)});
    seeds.append({u"shared10.bin"_s, PlistBuilders::doubledArrays(10)});
    seeds.append({u"wide-count-nul-key.bin"_s,
                  PlistBuilders::wideCountDictionary(QByteArray("\x62\0a\0\0", 5))});
    seeds.append({u"wide-count.bin"_s, PlistBuilders::wideCountDictionary("\x51k")});
    // An identifier given twice (the last one counts), one that is not a string, and a key as a value.
    const auto identifierDict = [](const QByteArray &entries) -> QByteArray {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
    };
    seeds.append({u"identifier-twice.xml"_s,
                  identifierDict("<key>CFBundleIdentifier</key><string>com.example.first</string>"
                                 "<key>CFBundleExecutable</key><string>Fuzz</string>"
                                 "<key>CFBundleIdentifier</key><string>com.example.last</string>")});
    // An executable name that would lead out of the bundle.
    seeds.append({u"executable-escapes.xml"_s,
                  identifierDict("<key>CFBundleExecutable</key><string>../../../../etc/shadow</string>")});
    seeds.append(
        {u"identifier-integer.xml"_s, identifierDict("<key>CFBundleIdentifier</key><integer>7</integer>")});
    seeds.append(
        {u"identifier-key.xml"_s, identifierDict("<key>CFBundleIdentifier</key><key>com.example.key</key>")});
    // A UID, the reference of keyed archives, as a client's authorization; and a second list after the first
    // one's top container closed, which the library never reads.
    seeds.append({u"uid.bin"_s, PlistBuilders::binaryPlist(
                                    {"\xd1\x01\x02", QByteArray("\x5f\x10\x10") + "com.example.maps",
                                     "\xd1\x03\x04", QByteArray("\x5d") + "Authorization", "\x80\x04"})});
    seeds.append({u"second-list.xml"_s,
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist><plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.example.second</string></dict></plist>"});
    // What the library's XML reader takes besides elements.
    seeds.append({u"forms.xml"_s,
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY x \"]\"> ]><?hint \"?>\"?><!-- top -->"
                  "<plist version=\"1.0\"><dict id=\"a>b\"><key>a</key><array ><string>&lt;b&gt; &#x41;"
                  "<![CDATA[& \"c\"]]><!-- in text --></string><true /><integer>3</integer></array >"
                  "<key>e</key><dict/></dict></plist>"});
    return seeds;
}

Seeds pluginkitSeeds()
{
    return {
        {u"listing"_s,
         "+    com.example.Share(1.2)\t6E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-01 00:00:00 +0000\t"
         "/Applications/Host.app/Contents/PlugIns/Share.appex\n"
         "-    com.example.Sync(2.0)\t7E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-02 10:00:00 +0000\t"
         "/Applications/Host.app/Contents/PlugIns/Sync.appex\n"
         "     com.example.Files(1.0)\t8E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-03 10:00:00 +0000\t"
         "/Users/fuzz/Applications/Tool.app/Contents/PlugIns/Files.appex\n"
         "!    com.apple.quicklook.Preview(1)\t9E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-04 10:00:00 +0000\t"
         "/Library/QuickLook/Preview.appex\n"},
        {u"short"_s, "+    com.example.Short(1)\tUUID\t/Applications/Short.app/Contents/PlugIns/Short.appex\n"},
        {u"bundle"_s, "+    com.example.Bundle(1)\tUUID\tdate\t/Library/Bundles/Thing.bundle\r\n\n"},
    };
}

Seeds systemExtensionSeeds()
{
    return {
        {u"listing"_s,
         "2 extension(s)\n"
         "--- com.apple.system_extension.network_extension\n"
         "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
         "*\t*\tABCDE12345\tcom.example.vpn (1.0/1)\tExample VPN\t[activated enabled]\n"
         "\t\tABCDE12345\tcom.example.filter (2.0/3)\t\t[terminated waiting to uninstall on reboot]\n"
         "--- com.apple.system_extension.cmio\n"
         "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
         "*\t*\tFGHIJ67890\tcom.example.camera (3.1/7)\tVirtual Camera\t[activated enabled]\n"
         "--- com.apple.system_extension.driver_extension\n"
         "*\t\tKLMNO11111\tcom.example.driver\tDriver\t[activated disabled]\n"
         "--- com.apple.system_extension.unknown\n"
         "*\t*\tPQRST22222\tcom.example.other (1/1)\tOther\t[activated enabled]\n"},
        {u"empty"_s, "0 extension(s)\n"},
    };
}

// What the stores themselves write, read back from a scratch folder.
QByteArray written(const std::function<void(const QString &folder)> &save, const QString &fileName)
{
    QTemporaryDir dir;
    save(dir.path());
    QFile file(dir.filePath(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Seeds journalSeeds()
{
    const ScanResult scan = FuzzSupport::scanOfOneGrant();
    const QByteArray entries = written(
        [&](const QString &folder) {
            JournalStore store(folder, SystemRoot());
            Grant other = scan.grants.first();
            other.service = u"kTCCServiceAppleEvents"_s;
            other.automationTarget = AppIdentity{u"Mail"_s, u"com.apple.mail"_s, std::nullopt};
            store.upsertEntry(scan.grants.first(), u"Video calls ✓"_s, JournalStatus::ReviewLater,
                              QDateTime::fromSecsSinceEpoch(1710000000, Qt::UTC));
            store.upsertEntry(other, u"line one\nline two"_s, JournalStatus::Expected, std::nullopt);
        },
        u"Journal.json"_s);
    return {{u"entries"_s, entries}, {u"empty"_s, "[]"}};
}

Seeds lastScanSeeds()
{
    ScanResult scan = FuzzSupport::scanOfOneGrant();
    Grant gone = scan.grants.first();
    gone.client = u"com.example.gone"_s;
    gone.app.path.reset();
    scan.grants.append(gone);
    const QByteArray baseline = written(
        [&](const QString &folder) { ScanSnapshotStore(folder, SystemRoot()).saveBaseline(scan); },
        u"LastScan.json"_s);
    const auto withField = [&](const QByteArray &field) {
        return QByteArray(baseline).insert(1, field + ',');
    };
    // Beside the file itself: nesting far past what the JSON reader takes, numbers wider than 64 bits, a
    // key holding a NUL character, a key given twice, and comments (which JSON has not) among the closing
    // brackets.
    return {
        {u"baseline"_s, baseline},
        {u"nested"_s,
         withField("\"nested\": " + QByteArray("[").repeated(2000) + QByteArray("]").repeated(2000))},
        {u"wide-numbers"_s, withField("\"version\": 18446744073709551616123, \"scannedAt\": 1e400")},
        {u"nul-key"_s, withField("\"gr\\u0000ants\": []")},
        {u"repeated-key"_s, withField("\"grants\": [{}]")},
        {u"comments"_s, QByteArray(baseline).replace("]", "/* ] } */]")},
    };
}

Seeds installedAppsSeeds()
{
    using Trust = CodeSignature::Trust;
    const QList<InstalledApp> apps{
        {u"Signed"_s, u"com.example.signed"_s, u"/Applications/Signed.app"_s,
         CodeSignature{Trust::developerID, u"Example"_s, u"team:TEAM123456|identifier:com.example.signed"_s,
                       std::nullopt, std::nullopt}},
        {u"Plain"_s, std::nullopt, u"/Applications/Plain.app"_s,
         CodeSignature{Trust::unsigned_, std::nullopt, u"executable:00ff"_s, std::nullopt, std::nullopt}},
        {u"Gone"_s, u"com.example.gone"_s, u"/Applications/Gone.app"_s,
         CodeSignature{Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::couldNotOpen,
                       u"No code exists at this path."_s}},
    };
    const QByteArray cache = written(
        [&](const QString &folder) {
            InstalledAppScanStore store(folder + u"/InstalledApps.json"_s, SystemRoot());
            (void)store.save(apps);
        },
        u"InstalledApps.json"_s);
    return {{u"apps"_s, cache}};
}

Seeds trustedAppsSeeds()
{
    const Grant camera = FuzzSupport::scanOfOneGrant().grants.first();
    Grant automation = camera;
    automation.service = u"kTCCServiceAppleEvents"_s;
    automation.automationTarget = AppIdentity{u"Finder"_s, u"com.apple.finder"_s, std::nullopt};
    const QByteArray stored = AppModel::encodeTrustedApps(
        {{camera.client, {camera.journalKey(), automation.journalKey()}}, {u"/usr/local/bin/tool"_s, {}}});
    // Beside what the model stores: each shape that counts as no trust, a key given twice, escapes (a lone
    // surrogate among them) and nesting far past what the JSON reader takes.
    return {
        {u"stored"_s, stored},
        {u"empty"_s, "{}"},
        {u"not-an-object"_s, "[\"com.example.camera\"]"},
        {u"not-a-list"_s, "{\"com.example.camera\": \"key\"}"},
        {u"not-texts"_s, "{\"com.example.camera\": [\"key\", 1, null]}"},
        {u"repeated-key"_s, "{\"a\": [\"x\"], \"a\": [\"y\", \"y\"]}"},
        {u"escapes"_s, "{\"caf\\u00e9\\ud800\": [\"\\u0000\", \"\\ud83d\\ude00\", \"\\\"\"]}"},
        {u"nested"_s, "{\"a\": " + QByteArray("[").repeated(2000) + QByteArray("]").repeated(2000) + "}"},
    };
}

} // namespace

int main(int argc, char **argv)
{
    const QHash<QString, std::function<Seeds()>> targets{
        {u"code_signature"_s, codeSignatureSeeds},
        {u"code_requirement"_s, codeRequirementSeeds},
        {u"tcc_database"_s, tccDatabaseSeeds},
        {u"property_list"_s, propertyListSeeds},
        {u"pluginkit_output"_s, pluginkitSeeds},
        {u"systemextensions_output"_s, systemExtensionSeeds},
        {u"journal"_s, journalSeeds},
        {u"last_scan"_s, lastScanSeeds},
        {u"installed_apps"_s, installedAppsSeeds},
        {u"trusted_apps"_s, trustedAppsSeeds},
    };
    const QString target = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!targets.contains(target)) {
        QStringList names = targets.keys();
        names.sort();
        QTextStream(stderr) << "usage: make_fuzz_seeds TARGET FOLDER   (TARGET: " << names.join(u", "_s) << ")\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    for (const auto &[name, content] : targets.value(target)()) {
        QFile file(folder + u'/' + name);
        if (content.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 1;
    }
    return 0;
}
