"""The CRC-16/ARC of the seed writers (reflected polynomial 0xA001, initial value 0, no final XOR), computed
bit by bit, independently of the program."""


def crc16_arc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc
