#!/usr/bin/env python3
"""Writes the corpus seeds of r9_fuzz_protocol_results: a byte whose bit 0 marks the peer's block, then a
results block as its byte layout gives it (little-endian, unaligned): time (double), kind, connection
type, generator kind, generator impedance code (uint16), low-impedance flag, meter impedance code
(uint16), high-impedance flag, maximum-level index, F0 and F1 (float kHz), ADC index, step factor, row
count N, then N rows of value, margin (float), verdict and three reserved bytes.
Usage: make_protocol_results_seeds.py <corpus folder>"""
import math
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def block(kind, rows, conn=3, gen=1, max_level=1, adc=0, step=1, count=None, time=45000.5, f0=0.3, f1=3.4):
    header = struct.pack('<dBBBHBHBBffBBB', time, kind, conn, gen, 12, 0, 40, 1, max_level, f0, f1, adc, step,
                         len(rows) if count is None else count)
    assert len(header) == 29
    return header + b''.join(struct.pack('<ffB3x', v, m, verdict) for v, m, verdict in rows)


def rows(n, verdicts=(1, 0, 3)):
    return [(-10.0 - i, 0.5 * i, verdicts[i % len(verdicts)]) for i in range(n)]


seeds = {
    'sin_local.bin': (0, block(1, rows(30))),
    'sin2_peer.bin': (1, block(2, rows(20), gen=2)),
    'mtts_peer.bin': (1, block(3, rows(25), gen=3, adc=2, step=4)),
    'prbs_local.bin': (0, block(4, rows(12), gen=4)),
    'noise_no_values.bin': (1, block(5, [(-9999999.0, -9999999.0, 3)] * 16, gen=6)),
    'selective_peer.bin': (1, block(6, rows(10), gen=5)),
    'sync_local.bin': (0, block(7, rows(8), gen=5)),
    'indexes_out_of_range.bin': (1, block(1, rows(5), conn=255, gen=200, max_level=250, adc=255, step=255)),
    'odd_numbers.bin': (0, block(3, [(math.nan, math.inf, 1), (-math.inf, 3e38, 255)], time=-1e300,
                                 f0=math.nan, f1=-5.0)),
    'more_rows_than_table.bin': (1, block(2, rows(255), gen=2)),
    'rows_cut_short.bin': (1, block(1, rows(10), count=40)),
    'kind_zero.bin': (0, block(0, rows(3))),
    'header_only.bin': (1, block(4, [], count=0)),
}
for name, (remote, data) in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([remote]) + data)
