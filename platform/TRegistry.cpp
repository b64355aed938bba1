#include "TRegistry.h"

#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <limits>

namespace {

QString KeyPath(QString key)
{
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

std::string Quoted(const QString& name)
{
    return "\"" + name.toStdString() + "\"";
}

QVariantMap ValuesOf(const QSettings& settings)
{
    QVariantMap values;
    for (const QString& name : settings.allKeys())
        values.insert(name, settings.value(name));
    return values;
}

#ifndef Q_OS_WIN
std::string NativeName(const QString& path)
{
    return NativeFromPath(path.toStdU16String());
}

QString Unreadable(const QString& location, int error)
{
    return QStringLiteral("The settings file %1 cannot be read: %2").arg(location, QString::fromLocal8Bit(std::strerror(error)));
}

// The values of a settings file's content. Lines that are not settings (such as "[junk" or
// "=novalue") are skipped as QSettings skips them, and a name that would not come back the
// same once stored is left out, so that junk never stops the rest from being stored.
QVariantMap ParseSettings(const QByteArray& content)
{
    QTemporaryFile copy;
    if (!copy.open() || copy.write(content) != content.size() || !copy.flush())
        return {};
    copy.close();
    QVariantMap values = ValuesOf(QSettings(copy.fileName(), QSettings::IniFormat));
    for (auto value = values.begin(); value != values.end();) {
        const QString& name = value.key();
        const bool sound = !name.isEmpty() && !name.startsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('/')) &&
                           !name.contains(QStringLiteral("//"));
        value = sound ? std::next(value) : values.erase(value);
    }
    return values;
}

// Puts values in place of the settings file at location, whole or not at all. QSettings
// cannot be left to do it alone: in Qt 6.4 its QSaveFile puts the new file in place even when
// the file's buffered end never reached the disk (QTBUG-75077), which leaves the settings cut
// short on a full disk. So they are written to a file of their own first, read back from
// there, and only a copy that reads back whole is renamed over the old file.
bool ReplaceSettingsFile(const QString& location, const QVariantMap& values)
{
    const QString pattern = location + QStringLiteral(".XXXXXX");
    QTemporaryFile written(pattern);
    QTemporaryFile checked(pattern); // removed again on every failure
    if (!written.open() || !checked.open())
        return false;
    written.close();
    checked.close();
    {
        QSettings settings(written.fileName(), QSettings::IniFormat);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), value.value());
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    // Read back under a name of its own: under the name it wrote, QSettings answers from
    // what it keeps in memory rather than from the disk.
    if (std::rename(NativeName(written.fileName()).c_str(), NativeName(checked.fileName()).c_str()) != 0)
        return false;
    {
        const QSettings settings(checked.fileName(), QSettings::IniFormat);
        if (settings.status() != QSettings::NoError || ValuesOf(settings) != values)
            return false;
    }
    if (std::rename(NativeName(checked.fileName()).c_str(), NativeName(location).c_str()) != 0)
        return false;
    checked.setAutoRemove(false);
    return true;
}
#endif

} // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

QString TRegistry::KeyLocation(const QString& key)
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\") + key;
#else
    // The key's own path below "Software" names the file, as QSettings itself would.
    QString path = KeyPath(key);
    const QString software = QStringLiteral("Software/");
    if (path.startsWith(software, Qt::CaseInsensitive))
        path = path.mid(software.size());
    // Read afresh each time, so the folder follows XDG_CONFIG_HOME as it is now.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + path +
           QStringLiteral(".conf");
#endif
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    return Open(key, canCreate, false);
}

bool TRegistry::OpenKeyAnew(const QString& key)
{
    return Open(key, true, true);
}

bool TRegistry::Open(const QString& key, bool canCreate, bool anew)
{
    CloseKey();
    FLastError.clear();
    const QString location = KeyLocation(key);
#ifdef Q_OS_WIN
    auto settings = std::make_unique<QSettings>(location, QSettings::NativeFormat);
    if (!canCreate && settings->childKeys().isEmpty() && settings->childGroups().isEmpty())
        return false;
    if (anew)
        settings->clear();
    else
        FValues = ValuesOf(*settings);
    FSettings = std::move(settings);
#else
    // Read through a descriptor that never waits, and only from a regular file: a pipe, a
    // device or a folder put at the settings path must not hold up the window.
    const std::string native = NativeName(location);
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT) {
            FLastError = Unreadable(location, error);
            return false;
        }
        if (!canCreate)
            return false;
        if (!QDir().mkpath(QFileInfo(location).absolutePath())) {
            FLastError = QStringLiteral("The settings file %1 cannot be made: its folder cannot be made").arg(location);
            return false;
        }
        QFile create(location);
        if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            FLastError = QStringLiteral("The settings file %1 cannot be made: %2").arg(location, create.errorString());
            return false;
        }
    } else {
        struct stat st {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        QByteArray content;
        if (regular && !anew && st.st_size <= MaxFileSize) {
            content.resize(static_cast<qsizetype>(MaxFileSize) + 1);
            qsizetype got = 0;
            for (ssize_t n = 1; n > 0 && got < content.size(); got += std::max<ssize_t>(n, 0))
                n = ::read(fd, content.data() + got, static_cast<size_t>(content.size() - got));
            content.resize(got);
        }
        ::close(fd);
        if (!regular) {
            const char* kind = S_ISFIFO(st.st_mode) ? "a pipe"
                               : S_ISDIR(st.st_mode) ? "a folder"
                               : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                             : "something else";
            FLastError = QStringLiteral("The settings file %1 cannot be used: it is %2, not a regular file")
                             .arg(location, QLatin1String(kind));
            return false;
        }
        if (!anew && (st.st_size > MaxFileSize || content.size() > MaxFileSize))
            return false; // never parsed: treated as missing
        // A key opened anew never reads the old file, whatever it holds. QSettings parses a
        // private copy, so that it never opens the path itself.
        if (!anew)
            FValues = ParseSettings(content);
    }
#endif
    FLocation = location;
    return true;
}

bool TRegistry::FileTooLarge(const QString& key)
{
#ifdef Q_OS_WIN
    (void)key;
    return false;
#else
    const QFileInfo file(KeyLocation(key));
    return file.isFile() && file.size() > MaxFileSize;
#endif
}

void TRegistry::BeginUpdate()
{
    FUpdating = true;
}

TRegistryResult TRegistry::Commit()
{
    FUpdating = false;
    if (FLocation.isEmpty())
        return {TRegistryStatus::NotOpen, "The settings cannot be stored: " + (FLastError.isEmpty() ? std::string("no key is open") : FLastError.toStdString())};
    if (!Store(FValues))
        return {TRegistryStatus::NotStored, "The settings could not be stored in " + FLocation.toStdString() +
                                                ": the folder cannot be written, or the disk is full; the file there is left as it was"};
    return {};
}

void TRegistry::CloseKey()
{
    FUpdating = false;
    FSettings.reset();
    FLocation.clear();
    FValues.clear();
}

bool TRegistry::ValueExists(const QString& name) const
{
    return FValues.contains(name);
}

TRegistryResult TRegistry::ReadInteger(const QString& name, int32_t& result) const
{
    if (!ValueExists(name))
        return {TRegistryStatus::Missing, "Invalid data type for " + Quoted(name) + ": the value is missing"};
    const QVariant value = FValues.value(name);
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok || value.typeId() == QMetaType::QStringList || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max())
        return {TRegistryStatus::NotAnInteger, "Invalid data type for " + Quoted(name) + ": not a 32-bit integer"};
    result = static_cast<int32_t>(number);
    return {};
}

TRegistryResult TRegistry::WriteInteger(const QString& name, int32_t value)
{
    if (FLocation.isEmpty())
        return {TRegistryStatus::NotOpen, "Failed to set data for " + Quoted(name) + ": no key is open"};
    // Held as the text it reads back as, so that a copy read back compares equal.
    QVariantMap values = FValues;
    values.insert(name, QString::number(value));
    if (FUpdating) {
        FValues = std::move(values);
        return {};
    }
    if (!Store(values))
        return {TRegistryStatus::NotStored, "Failed to set data for " + Quoted(name) + ": the settings cannot be stored"};
    FValues = std::move(values);
    return {};
}

QVariantMap TRegistry::ReadGroup(const QString& group) const
{
    const QString prefix = group + QLatin1Char('/');
    QVariantMap values;
    for (auto value = FValues.cbegin(); value != FValues.cend(); ++value)
        if (value.key().startsWith(prefix))
            values.insert(value.key().mid(prefix.size()), value.value());
    return values;
}

TRegistryResult TRegistry::WriteGroup(const QString& group, const QVariantMap& groupValues)
{
    if (FLocation.isEmpty())
        return {TRegistryStatus::NotOpen, "Failed to set data for " + Quoted(group) + ": no key is open"};
    const QString prefix = group + QLatin1Char('/');
    QVariantMap values;
    for (auto value = FValues.cbegin(); value != FValues.cend(); ++value)
        if (!value.key().startsWith(prefix))
            values.insert(value.key(), value.value());
    for (auto value = groupValues.cbegin(); value != groupValues.cend(); ++value)
        values.insert(prefix + value.key(), value.value());
    if (FUpdating) {
        FValues = std::move(values);
        return {};
    }
    if (!Store(values))
        return {TRegistryStatus::NotStored, "Failed to set data for " + Quoted(group) + ": the settings cannot be stored"};
    FValues = std::move(values);
    return {};
}

bool TRegistry::Store(const QVariantMap& values)
{
#ifdef Q_OS_WIN
    FSettings->clear();
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        FSettings->setValue(value.key(), value.value());
    FSettings->sync();
    return FSettings->status() == QSettings::NoError;
#else
    return ReplaceSettingsFile(FLocation, values);
#endif
}
