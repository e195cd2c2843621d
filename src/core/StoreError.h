#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

/// The one error the program's stores throw to the application model: a file that could not be
/// read, written, removed or set aside, or content that could not be decoded.
///
/// The model shows it in two forms: "Journal load failed: " and "Journal save failed: " are followed
/// by `printedForm()`, which names the domain and code; "Snapshot failed: " and the local-data
/// reset's message are followed by `localizedDescription()`.
class StoreError final : public std::exception
{
public:
    /// File operations; the code is the `QFileDevice::FileError` of the failed operation, or
    /// `folderCreationCode` when the folder could not be made.
    static constexpr QStringView fileDomain = u"Tessivo.FileError";
    /// JSON syntax; the code is the `QJsonParseError::ParseError`.
    static constexpr QStringView jsonDomain = u"Tessivo.JSONError";
    /// Valid JSON of the wrong shape; the code is one of `DecodingCode`.
    static constexpr QStringView decodingDomain = u"Tessivo.DecodingError";

    static constexpr int folderCreationCode = 100;
    enum DecodingCode {
        MissingValue = 1, ///< a required key is missing or null
        WrongType = 2,    ///< a value of the wrong JSON type
        InvalidValue = 3, ///< a value of the right type that means nothing (a bad date, an unknown status)
    };

    StoreError(QString domain, int code, QString description);

    [[nodiscard]] QString domain() const { return m_domain; }
    [[nodiscard]] int code() const { return m_code; }
    /// One or two sentences for the user.
    [[nodiscard]] QString localizedDescription() const { return m_description; }
    /// `Error Domain=<domain> Code=<code> "<description>"`.
    [[nodiscard]] QString printedForm() const;

    /// The printed form as UTF-8.
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    /// The same error with `sentence` added to its description.
    [[nodiscard]] StoreError withNote(const QString &sentence) const;

private:
    QString m_domain;
    int m_code = 0;
    QString m_description;
    QByteArray m_what;
};
