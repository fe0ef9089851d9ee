#pragma once
// A small ini file reader and writer with the semantics of the Windows
// profile functions that the settings code relies on:
//  - section and key names compare case-insensitively; blanks around names
//    and values are ignored; values are otherwise taken as they stand
//    (no quoting or escapes);
//  - a missing file, section or key gives the caller's default, an existing
//    empty value reads as "";
//  - lines that are neither a section header nor a key line are kept as they
//    are and otherwise ignored; a write keeps every other section, key, line
//    and their order.
// The file is read again on every call, since other processes write it too.
// A write takes an exclusive lock on "<path>.lock" (waiting at most 5 s),
// re-reads the file, changes it and replaces it whole (ReplaceFileWhole)
// with mode 0600. A failed write returns false, leaves the old file byte for
// byte and keeps its cause in LastWriteFault().
#include <QString>

#include <QList>

#include <optional>

// One change of a batch (CIniFile::Apply).
struct CIniChange
{
    // RemoveValue removes every line of the key in every section of that
    // name (a damaged file may list a key twice: none may come back).
    // ExpectValue and ExpectNone change nothing: the batch is applied only
    // where the key (its first line) then holds that value, or is missing.
    enum Kind { SetValue, RemoveValue, RemoveTree, ExpectValue, ExpectNone };
    Kind kind = SetValue;
    QString section;
    QString key;   // all but RemoveTree
    QString value; // SetValue, ExpectValue
};

// The values of one version of the file, read once.
class CIniSnapshot
{
public:
    explicit CIniSnapshot(QStringList lines = {})
        : m_lines(std::move(lines))
    {}
    std::optional<QString> Read(const QString& section, const QString& key) const;
    // The keys of the section (of every section of that name), each once.
    QStringList Keys(const QString& section) const;

private:
    QStringList m_lines;
};

class CIniFile
{
public:
    explicit CIniFile(QString path);

    const QString& Path() const { return m_path; }

    // The value, or nothing when the file, the section or the key is missing.
    std::optional<QString> Read(const QString& section, const QString& key) const;
    QString GetString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    // The whole file, read once (empty where it does not exist); nothing
    // where it exists but cannot be read or is over kMaxFileSize, which is
    // not the same as holding nothing.
    std::optional<CIniSnapshot> ReadAll() const;

    // Sets the value, adding the key (and the section) when missing. Names and
    // values that cannot be stored on one line are refused.
    bool SetString(const QString& section, const QString& key, const QString& value);
    // Removes the key; true when it is gone afterwards.
    bool RemoveKey(const QString& section, const QString& key);

    // Removes the section and every section below its path (names that
    // start with section + "\\"), with their keys and lines; true when none
    // is left afterwards.
    bool RemoveSectionTree(const QString& section);
    // Applies the changes in order under one lock, on one fresh read, with
    // one atomic save: all of them or, when one is refused, an expectation
    // is not met or the file cannot be written, none.
    bool Apply(const QList<CIniChange>& changes);

    static constexpr int kLockTimeoutMs = 5000;
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    bool Write(const QString& section, const QString& key, const std::optional<QString>& value);

    QString m_path;
};
