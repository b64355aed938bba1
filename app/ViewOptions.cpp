#include "ViewOptions.h"

#include "platform/TRegistry.h"

#include <algorithm>

namespace {

const QString ZoomName = QStringLiteral("View/Zoom");
const QString GridName = QStringLiteral("View/Grid");
const QString NumbersName = QStringLiteral("View/TileNumbers");
const QString PaletteName = QStringLiteral("View/Palette");
const QString ReduceName = QStringLiteral("View/Reduce");
const QString PartialRowName = QStringLiteral("View/PartialRow");

int32_t ReadOr(const TRegistry& registry, const QString& name, int32_t fallback)
{
    if (!registry.ValueExists(name))
        return fallback;
    try {
        return registry.ReadInteger(name);
    } catch (const ERegistryException&) {
        return fallback; // a view preference edited into junk is not worth a message
    }
}

} // namespace

TViewSettings TViewSettings::Read(const TRegistry& registry)
{
    TViewSettings settings;
    settings.Zoom = Zoom::Clamped(ReadOr(registry, ZoomName, settings.Zoom));
    settings.Grid = ReadOr(registry, GridName, settings.Grid) != 0;
    settings.TileNumbers = ReadOr(registry, NumbersName, settings.TileNumbers) != 0;
    settings.Palette = ReadOr(registry, PaletteName, settings.Palette) != 0;
    const int reduce = ReadOr(registry, ReduceName, settings.Reduce);
    settings.Reduce = Zoom::FromStored(settings.Zoom, reduce).Divisor;
    settings.PartialRow = ReadOr(registry, PartialRowName, settings.PartialRow) != 0;
    return settings;
}

void TViewSettings::Write(TRegistry& registry) const
{
    registry.WriteInteger(ZoomName, Zoom);
    registry.WriteInteger(GridName, Grid);
    registry.WriteInteger(NumbersName, TileNumbers);
    registry.WriteInteger(PaletteName, Palette);
    if (Reduce > 1)
        registry.WriteInteger(ReduceName, Reduce);
    if (PartialRow)
        registry.WriteInteger(PartialRowName, PartialRow);
}

QVariantMap TViewSettings::Values() const
{
    QVariantMap values{{QStringLiteral("Zoom"), QString::number(Zoom)},
                       {QStringLiteral("Grid"), QString::number(int(Grid))},
                       {QStringLiteral("TileNumbers"), QString::number(int(TileNumbers))},
                       {QStringLiteral("Palette"), QString::number(int(Palette))}};
    if (Reduce > 1)
        values.insert(QStringLiteral("Reduce"), QString::number(Reduce));
    if (PartialRow)
        values.insert(QStringLiteral("PartialRow"), QStringLiteral("1"));
    return values;
}
