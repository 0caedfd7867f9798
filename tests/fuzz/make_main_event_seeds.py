#!/usr/bin/env python3
"""Writes the corpus seeds of r9_fuzz_main_events: two state bytes, then items, each its kind (0 the
identification, 1 an ADC block, 2 a meter frame, 3 a selective result) and its fields, little-endian.
State byte 0: bits 0-2 the block-size index, bit 3 a settings rebuild pending, bit 4 event counting,
bits 5-7 the signal kind; byte 1: bits 0-1 the SYNC generator's state, bits 2-3 the selective run state,
bits 4-7 the selective mode + 1.
Identification: logic and firmware versions (u16), 126 date characters, the 2048-byte EEPROM image
(its CRC, reflected polynomial 0xA001 from 0, at byte 36 computed with the field zero). ADC block: time
(u32), sample count - 1 (u16), the samples (i16). Meter frame: flags (i16), signal, noise, ratio (i32),
frequency, overflows (i16), time (u32). Selective result: re, im (f64), phase step, time (u32), errors,
item type (i16).
Usage: make_main_event_seeds.py <corpus folder>"""
import math
import os
import struct
import sys

from seed_crc import crc16_arc

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def state(size_index=0, rebuild=False, counting=False, kind=0, sync=0, run=0, mode=0):
    return bytes([size_index | (8 if rebuild else 0) | (16 if counting else 0) | kind << 5,
                  sync | run << 2 | (mode + 1) << 4])


def image(valid):
    data = bytearray((i % 251 + 1) for i in range(2048))
    data[0:2] = struct.pack('<H', 1234)
    data[32:34] = struct.pack('<H', 0xABC1)
    data[36:38] = b'\0\0'
    crc = crc16_arc(data) ^ (0 if valid else 1)
    data[36:38] = struct.pack('<H', crc)
    return bytes(data)


def ident(firmware, valid):
    date = b'Mar 15 2013 10:22:05'
    return bytes([0]) + struct.pack('<HH', 0x0203, firmware) + date.ljust(126, b'\0') + image(valid)


def adc(time, samples):
    return bytes([1]) + struct.pack('<IH', time, len(samples) - 1) + struct.pack('<%dh' % len(samples), *samples)


def sine(count, cycles=37, amplitude=8000):
    return [int(amplitude * math.sin(2 * math.pi * cycles * i / count)) for i in range(count)]


def meter(flags, time):
    return bytes([2]) + struct.pack('<hiiihhI', flags, -1200, 300, 4500, 1020, 1, time)


def selective(re, im, step, time, item_type, errors=0):
    return bytes([3]) + struct.pack('<ddIIhh', re, im, step, time, errors, item_type)


seeds = {
    'ident.bin': state() + ident(1050, True),
    'ident_old_firmware_damaged_image.bin': state() + ident(1000, False),
    'sin_block.bin': state(kind=1) + adc(1024, sine(2048)),
    'completed_block.bin': state(kind=1) + adc(2048, sine(2046)),
    'blocks_of_other_sizes.bin': state(size_index=1, kind=5) + adc(10, sine(4096)) + adc(20, sine(2048)),
    'block_during_rebuild.bin': state(rebuild=True, kind=1) + adc(30, sine(2048)),
    'sync_pulses.bin': state(kind=1, sync=1) + adc(40, sine(2048)) + adc(50, sine(2048)),
    'meter_frames.bin': state(counting=True, kind=1) + meter(1, 2048) + meter(1, 4096),
    'noise_meter_frames.bin': state(counting=True, kind=5) + meter(2, 100) + meter(3, 200),
    'selective_scan.bin': state(run=1, mode=1) + selective(0.5, -0.25, 1000, 1024, 0) +
    selective(0.25, 0.5, 2000, 2048, 1) + selective(0.125, 0.0, 3000, 3072, 2),
    'selective_during_rebuild.bin': state(rebuild=True, run=1, mode=3) +
    b''.join(selective(i, -i, 1000 * i, 1024 * i, 0) for i in range(1, 4)) + selective(4, -4, 4000, 4096, 2),
    'selective_stopping.bin': state(run=3, mode=0) + selective(float('nan'), float('inf'), 1, 0, 1),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
