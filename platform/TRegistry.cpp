#include "TRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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
    FSettings = std::move(settings);
    return true;
}

void TRegistry::CloseKey()
{
    FSettings.reset();
}

bool TRegistry::ValueExists(const QString& name) const
{
    return FSettings && FSettings->contains(name);
}

int32_t TRegistry::ReadInteger(const QString& name) const
{
    if (!ValueExists(name))
        throw ERegistryException("Invalid data type for " + Quoted(name) + ": the value is missing");
    const QVariant value = FSettings->value(name);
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
    FSettings->setValue(name, value);
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw ERegistryException("Failed to set data for " + Quoted(name) + ": the settings cannot be stored");
}
