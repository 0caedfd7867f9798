#!/usr/bin/env python3
"""Writes the corpus seeds of r9_fuzz_file_service_loop: a byte choosing the client's running request
(0 none, 1 read a file, 2 write one, 3 search, 4 disk space, 5 trash count), then replies of the file
server, each as its type (two bytes, little-endian), its length (a byte) and its payload. The replies
follow the server's records: results {ArmError}, pairs {First, Second}, the disk space {ArmError and four
sector counts}, search records {Attr, DateTime, Size, Name[108]}, file data and directory pieces.
Usage: make_file_service_loop_seeds.py <corpus folder>"""
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def reply(kind, payload=b''):
    return struct.pack('<HB', kind, len(payload)) + payload


def result(kind, value):
    return reply(kind, struct.pack('<i', value))


def find_record(name, attr=0x20, size=1234):
    return reply(20, struct.pack('<iii', attr, 0x4A6F5B20, size) + name.ljust(108, b'\0')[:108])


seeds = {
    'read_with_data.bin': bytes([1]) + result(4, 300) + reply(5, bytes(range(200))) + reply(5, bytes(100)) +
    result(6, 0),
    'read_more_than_said.bin': bytes([1]) + result(4, 10) + reply(5, bytes(255)) + reply(5, bytes(255)) +
    result(6, 0),
    'write_ready_twice.bin': bytes([2]) + result(7, 0) + result(7, 0) + result(8, 0),
    'find_records.bin': bytes([3]) + find_record(b'A.CFG') + find_record(b'DIR', attr=0x10) +
    find_record(b'N' * 108) + result(21, 0),
    'disk_space.bin': bytes([4]) + reply(25, struct.pack('<iiiii', 0, 1000, 900, 500, 10)) + reply(25, b'\1\2'),
    'trash.bin': bytes([5]) + reply(22, struct.pack('<ii', 3, 10)) + reply(23, struct.pack('<ii', 0, 10)) +
    reply(24, struct.pack('<ii', 0, 4)),
    'directory_pieces.bin': bytes([0]) + reply(17, b'R9:\\DATA\\' * 20) + reply(17, b'X' * 255) +
    reply(17, b'Y' * 255) + result(18, 0),
    'results_and_debug.bin': bytes([0]) + b''.join(result(k, k) for k in range(9, 17)) + result(19, 0) +
    reply(1, bytes(range(64))) + result(2, 822),
    # Replies that no request asked for: file data, and a write's go-ahead after a large size.
    'stray_transfer_replies.bin': bytes([0]) + b''.join(reply(5, bytes(255)) for _ in range(5)) +
    result(4, 100000) + result(7, 0),
    'unknown_and_short.bin': bytes([0]) + reply(300, b'abc') + reply(511, struct.pack('<HH', 5, 7)) +
    reply(4, b'') + reply(20, b'\x20'),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
