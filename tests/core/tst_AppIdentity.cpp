// The signature check and the installed-app scan over real signed bundles: executables signed by the
// test signer, read by the Mach-O adapter anchored on the test root.

#include "core/InstalledAppsScanner.h"
#include "core/SignatureChecker.h"

#include "FileOpenCounter.h"
#include "FixtureRoot.h"
#include "MachOSigner.h"
#include "PlistBuilders.h"
#include "TestSigningAuthority.h"

#include "platform/MachOCodeSigning.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QtConcurrent>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Trust = CodeSignature::Trust;

// Each value except None and AdHoc has an identity built in initTestCase and is looked up through
// identity(). None leaves the bundle unsigned. AdHoc signs with no identity at all, and the table
// expects it to count as unsigned.
enum class Signer {
    None,
    AdHoc,
    Apple,
    DeveloperId,            // "Developer ID Application: Example Developer (TEAM123456)"
    DeveloperIdParentheses, // a name that has " (" of its own
    DeveloperIdShortName,   // a common name shorter than the Developer ID prefix
    AppStore,
    TestFlight,
    UnknownCritical, // a Developer ID leaf with a critical extension nobody knows
    AnchoredOther, // under the anchor, but neither marked nor TestFlight
    Other,         // under a root that is not the anchor
    OtherWithoutName,
};

// Damage is applied after signing, so the signature no longer covers the bundle. CodeByte flips
// one bit of the executable and InfoPlist rewrites Info.plist; every damaged row expects
// Trust::invalid and an executable fingerprint.
enum class Damage { None, CodeByte, InfoPlist };

// Which form the expected identity fingerprint takes.
enum class Fingerprint { None, Team, Certificate, Executable };

// This team identifier is used to sign and to build the expected "team:" fingerprints, and the
// regular expression in trustLevels spells it out as well, so a change here must be made there
// too.
const QString team = u"TEAM123456"_s;

// QByteArray::toHex gives lowercase digits, 64 of them for a SHA-256 digest, which is the form the
// "certificate:[0-9a-f]{64}" pattern in trustLevels accepts.
QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The callers return values, so QVERIFY cannot be used here; a read failure aborts the whole run
// with qFatal instead.
QByteArray readLocal(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(localPath));
    return file.readAll();
}

// Truncate keeps the tail of a longer old file from surviving, and a short write counts as a
// failure just like a failed open.
void writeLocal(const QString &localPath, const QByteArray &content)
{
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(localPath));
}

/// One app of the table: how it is signed, what is changed afterwards, and what the check must say.
struct AppCase
{
    // The name also gives the bundle identifier "com.example.<name>", the bundle's file name, its
    // executable's name and the data-row tag.
    QString name;
    Signer signedBy = Signer::None;
    // Passed as the team identifier when signing; any row with Fingerprint::Team must set it,
    // because makeApp dereferences it.
    std::optional<QString> team;
    Damage damage = Damage::None;
    Trust trust = Trust::unsigned_;
    // Expected signer name: nullopt means the check reports none, while an empty string (as in
    // DeveloperIDShortName) means a name is reported but is empty.
    std::optional<QString> signer;
    // Chooses how makeApp builds the expected fingerprint, not how the check computes it.
    Fingerprint fingerprint = Fingerprint::None;
};

// Rows are referred to by position from trustLevels_data, and the function is rebuilt on each
// call. DeveloperIDWithoutTeam uses the same identity as DeveloperID but expects a certificate
// fingerprint, so the team option alone decides between the team and certificate forms. Other,
// signed as "Other Developer (OTHER12345)", is expected as "Other Developer", while
// DeveloperIDParentheses keeps its inner " (Beta)".
QList<AppCase> appCases()
{
    // Wraps a literal into an optional QString so that it fits the signer field in the brace
    // lists; cut("") gives a present but empty name, which differs from nullopt.
    const auto cut = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    return {
        {u"Apple"_s, Signer::Apple, std::nullopt, Damage::None, Trust::apple, cut("Apple"), Fingerprint::Certificate},
        {u"DeveloperID"_s, Signer::DeveloperId, team, Damage::None, Trust::developerID, cut("Example Developer"),
         Fingerprint::Team},
        {u"DeveloperIDParentheses"_s, Signer::DeveloperIdParentheses, team, Damage::None, Trust::developerID,
         cut("Example (Beta) Developer"), Fingerprint::Team},
        {u"DeveloperIDShortName"_s, Signer::DeveloperIdShortName, team, Damage::None, Trust::developerID, cut(""),
         Fingerprint::Team},
        {u"DeveloperIDWithoutTeam"_s, Signer::DeveloperId, std::nullopt, Damage::None, Trust::developerID,
         cut("Example Developer"), Fingerprint::Certificate},
        {u"AppStore"_s, Signer::AppStore, team, Damage::None, Trust::appStore, cut("Mac App Store"), Fingerprint::Team},
        {u"TestFlight"_s, Signer::TestFlight, team, Damage::None, Trust::testFlight, cut("TestFlight Beta"),
         Fingerprint::Team},
        {u"UnknownCriticalExtension"_s, Signer::UnknownCritical, team, Damage::None,
         Trust::otherSigned, cut("Developer ID Application: Example Developer"), Fingerprint::Team},
        {u"AnchoredOther"_s, Signer::AnchoredOther, team, Damage::None, Trust::otherSigned,
         cut("TestFlight Beta Distribution Copy"), Fingerprint::Team},
        {u"Other"_s, Signer::Other, std::nullopt, Damage::None, Trust::otherSigned, cut("Other Developer"),
         Fingerprint::Certificate},
        {u"OtherWithTeam"_s, Signer::Other, team, Damage::None, Trust::otherSigned, cut("Other Developer"),
         Fingerprint::Team},
        {u"OtherWithoutName"_s, Signer::OtherWithoutName, std::nullopt, Damage::None, Trust::otherSigned,
         std::nullopt, Fingerprint::Certificate},
        {u"Unsigned"_s, Signer::None, std::nullopt, Damage::None, Trust::unsigned_, std::nullopt,
         Fingerprint::Executable},
        {u"AdHoc"_s, Signer::AdHoc, std::nullopt, Damage::None, Trust::unsigned_, std::nullopt,
         Fingerprint::Executable},
        {u"ChangedCode"_s, Signer::DeveloperId, team, Damage::CodeByte, Trust::invalid, std::nullopt,
         Fingerprint::Executable},
        {u"ChangedInfoPlist"_s, Signer::AppStore, team, Damage::InfoPlist, Trust::invalid, std::nullopt,
         Fingerprint::Executable},
        {u"ChangedAdHoc"_s, Signer::AdHoc, std::nullopt, Damage::CodeByte, Trust::invalid, std::nullopt,
         Fingerprint::Executable},
    };
}

} // namespace

// These declarations let QTest::addColumn and QFETCH carry CodeSignature and
// std::optional<QString> as data columns.
Q_DECLARE_METATYPE(CodeSignature)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_AppIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void trustLevels_data();
    void trustLevels();
    void unreadable_data();
    void unreadable();
    void anchorsDecideTheTrust();
    void fingerprintFollowsTheExecutable();
    void fifoInTheBundle_data();
    void fifoInTheBundle();
    void installedAppsScan();
    void scanReadsEachInfoPlistOnce();
    void dumpApps();

private:
    // Aborts for a Signer without an identity, such as None or AdHoc, instead of returning an
    // empty one.
    [[nodiscard]] SigningIdentity identity(Signer signer) const;
    /// Makes the app of `app` at `path` and returns the signature the check must give for it.
    CodeSignature makeApp(const FixtureRoot &fixture, const QString &path, const AppCase &app);

    // Created once in initTestCase; its root fingerprint is the anchor that every MachOCodeSigning
    // here is given, except where a test checks the default anchors.
    std::unique_ptr<TestSigningAuthority> m_authority;
    // Built once, so every row signed by the same Signer uses the same certificate, which the
    // certificate fingerprints in makeApp rely on.
    QMap<Signer, SigningIdentity> m_identities;
};

// QTest runs this once before any test function, so m_authority and m_identities are ready for all
// of them.
void tst_AppIdentity::initTestCase()
{
    m_authority = std::make_unique<TestSigningAuthority>();
    m_identities = {
        {Signer::Apple, m_authority->apple()},
        {Signer::DeveloperId, m_authority->developerId(u"Example Developer"_s, team)},
        {Signer::DeveloperIdParentheses, m_authority->developerId(u"Example (Beta) Developer"_s, team)},
        {Signer::DeveloperIdShortName, m_authority->developerIdWithCommonName(u"Developer ID Application:"_s)},
        {Signer::AppStore, m_authority->appStore()},
        {Signer::TestFlight, m_authority->testFlight()},
        {Signer::UnknownCritical,
         m_authority->developerIdWithExtensions({{u"1.3.6.1.4.1.55555.1"_s, true}}, {})},
        {Signer::AnchoredOther, m_authority->anchoredLeaf(u"TestFlight Beta Distribution Copy"_s)},
        {Signer::Other, m_authority->otherSigner(u"Other Developer (OTHER12345)"_s)},
        {Signer::OtherWithoutName, m_authority->otherSigner(QString())},
    };
}

SigningIdentity tst_AppIdentity::identity(Signer signer) const
{
    // constFind rather than value(), so that a missing key aborts instead of silently yielding a
    // default-built SigningIdentity.
    const auto found = m_identities.constFind(signer);
    if (found == m_identities.cend())
        qFatal("no identity for this signer");
    return *found;
}

// The bundle is made and signed first, then damaged, and only then is the expected fingerprint
// computed, so an executable hash includes the flipped byte.
CodeSignature tst_AppIdentity::makeApp(const FixtureRoot &fixture, const QString &path, const AppCase &app)
{
    const QString identifier = u"com.example."_s + app.name;
    // Every app gets an arm64 executable; fingerprintFollowsTheExecutable later swaps in an x86_64
    // one.
    fixture.makeApp(path, identifier, {}, MachOSigner::executable(MachOSigner::Architecture::Arm64));
    const QString local = fixture.local(path);
    if (app.signedBy != Signer::None) {
        MachOSigner::Options options;
        options.identifier = identifier;
        options.teamIdentifier = app.team;
        // An AdHoc signing keeps identity unset, while the identifier and team are still passed.
        if (app.signedBy != Signer::AdHoc)
            options.identity = identity(app.signedBy);
        MachOSigner::signBundle(local, options);
    }

    // The executable is named after the bundle: "/Applications/Apple.app" gives section
    // "Apple.app", chopped(4) gives "Apple", so the file is <local>/Contents/MacOS/Apple. The path
    // must end in ".app".
    const QString executable = local + u"/Contents/MacOS/"_s + path.section(u'/', -1).chopped(4);
    switch (app.damage) {
    case Damage::None:
        break;
    case Damage::CodeByte: {
        QByteArray content = readLocal(executable);
        // Flips only the lowest bit of the byte at offset 0x500, after signing, so the
        // executable's content no longer matches its signature.
        content[0x500] = char(content.at(0x500) ^ 0x01);
        writeLocal(executable, content);
        break;
    }
    case Damage::InfoPlist:
        // Rewritten after signing with a ".changed" identifier; installedAppsScan expects the scan
        // to report that new identifier.
        fixture.writePlist(path + u"/Contents/Info.plist"_s,
                           QVariantMap{{u"CFBundleExecutable"_s, QVariant(path.section(u'/', -1).chopped(4))},
                                       {u"CFBundleIdentifier"_s, QVariant(identifier + u".changed"_s)}});
        break;
    }

    std::optional<QString> fingerprint;
    switch (app.fingerprint) {
    case Fingerprint::None:
        break;
    case Fingerprint::Team:
        // For DeveloperID this gives "team:TEAM123456|identifier:com.example.DeveloperID".
        fingerprint = u"team:"_s + *app.team + u"|identifier:"_s + identifier;
        break;
    case Fingerprint::Certificate:
        // The certificate form hashes the DER bytes of the signing leaf, so it needs a real
        // identity; AdHoc or None here would abort in identity().
        fingerprint = u"certificate:"_s + sha256Hex(identity(app.signedBy).leaf.der) + u"|identifier:"_s + identifier;
        break;
    case Fingerprint::Executable:
        // Hashes the executable as it is on disk now, after any damage.
        fingerprint = u"executable:"_s + sha256Hex(readLocal(executable));
        break;
    }
    // The two trailing fields, a failure kind and its detail, stay empty for every table row; only
    // the unreadable cases fill them.
    return CodeSignature{app.trust, app.signer, fingerprint, std::nullopt, std::nullopt};
}

void tst_AppIdentity::trustLevels_data()
{
    // Rows carry just an index, because AppCase is no registered metatype; trustLevels rebuilds
    // the table and picks the row by that index.
    QTest::addColumn<int>("index");
    const QList<AppCase> cases = appCases();
    for (qsizetype i = 0; i < cases.size(); ++i)
        QTest::addRow("%s", qPrintable(cases.at(i).name)) << int(i);
}

void tst_AppIdentity::trustLevels()
{
    QFETCH(int, index);
    const AppCase app = appCases().at(index);
    // Each row gets its own fixture root, so apps of different rows never share a folder.
    FixtureRoot fixture;
    const MachOCodeSigning signing(fixture.root(), {m_authority->rootFingerprint()});
    const QString path = u"/Applications/%1.app"_s.arg(app.name);
    const CodeSignature expected = makeApp(fixture, path, app);

    const CodeSignature signature = SignatureChecker::check(fixture.root(), signing, path);
    QCOMPARE(signature, expected);
    // isTrustworthy must hold exactly for the apple, developerID, appStore and testFlight trust
    // levels.
    QCOMPARE(signature.isTrustworthy(),
             QList<Trust>({Trust::apple, Trust::developerID, Trust::appStore, Trust::testFlight})
                 .contains(app.trust));
    // canBeRecognized is expected to be the exact complement of isTrustworthy for every row.
    QCOMPARE(signature.canBeRecognized(), !signature.isTrustworthy());
    // Besides the exact comparison, non-executable fingerprints must fit the team or certificate
    // form followed by a com.example identifier.
    if (expected.identityFingerprint && app.fingerprint != Fingerprint::Executable)
        QVERIFY(QRegularExpression(u"^(team:TEAM123456|certificate:[0-9a-f]{64})\\|identifier:com\\.example\\.\\w+$"_s)
                    .match(*signature.identityFingerprint)
                    .hasMatch());
}

void tst_AppIdentity::unreadable_data()
{
    using PlistBuilders::bigEndian;
    using PlistBuilders::binaryPlist;
    // The layout is a keyword that unreadable turns into files; "nothing" matches no branch there,
    // so the path stays empty.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("infoPlist"); // written over the bundle's own, when there is one
    QTest::addColumn<CodeSignature>("expected");

    // Builds the couldNotOpen result, which carries no signer or fingerprint, only its detail
    // text.
    const auto couldNotOpen = [](const char *detail) {
        return CodeSignature{Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::couldNotOpen,
                             QString::fromUtf8(detail)};
    };
    const CodeSignature unreadableInfoPlist = couldNotOpen("The bundle's Info.plist could not be read.");
    // A missing path is notFound with no detail text, unlike the couldNotOpen cases.
    QTest::addRow("nothing at the path")
        << u"nothing"_s << QByteArray()
        << CodeSignature{Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::notFound,
                         std::nullopt};
    QTest::addRow("folder that is no bundle")
        << u"folder"_s << QByteArray() << couldNotOpen("The folder is not a bundle this reader recognises.");
    QTest::addRow("bundle without its executable")
        << u"no executable"_s << QByteArray()
        << couldNotOpen("The bundle names no main executable, or it is missing.");
    // The hand-built binary property lists here and below all expect the same Info.plist detail;
    // the check must not report which way the file is broken.
    QTest::addRow("Info.plist holding itself")
        << u"bundle"_s << binaryPlist({"\xd1" + bigEndian(1, 4) + bigEndian(0, 4), "\x51k"}, 4)
        << unreadableInfoPlist;
    QTest::addRow("Info.plist with a key that is no string")
        << u"bundle"_s << binaryPlist({"\xd1" + bigEndian(1, 4) + bigEndian(2, 4), "\x10\x07", "\x51v"}, 4)
        << unreadableInfoPlist;
    QTest::addRow("Info.plist with more values than any real one")
        << u"bundle"_s << PlistBuilders::doubledDictionaries(22) << unreadableInfoPlist;
    QTest::addRow("Info.plist that is no property list")
        << u"bundle"_s << QByteArray("<plist><dict><key>CFBundleExecutable</key>") << unreadableInfoPlist;
    // A well-formed property list whose root is a list, not a dictionary, is still unreadable as
    // an Info.plist.
    QTest::addRow("Info.plist that is no dictionary")
        << u"bundle"_s << Plist::toXml(QVariantList{u"CFBundleExecutable"_s, u"Sample"_s})
        << unreadableInfoPlist;
}

void tst_AppIdentity::unreadable()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, infoPlist);
    QFETCH(CodeSignature, expected);

    FixtureRoot fixture;
    const QString path = u"/Applications/Sample.app"_s;
    if (layout == u"folder"_s) {
        fixture.writeFile(path + u"/Contents/Resources/readme.txt"_s, "not a bundle");
    } else if (layout == u"no executable"_s) {
        fixture.makeApp(path, u"com.example.sample"_s);
        // The bundle is made complete first, then its executable is removed, so only the missing
        // file makes it unreadable.
        QVERIFY(QFile::remove(fixture.local(path + u"/Contents/MacOS/Sample"_s)));
    } else if (layout == u"bundle"_s) {
        fixture.makeApp(path, u"com.example.sample"_s, {},
                        MachOSigner::executable(MachOSigner::Architecture::Arm64));
        // The row's Info.plist overwrites the one makeApp wrote, keeping the real executable in
        // place.
        fixture.writeFile(path + u"/Contents/Info.plist"_s, infoPlist);
    }
    const MachOCodeSigning signing(fixture.root(), {m_authority->rootFingerprint()});
    QCOMPARE(SignatureChecker::check(fixture.root(), signing, path), expected);
}

void tst_AppIdentity::anchorsDecideTheTrust()
{
    // With Apple's real roots as the anchors, nothing the test authority signed is anchored: a Developer
    // ID look-alike is just another signer, named by its whole common name.
    FixtureRoot fixture;
    // The expected signer is the whole common name, unlike the anchored DeveloperID row, which
    // expects only "Example Developer".
    const AppCase app{u"LookAlike"_s, Signer::DeveloperId, team, Damage::None, Trust::otherSigned,
                      u"Developer ID Application: Example Developer"_s, Fingerprint::Team};
    const QString path = u"/Applications/LookAlike.app"_s;
    const CodeSignature expected = makeApp(fixture, path, app);

    // No anchors are given here; the comment above says Apple's real roots are then the anchors.
    const MachOCodeSigning apple(fixture.root());
    QCOMPARE(SignatureChecker::check(fixture.root(), apple, path), expected);

    // The anchor is passed in uppercase and must still be matched, so anchor fingerprints are
    // compared without regard to case.
    const MachOCodeSigning test(fixture.root(), {m_authority->rootFingerprint().toUpper()});
    QCOMPARE(SignatureChecker::check(fixture.root(), test, path).trust, Trust::developerID);
}

void tst_AppIdentity::fingerprintFollowsTheExecutable()
{
    // A signed app keeps its fingerprint through a new build from the same team; an unsigned one gets a
    // new fingerprint with every changed byte.
    FixtureRoot fixture;
    const MachOCodeSigning signing(fixture.root(), {m_authority->rootFingerprint()});
    const QString signedPath = u"/Applications/Signed.app"_s;
    const QString unsignedPath = u"/Applications/Plain.app"_s;
    // Both apps are made first and checked once, so that the later comparisons start from a known
    // result.
    const CodeSignature signedBefore =
        makeApp(fixture, signedPath,
                {u"Signed"_s, Signer::DeveloperId, team, Damage::None, Trust::developerID,
                 u"Example Developer"_s, Fingerprint::Team});
    const CodeSignature unsignedBefore = makeApp(
        fixture, unsignedPath,
        {u"Plain"_s, Signer::None, std::nullopt, Damage::None, Trust::unsigned_, std::nullopt, Fingerprint::Executable});
    QCOMPARE(SignatureChecker::check(fixture.root(), signing, signedPath), signedBefore);
    QCOMPARE(SignatureChecker::check(fixture.root(), signing, unsignedPath), unsignedBefore);

    MachOSigner::Options options;
    options.identifier = u"com.example.Signed"_s;
    options.teamIdentifier = team;
    // The same name and team as before; the team fingerprint must not depend on which certificate
    // object signs.
    options.identity = m_authority->developerId(u"Example Developer"_s, team);
    const QString signedExecutable = fixture.local(signedPath + u"/Contents/MacOS/Signed"_s);
    // A new build with another architecture and content, then re-signed, so only the team and
    // identifier carry over.
    writeLocal(signedExecutable, MachOSigner::executable(MachOSigner::Architecture::X86_64, "a new build"));
    MachOSigner::signBundle(fixture.local(signedPath), options);
    const QString unsignedExecutable = fixture.local(unsignedPath + u"/Contents/MacOS/Plain"_s);
    // The unsigned app gets the same new bytes but no signature, so its executable fingerprint
    // must change.
    writeLocal(unsignedExecutable, MachOSigner::executable(MachOSigner::Architecture::X86_64, "a new build"));

    QCOMPARE(SignatureChecker::check(fixture.root(), signing, signedPath), signedBefore);
    const CodeSignature unsignedAfter = SignatureChecker::check(fixture.root(), signing, unsignedPath);
    QCOMPARE(unsignedAfter.trust, Trust::unsigned_);
    // The new fingerprint is the hash of the file as written, not of the earlier build.
    QCOMPARE(unsignedAfter.identityFingerprint, u"executable:"_s + sha256Hex(readLocal(unsignedExecutable)));
    QVERIFY(unsignedAfter.identityFingerprint != unsignedBefore.identityFingerprint);
}

void tst_AppIdentity::fifoInTheBundle_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::optional<QString>>("bundleID");
    QTest::addColumn<CodeSignature>("expected");
    // With a FIFO as the main executable, the bundle identifier is still read from Info.plist, but
    // the signature is invalid.
    QTest::addRow("main executable")
        << u"Contents/MacOS/Fifo"_s << std::optional(u"com.example.fifo"_s)
        << CodeSignature{Trust::invalid, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // With a FIFO as Info.plist, neither the bundle identifier nor the signature can be read.
    QTest::addRow("Info.plist") << u"Contents/Info.plist"_s << std::optional<QString>()
                                << CodeSignature{Trust::unreadable, std::nullopt, std::nullopt,
                                                 CodeSignature::CheckFailure::couldNotOpen,
                                                 u"The bundle's Info.plist could not be read."_s};
}

void tst_AppIdentity::fifoInTheBundle()
{
    // Opening a FIFO for reading waits for a writer: neither the check nor the scan may touch one,
    // or the whole installed-app scan would wait with it.
    QFETCH(QString, file);
    QFETCH(std::optional<QString>, bundleID);
    QFETCH(CodeSignature, expected);
    FixtureRoot fixture;
    const MachOCodeSigning signing(fixture.root(), {m_authority->rootFingerprint()});
    const QString path = fixture.makeApp(u"/Applications/Fifo.app"_s, u"com.example.fifo"_s);
    const QByteArray fifo = QFile::encodeName(fixture.local(path + u'/' + file));
    // The regular file must be removed first, since mkfifo fails when the path already exists.
    QVERIFY(QFile::remove(QFile::decodeName(fifo)));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

    // The scan runs on another thread so that this thread can give up waiting if the scan blocks
    // on the FIFO.
    QFuture<QList<InstalledApp>> scan = QtConcurrent::run([&] {
        return InstalledAppsScanner::scan(fixture.root(), signing, {u"/Applications"_s});
    });
    // qWaitFor polls until its default timeout and returns false if the scan is still running.
    const bool finished = QTest::qWaitFor([&] { return scan.isFinished(); });
    if (!finished) {
        // Let a reader that did open it go, so that the test can end.
        ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK));
        scan.waitForFinished();
    }
    // Checked only after waitForFinished, so that the worker is never still running when the
    // fixture is destroyed.
    QVERIFY(finished);
    QCOMPARE(scan.result(), (QList<InstalledApp>{{u"Fifo"_s, bundleID, path, expected}}));
}

void tst_AppIdentity::installedAppsScan()
{
    FixtureRoot fixture;
    const MachOCodeSigning signing(fixture.root(), {m_authority->rootFingerprint()});
    QHash<QString, InstalledApp> expected;
    const QList<AppCase> cases = appCases();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const AppCase &app = cases.at(i);
        // Half of them in the user's own Applications folder, one in a subfolder.
        const QString folder = i % 2 ? fixture.home() + u"/Applications"_s : u"/Applications/Utilities"_s;
        const QString path = u"%1/%2.app"_s.arg(folder, app.name);
        // The changed Info.plist names another identifier.
        const QString bundleID =
            u"com.example."_s + app.name + (app.damage == Damage::InfoPlist ? u".changed"_s : QString());
        expected.insert(path, InstalledApp{app.name, bundleID, path, makeApp(fixture, path, app)});
    }
    // A folder that only looks like an app, given no bundle identifier, must still be listed with
    // a couldNotOpen signature.
    fixture.writeFile(u"/Applications/Broken.app/Contents/Resources/readme.txt"_s, "not a bundle");
    expected.insert(u"/Applications/Broken.app"_s,
                    InstalledApp{u"Broken"_s, std::nullopt, u"/Applications/Broken.app"_s,
                                 CodeSignature{Trust::unreadable, std::nullopt, std::nullopt,
                                               CodeSignature::CheckFailure::couldNotOpen,
                                               u"The folder is not a bundle this reader recognises."_s}});

    QList<InstalledApp> batches;
    bool issuesReported = false;
    // The batch callback collects every app it is handed; the issue callback only records that it
    // was called at all.
    const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
        fixture.root(), signing, InstalledAppsScanner::defaultDirectories(fixture.root()), 4,
        [&](const QList<InstalledApp> &batch) { batches.append(batch); },
        [&](const QList<InstalledAppsScanner::DiscoveryIssue> &) { issuesReported = true; });

    QVERIFY(!issuesReported);
    QCOMPARE(apps.size(), expected.size());
    // Every app must arrive through the batch callback, as many as the final list holds, each
    // found in some batch.
    QCOMPARE(batches.size(), apps.size());
    for (const InstalledApp &app : apps) {
        QVERIFY2(expected.contains(app.path), qPrintable(app.path));
        QCOMPARE(app, expected.value(app.path));
        QVERIFY(batches.contains(app));
    }
    // The returned list must be sorted by name without regard to case.
    for (qsizetype i = 1; i < apps.size(); ++i)
        QVERIFY(apps.at(i - 1).name.compare(apps.at(i).name, Qt::CaseInsensitive) <= 0);
}

// The scan names each app, checks its signature and, for unsigned and invalid code, hashes its executable:
// each of these reads the Info.plist, which one scan opens once. The next scan reads it afresh.
void tst_AppIdentity::scanReadsEachInfoPlistOnce()
{
    FixtureRoot fixture;
    const MachOCodeSigning signing(fixture.root(), {m_authority->rootFingerprint()});
    QStringList infoPlists;
    // One app per table row, all in /Applications, each recording the local path of its
    // Info.plist.
    for (const AppCase &app : appCases()) {
        const QString path = u"/Applications/%1.app"_s.arg(app.name);
        makeApp(fixture, path, app);
        infoPlists.append(fixture.local(path + u"/Contents/Info.plist"_s));
    }
    const auto scan = [&] {
        return InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, 4);
    };

    // The counter watches only the listed files; take() returns how often each was opened since
    // the counter was made.
    FileOpenCounter first(infoPlists);
    QCOMPARE(scan().size(), infoPlists.size());
    const QHash<QString, int> opens = first.take();
    for (const QString &infoPlist : std::as_const(infoPlists))
        QVERIFY2(opens.value(infoPlist) == 1,
                 qPrintable(u"%1 opened %2 times"_s.arg(infoPlist).arg(opens.value(infoPlist))));

    // The rewrite changes the bundle identifier, so a stale reading from the first scan would show
    // up as the old one.
    fixture.writePlist(u"/Applications/Unsigned.app/Contents/Info.plist"_s,
                       QVariantMap{{u"CFBundleExecutable"_s, u"Unsigned"_s},
                                   {u"CFBundleIdentifier"_s, u"com.example.Renamed"_s}});
    const QString renamed = fixture.local(u"/Applications/Unsigned.app/Contents/Info.plist"_s);
    FileOpenCounter second({renamed});
    const QList<InstalledApp> rescan = scan();
    const auto app = std::find_if(rescan.cbegin(), rescan.cend(),
                                  [](const InstalledApp &each) { return each.name == u"Unsigned"_s; });
    QVERIFY(app != rescan.cend());
    QCOMPARE(app->bundleID, u"com.example.Renamed"_s);
    // The second scan opens the rewritten file exactly once, so nothing read by the first scan is
    // reused.
    QCOMPARE(second.take().value(renamed), 1);
}

void tst_AppIdentity::dumpApps()
{
    FixtureRoot fixture;
    const AppCase app{u"DeveloperID"_s, Signer::DeveloperId, team, Damage::None, Trust::developerID,
                      u"Example Developer"_s, Fingerprint::Team};
    const QString path = u"/Applications/DeveloperID.app"_s;
    const CodeSignature expected = makeApp(fixture, path, app);

    const auto dump = [&](const QStringList &options) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing these variables means only the command-line options set the system root and
        // home for the child.
        environment.remove(u"TESSIVO_SYSTEM_ROOT"_s);
        environment.remove(u"TESSIVO_HOME"_s);
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(TESSIVO_DUMP),
                      QStringList{u"--system-root"_s, fixture.root().rootDirectory(), u"--home"_s, fixture.home(),
                                  u"apps"_s} +
                          options);
        // waitForFinished(-1) waits with no timeout; a crash or a failed start aborts the run.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            qFatal("tessivo-dump did not finish");
        // Output that is not a JSON object yields an empty object, which the last case relies on.
        return std::pair(process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object());
    };
    const auto signatureOf = [](const QJsonObject &output) {
        // Takes the signature of the first listed app; the fixture holds a single app.
        return output[u"apps"_s][0][u"signature"_s].toObject();
    };

    const auto [anchoredCode, anchored] = dump({u"--code-signing-anchors"_s, m_authority->rootFingerprint()});
    QCOMPARE(anchoredCode, 0);
    QCOMPARE(anchored[u"apps"_s].toArray().size(), 1);
    // The dump tool's JSON must equal CodeSignature::toJson of the expected result, field for
    // field.
    QCOMPARE(signatureOf(anchored), expected.toJson());

    // Without the option, Apple's roots are the anchors and the test authority anchors nothing.
    const auto [appleCode, apple] = dump({});
    QCOMPARE(appleCode, 0);
    QCOMPARE(signatureOf(apple)[u"trust"_s].toString(), u"otherSigned"_s);

    // "apple" is passed as an anchor value; the tool is expected to exit with 2 and print no JSON
    // object.
    const auto [badCode, bad] = dump({u"--code-signing-anchors"_s, u"apple"_s});
    QCOMPARE(badCode, 2);
    QVERIFY(bad.isEmpty());
}

// The generated main uses a QCoreApplication without a GUI, which still provides the event loop
// that QProcess and qWaitFor use.
QTEST_GUILESS_MAIN(tst_AppIdentity)
#include "tst_AppIdentity.moc"
