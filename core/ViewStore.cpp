/*
 * Turns a view's settings into named 32-bit integers and back. Read fetches all six values in one
 * list and brings them into range, while ToStore and NotStored test opposite conditions, so that
 * each optional name lands in exactly one of their two results.
 */
#include "ViewStore.h"

namespace ViewStore {

TRead Read(const Placement::TValueReader& read)
{
    // The order of names here fixes the indices into list.Values below; a name moved or inserted
    // must move those too.
    const Placement::TReadList list = Placement::ReadList({ZoomName, GridName, NumbersName, ReduceName, PartialRowName, ColumnsName}, read);
    TRead result;
    result.Error = list.Error;
    result.Any = list.Any;
    const TView defaults;
    const int zoom = Zoom::Clamped(list.Values[0].value_or(defaults.Level.Factor));
    // A divisor of 2, 4 or 8 wins over the factor: stored 5 and 4 give 1/4, while 5 with no
    // divisor stored gives factor 5.
    result.View.Level = Zoom::FromStored(zoom, list.Values[3].value_or(1));
    result.View.Grid = list.Values[1].value_or(0) != 0;
    result.View.TileNumbers = list.Values[2].value_or(0) != 0;
    result.View.PartialRow = list.Values[4].value_or(0) != 0;
    result.View.Columns = list.Values[5].value_or(defaults.Columns) == 0 ? 0 : defaults.Columns;
    return result;
}

std::vector<std::pair<const char*, int32_t>> ToStore(const TView& view)
{
    std::vector<std::pair<const char*, int32_t>> values{
        {ZoomName, view.Level.Factor}, {GridName, view.Grid}, {NumbersName, view.TileNumbers}};
    if (view.Level.Divisor > 1)
        values.emplace_back(ReduceName, view.Level.Divisor);
    if (view.PartialRow)
        values.emplace_back(PartialRowName, 1);
    if (view.Columns != TView{}.Columns)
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
    if (view.Columns == TView{}.Columns)
        names.push_back(ColumnsName);
    return names;
}

} // namespace ViewStore
