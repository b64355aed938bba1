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
    const auto failed = [this](TStatus status, const QString& error) {
        TResult result{status, error, error == FToldError};
        FToldError = error;
        return result;
    };
    // A value that cannot be stored drops what was read, so that nothing half-stored is
    // taken for the file's content.
    const auto notStored = [&](const TRegistryResult& written) {
        FRegistry.CloseKey();
        FLoaded = false;
        return failed(TStatus::NotStored, QString::fromStdString(written.Message));
    };
    // The file as it is now is the base: what another viewer of the same user stored
    // since stays, and groups nobody has registered are kept as they were. One too large
    // to be read is replaced whole.
    FLoaded = FRegistry.OpenKey(Key, true);
    if (!FLoaded && FRegistry.LastError().isEmpty())
        FLoaded = FRegistry.OpenKeyAnew(Key);
    if (!FLoaded)
        return failed(TStatus::CannotOpen, FRegistry.LastError().isEmpty()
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
                if (const TRegistryResult written = FRegistry.WriteInteger(value.key(), value.value().toInt());
                    !written.Ok())
                    return notStored(written);
        } else if (const TRegistryResult written = FRegistry.WriteGroup(group, values()); !written.Ok()) {
            return notStored(written);
        }
    }
    if (const TRegistryResult committed = FRegistry.Commit(); !committed.Ok())
        return notStored(committed);
    FToldError.clear();
    return {};
}

Placement::TValueReader SettingsReader(const TRegistry& registry, const QString& group)
{
    const QString prefix = group.isEmpty() ? QString() : group + u'/';
    return [&registry, prefix](std::string_view name) -> Placement::TFound {
        const QString key = prefix + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        if (!registry.ValueExists(key))
            return {};
        int32_t value = 0;
        if (!registry.ReadInteger(key, value).Ok())
            return {Placement::TFound::Junk};
        return {Placement::TFound::Integer, value};
    };
}
