#include "TRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>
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
    if (std::rename(QFile::encodeName(written.fileName()).constData(),
                    QFile::encodeName(checked.fileName()).constData()) != 0)
        return false;
    {
        const QSettings settings(checked.fileName(), QSettings::IniFormat);
        if (settings.status() != QSettings::NoError || ValuesOf(settings) != values)
            return false;
    }
    if (std::rename(QFile::encodeName(checked.fileName()).constData(), QFile::encodeName(location).constData()) != 0)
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
    CloseKey();
    const QString location = KeyLocation(key);
#ifdef Q_OS_WIN
    auto settings = std::make_unique<QSettings>(location, QSettings::NativeFormat);
    if (!canCreate && settings->childKeys().isEmpty() && settings->childGroups().isEmpty())
        return false;
#else
    const QFileInfo file(location);
    if (!file.exists()) {
        if (!canCreate || !QDir().mkpath(file.absolutePath()))
            return false;
        QFile create(location);
        if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
    } else if (!file.isFile()) {
        return false;
    }
    auto settings = std::make_unique<QSettings>(location, QSettings::IniFormat);
#endif
    FValues = ValuesOf(*settings);
    FSettings = std::move(settings);
    return true;
}

void TRegistry::CloseKey()
{
    FSettings.reset();
    FValues.clear();
}

bool TRegistry::ValueExists(const QString& name) const
{
    return FValues.contains(name);
}

int32_t TRegistry::ReadInteger(const QString& name) const
{
    if (!ValueExists(name))
        throw ERegistryException("Invalid data type for " + Quoted(name) + ": the value is missing");
    const QVariant value = FValues.value(name);
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok || value.typeId() == QMetaType::QStringList || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max())
        throw ERegistryException("Invalid data type for " + Quoted(name) + ": not a 32-bit integer");
    return static_cast<int32_t>(number);
}

void TRegistry::WriteInteger(const QString& name, int32_t value)
{
    if (!FSettings)
        throw ERegistryException("Failed to set data for " + Quoted(name) + ": no key is open");
    // Held as the text it reads back as, so that a copy read back compares equal.
    QVariantMap values = FValues;
    values.insert(name, QString::number(value));
    if (!Store(values))
        throw ERegistryException("Failed to set data for " + Quoted(name) + ": the settings cannot be stored");
    FValues = std::move(values);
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

void TRegistry::WriteGroup(const QString& group, const QVariantMap& groupValues)
{
    if (!FSettings)
        throw ERegistryException("Failed to set data for " + Quoted(group) + ": no key is open");
    const QString prefix = group + QLatin1Char('/');
    QVariantMap values;
    for (auto value = FValues.cbegin(); value != FValues.cend(); ++value)
        if (!value.key().startsWith(prefix))
            values.insert(value.key(), value.value());
    for (auto value = groupValues.cbegin(); value != groupValues.cend(); ++value)
        values.insert(prefix + value.key(), value.value());
    if (!Store(values))
        throw ERegistryException("Failed to set data for " + Quoted(group) + ": the settings cannot be stored");
    FValues = std::move(values);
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
    return ReplaceSettingsFile(FSettings->fileName(), values);
#endif
}
