#pragma once

#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "protocols/ProtocolState.h"

#include <cstdint>

// A ready block of the peer's SIN results, as the remote link hands it over.
inline void FillPeerResults(TProtocolSnapshot &holder) {
    holder.Results.assign(
        std::size_t(ProtocolResultsBlock::Rows + ParamTableRowCounts[1] * ProtocolResultsBlock::RowSize), 0);
    holder.Results[ProtocolResultsBlock::Kind] = 1;
    holder.Results[ProtocolResultsBlock::ConnectionType] = 3;
    holder.Results[ProtocolResultsBlock::RowCount] = uint8_t(ParamTableRowCounts[1]);
    holder.HasData = 1;
}
