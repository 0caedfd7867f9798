#pragma once

#include <QRect>

#include <vector>

// Places the bands of a control bar, in the order given, from where they are wanted (positions read from
// a file may be anything). Every band goes inside the bar: it is moved, never resized, and one larger than
// the bar keeps the bar's left or top edge. A band that would cover one placed before it takes the free
// place nearest to where it was wanted, in its own row where there is one, `gap` from the band it moves
// beside. Where the wanted places leave some band no free place, all are laid out afresh in rows, the
// tallest first (without gaps where the gaps leave no room); only bands that fit the bar in no such way
// may end up on one another.
std::vector<QRect> PlaceBandsInBar(const std::vector<QRect> &wanted, const QRect &bar, int gap);

// The bands placed as PlaceBandsInBar does in a bar `width` wide and `height` high where they all fit there
// apart; where they do not, as many rows as they need below, each band from where that placing put it.
std::vector<QRect> PlaceBandsInRows(const std::vector<QRect> &wanted, int width, int height, int gap);
