#include "ViewStore.h"

namespace ViewStore {

TView Read(const Placement::TValueReader& read)
{
    const auto value = [&read](const char* name, int32_t fallback) {
        const Placement::TFound found = read(name);
        return found.Kind == Placement::TFound::Integer ? found.Value : fallback;
    };
    TView view;
    const int zoom = Zoom::Clamped(value(ZoomName, view.Level.Factor));
    view.Level = Zoom::FromStored(zoom, value(ReduceName, 1));
    view.Grid = value(GridName, 0) != 0;
    view.TileNumbers = value(NumbersName, 0) != 0;
    view.Palette = value(PaletteName, 0) != 0;
    view.PartialRow = value(PartialRowName, 0) != 0;
    view.Columns = value(ColumnsName, TileGrid::DesignedColumns) == 0 ? 0 : TileGrid::DesignedColumns;
    return view;
}

std::vector<std::pair<const char*, int32_t>> ToStore(const TView& view)
{
    std::vector<std::pair<const char*, int32_t>> values{
        {ZoomName, view.Level.Factor}, {GridName, view.Grid}, {NumbersName, view.TileNumbers}, {PaletteName, view.Palette}};
    if (view.Level.Divisor > 1)
        values.emplace_back(ReduceName, view.Level.Divisor);
    if (view.PartialRow)
        values.emplace_back(PartialRowName, 1);
    if (view.Columns != TileGrid::DesignedColumns)
        values.emplace_back(ColumnsName, view.Columns);
    return values;
}

std::vector<const char*> NotStored(const TView& view)
{
    std::vector<const char*> names;
    if (view.Level.Divisor <= 1)
        names.push_back(ReduceName);
    if (!view.PartialRow)
        names.push_back(PartialRowName);
    if (view.Columns == TileGrid::DesignedColumns)
        names.push_back(ColumnsName);
    return names;
}

} // namespace ViewStore
