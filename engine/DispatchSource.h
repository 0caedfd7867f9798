#pragma once

// Where an analysed frame came from, as the result dispatch and what it feeds tell them apart.
enum DispatchSource { FromBlock = 1, FromMeterFrame = 2, FromSelective = 3, FromSync = 4 };
