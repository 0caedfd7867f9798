#!/usr/bin/env python3
"""Writes the corpus seeds of r9_fuzz_dsp_packets: the packets the instrument's DSP sends, each as its
type (a byte; 127 a break), its length (a byte) and its payload. Written from the packet layouts:
identification header and the 2048-byte EEPROM image in pieces, debug words of each length, measurement
frames (header {Tadc u32, Nadc u16, FLGcomm u16, record count u16, u16} with meter or selective records,
then the samples), block-size acknowledgement, power status, an incoming message {length, counter and
id, 8 words, body} in two pieces, message errors and reports, the speaker start, the selective run's end
and a break.
Usage: make_dsp_packet_seeds.py <corpus folder>"""
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def packet(kind, payload=b''):
    assert len(payload) <= 255
    return bytes([kind, len(payload)]) + payload


def words(*values):
    return b''.join(struct.pack('<H', v & 0xFFFF) for v in values)


def samples(first, count):
    data = b''
    for at in range(0, count, 120):
        data += packet(5, words(*range(first + at, first + min(count, at + 120))))
    return data


def meter_record(n):
    return struct.pack('<IiiiHh', 1000 + n, -100 * n, 200 * n, 300 * n, 40 + n, -n)


def selective_record(n):
    return struct.pack('<ddIhh', 0.5 * n, -0.25 * n, 7 * n, n, 1 if n == 2 else 0)


def frame(tadc, nadc, flg, records):
    return packet(4, struct.pack('<IHHHH', tadc, nadc, flg, len(records), 0) + b''.join(records))


ident_header = words(0x0102, 0x0203) + b''.join(bytes([c, 0]) for c in b'Mar 15 2013 10:22:05')
image = bytes(range(256)) * 8
ident = packet(2, ident_header) + b''.join(packet(3, image[i:i + 254]) for i in range(0, len(image), 254))
message = words(14, 0x0705, 1, 2, 3, 4, 5, 6, 7, 8, 11, 22, 33, 44)

seeds = {
    'ident.bin': ident,
    'debug_words.bin': packet(1, words(5)) + packet(1, words(1, 2)) + packet(1, words(1, 2, 3)) +
    packet(1, words(*range(40))),
    'meter_frame.bin': frame(77, 130, 0, [meter_record(1), meter_record(2)]) + samples(500, 130),
    'selective_frames.bin': frame(5, 4, 135, [selective_record(1), selective_record(2)]) + samples(0, 4) +
    packet(14),
    'frames_fill_the_ring.bin': b''.join(frame(t, 8, 0, [meter_record(t)]) + samples(t, 8) for t in range(6)),
    'size_ack_power.bin': packet(6, words(1024)) + packet(7, struct.pack('<IHH', 12345, 0xB5, 3)),
    'message_in_two.bin': packet(8, message[:12]) + frame(9, 2, 0, []) + samples(0, 2) + packet(9, message[12:]),
    'message_errors.bin': packet(10, words(5, 0, 2)) + packet(11, bytes([0, 0, 3, 0]) + words(9)) +
    packet(12, words(40, 0, 20)),
    'speaker_break.bin': packet(13, words(1)) + packet(127) + frame(10, 2, 0, [meter_record(3)]) + samples(7, 2),
    'message_longer_than_said.bin': packet(8, words(300, 0x0101, *range(100))) + packet(9, words(*range(120))),
    'unknown_types.bin': packet(200, words(7)) + packet(15, b'\x01') + packet(1, b''),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
