/*
 * Tests a Mach-O code-signing checker against executables and app bundles built and signed in a
 * fixture tree by a test signer and a test certificate authority. Most tests follow one path:
 * build an executable, sometimes damage it, ask the checker for a static code, then check its
 * validity with or without a compiled or stored requirement, or read its signing information. One
 * checker, anchored on the test authority's root fingerprint, is created in initTestCase and
 * shared by every test, including the concurrent one. Rows that build bundles name them after the
 * data tag, so each row writes its own files.
 */
#include "FixtureRoot.h"
#include "MachOSigner.h"
#include "StoredRequirement.h"
#include "TestSigningAuthority.h"

#include "platform/ByteSource.h"
#include "platform/CodeSigningStatus.h"
#include "platform/EmbeddedSignature.h"
#include "platform/MachOCodeSigning.h"
#include "platform/MachOFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <QtConcurrent>
#include <QtEndian>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// None leaves the code unsigned and AdHoc signs it without a certificate; each other value picks a
// certificate chain from the test authority through identity().
enum class Signer { None, AdHoc, DeveloperId, AppStore, TestFlight, Apple, Other };
// As makeApp builds them: Thin64 is an arm64 executable, Thin32 an i386 one, and Universal holds
// an x86_64 slice followed by an arm64 slice.
enum class Layout { Thin64, Thin32, Universal };

// Changes made to a signed app, to see that they are caught.
enum class Damage {
    None,
    CodeByte,             // a byte of the code, after signing
    SecondSliceCodeByte,  // a byte of the second slice of a universal file
    InfoPlist,            // the bundle's Info.plist, after signing
    PrimaryDirectoryByte, // the identifier inside the CMS-signed CodeDirectory
    SecondSliceUnsigned,  // a universal file with one slice left unsigned
};

// The app makeApp builds for a row. The defaults give an undamaged thin 64-bit Developer ID app
// with SHA-1 and SHA-256 CodeDirectories and team TEAM123456, and rows change only the fields they
// test.
struct AppSpec
{
    Signer signer = Signer::DeveloperId;
    Layout layout = Layout::Thin64;
    QList<CodeHashType> hashTypes{CodeHashType::Sha1, CodeHashType::Sha256};
    // Passed straight to the signer; the "alternate not vouched for" row sets it to false and
    // expects signatureFailed.
    bool vouchForAlternates = true;
    // signingInformationWithoutCertificates resets this so that the signature carries no team
    // identifier at all.
    std::optional<QString> team = u"TEAM123456"_s;
    // Applied by makeApp after signing, so the signature describes the undamaged app.
    Damage damage = Damage::None;
};

// Reads four bytes at offset as a little-endian value, which is how thin Mach-O headers and load
// commands are stored here; offset + 4 must lie within data.
quint32 little32(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// Writes value as four little-endian bytes at offset, for patching Mach-O header and load-command
// fields in place.
void setLittle32(QByteArray &data, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
}

// Writes value as four big-endian bytes at offset, for patching the signature's SuperBlob and
// CodeDirectory, which store their fields big-endian.
void setBig32(QByteArray &data, qsizetype offset, quint32 value)
{
    qToBigEndian(value, data.data() + offset);
}

// The current data tag without the characters a bundle name should not have.
QString tagName()
{
    // Data tags such as "ad hoc, 32-bit" become "adhoc32bit", so each row gets its own bundle and
    // executable name.
    QString name = QString::fromLatin1(QTest::currentDataTag());
    name.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    return name;
}

// Where the code-signature load command of a thin 64-bit file sits.
qsizetype signatureCommand(const QByteArray &file)
{
    // Load commands start right after the 32-byte header of a 64-bit Mach-O file.
    qsizetype at = 32;
    // The command count sits at offset 16, and each step moves on by the command's own size, read
    // four bytes into that command.
    for (quint32 index = 0; index < little32(file, 16); ++index, at += little32(file, at + 4)) {
        // 0x1d is the command type this looks for; callers then read the signature's file offset 8
        // bytes and its size 12 bytes into the command.
        if (little32(file, at) == 0x1d)
            return at;
    }
    // No command of that type: callers get -1.
    return -1;
}
} // namespace

// Registering these types lets them serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Signer)
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(CertificateMarker)

class tst_MachOCodeSigning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void createStaticCode_data();
    void createStaticCode();
    void validity_data();
    void validity();
    void createRequirement_data();
    void createRequirement();
    void requirements_data();
    void requirements();
    void storedRequirements_data();
    void storedRequirements();
    void unreadableStoredRequirements_data();
    void unreadableStoredRequirements();
    void cdHashOfUnboundDirectory();
    void cdHashOfUniversalFile_data();
    void cdHashOfUniversalFile();
    void storedRequirementOnForgedChain_data();
    void storedRequirementOnForgedChain();
    void criticalExtensions_data();
    void criticalExtensions();
    void appleRootsAreTheDefaultAnchors();
    void anchorsOption_data();
    void anchorsOption();
    void signingInformationOfDeveloperId();
    void signingInformationWithoutCertificates_data();
    void signingInformationWithoutCertificates();
    void commonNameMayBeMissing();
    void damagedFiles_data();
    void damagedFiles();
    void hugeSignatureIsRefusedUnread();
    void executableLargerThanAnyRealOneIsRefusedUnread();
    void specialFileIsNotOpened();
    void concurrentChecks();

private:
    // Returns a default identity for None and AdHoc, which makeApp and the signer treat as signing
    // without a certificate.
    [[nodiscard]] SigningIdentity identity(Signer signer) const;
    QString makeApp(const QString &name, const AppSpec &spec);
    // A null requirement checks the signature alone, while any other string, even an empty one, is
    // compiled first.
    [[nodiscard]] CodeSigning::Status validity(const QString &path, const QString &requirement = {}) const;
    QString writeExecutable(const QString &name, const QByteArray &content);

    // Owns the fixture tree; paths such as /Applications/X.app are mapped under its root, and
    // local() gives the real path.
    FixtureRoot m_fixture;
    // Created in initTestCase before anything else, because identity() and the checker's anchor
    // fingerprint both depend on it.
    std::unique_ptr<TestSigningAuthority> m_authority;
    // The checker under test, shared by all tests; concurrentChecks calls it from several threads
    // at once.
    std::unique_ptr<MachOCodeSigning> m_signing;
    // damagedFiles, hugeSignatureIsRefusedUnread and executableLargerThanAnyRealOneIsRefusedUnread
    // each patch their own copy, so this stays unchanged.
    QByteArray m_signedThin; // a Developer ID signed thin 64-bit executable, for damage tests
};

void tst_MachOCodeSigning::initTestCase()
{
    // Must come first: the checker below is anchored on this authority's root, and identity() asks
    // it for certificates.
    m_authority = std::make_unique<TestSigningAuthority>();
    // Trusting only the test root as an anchor lets chains issued by the test authority meet
    // "anchor apple generic" in these tests.
    m_signing =
        std::make_unique<MachOCodeSigning>(m_fixture.root(), QStringList{m_authority->rootFingerprint()});
    MachOSigner::Options options;
    options.identifier = u"com.example.tool"_s;
    options.identity = identity(Signer::DeveloperId);
    // Signed once and reused, so the damage tests patch offsets within one known layout.
    m_signedThin = MachOSigner::sign(MachOSigner::executable(MachOSigner::Architecture::Arm64), options);
}

SigningIdentity tst_MachOCodeSigning::identity(Signer signer) const
{
    // Every Signer value is handled. For None and AdHoc the switch breaks and a default identity
    // is returned.
    switch (signer) {
    case Signer::DeveloperId:
        // The same name and team as AppSpec's default, so the default app's certificate and its
        // team field agree.
        return m_authority->developerId(u"Example Developer"_s, u"TEAM123456"_s);
    case Signer::AppStore:
        return m_authority->appStore();
    case Signer::TestFlight:
        return m_authority->testFlight();
    case Signer::Apple:
        return m_authority->apple();
    case Signer::Other:
        return m_authority->otherSigner(u"Other Developer (OTHER12345)"_s);
    case Signer::None:
    case Signer::AdHoc:
        break;
    }
    return {};
}

// Builds the bundle for spec under /Applications/<name>.app, signs it unless the signer is None,
// then applies spec.damage to the signed result and returns the fixture path, not the local one.
QString tst_MachOCodeSigning::makeApp(const QString &name, const AppSpec &spec)
{
    using MachOSigner::Architecture;
    // A fixture path; the checker takes it as is, and m_fixture.local() turns it into a real one
    // for the file operations below.
    const QString path = u"/Applications/%1.app"_s.arg(name);
    QByteArray executable;
    switch (spec.layout) {
    case Layout::Thin64:
        executable = MachOSigner::executable(Architecture::Arm64);
        break;
    case Layout::Thin32:
        executable = MachOSigner::executable(Architecture::I386);
        break;
    case Layout::Universal:
        executable = MachOSigner::universal(
            {MachOSigner::executable(Architecture::X86_64), MachOSigner::executable(Architecture::Arm64)});
        break;
    }
    // The bundle identifier, com.example.<name>, must match options.identifier below;
    // PrimaryDirectoryByte and the stored requirement tests also build it the same way.
    m_fixture.makeApp(path, u"com.example."_s + name, {}, executable);
    const QString local = m_fixture.local(path);
    // The fixture names the executable after the bundle, which is how this path is found again
    // after signing.
    const QString executablePath = local + u"/Contents/MacOS/"_s + name;
    if (spec.signer != Signer::None) {
        MachOSigner::Options options;
        options.identifier = u"com.example."_s + name;
        options.teamIdentifier = spec.team;
        options.hashTypes = spec.hashTypes;
        options.vouchForAlternates = spec.vouchForAlternates;
        // Ad hoc leaves options.identity unset, so the signer signs without a certificate.
        if (spec.signer != Signer::AdHoc)
            options.identity = identity(spec.signer);
        // Signs the bundle in place on disk; damage must come after this so that it is not covered
        // by the new signature.
        MachOSigner::signBundle(local, options);
    }

    QFile file(executablePath);
    // qFatal ends the whole run, since a row cannot go on without its executable.
    if (!file.open(QIODevice::ReadWrite))
        qFatal("cannot open the executable");
    QByteArray content = file.readAll();
    // Each case changes content in memory, except InfoPlist, which rewrites the plist and leaves
    // content as read.
    switch (spec.damage) {
    case Damage::None:
        break;
    case Damage::CodeByte:
        // Flips the lowest bit of the byte at 0x500, inside the signed code pages, so a page hash
        // no longer matches.
        content[0x500] = char(content.at(0x500) ^ 0x01);
        break;
    case Damage::SecondSliceCodeByte: {
        // The fat header takes 8 bytes and each slice entry 20, and a slice's file offset is 8
        // bytes into its entry, so this reads the big-endian offset of the second slice.
        const quint32 secondOffset = qFromBigEndian<quint32>(content.constData() + 8 + 20 + 8);
        // Flips the top bit of a code byte 0x600 into the second slice, leaving the first slice
        // intact.
        content[secondOffset + 0x600] = char(content.at(secondOffset + 0x600) ^ 0x80);
        break;
    }
    case Damage::InfoPlist:
        // Replacing the plist after signing changes the bundle's identifier, so its hash no longer
        // matches the one the signature holds.
        m_fixture.writePlist(
            path + u"/Contents/Info.plist"_s,
            QVariantMap{{u"CFBundleExecutable"_s, name}, {u"CFBundleIdentifier"_s, u"changed"_s}});
        break;
    case Damage::PrimaryDirectoryByte: {
        // The identifier text of the primary CodeDirectory: the first occurrence of it in the file.
        const QByteArray identifier = (u"com.example."_s + name).toUtf8() + '\0';
        // Changing one character in place keeps the file's length and every offset, so only the
        // CMS-covered CodeDirectory content differs.
        const qsizetype at = content.indexOf(identifier);
        // Changes the leading 'c' of com.example to 'C'.
        content[at] = 'C';
        break;
    }
    // Discards the signed file and builds a new universal file from a signed x86_64 slice and an
    // unsigned arm64 slice, so spec.layout and spec.hashTypes play no part here.
    case Damage::SecondSliceUnsigned: {
        MachOSigner::Options options;
        options.identifier = u"com.example."_s + name;
        options.identity = identity(spec.signer);
        content =
            MachOSigner::universal({MachOSigner::sign(MachOSigner::executable(Architecture::X86_64), options),
                                    MachOSigner::executable(Architecture::Arm64)});
        break;
    }
    }
    // Truncating before writing keeps no trailing bytes when the new content is shorter, as the
    // rebuilt universal file may be.
    file.seek(0);
    file.resize(0);
    file.write(content);
    return path;
}

// The static code and the requirement must both be created without error; a failure there is a
// broken setup, and qFatal stops the run rather than reporting a wrong status.
CodeSigning::Status tst_MachOCodeSigning::validity(const QString &path, const QString &requirement) const
{
    const CodeSigning::StaticCodeResult code = m_signing->createStaticCode(path);
    if (code.status != 0 || !code.code)
        qFatal("no static code");
    // Compares with null rather than empty, so only the default argument skips the requirement.
    if (requirement.isNull())
        return m_signing->checkValidity(*code.code, nullptr);
    const CodeSigning::RequirementResult compiled = m_signing->createRequirement(requirement);
    if (compiled.status != 0 || !compiled.requirement)
        qFatal("requirement did not compile");
    return m_signing->checkValidity(*code.code, compiled.requirement.get());
}

// Puts a single file, not a bundle, at /usr/local/bin/<name> and returns its fixture path; rows
// that reuse a name overwrite the earlier file.
QString tst_MachOCodeSigning::writeExecutable(const QString &name, const QByteArray &content)
{
    const QString path = u"/usr/local/bin/"_s + name;
    m_fixture.writeFile(path, content);
    return path;
}

// Each row names a fixture path and the status createStaticCode must return, with 0 meaning a
// static code is made.
void tst_MachOCodeSigning::createStaticCode_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<CodeSigning::Status>("status");

    // A bundle folder with no Info.plist inside it.
    m_fixture.makeFolder(u"/Applications/Empty.app"_s);
    // A QVariant() value takes the CFBundleExecutable key out of the generated Info.plist.
    m_fixture.makeApp(u"/Applications/NoExecutableKey.app"_s, u"com.example.none"_s,
                      {{u"CFBundleExecutable"_s, QVariant()}});
    m_fixture.makeApp(u"/Applications/MissingExecutable.app"_s, u"com.example.missing"_s);
    QFile::remove(m_fixture.local(u"/Applications/MissingExecutable.app/Contents/MacOS/MissingExecutable"_s));
    m_fixture.makeApp(u"/Applications/Script.app"_s, u"com.example.script"_s);
    // The plain script is both the "single file" row and the target that Escape.app and Linked.app
    // point to outside their bundles.
    writeExecutable(u"plain"_s, "#!/bin/sh\n");
    // Escape.app gets only a plist whose executable name climbs out of the bundle with "..", so an
    // existing file outside must still count as no main executable.
    m_fixture.writePlist(u"/Applications/Escape.app/Contents/Info.plist"_s,
                         QVariantMap{{u"CFBundleExecutable"_s, u"../../../../usr/local/bin/plain"_s}});
    m_fixture.makeApp(u"/Applications/Linked.app"_s, u"com.example.linked"_s);
    QFile::remove(m_fixture.local(u"/Applications/Linked.app/Contents/MacOS/Linked"_s));
    // The executable is swapped for a symbolic link to a file outside the bundle; following it
    // must not count as finding the main executable.
    m_fixture.makeLink(u"/Applications/Linked.app/Contents/MacOS/Linked"_s, u"/usr/local/bin/plain"_s);

    // No file exists at this path at all.
    QTest::addRow("nothing there") << u"/Applications/Nothing.app"_s << CodeSigningStatus::staticCodeNotFound;
    QTest::addRow("folder without Info.plist")
        << u"/Applications/Empty.app"_s << CodeSigningStatus::badBundleFormat;
    QTest::addRow("no executable named")
        << u"/Applications/NoExecutableKey.app"_s << CodeSigningStatus::noMainExecutable;
    QTest::addRow("executable missing")
        << u"/Applications/MissingExecutable.app"_s << CodeSigningStatus::noMainExecutable;
    QTest::addRow("executable named outside the bundle")
        << u"/Applications/Escape.app"_s << CodeSigningStatus::noMainExecutable;
    QTest::addRow("executable linked outside the bundle")
        << u"/Applications/Linked.app"_s << CodeSigningStatus::noMainExecutable;
    // A bundle whose executable is present but unsigned still gives a static code; signing is only
    // judged later, by checkValidity.
    QTest::addRow("bundle") << u"/Applications/Script.app"_s << CodeSigning::Status(0);
    QTest::addRow("single file") << u"/usr/local/bin/plain"_s << CodeSigning::Status(0);
}

void tst_MachOCodeSigning::createStaticCode()
{
    QFETCH(QString, path);
    QFETCH(CodeSigning::Status, status);
    const CodeSigning::StaticCodeResult result = m_signing->createStaticCode(path);
    QCOMPARE(result.status, status);
    // A static code is returned exactly when the status is 0.
    QCOMPARE(bool(result.code), status == 0);
    if (status != 0)
        QVERIFY(!m_signing->errorMessage(status).value_or(QString()).isEmpty());
}

void tst_MachOCodeSigning::validity_data()
{
    QTest::addColumn<AppSpec>("spec");
    QTest::addColumn<CodeSigning::Status>("status");
    // Builds a default AppSpec with only the signer, layout and damage changed.
    const auto spec = [](Signer signer, Layout layout = Layout::Thin64, Damage damage = Damage::None) {
        AppSpec result;
        result.signer = signer;
        result.layout = layout;
        result.damage = damage;
        return result;
    };
    AppSpec sha256Only = spec(Signer::DeveloperId);
    sha256Only.hashTypes = {CodeHashType::Sha256};
    AppSpec sha1Only = spec(Signer::DeveloperId);
    sha1Only.hashTypes = {CodeHashType::Sha1};
    AppSpec unvouched = spec(Signer::DeveloperId);
    unvouched.vouchForAlternates = false;
    // The hash types are listed in the reverse of the default order, with a code byte changed;
    // this must fail too.
    AppSpec unvouchedModified = spec(Signer::DeveloperId, Layout::Thin64, Damage::CodeByte);
    unvouchedModified.hashTypes = {CodeHashType::Sha256, CodeHashType::Sha1};

    // Rows with Signer::None expect the unsigned status rather than a signature failure.
    QTest::addRow("unsigned") << spec(Signer::None) << CodeSigning::errSecCSUnsigned;
    QTest::addRow("unsigned universal")
        << spec(Signer::None, Layout::Universal) << CodeSigning::errSecCSUnsigned;
    QTest::addRow("ad hoc") << spec(Signer::AdHoc) << CodeSigning::Status(0);
    QTest::addRow("ad hoc, 32-bit") << spec(Signer::AdHoc, Layout::Thin32) << CodeSigning::Status(0);
    QTest::addRow("Developer ID") << spec(Signer::DeveloperId) << CodeSigning::Status(0);
    QTest::addRow("Developer ID, 32-bit")
        << spec(Signer::DeveloperId, Layout::Thin32) << CodeSigning::Status(0);
    QTest::addRow("Developer ID, universal")
        << spec(Signer::DeveloperId, Layout::Universal) << CodeSigning::Status(0);
    QTest::addRow("other signer") << spec(Signer::Other) << CodeSigning::Status(0);
    QTest::addRow("SHA-256 only") << sha256Only << CodeSigning::Status(0);
    QTest::addRow("SHA-1 only") << sha1Only << CodeSigning::Status(0);
    QTest::addRow("changed code byte")
        << spec(Signer::DeveloperId, Layout::Thin64, Damage::CodeByte) << CodeSigningStatus::signatureFailed;
    QTest::addRow("changed code byte, ad hoc")
        << spec(Signer::AdHoc, Layout::Thin64, Damage::CodeByte) << CodeSigningStatus::signatureFailed;
    QTest::addRow("changed code byte, SHA-1 alternate")
        << unvouchedModified << CodeSigningStatus::signatureFailed;
    QTest::addRow("changed byte in second slice")
        << spec(Signer::DeveloperId, Layout::Universal, Damage::SecondSliceCodeByte)
        << CodeSigningStatus::signatureFailed;
    // Signing only one slice of a universal file counts as unsigned, not as a bad signature.
    QTest::addRow("one slice unsigned")
        << spec(Signer::DeveloperId, Layout::Universal, Damage::SecondSliceUnsigned)
        << CodeSigning::errSecCSUnsigned;
    // The code is intact and only the plist changed, so this row expects the Info.plist status
    // rather than signatureFailed.
    QTest::addRow("changed Info.plist")
        << spec(Signer::DeveloperId, Layout::Thin64, Damage::InfoPlist) << CodeSigningStatus::infoPlistFailed;
    QTest::addRow("changed signed CodeDirectory")
        << spec(Signer::DeveloperId, Layout::Thin64, Damage::PrimaryDirectoryByte)
        << CodeSigningStatus::signatureFailed;
    // Default hash types but vouchForAlternates false: the alternate CodeDirectory is not backed
    // by the signed one, and this must fail.
    QTest::addRow("alternate not vouched for") << unvouched << CodeSigningStatus::signatureFailed;
}

void tst_MachOCodeSigning::validity()
{
    QFETCH(AppSpec, spec);
    QFETCH(CodeSigning::Status, status);
    // Each row gets its own bundle, e.g. ValidityDeveloperID32bit for "Developer ID, 32-bit".
    const QString path = makeApp(u"Validity"_s + tagName(), spec);
    QCOMPARE(validity(path), status);
}

// Defines which requirement text compiles: the anchor apple forms and "certificate leaf" or
// "certificate 1" field-exists clauses, joined by "and", with any whitespace between words.
void tst_MachOCodeSigning::createRequirement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compiles");
    QTest::addRow("anchor apple") << u"anchor apple"_s << true;
    QTest::addRow("anchor apple generic") << u"anchor apple generic"_s << true;
    QTest::addRow("Developer ID")
        << u"anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate leaf[field.1.2.840.113635.100.6.1.13] exists"_s
        << true;
    QTest::addRow("Mac App Store")
        << u"anchor apple generic and certificate leaf[field.1.2.840.113635.100.6.1.9] exists"_s << true;
    QTest::addRow("extra spaces") << u"  anchor   apple\tgeneric "_s << true;
    // A null string, which must be refused like any other text that does not compile.
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("anchor alone") << u"anchor"_s << false;
    // "or", "!", identifier clauses, root certificates, subject fields, short OIDs and "anchor
    // trusted" are all refused.
    QTest::addRow("or") << u"anchor apple or anchor apple generic"_s << false;
    QTest::addRow("dangling and") << u"anchor apple and"_s << false;
    QTest::addRow("identifier") << u"identifier \"com.example\""_s << false;
    QTest::addRow("root certificate") << u"certificate root[field.1.2.3] exists"_s << false;
    QTest::addRow("subject field") << u"certificate leaf[subject.CN] exists"_s << false;
    QTest::addRow("bad OID") << u"certificate leaf[field.7.1] exists"_s << false;
    QTest::addRow("anchor trusted") << u"anchor trusted"_s << false;
    QTest::addRow("negation") << u"! anchor apple"_s << false;
}

void tst_MachOCodeSigning::createRequirement()
{
    QFETCH(QString, text);
    QFETCH(bool, compiles);
    const CodeSigning::RequirementResult result = m_signing->createRequirement(text);
    // Compiling succeeds exactly when the status is 0, and only then is a requirement returned.
    QCOMPARE(result.status == 0, compiles);
    QCOMPARE(bool(result.requirement), compiles);
    if (!compiles)
        QVERIFY(m_signing->errorMessage(result.status).has_value());
}

void tst_MachOCodeSigning::requirements_data()
{
    QTest::addColumn<Signer>("signer");
    QTest::addColumn<Layout>("layout");
    // Whether "anchor apple", "anchor apple generic", Developer ID and Mac App Store hold.
    QTest::addColumn<QList<bool>>("holds");
    // The test authority's Apple identity meets both anchor forms but neither certificate-marker
    // requirement.
    QTest::addRow("Apple") << Signer::Apple << Layout::Thin64 << QList<bool>{true, true, false, false};
    QTest::addRow("Developer ID") << Signer::DeveloperId << Layout::Thin64
                                  << QList<bool>{false, true, true, false};
    QTest::addRow("Developer ID, universal")
        << Signer::DeveloperId << Layout::Universal << QList<bool>{false, true, true, false};
    QTest::addRow("Mac App Store") << Signer::AppStore << Layout::Thin64
                                   << QList<bool>{false, true, false, true};
    QTest::addRow("TestFlight") << Signer::TestFlight << Layout::Thin64
                                << QList<bool>{false, true, false, false};
    // An otherSigner chain meets none of the four, not even "anchor apple generic", though its
    // signature passes in validity().
    QTest::addRow("other signer") << Signer::Other << Layout::Thin64
                                  << QList<bool>{false, false, false, false};
    QTest::addRow("ad hoc") << Signer::AdHoc << Layout::Thin64 << QList<bool>{false, false, false, false};
}

void tst_MachOCodeSigning::requirements()
{
    QFETCH(Signer, signer);
    QFETCH(Layout, layout);
    QFETCH(QList<bool>, holds);
    AppSpec spec;
    spec.signer = signer;
    spec.layout = layout;
    const QString path = makeApp(u"Requirement"_s + tagName(), spec);
    const QStringList texts{
        u"anchor apple"_s,
        u"anchor apple generic"_s,
        u"anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate leaf[field.1.2.840.113635.100.6.1.13] exists"_s,
        u"anchor apple generic and certificate leaf[field.1.2.840.113635.100.6.1.9] exists"_s,
    };
    // The signature must hold without a requirement first, so any later requirementFailed is due
    // to the requirement alone.
    QCOMPARE(validity(path), 0);
    for (qsizetype index = 0; index < texts.size(); ++index) {
        // A requirement that does not hold must give requirementFailed, not any other error.
        const CodeSigning::Status expected = holds.at(index) ? 0 : CodeSigningStatus::requirementFailed;
        QCOMPARE(validity(path, texts.at(index)), expected);
    }
}

void tst_MachOCodeSigning::storedRequirements_data()
{
    // Each form is matched by the if-else chain in storedRequirements() that builds its
    // expression.
    QTest::addColumn<QString>("form"); // how the test builds the blob for the app it signs
    QTest::addColumn<bool>("satisfied");
    QTest::addRow("designated requirement") << u"designated"_s << true;
    QTest::addRow("designated, another identifier") << u"other identifier"_s << false;
    QTest::addRow("designated, another team") << u"other team"_s << false;
    QTest::addRow("Apple's own anchor") << u"anchor apple"_s << false;
    QTest::addRow("cdhash of the code") << u"cdhash"_s << true;
    QTest::addRow("another cdhash") << u"other cdhash"_s << false;
    QTest::addRow("root certificate's hash") << u"root hash"_s << true;
    QTest::addRow("leaf certificate's hash as root") << u"leaf hash as root"_s << false;
    QTest::addRow("either") << u"either"_s << true;
    QTest::addRow("not the identifier") << u"not"_s << false;
    // Opcode 11 with match word 0, which the test expects to be met when the issuer.CN field is
    // present at all.
    QTest::addRow("issuer field exists") << u"issuer"_s << true;
}

// A requirement as a TCC record stores it, tested against a Developer ID signed app.
void tst_MachOCodeSigning::storedRequirements()
{
    using namespace StoredRequirement;
    QFETCH(QString, form);
    QFETCH(bool, satisfied);
    // The default AppSpec: a Developer ID thin 64-bit app with team TEAM123456.
    const QString path = makeApp(u"Stored"_s + tagName(), AppSpec{});
    const QString identifier = u"com.example.Stored"_s + tagName();
    const SigningIdentity signer = identity(Signer::DeveloperId);
    const auto sha1 = [](const QByteArray &der) {
        return QCryptographicHash::hash(der, QCryptographicHash::Sha1);
    };
    // The cdhash of the primary CodeDirectory, read from the file as the reader reads it.
    const FileByteSource source(m_fixture.local(path + u"/Contents/MacOS/Stored"_s + tagName()));
    const SigningResult<QList<MachOSlice>> slices = MachOFile::readSlices(source);
    QVERIFY(slices);
    // Reads the embedded signature of the only slice, whose primary CodeDirectory gives the cdhash
    // for the "cdhash" form.
    const SigningResult<EmbeddedSignature> signature = SignatureBlob::read(source, slices->first());
    QVERIFY(signature);
    const QByteArray cdHash = signature->primary().cdHash();

    QByteArray expression;
    if (form == u"designated"_s)
        expression = designated(identifier, u"TEAM123456"_s);
    else if (form == u"other identifier"_s)
        expression = designated(u"com.example.other"_s, u"TEAM123456"_s);
    else if (form == u"other team"_s)
        expression = designated(identifier, u"OTHER12345"_s);
    else if (form == u"anchor apple"_s)
        expression = both(StoredRequirement::identifier(identifier), appleAnchor);
    else if (form == u"cdhash"_s)
        expression = word(8) + data(cdHash);
    else if (form == u"other cdhash"_s)
        expression = word(8) + data(QByteArray(20, '\x5a'));
    else if (form == u"root hash"_s)
        expression = word(4) + word(quint32(-1)) + data(sha1(signer.issuers.last()));
    else if (form == u"leaf hash as root"_s)
        expression = word(4) + word(quint32(-1)) + data(sha1(signer.leaf.der));
    else if (form == u"either"_s)
        expression = word(7) + appleAnchor + StoredRequirement::identifier(identifier);
    else if (form == u"not"_s)
        expression = word(9) + StoredRequirement::identifier(identifier);
    else if (form == u"issuer"_s)
        expression = word(11) + word(0) + data("issuer.CN") + word(0);

    // blob() wraps the expression in the stored-requirement envelope; every form here must parse,
    // and only checking decides the outcome.
    const CodeSigning::RequirementResult stored = m_signing->createRequirementWithData(blob(expression));
    QCOMPARE(stored.status, 0);
    QVERIFY(stored.requirement);
    const CodeSigning::StaticCodeResult code = m_signing->createStaticCode(path);
    QVERIFY(code.code);
    QCOMPARE(m_signing->checkValidity(*code.code, stored.requirement.get()),
             satisfied ? 0 : CodeSigningStatus::requirementFailed);
}

void tst_MachOCodeSigning::unreadableStoredRequirements_data()
{
    using namespace StoredRequirement;
    // Each row is a blob that createRequirementWithData must refuse with requirementInvalid.
    QTest::addColumn<QByteArray>("blob");
    const QByteArray valid = blob(appleGenericAnchor);
    QByteArray wrongMagic = valid;
    // Changes the last byte of the first big-endian word of the blob.
    wrongMagic[3] = '\x01';
    QTest::addRow("wrong magic") << wrongMagic;
    // An extra word makes the blob longer than the length it states.
    QTest::addRow("length not the blob's") << valid + word(0);
    QTest::addRow("another form") << word(0xfade0c00) + word(16) + word(2) + appleGenericAnchor;
    QTest::addRow("empty") << QByteArray();
    // The data item claims 40 bytes, but only four follow.
    QTest::addRow("truncated data") << blob(word(2) + word(40) + QByteArray("com."));
    // Opcode 6 is given only one operand, the generic Apple anchor.
    QTest::addRow("operand missing") << blob(word(6) + appleGenericAnchor);
    QTest::addRow("notarized, unknown here") << blob(word(21));
    QTest::addRow("entitlement field") << blob(word(16) + data("com.apple.security.app-sandbox") + word(0));
    QTest::addRow("subject field, unknown key") << blob(subjectField(0, u"subject.XYZ"_s, u"x"_s));
    QTest::addRow("prefix match") << blob(word(11) + word(0) + data("subject.OU") + word(3) + data("TEAM"));
    // Asks about the certificate at index 1000 in the chain.
    QTest::addRow("certificate far up") << blob(certificateExtension(1000, developerIdLeaf));
    // The opcode word has its high bit set as well as the operation itself.
    QTest::addRow("operator flags") << blob(word(0x80000015));
    // 200 nested "not" opcodes, the same opcode 9 as the "not" form, around one anchor; parsing
    // must stop this rather than recurse that deep.
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += word(9);
    QTest::addRow("nested too deep") << blob(deep + appleGenericAnchor);
}

void tst_MachOCodeSigning::unreadableStoredRequirements()
{
    QFETCH(QByteArray, blob);
    const CodeSigning::RequirementResult stored = m_signing->createRequirementWithData(blob);
    QCOMPARE(stored.status, CodeSigningStatus::requirementInvalid);
    QVERIFY(!stored.requirement);
}

// An ad hoc signature binds nothing but the CodeDirectory in use to the code: another one, here the primary
// CodeDirectory of another program copied in, must not satisfy a requirement on that program's cdhash.
void tst_MachOCodeSigning::cdHashOfUnboundDirectory()
{
    using namespace StoredRequirement;
    // No identity is set, so both programs are signed ad hoc.
    MachOSigner::Options options;
    options.identifier = u"com.example.victim"_s;
    // Three pages of one filler byte each, so the two programs differ only in their code.
    const auto signedCode = [&](char filler) {
        return MachOSigner::sign(
            MachOSigner::executable(MachOSigner::Architecture::Arm64, QByteArray(3 * 4096, filler)), options);
    };
    // Returns the primary CodeDirectory of the first slice, or an empty one if reading fails,
    // which the QVERIFY below catches.
    const auto primary = [](const QByteArray &file) {
        const MemoryByteSource source(file);
        const SigningResult<QList<MachOSlice>> slices = MachOFile::readSlices(source);
        const SigningResult<EmbeddedSignature> signature =
            slices ? SignatureBlob::read(source, slices->first()) : SigningResult<EmbeddedSignature>{};
        return signature ? signature->primary() : CodeDirectory{};
    };
    const QByteArray victim = signedCode('\x11');
    QByteArray planted = signedCode('\x22');
    const CodeDirectory victimPrimary = primary(victim);
    const QByteArray plantedPrimary = primary(planted).blob;
    QVERIFY(!victimPrimary.blob.isEmpty());
    // Equal sizes let replace() swap one CodeDirectory for the other without moving any later
    // bytes or offsets.
    QCOMPARE(victimPrimary.blob.size(), plantedPrimary.size());
    QVERIFY(victimPrimary.blob != plantedPrimary);
    // Puts the victim's primary CodeDirectory in place of the planted file's own; the rest of the
    // planted file is kept.
    planted.replace(planted.indexOf(plantedPrimary), plantedPrimary.size(), victimPrimary.blob);
    const QString path = writeExecutable(u"planted"_s, planted);

    // The SHA-256 CodeDirectory in use still matches the planted code.
    QCOMPARE(validity(path), 0);
    const CodeSigning::RequirementResult stored =
        m_signing->createRequirementWithData(blob(word(8) + data(victimPrimary.cdHash())));
    QVERIFY(stored.requirement);
    const CodeSigning::StaticCodeResult code = m_signing->createStaticCode(path);
    QVERIFY(code.code);
    QCOMPARE(m_signing->checkValidity(*code.code, stored.requirement.get()), CodeSigningStatus::requirementFailed);
}

void tst_MachOCodeSigning::cdHashOfUniversalFile_data()
{
    // Index into the slices of the universal file: 0 is x86_64 and 1 is arm64, in the order
    // universal() was given them.
    QTest::addColumn<int>("named"); // the slice whose cdhash the stored requirement names; -1 another file's
    QTest::addColumn<int>("altered"); // the slice whose code changes after signing; -1 for none
    QTest::addColumn<CodeSigning::Status>("status");
    QTest::addRow("x86_64 slice") << 0 << -1 << CodeSigning::Status(0);
    QTest::addRow("arm64 slice") << 1 << -1 << CodeSigning::Status(0);
    QTest::addRow("another file's cdhash") << -1 << -1 << CodeSigningStatus::requirementFailed;
    QTest::addRow("x86_64 slice, its code altered") << 0 << 0 << CodeSigningStatus::signatureFailed;
    QTest::addRow("arm64 slice, its code altered") << 1 << 1 << CodeSigningStatus::signatureFailed;
    // Even with the named slice intact, a change to the other slice must fail the whole file.
    QTest::addRow("arm64 slice, the other slice altered") << 1 << 0 << CodeSigningStatus::signatureFailed;
}

// The system records the cdhash of the slice it ran: an ad-hoc universal app meets the cdhash of any of its
// slices, as long as every slice is the code that was signed.
void tst_MachOCodeSigning::cdHashOfUniversalFile()
{
    using namespace StoredRequirement;
    using MachOSigner::Architecture;
    QFETCH(int, named);
    QFETCH(int, altered);
    QFETCH(CodeSigning::Status, status);
    MachOSigner::Options options;
    options.identifier = u"com.example.universal"_s;
    // Ad hoc, since options has no identity; both slices are signed at once.
    QByteArray file =
        MachOSigner::sign(MachOSigner::universal({MachOSigner::executable(Architecture::X86_64),
                                                  MachOSigner::executable(Architecture::Arm64)}),
                          options);
    // Twenty bytes of 0x5a stand for another file's cdhash when named is -1.
    QByteArray cdHash = QByteArray(20, '\x5a');
    {
        const MemoryByteSource source(file);
        const SigningResult<QList<MachOSlice>> slices = MachOFile::readSlices(source);
        QVERIFY(slices);
        QCOMPARE(slices->size(), 2);
        if (named >= 0) {
            const SigningResult<EmbeddedSignature> signature = SignatureBlob::read(source, slices->at(named));
            QVERIFY(signature);
            // The strongest CodeDirectory of the named slice gives the cdhash that the requirement
            // names.
            cdHash = signature->strongest().cdHash();
        }
        if (altered >= 0) {
            // Slice offsets are from the start of the file, so 0x600 lands in that slice's code.
            const qsizetype at = qsizetype(slices->at(altered).offset) + 0x600;
            // Altered after the cdhash is read, so the requirement still names the hash of the
            // signed code.
            file[at] = char(file.at(at) ^ 0x01);
        }
    }
    const QString path = writeExecutable(u"universal"_s + tagName(), file);

    const CodeSigning::RequirementResult stored =
        m_signing->createRequirementWithData(blob(word(8) + data(cdHash)));
    QVERIFY(stored.requirement);
    const CodeSigning::StaticCodeResult code = m_signing->createStaticCode(path);
    QVERIFY(code.code);
    QCOMPARE(m_signing->checkValidity(*code.code, stored.requirement.get()), status);
}

void tst_MachOCodeSigning::storedRequirementOnForgedChain_data()
{
    QTest::addColumn<bool>("forged");
    QTest::addRow("leaf issued by the root") << false;
    QTest::addRow("leaf naming the root as issuer, signed by another key") << true;
}

// The designated requirement of code signed under a root of its own names that root by its hash. A signature
// whose leaf only names the root as its issuer, and carries the root's certificate beside it, must not pass.
void tst_MachOCodeSigning::storedRequirementOnForgedChain()
{
    using namespace StoredRequirement;
    QFETCH(bool, forged);
    // otherSigner gives a chain under a root of its own; its last issuer is that root, whose hash
    // the requirement names.
    SigningIdentity identity = m_authority->otherSigner(u"Example Signer"_s);
    const QByteArray root = identity.issuers.last();
    if (forged) {
        // A new self-signed key pair, not part of the test authority.
        const TestCertificate otherKey = TestSigningAuthority::issue(nullptr, u"Forger"_s, {}, true);
        // Pairs the real root's certificate with the forger's private key, so the leaf issued
        // below names the root as its issuer but is signed by a different key.
        const TestCertificate rootWithOtherKey{root, otherKey.privateKey};
        // Only the leaf is replaced; identity.issuers still carries the real root, which the
        // signature ships beside the leaf.
        identity.leaf = TestSigningAuthority::issue(&rootWithOtherKey, u"Example Signer"_s, {}, false);
    }
    MachOSigner::Options options;
    options.identifier = u"com.example.rooted"_s;
    options.identity = identity;
    const QString path = writeExecutable(
        u"rooted"_s + tagName(),
        MachOSigner::sign(MachOSigner::executable(MachOSigner::Architecture::Arm64), options));
    // The signature holds even when forged, since only the chain differs; the requirement below
    // must catch it.
    QCOMPARE(validity(path), 0);

    const QByteArray rootHash = QCryptographicHash::hash(root, QCryptographicHash::Sha1);
    // Combines the identifier with opcode 4 over certificate -1, the root, and its SHA-1 hash.
    const CodeSigning::RequirementResult stored = m_signing->createRequirementWithData(blob(both(
        StoredRequirement::identifier(options.identifier), word(4) + word(quint32(-1)) + data(rootHash))));
    QVERIFY(stored.requirement);
    const CodeSigning::StaticCodeResult code = m_signing->createStaticCode(path);
    QVERIFY(code.code);
    QCOMPARE(m_signing->checkValidity(*code.code, stored.requirement.get()),
             forged ? CodeSigningStatus::requirementFailed : 0);
}

void tst_MachOCodeSigning::criticalExtensions_data()
{
    // Extra extensions added to the Developer ID leaf and intermediate; each marker is an OID and
    // whether it is critical.
    QTest::addColumn<QList<CertificateMarker>>("leafExtras");
    QTest::addColumn<QList<CertificateMarker>>("intermediateExtras");
    QTest::addColumn<bool>("anchored");
    // Wraps one OID as a single critical extension.
    const auto critical = [](const char *oid) {
        return QList<CertificateMarker>{{QLatin1String(oid), true}};
    };
    const QList<CertificateMarker> none;
    // The Developer ID leaf already carries its own marker as a critical extension.
    QTest::addRow("Apple's markers only") << none << none << true;
    QTest::addRow("another Apple marker, critical, on the leaf")
        << critical("1.2.840.113635.100.6.1.99") << none << true;
    QTest::addRow("Apple marker, critical, on the intermediate")
        << none << critical("1.2.840.113635.100.6.2.99") << true;
    // Not critical, so it can be ignored and the chain stays anchored.
    QTest::addRow("unknown extension, not critical")
        << QList<CertificateMarker>{{u"1.3.6.1.4.1.55555.1"_s, false}} << none << true;
    QTest::addRow("unknown extension, critical, on the leaf")
        << critical("1.3.6.1.4.1.55555.1") << none << false;
    QTest::addRow("unknown extension, critical, on the intermediate")
        << none << critical("1.3.6.1.4.1.55555.1") << false;
    // OIDs next to the marker arcs but outside them, and the arc itself, must not be accepted as
    // Apple markers when critical.
    QTest::addRow("Apple arc look-alike, critical") << critical("1.2.840.113635.100.60.1") << none << false;
    QTest::addRow("another Apple arc, critical") << critical("1.2.840.113635.100.7.1") << none << false;
    QTest::addRow("the marker arc itself, critical") << critical("1.2.840.113635.100.6") << none << false;
    // One unknown critical extension is enough to fail the chain, even with an accepted marker
    // beside it.
    QTest::addRow("Apple marker and unknown extension, both critical")
        << critical("1.2.840.113635.100.6.1.99") + critical("1.3.6.1.4.1.55555.1") << none << false;
}

void tst_MachOCodeSigning::criticalExtensions()
{
    QFETCH(QList<CertificateMarker>, leafExtras);
    QFETCH(QList<CertificateMarker>, intermediateExtras);
    QFETCH(bool, anchored);
    const QString path = u"/usr/local/bin/critical"_s + tagName();
    MachOSigner::Options options;
    options.identifier = u"com.example.critical"_s;
    // The test authority adds the extras to a Developer ID chain.
    options.identity = m_authority->developerIdWithExtensions(leafExtras, intermediateExtras);
    m_fixture.writeFile(
        path, MachOSigner::sign(MachOSigner::executable(MachOSigner::Architecture::Arm64), options));

    // The signature itself holds either way; only the chain's trust depends on the extensions.
    QCOMPARE(validity(path), 0);
    // Both anchored requirements rise and fall together with the extensions.
    const CodeSigning::Status expected = anchored ? 0 : CodeSigningStatus::requirementFailed;
    QCOMPARE(validity(path, u"anchor apple generic"_s), expected);
    QCOMPARE(validity(path,
                      u"anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
                      u"certificate leaf[field.1.2.840.113635.100.6.1.13] exists"_s),
             expected);
}

void tst_MachOCodeSigning::appleRootsAreTheDefaultAnchors()
{
    // The default anchors are exactly three fingerprints.
    QCOMPARE(MachOCodeSigning::appleRootFingerprints().size(), 3);
    // Without fingerprints the checker uses appleRootFingerprints(), so the test authority's root
    // is not trusted here.
    const MachOCodeSigning appleAnchored(m_fixture.root());
    AppSpec spec;
    spec.signer = Signer::Apple;
    const QString path = makeApp(u"AppleLikeUnderTestRoot"_s, spec);
    const auto code = appleAnchored.createStaticCode(path);
    const auto generic = appleAnchored.createRequirement(u"anchor apple generic"_s);
    // The signature itself holds without a requirement, while "anchor apple generic" fails because
    // the chain ends at the test root.
    QCOMPARE(appleAnchored.checkValidity(*code.code, nullptr), 0);
    QCOMPARE(appleAnchored.checkValidity(*code.code, generic.requirement.get()),
             CodeSigningStatus::requirementFailed);
}

void tst_MachOCodeSigning::anchorsOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The fingerprints parsing should give; an empty list means parsing must fail.
    QTest::addColumn<QStringList>("anchors"); // empty: a failure
    // The arguments left once the option and its value are taken out.
    QTest::addColumn<QStringList>("rest");

    // 64 hex digits, the length of one SHA-256 fingerprint; b is 64 upper-case digits.
    const QString a = QString(64, u'a');
    const QString b = u"0123456789ABCDEF"_s.repeated(4);
    const QStringList apple = MachOCodeSigning::appleRootFingerprints();
    // Without the option, the Apple root fingerprints are the result and the arguments stay as
    // they are.
    QTest::addRow("absent") << QStringList{u"apps"_s} << apple << QStringList{u"apps"_s};
    QTest::addRow("one") << QStringList{u"--code-signing-anchors"_s, a, u"apps"_s} << QStringList{a}
                         << QStringList{u"apps"_s};
    // The "=" form takes one argument; entries are split at commas, trimmed of the space, and
    // lowercased.
    QTest::addRow("two, lowercased, equals form")
        << QStringList{u"apps"_s, u"--code-signing-anchors="_s + a + u", "_s + b} << QStringList{a, b.toLower()}
        << QStringList{u"apps"_s};
    QTest::addRow("no value") << QStringList{u"--code-signing-anchors"_s} << QStringList() << QStringList();
    QTest::addRow("empty value") << QStringList{u"--code-signing-anchors="_s} << QStringList() << QStringList();
    // 63 digits, one short of a SHA-256 fingerprint.
    QTest::addRow("too short") << QStringList{u"--code-signing-anchors"_s, a.left(63)} << QStringList()
                               << QStringList();
    QTest::addRow("not hexadecimal") << QStringList{u"--code-signing-anchors"_s, a.left(63) + u'g'}
                                     << QStringList() << QStringList();
    // Two commas in a row leave an empty entry, which fails the whole option.
    QTest::addRow("empty entry") << QStringList{u"--code-signing-anchors"_s, a + u",,"_s + a} << QStringList()
                                 << QStringList();
}

void tst_MachOCodeSigning::anchorsOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, anchors);
    QFETCH(QStringList, rest);
    const Result<QStringList> parsed = MachOCodeSigning::anchorsFromArguments(arguments);
    if (anchors.isEmpty()) {
        QVERIFY(!parsed);
        // Every failure message begins with the same text, which QVERIFY2 prints if it does not.
        QVERIFY2(parsed.error().startsWith(u"--code-signing-anchors takes SHA-256 fingerprints"_s),
                 qPrintable(parsed.error()));
    } else {
        QCOMPARE(parsed.value(), anchors);
    }
    // withoutAnchorsOption strips the option whether or not parsing succeeds; every failing row
    // holds only the option and its value, so nothing is left.
    QCOMPARE(MachOCodeSigning::withoutAnchorsOption(arguments), rest);
}

void tst_MachOCodeSigning::signingInformationOfDeveloperId()
{
    // The name has parentheses of its own, which must come through into the common name unchanged.
    const SigningIdentity signer = m_authority->developerId(u"Jane (Tools) Doe"_s, u"JANE123456"_s);
    m_fixture.makeApp(u"/Applications/Jane.app"_s, u"com.jane.app"_s, {},
                      MachOSigner::universal({MachOSigner::executable(MachOSigner::Architecture::X86_64),
                                              MachOSigner::executable(MachOSigner::Architecture::Arm64)}));
    MachOSigner::Options options;
    options.identifier = u"com.jane.app"_s;
    options.teamIdentifier = u"JANE123456"_s;
    options.identity = signer;
    MachOSigner::signBundle(m_fixture.local(u"/Applications/Jane.app"_s), options);

    const auto code = m_signing->createStaticCode(u"/Applications/Jane.app"_s);
    const CodeSigning::SigningInformationResult result = m_signing->signingInformation(*code.code);
    QCOMPARE(result.status, 0);
    QVERIFY(result.information);
    QCOMPARE(result.information->identifier, u"com.jane.app"_s);
    QCOMPARE(result.information->teamIdentifier, u"JANE123456"_s);
    QVERIFY(result.information->certificates);
    const auto &certificates = *result.information->certificates;
    // Leaf first, then the intermediate, then the test root: the chain from the signer up to the
    // anchor.
    QCOMPARE(certificates.size(), 3);
    QCOMPARE(m_signing->certificateData(*certificates.at(0)), signer.leaf.der);
    QCOMPARE(m_signing->certificateData(*certificates.at(1)), signer.issuers.at(0));
    QCOMPARE(m_signing->certificateData(*certificates.at(2)), m_authority->root().der);
    // The leaf's common name is built from the prefix, the name and the team in parentheses.
    QCOMPARE(m_signing->commonName(*certificates.at(0)),
             u"Developer ID Application: Jane (Tools) Doe (JANE123456)"_s);
    QCOMPARE(m_signing->commonName(*certificates.at(2)), u"Tessivo Test Root CA"_s);
}

void tst_MachOCodeSigning::signingInformationWithoutCertificates_data()
{
    QTest::addColumn<Signer>("signer");
    // The identifier signingInformation must report; nullopt when the code is unsigned.
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addRow("ad hoc") << Signer::AdHoc << std::optional<QString>(u"com.example.InfoAdHoc"_s);
    QTest::addRow("unsigned") << Signer::None << std::optional<QString>();
}

void tst_MachOCodeSigning::signingInformationWithoutCertificates()
{
    QFETCH(Signer, signer);
    QFETCH(std::optional<QString>, identifier);
    AppSpec spec;
    spec.signer = signer;
    // No team, so teamIdentifier must come back as nullopt for both rows.
    spec.team.reset();
    // Fixed names, so the ad hoc identifier is com.example.InfoAdHoc as the data row expects.
    const QString path = makeApp(signer == Signer::AdHoc ? u"InfoAdHoc"_s : u"InfoUnsigned"_s, spec);
    const auto code = m_signing->createStaticCode(path);
    const CodeSigning::SigningInformationResult result = m_signing->signingInformation(*code.code);
    // Neither unsigned nor ad hoc code is an error here: the status is 0 and the information has
    // no certificate list.
    QCOMPARE(result.status, 0);
    QVERIFY(result.information);
    QVERIFY(!result.information->certificates);
    QCOMPARE(result.information->identifier, identifier);
    QCOMPARE(result.information->teamIdentifier, std::nullopt);
}

void tst_MachOCodeSigning::commonNameMayBeMissing()
{
    m_fixture.makeApp(u"/Applications/Nameless.app"_s, u"com.example.nameless"_s, {},
                      MachOSigner::executable(MachOSigner::Architecture::X86_64));
    MachOSigner::Options options;
    options.identifier = u"com.example.nameless"_s;
    // An empty name asks otherSigner for a leaf with no common name.
    options.identity = m_authority->otherSigner(QString());
    MachOSigner::signBundle(m_fixture.local(u"/Applications/Nameless.app"_s), options);
    QCOMPARE(validity(u"/Applications/Nameless.app"_s), 0);
    const auto code = m_signing->createStaticCode(u"/Applications/Nameless.app"_s);
    const auto information = m_signing->signingInformation(*code.code).information;
    QVERIFY(information && information->certificates && !information->certificates->isEmpty());
    // A leaf without a common name gives nullopt, not an empty string.
    QCOMPARE(m_signing->commonName(*information->certificates->first()), std::nullopt);
}

void tst_MachOCodeSigning::damagedFiles_data()
{
    // The whole content of a single executable, written as /usr/local/bin/damaged.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<CodeSigning::Status>("status");
    const QByteArray good = m_signedThin;
    // The signature's file offset, dataoff, is read 8 bytes into its load command; the SuperBlob
    // starts there.
    const qsizetype command = signatureCommand(good);
    const qsizetype blobStart = little32(good, command + 8);
    // Patches a copy, so each row starts from the same signed file.
    const auto patched = [&](auto change) {
        QByteArray copy = good;
        change(copy);
        return copy;
    };

    // Files that are not Mach-O at all count as unsigned, not as malformed.
    QTest::addRow("empty file") << QByteArray() << CodeSigning::errSecCSUnsigned;
    QTest::addRow("text") << QByteArray("hello, world\n") << CodeSigning::errSecCSUnsigned;
    // Starts with the same four bytes as a universal file's header, yet must be treated as
    // unsigned.
    QTest::addRow("Java class") << QByteArray::fromHex("cafebabe00000034") + QByteArray(64, '\0')
                                << CodeSigning::errSecCSUnsigned;
    // Structural faults in the Mach-O header or load commands give badObjectFormat.
    QTest::addRow("truncated header") << good.left(20) << CodeSigningStatus::badObjectFormat;
    // Cuts the file 100 bytes into the signature.
    QTest::addRow("truncated signature") << good.left(blobStart + 100) << CodeSigningStatus::badObjectFormat;
    // The total size of the load commands, at offset 20, is made far larger than the file.
    QTest::addRow("load commands too large") << patched([](QByteArray &c) { setLittle32(c, 20, 0xfffffff0); })
                                             << CodeSigningStatus::badObjectFormat;
    QTest::addRow("absurd command count") << patched([](QByteArray &c) { setLittle32(c, 16, 0xffffffff); })
                                          << CodeSigningStatus::badObjectFormat;
    // Sets the size of the first load command, at 32 + 4, to zero, which would keep the command
    // walk from moving on.
    QTest::addRow("zero-sized load command")
        << patched([](QByteArray &c) { setLittle32(c, 32 + 4, 0); }) << CodeSigningStatus::badObjectFormat;
    // Points the signature's offset near the 32-bit limit.
    QTest::addRow("signature outside the file")
        << patched([&](QByteArray &c) { setLittle32(c, command + 8, 0xfffff000); })
        << CodeSigningStatus::badObjectFormat;
    // Its size, 12 bytes into the command, is made far larger than the file.
    QTest::addRow("signature size beyond the file")
        << patched([&](QByteArray &c) { setLittle32(c, command + 12, 0x7fffffff); })
        << CodeSigningStatus::badObjectFormat;
    // Faults inside the signature data give signatureFailed rather than badObjectFormat.
    QTest::addRow("not a SuperBlob") << patched([&](QByteArray &c) { setBig32(c, blobStart, 0x12345678); })
                                     << CodeSigningStatus::signatureFailed;
    // The blob count, 8 bytes into the SuperBlob, is made huge.
    QTest::addRow("absurd blob count")
        << patched([&](QByteArray &c) { setBig32(c, blobStart + 8, 0x7fffffff); })
        << CodeSigningStatus::signatureFailed;
    // The first index entry's offset, 16 bytes into the SuperBlob, points past the signature.
    QTest::addRow("blob offset outside")
        << patched([&](QByteArray &c) { setBig32(c, blobStart + 16, 0x7ffffff0); })
        << CodeSigningStatus::signatureFailed;
    // The first index entry's offset locates the CodeDirectory; 16 bytes into it, the hash offset
    // is sent outside.
    QTest::addRow("CodeDirectory hashes outside") << patched([&](QByteArray &c) {
        const quint32 directory = qFromBigEndian<quint32>(c.constData() + blobStart + 16);
        setBig32(c, blobStart + directory + 16, 0xfffffff0);
    }) << CodeSigningStatus::signatureFailed;
    // 28 bytes into the CodeDirectory, the page count is changed so that it no longer fits the
    // file.
    QTest::addRow("CodeDirectory page count wrong") << patched([&](QByteArray &c) {
        const quint32 directory = qFromBigEndian<quint32>(c.constData() + blobStart + 16);
        setBig32(c, blobStart + directory + 28, 0x10000000);
    }) << CodeSigningStatus::signatureFailed;
    // Universal headers whose slice lies outside the file, or overlaps the header, give
    // badObjectFormat.
    QTest::addRow("universal slice outside") << QByteArray::fromHex("cafebabe00000001"
                                                                    "0100000c00000000"
                                                                    "7ffffff000001000"
                                                                    "0000000e")
                                             << CodeSigningStatus::badObjectFormat;
    QTest::addRow("universal slice overlapping its header") << QByteArray::fromHex("cafebabe00000001"
                                                                                   "0100000c00000000"
                                                                                   "0000000000000020"
                                                                                   "0000000e") +
                                                                   QByteArray(16, '\0')
                                                            << CodeSigningStatus::badObjectFormat;
}

void tst_MachOCodeSigning::damagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(CodeSigning::Status, status);
    const QString path = writeExecutable(u"damaged"_s, content);
    const auto code = m_signing->createStaticCode(path);
    // A single file always gives a static code, however damaged; the faults only show up when it
    // is checked.
    QCOMPARE(code.status, 0);
    QCOMPARE(m_signing->checkValidity(*code.code, nullptr), status);
    const auto information = m_signing->signingInformation(*code.code);
    // Reading signing information must fail for every row except the unsigned ones, which succeed
    // with no certificates.
    QCOMPARE(information.status != 0, status != CodeSigning::errSecCSUnsigned);
}

void tst_MachOCodeSigning::hugeSignatureIsRefusedUnread()
{
    // A sparse file of 2 GiB whose signature claims nearly all of it.
    QByteArray header = m_signedThin.left(0x400);
    const qsizetype command = signatureCommand(header);
    // The signature is placed at 0x1000 with size 0x7fff0000, ending at 0x7fff1000, which still
    // fits inside the 0x80000000-byte file.
    setLittle32(header, command + 8, 0x1000);
    setLittle32(header, command + 12, 0x7fff0000);
    const QString path = writeExecutable(u"huge"_s, header);
    QFile file(m_fixture.local(path));
    // Resizing extends the file with a hole, so the 2 GiB take little disk space.
    QVERIFY(file.resize(qint64(0x80000000)));
    const auto code = m_signing->createStaticCode(path);
    // Both calls must refuse the signature on its stated size.
    QCOMPARE(m_signing->checkValidity(*code.code, nullptr), CodeSigningStatus::signatureFailed);
    QCOMPARE(m_signing->signingInformation(*code.code).status, CodeSigningStatus::signatureFailed);
}

void tst_MachOCodeSigning::executableLargerThanAnyRealOneIsRefusedUnread()
{
    // A signed program grown sparse past the bound: its code would still check out, after reading all of it
    // had the signature claimed it.
    const QString path = writeExecutable(u"grown"_s, m_signedThin);
    QFile file(m_fixture.local(path));
    // One byte over MachOFile::largestExecutableSize, the bound that makes both calls give
    // badObjectFormat.
    QVERIFY(file.resize(MachOFile::largestExecutableSize + 1));
    const auto code = m_signing->createStaticCode(path);
    QCOMPARE(m_signing->checkValidity(*code.code, nullptr), CodeSigningStatus::badObjectFormat);
    QCOMPARE(m_signing->signingInformation(*code.code).status, CodeSigningStatus::badObjectFormat);
}

void tst_MachOCodeSigning::specialFileIsNotOpened()
{
    // Reading a FIFO would block until someone writes to it.
    m_fixture.makeApp(u"/Applications/Fifo.app"_s, u"com.example.fifo"_s);
    const QString executable = m_fixture.local(u"/Applications/Fifo.app/Contents/MacOS/Fifo"_s);
    // The executable is replaced by a named pipe at the same path.
    QVERIFY(QFile::remove(executable));
    QCOMPARE(::mkfifo(QFile::encodeName(executable).constData(), 0600), 0);
    const auto code = m_signing->createStaticCode(u"/Applications/Fifo.app"_s);
    // The path still exists, so a static code is made; the FIFO is found out only when it is
    // checked.
    QVERIFY(code.code);
    // Both calls report a missing static code rather than reading the pipe.
    QCOMPARE(m_signing->checkValidity(*code.code, nullptr), CodeSigningStatus::staticCodeNotFound);
    QCOMPARE(m_signing->signingInformation(*code.code).status, CodeSigningStatus::staticCodeNotFound);
}

void tst_MachOCodeSigning::concurrentChecks()
{
    AppSpec spec;
    spec.layout = Layout::Universal;
    const QString path = makeApp(u"Concurrent"_s, spec);
    // Eight runs, each checking the same bundle with its own static code and compiled requirement
    // on the shared checker.
    const QList<int> runs{0, 1, 2, 3, 4, 5, 6, 7};
    const QList<CodeSigning::Status> statuses =
        QtConcurrent::blockingMapped(runs, [&](int) { return validity(path, u"anchor apple generic"_s); });
    // Every run must see the universal Developer ID app meet the requirement.
    QCOMPARE(statuses, QList<CodeSigning::Status>(runs.size(), 0));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_MachOCodeSigning)
#include "tst_MachOCodeSigning.moc"
