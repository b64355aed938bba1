#include "SettingsStore.h"

#include "app/AppIdentity.h"

namespace {

const QString Key = QString::fromUtf8(SettingsKey);

} // namespace

TSettingsStore::TSettingsStore(bool remembered) : FRemembered(remembered)
{
    if (!FRemembered)
        return;
    FLoaded = FRegistry.OpenKey(Key, false);
    FLoadError = FRegistry.LastError();
    if (FLoadError.isEmpty() && TRegistry::FileTooLarge(Key))
        FLoadError = QStringLiteral("The settings file %1 is far larger than the viewer's settings take: it was not "
                                    "read, and it is replaced when the viewer ends")
                         .arg(TRegistry::KeyLocation(Key));
}

QVariantMap TSettingsStore::Group(const QString& group) const
{
    return FLoaded ? FRegistry.ReadGroup(group) : QVariantMap();
}

void TSettingsStore::Register(const QString& group, std::function<QVariantMap()> values)
{
    FGroups[group] = std::move(values);
}

TSettingsStore::TResult TSettingsStore::Store(const QStringList& groups)
{
    if (!FRemembered)
        return {};
    const auto failed = [this](const QString& error) {
        TResult result{false, error, error == FToldError};
        FToldError = error;
        return result;
    };
    try {
        // The file as it is now is the base: what another viewer of the same user stored
        // since stays, and groups nobody has registered are kept as they were. One too large
        // to be read is replaced whole.
        FLoaded = FRegistry.OpenKey(Key, true);
        if (!FLoaded && FRegistry.LastError().isEmpty())
            FLoaded = FRegistry.OpenKeyAnew(Key);
        if (!FLoaded)
            return failed(FRegistry.LastError().isEmpty()
                              ? QStringLiteral("The settings file %1 cannot be opened").arg(TRegistry::KeyLocation(Key))
                              : FRegistry.LastError());
        FRegistry.BeginUpdate();
        // The file holds the viewer's groups only: values of no group of ours are let go.
        const auto groupOf = [](const QString& name) {
            return name.contains(QLatin1Char('/')) ? name.section(QLatin1Char('/'), 0, 0) : TopLevel;
        };
        for (const QString& name : FRegistry.ValueNames())
            if (!FGroups.contains(groupOf(name)))
                FRegistry.RemoveValue(name);
        for (const auto& [group, values] : FGroups) {
            if (!groups.isEmpty() && !groups.contains(group))
                continue;
            if (group == TopLevel) {
                for (const QString& name : FRegistry.ValueNames())
                    if (groupOf(name) == TopLevel)
                        FRegistry.RemoveValue(name);
                const QVariantMap top = values();
                for (auto value = top.cbegin(); value != top.cend(); ++value)
                    FRegistry.WriteInteger(value.key(), value.value().toInt());
            } else {
                FRegistry.WriteGroup(group, values());
            }
        }
        FRegistry.Commit();
    } catch (const ERegistryException& e) {
        FRegistry.CloseKey();
        FLoaded = false;
        return failed(QString::fromUtf8(e.what()));
    }
    FToldError.clear();
    return {};
}
