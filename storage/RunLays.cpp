/*
 * Hands out the one TRunLays of the program, built on its first call.
 */
#include "storage/RunLays.h"

TRunLays &RunLays() {
    static TRunLays lays;
    return lays;
}
