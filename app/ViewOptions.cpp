#include "ViewOptions.h"

#include "platform/TRegistry.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString ZoomName = QStringLiteral("View/Zoom");
const QString GridName = QStringLiteral("View/Grid");
const QString NumbersName = QStringLiteral("View/TileNumbers");
const QString PaletteName = QStringLiteral("View/Palette");
const QString ReduceName = QStringLiteral("View/Reduce");
const QString PartialRowName = QStringLiteral("View/PartialRow");
const QString ColumnsName = QStringLiteral("View/Columns");

int32_t ReadOr(const TRegistry& registry, const QString& name, int32_t fallback)
{
    // A view preference missing or edited into junk keeps its default: not worth a message.
    int32_t value = fallback;
    return registry.ReadInteger(name, value).Ok() ? value : fallback;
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
    settings.Columns = ReadOr(registry, ColumnsName, settings.Columns) == 0 ? 0 : TViewSettings{}.Columns;
    return settings;
}

TRegistryResult TViewSettings::Write(TRegistry& registry) const
{
    std::vector<std::pair<const QString*, int32_t>> values{
        {&ZoomName, Zoom}, {&GridName, Grid}, {&NumbersName, TileNumbers}, {&PaletteName, Palette}};
    if (Reduce > 1)
        values.emplace_back(&ReduceName, Reduce);
    if (PartialRow)
        values.emplace_back(&PartialRowName, PartialRow);
    if (Columns != TViewSettings{}.Columns)
        values.emplace_back(&ColumnsName, Columns);
    for (const auto& [name, value] : values)
        if (TRegistryResult written = registry.WriteInteger(*name, value); !written.Ok())
            return written;
    return {};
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
    if (Columns != TViewSettings{}.Columns)
        values.insert(QStringLiteral("Columns"), QString::number(Columns));
    return values;
}
