/*
 * Defines the seven parameter tables and their remote result arrays, and maps a signal kind or a
 * row key to them. ParameterTableOf is the single lookup the other functions use: kinds outside
 * 1..7 fall to the empty entry at index 0, so callers need no separate range check. TableRowOf and
 * TableRowKeyOf convert between a row's key and its address, and SignalKindName gives the display
 * name of a kind.
 */
#include "engine/catalogue/ParameterTable.h"

#include "platform/StringTable.h"

ParamDescriptor ParamTableSin[ParamTableRowCounts[1]];
ParamDescriptor ParamTableSin2[ParamTableRowCounts[2]];
ParamDescriptor ParamTableMtts[ParamTableRowCounts[3]];
ParamDescriptor ParamTablePrbs[ParamTableRowCounts[4]];
ParamDescriptor ParamTableNoise[ParamTableRowCounts[5]];
ParamDescriptor ParamTableMirvak[ParamTableRowCounts[6]];
ParamDescriptor ParamTableSync[ParamTableRowCounts[7]];

ParamResult RemoteParamResultsSin[ParamTableRowCounts[1]];
ParamResult RemoteParamResultsSin2[ParamTableRowCounts[2]];
ParamResult RemoteParamResultsMtts[ParamTableRowCounts[3]];
ParamResult RemoteParamResultsPrbs[ParamTableRowCounts[4]];
ParamResult RemoteParamResultsNoise[ParamTableRowCounts[5]];
ParamResult RemoteParamResultsMirvak[ParamTableRowCounts[6]];
ParamResult RemoteParamResultsSync[ParamTableRowCounts[7]];
// Starts at 0, which ParameterTableOf maps to the empty table, so no remote rows are read until a
// kind from 1 to 7 is stored.
int32_t RemoteSignalKind = 0;

namespace {

// Index 0 holds the empty table for kinds outside 1..7; each other entry pairs a kind's rows with
// its remote results and its row count.
const ParameterTable Tables[8] = {
    {nullptr, nullptr, 0},
    {ParamTableSin, RemoteParamResultsSin, ParamTableRowCounts[1]},
    {ParamTableSin2, RemoteParamResultsSin2, ParamTableRowCounts[2]},
    {ParamTableMtts, RemoteParamResultsMtts, ParamTableRowCounts[3]},
    {ParamTablePrbs, RemoteParamResultsPrbs, ParamTableRowCounts[4]},
    {ParamTableNoise, RemoteParamResultsNoise, ParamTableRowCounts[5]},
    {ParamTableMirvak, RemoteParamResultsMirvak, ParamTableRowCounts[6]},
    {ParamTableSync, RemoteParamResultsSync, ParamTableRowCounts[7]},
};

} // namespace

ParameterTable ParameterTableOf(int32_t signalKind) {
    if (signalKind < FirstTableKind || signalKind > LastTableKind)
        return Tables[0];
    return Tables[signalKind];
}

const ParamDescriptor *TableRowOf(TTableRowKey key) {
    const ParameterTable table = ParameterTableOf(key.TableKind);
    return key.Row >= 0 && key.Row < table.RowCount ? &table.Rows[key.Row] : nullptr;
}

// Linear search through all 198 rows of the seven tables, comparing addresses. A null pointer, or
// one outside the tables, matches nothing and yields the default key {0, -1}.
TTableRowKey TableRowKeyOf(const ParamDescriptor *row) {
    for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int32_t i = 0; i < table.RowCount; ++i)
            if (&table.Rows[i] == row)
                return {kind, i};
    }
    return {};
}

// Kinds 1, 2 and 7 use fixed literals; kinds 3 to 6 and every other value read their names from
// the string table.
QString SignalKindName(int32_t signalKind) {
    switch (signalKind) {
    case 1:
        return QStringLiteral("SIN");
    case 2:
        return QStringLiteral("SIN2");
    case 3:
        return LoadStr(141);
    case 4:
        return LoadStr(425);
    case 5:
        return LoadStr(152);
    case 6:
        return LoadStr(459);
    case 7:
        return QStringLiteral("SYNC");
    default:
        return LoadStr(149);
    }
}
